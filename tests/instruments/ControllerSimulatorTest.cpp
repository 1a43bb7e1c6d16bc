/*
 * Drives the controller simulator with raw command lines and checks its byte-exact replies, and
 * that the reply parsers read them. Reply wraps Answer and maps no reply to a marker, so every
 * table compares plain bytes. Options set serial, full scale, unit id, firmware generation, status
 * layout and time scale. SetFaults swaps in faults that change a reply's shape, its delay, or the
 * gas supply. Flow is checked both in the status text and through the counters the simulator
 * exposes.
 */
#include "tools/ControllerSimulator.h"

#include "ServeUntil.h"

#include "core/NumberText.h"
#include "instruments/AlicatReplies.h"

#include <gtest/gtest.h>

namespace {

QByteArray Reply(ControllerSimulator& controller, const QByteArray& line)
{
    const std::optional<SimulatorReply> reply = controller.Answer(line);
    // Every real reply shown ends in CR, so the marker cannot be mistaken for one.
    return reply ? reply->bytes : QByteArray("(none)");
}

TEST(ControllerSimulatorTest, AnswersLikeTheControllerTheDriverExpects)
{
    ControllerSimulator controller(ControllerSimulatorOptions{.Serial = "150123", .FullScale = 2.5});
    // The empty line and a line for unit B get no reply at all. An unknown command, a gas command
    // without a number and a negative setpoint each get the ? refusal.
    const struct {
        QByteArray line;
        QByteArray reply;
    } cases[] = {
        {"A??M5", "A M05 Serial Number 150123\r"},
        {"AFPF 5", "A +2.50 12 SCCM\r"}, // a counts display gives its full scale in SCCM
        {"AVE", "A   10v20.0-R24 Jan  9 2025,15:04:07\r"},
        {"ADCU 5", "A 62 count\r"},
        {"AFACTORY RESTORE ALL", "A Factory values have been restored.\r"},
        {"ALSS U", "A U\r"},
        {"ASPUE 0", "A U\r"},
        {"ADCU 37 62", "A 62 count\r"},
        {"ADCU 2 7", "A 7 barA\r"},
        {"AXYZ", "A ?\r"},
        {"AG", "A ?\r"},
        {"A-5", "A ?\r"},
        {"", "(none)"},
        {"B", "(none)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Reply(controller, c.line), c.reply) << c.line.toStdString();
}

TEST(ControllerSimulatorTest, StatusLineCarriesSetpointGasAndFaults)
{
    ControllerSimulator controller;
    EXPECT_TRUE(Reply(controller, "A64001").contains(" +64000 ")); // capped at full scale
    EXPECT_TRUE(Reply(controller, "AG 8").endsWith(" N2\r"));
    // A gas label is never a number, which a line without totalizer would read as one.
    const AlicatStatusLine beyondTheNames = ParseAlicatStatusLine(QString::fromLatin1(Reply(controller, "AG 200")));
    ASSERT_EQ(beyondTheNames.kind, AlicatStatusLine::Kind::Reading);
    EXPECT_FALSE(beyondTheNames.GasLabel.isEmpty());
    double number = 0;
    EXPECT_FALSE(TryStrToFloatDot(beyondTheNames.GasLabel, number));
    // Only A64001 counts as a setpoint command; the two G commands change the gas without adding
    // to it.
    EXPECT_EQ(controller.SetpointCommandCount(), 1);
    // Gas number 200 is kept as sent, even past the named gases.
    EXPECT_EQ(controller.GasNumber(), 200);

    ControllerFaults faults;
    // The empty entry leaves a gap, giving the two blanks between MOV and TMF that the parser test
    // also reads.
    faults.StatusCodes = {"MOV", "", "TMF"};
    faults.ReplyDelayMs = 30;
    controller.SetFaults(faults);
    const std::optional<SimulatorReply> reply = controller.Answer("A");
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->bytes.endsWith(" " + beyondTheNames.GasLabel.toLatin1() + " MOV  TMF\r"));
    // The delay travels with the reply as delayMs.
    EXPECT_EQ(reply->delayMs, 30);

    // Faults are replaced as a whole, so each block starts from a default set.
    faults = {};
    faults.LongReply = true;
    controller.SetFaults(faults);
    // Past 80 bytes, the length the parser's cut-off case models.
    EXPECT_GT(Reply(controller, "A").size(), 80);

    faults = {};
    faults.ShortReply = true;
    controller.SetFaults(faults);
    // Two blanks mean three words, too few for a reading, like the parser's too-short case.
    EXPECT_EQ(Reply(controller, "A").count(' '), 2);

    faults = {};
    faults.NoReply = true;
    controller.SetFaults(faults);
    EXPECT_EQ(Reply(controller, "A"), QByteArray("(none)"));
}

TEST(ControllerSimulatorTest, TheSupplyCapsTheFlowAndCanFailWhileTheSetpointStands)
{
    // With TimeScale 0, the flow settles at once on each command.
    ControllerSimulator settled(ControllerSimulatorOptions{.TimeScale = 0});
    ControllerFaults limited;
    limited.SupplyLimitPct = 30;
    settled.SetFaults(limited);
    Reply(settled, "A32000"); // 50 %
    const QByteArray line = Reply(settled, "A");
    // With the supply at 30 %, a 50 % setpoint yields 30 % of 64000, that is 19200 counts.
    EXPECT_NEAR(settled.MassFlowCounts(), 19200, 1);
    EXPECT_TRUE(line.contains(" +19200 +32000 ")) << line.toStdString(); // the setpoint still reads back
    Reply(settled, "A16000"); // 25 %, within what the supply gives
    EXPECT_NEAR(settled.MassFlowCounts(), 16000, 1);

    // Short of gas, the valve opens fully.
    ControllerSimulator valve(ControllerSimulatorOptions{.TimeScale = 0, .Layout = ControllerStatusLayout::ValveDrive});
    valve.SetFaults(limited);
    EXPECT_TRUE(Reply(valve, "A32000").contains(" +100.00 Air")) << "valve drive after the totalizer";
    EXPECT_FALSE(Reply(valve, "A16000").contains(" +100.00 Air"));

    // 10 ms a controller second: the supply fails one real second after the start.
    ControllerSimulator failing(ControllerSimulatorOptions{.TimeScale = 0.01});
    ControllerFaults failure;
    failure.SupplyFailAfterS = 100;
    failing.SetFaults(failure);
    Reply(failing, "A32000");
    const auto flowAfterPoll = [&] {
        Reply(failing, "A");
        return failing.MassFlowCounts();
    };
    // The flow must first come near the 32000 setpoint within the first bound, which lies before
    // the one-second failure; after the failure it must drop below 1 count.
    ASSERT_TRUE(ServeUntil([&] { return flowAfterPoll() > 31000; }, 900)); // followed before the failure
    ASSERT_TRUE(ServeUntil([&] { return flowAfterPoll() < 1; }, 5000));
    // The failure drops the flow but leaves the setpoint as it was.
    EXPECT_EQ(failing.SetpointCounts(), 32000);
}

TEST(ControllerSimulatorTest, StatusLayoutsReadAsTheDriverReadsThem)
{
    using Layout = ControllerStatusLayout;
    const struct {
        const char* name;
        Layout layout;
        // Counts the unit id, the numbers and the gas label: 1 + 6 + 1 = 8 with a totalizer, 7
        // without one, and 9 with the valve drive after it.
        int fields;
        bool totalizer;
    } cases[] = {
        {"totaliser", Layout::Totalizer, 8, true},
        {"no totaliser", Layout::NoTotalizer, 7, false},
        {"valve drive", Layout::ValveDrive, 9, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerSimulator controller(ControllerSimulatorOptions{.TimeScale = 0, .Layout = c.layout});
        Reply(controller, "AG 8");
        const QByteArray reply = Reply(controller, "A32000");
        const AlicatStatusLine line = ParseAlicatStatusLine(QString::fromLatin1(reply));
        ASSERT_EQ(line.kind, AlicatStatusLine::Kind::Reading) << reply.toStdString();
        EXPECT_EQ(line.FieldCount, c.fields);
        EXPECT_EQ(line.HasTotalizer, c.totalizer);
        EXPECT_EQ(line.GasLabel, QStringLiteral("N2"));
        // Index 3 is the mass flow and index 4 the setpoint, both at the 32000 counts just sent.
        EXPECT_EQ(line.Numbers[3], 32000); // settled at once with time scale 0
        EXPECT_EQ(line.Numbers[4], 32000);
        EXPECT_FALSE(line.HasStatusFields);
    }
}

TEST(ControllerSimulatorTest, FirmwareUnitIdAndLetterCase)
{
    // The recorded generations (see SimulatedFirmwareRows for the sources).
    ControllerSimulator old(
        ControllerSimulatorOptions{.FullScale = 500, .TimeScale = 0, .Layout = ControllerStatusLayout::NoTotalizer, .Firmware = "5v12"});
    // 5v12 refuses FPF and answers DCU with raw ADC counts. It shows the setpoint unsigned in
    // engineering units: 32000 of 64000 counts on a 500 SCCM unit is 250.0.
    const struct {
        QByteArray line;
        QByteArray reply;
    } oldCases[] = {
        {"AVE", "A   5v12.0-R22\r"},
        {"AFPF 5", "A ?\r"},
        {"ADCU 37 62", "A +032768\r"},
        {"A??M5", "A M05 Serial Number 142001\r"},
        {"A32000", "A +014.70 +025.00 +0250.0 +0250.0 0250.0 Air\r"},
        {"ALSS U", "A +014.70 +025.00 +0250.0 +0250.0 0250.0 Air LCK\r"}, // "L..." locks the display
    };
    for (const auto& c : oldCases)
        EXPECT_EQ(Reply(old, c.line), c.reply) << c.line.toStdString();
    ControllerSimulator eight(ControllerSimulatorOptions{.FullScale = 200000, .Firmware = "8v17"});
    // FullScale is given in SCCM, so 200000 comes back from 8v17 as 200.00 SLPM under unit code 7.
    EXPECT_EQ(Reply(eight, "AFPF 5"), "A +200.00 7 SLPM\r");
    EXPECT_EQ(Reply(eight, "ADCU 37 62"), "A ?\r");
    EXPECT_TRUE(Reply(eight, "A??D*").contains("A D05 005 Mass Flow                  s decimal     7/2 007 02 SLPM\r"));
    EXPECT_EQ(Reply(eight, "A??M*").count('\r'), 10);

    ControllerSimulator unitB(ControllerSimulatorOptions{.UnitID = 'B'});
    const struct {
        QByteArray line;
        QByteArray reply;
    } unitCases[] = {
        {"B??M5", "B M05 Serial Number 142001\r"},
        {"b??m5", "B M05 Serial Number 142001\r"},
        {"bdcu 2 7", "B 7 barA\r"},
        {"bfactory restore all", "B Factory values have been restored.\r"},
        {"bxyz", "B ?\r"},
        {"A??M5", "(none)"},
        {"A", "(none)"},
    };
    // Unit B accepts lower-case commands and replies with an upper-case B; it stays silent to
    // commands for unit A.
    for (const auto& c : unitCases)
        EXPECT_EQ(Reply(unitB, c.line), c.reply) << c.line.toStdString();
    EXPECT_TRUE(Reply(unitB, "b16000").startsWith("B "));
    EXPECT_EQ(unitB.SetpointCounts(), 16000);
}

} // namespace
