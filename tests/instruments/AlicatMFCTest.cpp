/*
 * Tests the controller driver TAlicatMFC and the one-shot SendASCII helper against a simulated
 * controller behind a SimulatorHost port. Each test prepares a driver as a 10v20 talking to device
 * 'A', then calls Initialize, ChangeGas, ApplySetpoint_pct or ReadStatus. It checks both the data
 * returned and the exact lines the host received. Faults, fixed replies and scripted protocols
 * change how the simulator answers, so refusal, silence, unknown units and garbled numbers can
 * each be traced to what the driver keeps, reports and logs. Flow and setpoint are compared in
 * counts, where 100 % is 64000 counts and 1 % is 640.
 */
#include "instruments/AlicatMFC.h"

#include "FastInstruments.h"
#include "InstrumentTestSupport.h"
#include "core/DateTime.h"
#include "tools/ControllerSimulator.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The two failure texts that SendASCII puts before the duration: one for a port that cannot be
// opened, one for an answer that never arrives.
const QString kPortInUse = QStringLiteral("Failed to setup Com port, port in use");
const QString kTimeout = QStringLiteral("Timeout while waiting for response, exiting");
// Matches the status tail: a carriage return, "Duration: ", two digits, a colon and three digits,
// anchored at the end.
const QRegularExpression kDurationSuffix(QStringLiteral("\rDuration: \\d\\d:\\d\\d\\d$"));

// SendASCII's temporary ports poll fast while a test runs.
class FastSendASCII {
public:
    // Installs the fast timings and keeps the ones that were in force; the destructor puts those
    // back, so each test leaves the timings as it found them.
    FastSendASCII() : fPrevious(SetSendASCIITimings({FastInstruments::AnswerBoundMS})) {}
    ~FastSendASCII() { SetSendASCIITimings(fPrevious); }

private:
    SendASCIITimings fPrevious;
};

// Each test gets its own simulator, host and driver. fast is declared first, so the quick timings
// are in place before the host opens and stay until after the driver is gone.
class AlicatMFCTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.IsOpen()) << host.ErrorText().toStdString();
        // Points the fixture's driver at the fixture's host; tests with another host call
        // PrepareDriver on a fresh driver and then repoint its port.
        PrepareDriver(mfc);
    }

    void PrepareDriver(TAlicatMFC& driver)
    {
        driver.COM().SetPort(host.PortPath().toLocal8Bit());
        driver.COM().SetBaudRate(19200);
        driver.COM().SetReadoutTimeoutMS(FastInstruments::AnswerBoundMS);
        driver.SetDeviceID(u'A');
        driver.Role = QStringLiteral("A");
        // As a 10v20 that answered VE: the tests below that learn a profile start again.
        driver.Profile.Firmware = ParseFirmwareVersion(QStringLiteral("A   10v20.0-R24"));
    }

    // A silent controller owes no answer, so the driver's read-out is short while it is silent.
    void Fault(const ControllerFaults& faults)
    {
        controller->SetFaults(faults);
        mfc.COM().SetReadoutTimeoutMS(faults.NoReply ? 150 : FastInstruments::AnswerBoundMS);
    }
    void FixedReply(const QByteArray& reply)
    {
        // From here on, every command gets this same reply, whatever the command, until the faults
        // are set again.
        ControllerFaults faults;
        faults.FixedReply = reply;
        controller->SetFaults(faults);
    }

    FastSendASCII fast;
    // Default options apart from the time scale, so the full scale comes from the simulator's
    // defaults; the ChangeGas test below reads it as 50 SCCM.
    std::shared_ptr<ControllerSimulator> controller =
        std::make_shared<ControllerSimulator>(ControllerSimulatorOptions{.TimeScale = 0.02});
    SimulatorHost host{controller};
    TAlicatMFC mfc;
};

TEST_F(AlicatMFCTest, SendASCIIAddsACarriageReturnAndTheDurationToTheStatus)
{
    const SendASCIITimings defaults;
    EXPECT_EQ(defaults.ReadoutTimeoutMS, 2500u);

    QString status;
    QString reply;
    EXPECT_TRUE(SendASCII(host.PortPath(), QStringLiteral("A??M5\r"), true, status, reply));
    EXPECT_EQ(reply, QStringLiteral("A M05 Serial Number 142001"));
    EXPECT_TRUE(kDurationSuffix.match(status).hasMatch());
    EXPECT_EQ(status.indexOf(kDurationSuffix), 0); // nothing before it on success
    EXPECT_EQ(host.ReceivedLines(), (QList<QByteArray>{"A??M5", ""}));

    LogCapture log(QStringLiteral("MFC"));
    const struct {
        QString port;
        bool silent;
        QString failure;
    } failures[] = {
        {QStringLiteral("/dev/pts/99999"), false, kPortInUse},
        {host.PortPath(), true, kTimeout},
    };
    // Fault is called in both cases, so the unopenable port is tried with the controller
    // answering, and only the second case is silent.
    for (const auto& f : failures) {
        ControllerFaults faults;
        faults.NoReply = f.silent;
        Fault(faults);
        EXPECT_FALSE(SendASCII(f.port, QStringLiteral("A??M5\r"), true, status, reply));
        EXPECT_TRUE(status.startsWith(f.failure + QStringLiteral("\rDuration: "))) << status.toStdString();
        EXPECT_TRUE(log.Lines().contains(QStringLiteral("SendASCII return status <>\"\": ") + f.failure));
    }
}

// Initialize asks for the firmware first, then sends each set-up step followed by an empty line,
// zeroes the setpoint, and reads the data frame description and units last. The profile ends with
// the serial number and count units, and the report stays empty.
TEST_F(AlicatMFCTest, InitializeLearnsTheProfileAndSendsTheSetUpTheFirmwareTakes)
{
    EXPECT_TRUE(mfc.Initialize(TAlicatInitialize::TAIBlendorDampor));
    const QList<QByteArray> expected = {"AVE", "A??M*", "A", "", "AFACTORY RESTORE ALL", "", "ALSS U", "", "ASPUE 0", "",
                                        "ADCU 37 62", "", "ADCU 2 7", "", "A0", "", "A??D*", "ADCU 5", "ADCU 37"};
    EXPECT_EQ(host.ReceivedLines(), expected);
    EXPECT_EQ(controller->SetpointCounts(), 0);
    EXPECT_EQ(mfc.Profile.Firmware.Text, QStringLiteral("10v20.0-R24"));
    EXPECT_EQ(mfc.Profile.Serial, QStringLiteral("142001"));
    EXPECT_EQ(mfc.Profile.MassFlowUnit.Label, QStringLiteral("count"));
    EXPECT_EQ(mfc.Profile.SetpointUnit.Label, QStringLiteral("count"));
    EXPECT_TRUE(mfc.InitializeReport.isEmpty()) << mfc.InitializeReport.join(u'\n').toStdString();

    host.ClearReceivedLines();
    // The value 1 is not TAIBlendorDampor, and Initialize returns false before sending anything.
    EXPECT_FALSE(mfc.Initialize(static_cast<TAlicatInitialize>(1)));
    EXPECT_TRUE(host.ReceivedLines().isEmpty());
}

// With every command answered "A U", the firmware stays unknown. Initialize fails yet counts as
// answered, sends none of the firmware-dependent steps, names each skipped step with what it
// costs, and leaves the flow unit unknown.
TEST_F(AlicatMFCTest, InitializeSendsNothingOnAGuessToAControllerThatHidesItsFirmware)
{
    FixedReply("A U");
    EXPECT_FALSE(mfc.Initialize(TAlicatInitialize::TAIBlendorDampor));
    EXPECT_TRUE(mfc.InitializeAnswered());
    for (const char* step : {"AFACTORY RESTORE ALL", "ALSS U", "ASPUE 0", "ADCU 37 62", "ADCU 2 7"})
        EXPECT_FALSE(host.ReceivedLines().contains(step)) << step;
    EXPECT_EQ(mfc.InitializeReport.first(), QStringLiteral("The controller does not tell its firmware version (VE "
                                                           "answered \"A U\"): the set-up commands that depend on it "
                                                           "are not sent"));
    EXPECT_TRUE(mfc.InitializeReport.contains(QStringLiteral("Not sent: ADCU 37 62 (firmware unknown; it needs 10v05 or "
                                                             "later): its setpoint is read back in its flow unit")));
    EXPECT_TRUE(mfc.InitializeReport.contains(QStringLiteral("The data frame description is unreadable (no description "
                                                             "header): \"A U\"")));
    EXPECT_EQ(mfc.FlowCondition(), FlowUnitUnknownCondition);
}

TEST_F(AlicatMFCTest, InitializeTellsWhichStepsEachFirmwareLacksOrRejects)
{
    // A 10v20 that rejects the unit commands, and two recorded generations before 10v05.
    auto script = std::make_shared<ScriptedProtocol>();
    auto tenV20 = std::make_shared<ControllerSimulator>();
    // The scripted protocol passes everything except ADCU commands to a 10v20 simulator and
    // answers those "A ?", so only the two unit steps fail.
    script->SetScript([tenV20](const QByteArray& line) -> std::optional<SimulatorReply> {
        if (line.startsWith("ADCU"))
            return SimulatorReply{"A ?\r"};
        return tenV20->Answer(line);
    });
    // Builds the five "Not sent" lines expected from a firmware older than 10v05, in step order.
    // The firmware text is the full version the simulator reports, such as "8v17.0-R23" for the
    // option "8v17".
    const auto generation = [](const char* firmware) {
        QStringList lines;
        for (const auto& [command, loss] : {std::pair{"AFACTORY RESTORE ALL", "the controller keeps the settings it has"},
                                            {"ALSS U", "its setpoint source stays as set on the controller"},
                                            {"ASPUE 0", "its power-up setpoint stays as set on the controller"},
                                            {"ADCU 37 62", "its setpoint is read back in its flow unit"},
                                            {"ADCU 2 7", "its pressure stays in the unit it shows"}})
            lines << QStringLiteral("Not sent: %1 (firmware %2; it needs 10v05 or later): %3")
                         .arg(QLatin1String(command), QLatin1String(firmware), QLatin1String(loss));
        return lines;
    };
    const struct {
        const char* name;
        std::shared_ptr<LineProtocol> protocol;
        QStringList report;
    } cases[] = {
        {"10v20 rejecting DCU", script,
         {"Remote setpoint mode:count failed: ADCU 37 62 answered \"A ?\"",
          "The controller rejects ADCU 37 62: it has no remote setpoint in counts",
          "Pressure barA failed: ADCU 2 7 answered \"A ?\"", "The controller rejects ADCU 2 7: it has no pressure unit"}},
        {"8v17", std::make_shared<ControllerSimulator>(ControllerSimulatorOptions{.Firmware = "8v17"}), generation("8v17.0-R23")},
        {"5v12", std::make_shared<ControllerSimulator>(ControllerSimulatorOptions{.Firmware = "5v12"}), generation("5v12.0-R22")},
    };
    // Each case uses its own host and a fresh driver, so the fixture's host sees none of these
    // lines. The port is set after PrepareDriver because PrepareDriver points at the fixture's
    // host.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatorHost other(c.protocol);
        ASSERT_TRUE(other.IsOpen());
        TAlicatMFC driver;
        PrepareDriver(driver);
        driver.COM().SetPort(other.PortPath().toLocal8Bit());
        driver.Initialize(TAlicatInitialize::TAIBlendorDampor);
        EXPECT_EQ(driver.InitializeReport, c.report);
    }

    // With the fixture's controller silent, Initialize fails, is not counted as answered, and
    // reports nothing, since no firmware is known to name.
    ControllerFaults silent;
    silent.NoReply = true;
    Fault(silent);
    EXPECT_FALSE(mfc.Initialize(TAlicatInitialize::TAIBlendorDampor));
    EXPECT_FALSE(mfc.InitializeAnswered());
    EXPECT_TRUE(mfc.InitializeReport.isEmpty()) << "nothing to name before the controller answers";
}

TEST_F(AlicatMFCTest, EveryFirmwareGivesTheFlowAtHalfScaleThroughItsProfile)
{
    // Nitrogen at 50 %: a 500 SCCM and a 200 SLPM controller, the true full scale in grams per
    // minute at Alicat's standard conditions (25 °C, 1.01325 bar).
    const double nitrogen = 28.0134;
    // Ideal-gas mass flow in g/min is p·V·M/(R·T), with p = 101325 Pa, V = sccm × 1e-6 m³ per
    // minute and T = 298.15 K. 50 SCCM gives about 0.05725 g/min, 500 about 0.5725, and 200000
    // about 229.0.
    const auto grams = [&](double sccm) { return 1.01325e5 * sccm * 1e-6 * nitrogen / (8.314462618 * 298.15); };
    const struct {
        const char* firmware;
        double fullScale_sccm;
    } cases[] = {{"counts", 500}, {"10v20", 500}, {"8v17", 200000}, {"6v21", 200000}, {"5v12", 500}};
    // Whatever unit each firmware reports, the profile turns the reading into counts. 50 % must
    // read 32000 ± 320 counts (FlowRate / 640 within 0.5 of 50), and MaxFlow_gpm must lie within
    // 0.5 % of the ideal-gas value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firmware);
        auto simulated = std::make_shared<ControllerSimulator>(
            ControllerSimulatorOptions{.FullScale = c.fullScale_sccm, .TimeScale = 0, .Firmware = c.firmware});
        SimulatorHost other(simulated);
        TAlicatMFC driver;
        PrepareDriver(driver);
        driver.COM().SetPort(other.PortPath().toLocal8Bit());
        driver.Initialize(TAlicatInitialize::TAIBlendorDampor);
        TAlicatData wish;
        wish.GasID = 8;
        wish.Setpoint_pct = 50;
        // ChangeGas also asks for the full scale, so MaxFlow_gpm is known before the setpoint is
        // applied.
        driver.ChangeGas(wish);
        EXPECT_TRUE(driver.FlowCondition().isEmpty()) << driver.Profile.Summary().toStdString();
        EXPECT_TRUE(driver.ApplySetpoint_pct(wish)) << driver.SetpointRefusal.toStdString();
        EXPECT_EQ(simulated->SetpointCounts(), 32000);
        TAlicatData reading;
        ASSERT_TRUE(driver.ReadStatus(reading));
        ASSERT_TRUE(reading.FlowKnown);
        EXPECT_NEAR(reading.FlowRate_mass / 640, 50, 0.5);
        EXPECT_NEAR(reading.SetpointFromDevice / 640, 50, 0.5);
        EXPECT_NEAR(driver.MaxFlow_gpm / grams(c.fullScale_sccm), 1, 0.005);
    }
}

// Only "ADCU 5" is answered with a unit the driver does not know. Initialize names it in its
// report; ReadStatus then still succeeds, but marks the flow unknown and gives 0.
TEST_F(AlicatMFCTest, AControllerReportingAnUnknownUnitGivesNoFlow)
{
    auto script = std::make_shared<ScriptedProtocol>();
    auto tenV20 = std::make_shared<ControllerSimulator>(ControllerSimulatorOptions{.TimeScale = 0, .Firmware = "10v20"});
    script->SetScript([tenV20](const QByteArray& line) -> std::optional<SimulatorReply> {
        if (line == "ADCU 5")
            return SimulatorReply{"A 99 furlong/fortnight\r"};
        return tenV20->Answer(line);
    });
    SimulatorHost other(script);
    TAlicatMFC driver;
    PrepareDriver(driver);
    driver.COM().SetPort(other.PortPath().toLocal8Bit());
    driver.Initialize(TAlicatInitialize::TAIBlendorDampor);
    EXPECT_TRUE(driver.InitializeReport.contains(QStringLiteral("The controller reports its mass flow in a unit this "
                                                                "program does not know (\"furlong/fortnight\"): flow unit unknown")));
    TAlicatData wish;
    wish.GasID = 8;
    driver.ChangeGas(wish);
    EXPECT_EQ(driver.FlowCondition(), FlowUnitUnknownCondition);
    TAlicatData reading;
    ASSERT_TRUE(driver.ReadStatus(reading));
    EXPECT_FALSE(reading.FlowKnown);
    EXPECT_EQ(reading.FlowRate_mass, 0);
}

TEST_F(AlicatMFCTest, FullScaleIsKnownOnlyWhenTheControllerReportsAPositiveOne)
{
    // Nothing is asked before the first ChangeGas, which sets FullScaleAsked whatever the answer.
    EXPECT_FALSE(mfc.FullScaleAsked);
    ASSERT_TRUE(mfc.Initialize(TAlicatInitialize::TAIBlendorDampor));
    const struct {
        QByteArray reply;
        bool known;
    } cases[] = {
        {"A ?", false},               // rejected
        {"A 0.0000 0 ---", false},    // or answered with nothing
        {"A +500.00 12 SCCM", true},
        {"A +64000 62 count", false}, // counts are no full scale
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        FixedReply(c.reply);
        TAlicatData wanted;
        // Alternates between gas 8 and 9 so that every case is a real change and ChangeGas sends.
        // FullScale is zeroed so that a value from an earlier case cannot make the flow look
        // known.
        wanted.GasID = mfc.GasID == 8 ? 9 : 8;
        mfc.Profile.FullScale = 0;
        mfc.ChangeGas(wanted);
        EXPECT_TRUE(mfc.FullScaleAsked);
        EXPECT_EQ(mfc.FlowCondition().isEmpty(), c.known);
        // The reply is kept verbatim, readable or not.
        EXPECT_EQ(mfc.FullScaleReply, QString::fromLatin1(c.reply));
    }
}

// The first "AFPF 5" goes unanswered. After a silent ReadStatus the query is held back, and only
// after an answered read does the next ChangeGas ask again. The recorded lines trace this: AG 8,
// AFPF 5 (no answer), A (no answer), A (answered), AFPF 5 (answered), and nothing for the last
// call, which finds the full scale known.
TEST_F(AlicatMFCTest, AFullScaleQueryLeftUnansweredIsAskedAgainOnceTheControllerAnswers)
{
    auto script = std::make_shared<ScriptedProtocol>();
    auto behind = std::make_shared<ControllerSimulator>(ControllerSimulatorOptions{.TimeScale = 0, .Firmware = "10v20"});
    std::atomic<bool> silent = false;
    std::atomic<int> fullScaleQueries = 0;
    script->SetScript([&](const QByteArray& line) -> std::optional<SimulatorReply> {
        // The post-increment leaves only the first full-scale query unanswered; while silent is
        // set, no line gets an answer.
        if (silent || (line == "AFPF 5" && fullScaleQueries++ == 0))
            return std::nullopt;
        return behind->Answer(line);
    });
    SimulatorHost other(script);
    TAlicatMFC driver;
    PrepareDriver(driver);
    driver.COM().SetPort(other.PortPath().toLocal8Bit());
    ASSERT_TRUE(driver.Initialize(TAlicatInitialize::TAIBlendorDampor));
    other.ClearReceivedLines();

    TAlicatData wish;
    wish.GasID = 8;
    EXPECT_TRUE(driver.ChangeGas(wish));
    EXPECT_EQ(driver.FlowCondition(), FullScaleUnknownCondition);
    // While the controller answers nothing, the query waits rather than doubling each cycle's silence.
    silent = true;
    TAlicatData reading;
    EXPECT_FALSE(driver.ReadStatus(reading));
    // Returns true and sends nothing, because the previous read went unanswered and the query is
    // held back.
    EXPECT_TRUE(driver.ChangeGas(wish));
    silent = false;
    ASSERT_TRUE(driver.ReadStatus(reading));
    EXPECT_TRUE(driver.ChangeGas(wish));
    EXPECT_TRUE(driver.FlowCondition().isEmpty()) << driver.FullScaleReply.toStdString();
    EXPECT_GT(driver.MaxFlow_gpm, 0);
    EXPECT_TRUE(driver.ChangeGas(wish));
    EXPECT_EQ(other.ReceivedLines(), (QList<QByteArray>{"AG 8", "AFPF 5", "A", "A", "AFPF 5"}));
}

// Gas numbers 0 … 210 are sent as "AG n" followed by a full-scale query. −1 and 211 are refused
// with nothing sent, and GasID stays at −1, the value a fresh driver starts with.
TEST_F(AlicatMFCTest, ChangeGasKeepsToTheGasTableBounds)
{
    const struct {
        std::int32_t gas;
        bool result;
        QList<QByteArray> sent;
    } cases[] = {
        {-1, false, {}},
        {211, false, {}},
        {0, true, {"AG 0", "AFPF 5"}},
        {210, true, {"AG 210", "AFPF 5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gas);
        TAlicatMFC driver;
        PrepareDriver(driver);
        host.ClearReceivedLines();
        TAlicatData data;
        data.GasID = c.gas;
        EXPECT_EQ(driver.ChangeGas(data), c.result);
        EXPECT_EQ(host.ReceivedLines(), c.sent);
        EXPECT_EQ(driver.GasID, c.result ? c.gas : -1);
    }
}

TEST_F(AlicatMFCTest, ChangeGasSendsOnlyWhenTheWantedGasChanges)
{
    LogCapture log(QStringLiteral("MFC"));
    TAlicatData data;
    data.GasID = 8;
    EXPECT_TRUE(mfc.ChangeGas(data));
    EXPECT_TRUE(mfc.ChangeGas(data));
    EXPECT_EQ(host.ReceivedLines(), (QList<QByteArray>{"AG 8", "AFPF 5"}));
    EXPECT_EQ(controller->GasNumber(), 8);
    // 50 SCCM of nitrogen in grams per minute at 25 °C and 1.01325 bar.
    EXPECT_NEAR(mfc.MaxFlow_gpm, 0.057252, 1e-6);
    EXPECT_TRUE(log.Lines().contains(QStringLiteral("Max flow: 50 SCCM"))) << log.Lines().join(u'|').toStdString();

    // A new gas sends both lines again; mid(2) skips the first pair.
    data.GasID = 1;
    EXPECT_TRUE(mfc.ChangeGas(data));
    EXPECT_EQ(host.ReceivedLines().mid(2), (QList<QByteArray>{"AG 1", "AFPF 5"}));
    EXPECT_EQ(mfc.GasID, 1);
}

// A silent controller gets the gas command three times and the full-scale query once. GasID stays
// −1, and MaxFlow_gpm keeps the 20 g/m full scale set above, since that unit is already grams per
// minute.
TEST_F(AlicatMFCTest, ChangeGasTriesThreeTimesAndKeepsTheFullScaleOnAnUnreadableAnswer)
{
    mfc.Profile.FullScale = 20;
    mfc.Profile.FullScaleUnit = FlowUnitFromLabel(QStringLiteral("g/m"));
    ControllerFaults silent;
    silent.NoReply = true;
    Fault(silent);
    TAlicatData data;
    data.GasID = 5;
    EXPECT_FALSE(mfc.ChangeGas(data));
    EXPECT_EQ(host.ReceivedLines(), (QList<QByteArray>{"AG 5", "AG 5", "AG 5", "AFPF 5"}));
    EXPECT_EQ(mfc.GasID, -1);
    EXPECT_DOUBLE_EQ(mfc.MaxFlow_gpm, 20.0);

    // The gas command's reply is not examined; only the full-scale answer is read.
    const struct {
        QByteArray reply;
        double fullScale;
    } answers[] = {
        {"A 75.50 12 SCCM", 75.5},
        {"A 5O.00 12 SCCM", 75.5},
        {"A  50.00 12 SCCM", 50},
        {"A 60.00 12", 50},
        {"A 1000 7 SLPM", 1000},
    };
    // "5O.00" (a letter O) and a reply with no unit keep the previous full scale, while a doubled
    // space before the value is still read.
    for (const auto& a : answers) {
        SCOPED_TRACE(a.reply.toStdString());
        FixedReply(a.reply);
        // Alternates between 6 and 7 so that each case changes the gas; ChangeGas still returns
        // true when the full-scale answer is unreadable.
        data.GasID = mfc.GasID == 6 ? 7 : 6;
        EXPECT_TRUE(mfc.ChangeGas(data));
        EXPECT_EQ(mfc.GasID, data.GasID);
        EXPECT_DOUBLE_EQ(mfc.Profile.FullScale, a.fullScale);
    }
}

// Percent becomes counts as percent × 640, rounded half to even. 0.00390625 % is 2.5 counts and
// goes out as A2, 0.01171875 % is 7.5 and goes out as A8, and 0.0007 % is 0.448 and goes out as
// A0. Every call sends, even a repeated A0, so six calls make six setpoint commands.
TEST_F(AlicatMFCTest, SetpointIsSentInCountsRoundedHalfToEven)
{
    LogCapture log(QStringLiteral("MFC"));
    const struct {
        double percent;
        QByteArray sent;
    } cases[] = {
        {100, "A64000"}, {50, "A32000"}, {0, "A0"}, {0.0007, "A0"}, {0.00390625, "A2"}, {0.01171875, "A8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        TAlicatData data;
        data.Setpoint_pct = c.percent;
        EXPECT_TRUE(mfc.ApplySetpoint_pct(data));
        EXPECT_EQ(host.ReceivedLines().last(), c.sent);
    }
    EXPECT_EQ(controller->SetpointCommandCount(), 6);
    EXPECT_TRUE(log.Lines().contains(QStringLiteral("Apply setpoint 50% on:") + host.PortPath()));

    // Whatever a program or a caller computed, the controller is sent a setpoint in 0 … 100 %.
    const struct {
        double percent;
        QByteArray sent;
        const char* note;
    } outside[] = {
        {-40, "A0", "Setpoint -40% is outside 0 … 100 %, sending 0%"},
        {-2400, "A0", "Setpoint -2400% is outside 0 … 100 %, sending 0%"},
        {100.5, "A64000", "Setpoint 100.5% is outside 0 … 100 %, sending 100%"},
        {1e12, "A64000", "Setpoint 1000000000000% is outside 0 … 100 %, sending 100%"},
        {std::numeric_limits<double>::infinity(), "A64000", "Setpoint INF% is outside 0 … 100 %, sending 100%"},
        {std::nan(""), "A0", "Setpoint NAN% is outside 0 … 100 %, sending 0%"},
    };
    // Out-of-range values are clamped before conversion: negatives and NaN send A0, and anything
    // above 100, infinity included, sends A64000. Each clamp is logged with the value that was
    // asked for.
    for (const auto& c : outside) {
        SCOPED_TRACE(c.percent);
        TAlicatData data;
        data.Setpoint_pct = c.percent;
        EXPECT_TRUE(mfc.ApplySetpoint_pct(data));
        EXPECT_EQ(host.ReceivedLines().last(), c.sent);
        EXPECT_TRUE(log.Lines().contains(QString::fromUtf8(c.note))) << log.Lines().join(u'|').toStdString();
    }

    // A silent controller makes ApplySetpoint_pct return false and log the timeout.
    ControllerFaults silent;
    silent.NoReply = true;
    Fault(silent);
    TAlicatData data;
    data.Setpoint_pct = 10;
    EXPECT_FALSE(mfc.ApplySetpoint_pct(data));
    EXPECT_TRUE(log.Lines().contains(QStringLiteral("Apply setpoint failed: ") + kTimeout));
}

// Polls ReadStatus until the flow settles near 50 % (32000 counts) or 3 s pass, then checks each
// field against the simulator's defaults.
TEST_F(AlicatMFCTest, ReadStatusFollowsTheControllerAsTheFlowSettles)
{
    // The simulator's counts display, as the profile learns it.
    mfc.Profile.MassFlowUnit = mfc.Profile.SetpointUnit = FlowUnitFromLabel(QStringLiteral("count"));
    TAlicatData air;
    air.GasID = 0;
    ASSERT_TRUE(mfc.ChangeGas(air));
    TAlicatData wish;
    wish.Setpoint_pct = 50;
    ASSERT_TRUE(mfc.ApplySetpoint_pct(wish));

    TAlicatData reading;
    QElapsedTimer waited;
    waited.start();
    do {
        // The reading is reset on each pass, so no field can carry over from the previous reply.
        reading = TAlicatData();
        ASSERT_TRUE(mfc.ReadStatus(reading));
    } while (reading.FlowRate_mass < 31900 && waited.elapsed() < 3000);

    EXPECT_NEAR(reading.FlowRate_mass, 32000, 100);
    EXPECT_DOUBLE_EQ(reading.SetpointFromDevice, 32000);
    EXPECT_DOUBLE_EQ(reading.Pressure, 14.7);
    EXPECT_DOUBLE_EQ(reading.Temp, 25);
    EXPECT_EQ(reading.GasSN, QStringLiteral("Air"));
    EXPECT_TRUE(reading.ErrorFlags.IsEmpty());
    EXPECT_TRUE(reading.Raw.startsWith(QStringLiteral("A:A +014.70 +025.00 ")));
    // DataTime is in days, so the 5 s tolerance is divided by the number of seconds in a day.
    EXPECT_NEAR(reading.DataTime, NowDays(), 5.0 / SecondsPerDay);

    ControllerFaults faults;
    faults.StatusCodes = {QStringLiteral("HLD")};
    // A long reply carrying HLD: Raw keeps "A:" plus at most 80 bytes of the reply, the HLD flag
    // is set, and Errors gives its description.
    faults.LongReply = true;
    Fault(faults);
    ASSERT_TRUE(mfc.ReadStatus(reading));
    EXPECT_TRUE(reading.ErrorFlags.Contains(TAlicatError::HLD));
    EXPECT_LE(reading.Raw.size(), 2 + 80); // "A:" and the reply cut at 80 bytes (and trimmed)
    EXPECT_GT(reading.Raw.size(), 70);
    QString desc;
    EXPECT_TRUE(reading.Errors(desc));
    EXPECT_EQ(desc, QStringLiteral("Valve drive hold enabled (bypass active loop control)."));
}

// Each reply is read into a copy of earlier, so every case shows which fields the reply replaces.
// A full reply replaces them all, a lower-case code clears the flags, a missing code keeps them, a
// seven-field reply empties the gas, a two-number reply replaces only Raw, and a garbled number
// fails and changes nothing.
TEST_F(AlicatMFCTest, ReadStatusTakesWhatTheReplyHoldsAndRejectsGarbledNumbers)
{
    TAlicatData earlier;
    earlier.Pressure = 99;
    earlier.GasSN = QStringLiteral("old");
    earlier.ErrorFlags.Include(TAlicatError::HLD);
    earlier.Raw = QStringLiteral("old");
    earlier.DataTime = 1;

    const struct {
        const char* name;
        QByteArray reply;
        bool result;
        double pressure;
        QString gas;
        TAlicatErrors flags;
        QString raw;
    } cases[] = {
        {"codes", "A +014.70 +025.00 +000.00 +000.00 +000.00 +000.00 Air MOV  TMF", true, 14.7, "Air",
         TAlicatErrors{(1u << 4) | (1u << 8)}, "A:A +014.70 +025.00 +000.00 +000.00 +000.00 +000.00 Air MOV  TMF"},
        {"lower-case code clears the flags", "A +014.70 +025.00 +000.00 +000.00 +000.00 +000.00 Air mov", true, 14.7,
         "Air", {}, "A:A +014.70 +025.00 +000.00 +000.00 +000.00 +000.00 Air mov"},
        {"no code field keeps the flags", "A +001.01 +025.00 +000.00 +000.00 +000.00 +000.00 N2", true, 1.01, "N2",
         earlier.ErrorFlags, "A:A +001.01 +025.00 +000.00 +000.00 +000.00 +000.00 N2"},
        {"seven fields", "A +002.00 +025.00 +000.00 +000.00 +000.00 +000.00", true, 2, "", earlier.ErrorFlags,
         "A:A +002.00 +025.00 +000.00 +000.00 +000.00 +000.00"},
        {"short reply replaces only Raw", "A +014.70 +025.00", true, 99, "old", earlier.ErrorFlags, "A:A +014.70 +025.00"},
        {"garbled number changes nothing", "A +014.70 +025.00 +000.00 +--.-- +000.00 +000.00 Air", false, 99, "old",
         earlier.ErrorFlags, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixedReply(c.reply);
        TAlicatData data = earlier;
        EXPECT_EQ(mfc.ReadStatus(data), c.result);
        EXPECT_DOUBLE_EQ(data.Pressure, c.pressure);
        EXPECT_EQ(data.GasSN, c.gas);
        EXPECT_EQ(data.ErrorFlags.Bits, c.flags.Bits);
        EXPECT_EQ(data.Raw, c.raw);
        // DataTime advances exactly when the numbers were taken, which here means the pressure
        // left 99; the two-number and garbled replies leave it alone.
        EXPECT_EQ(data.DataTime != earlier.DataTime, c.pressure != 99);
    }

    // The log is captured only from here on, so it holds just the silent read: the port line and
    // the timeout. Raw keeps its old text.
    LogCapture log(QStringLiteral("MFC"));
    ControllerFaults silent;
    silent.NoReply = true;
    Fault(silent);
    TAlicatData data = earlier;
    EXPECT_FALSE(mfc.ReadStatus(data));
    EXPECT_EQ(data.Raw, QStringLiteral("old"));
    EXPECT_EQ(log.Lines(), (QStringList{QStringLiteral("ReadS: ") + host.PortPath(), QStringLiteral("Fail: ") + kTimeout}));
}

} // namespace
