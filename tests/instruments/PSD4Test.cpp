/*
 * Tests the PSD4 pump driver in two layers: status decoding and ramp arithmetic on a bare TPSD4
 * fed canned replies, then full exchanges with a PumpSimulator served on a port by a
 * SimulatorHost. The fixture installs FastTiming in SetUp and puts the saved timings back in
 * TearDown, so every elapsed-time bound below is measured against those short values. Serve swaps
 * in a simulator with other options, and Connected hands out a connected pump after clearing the
 * host's record, so assertions on ReceivedLines see only what the test itself caused. User
 * messages are captured for each fixture test.
 */
#include "instruments/PSD4.h"

#include "InstrumentTestSupport.h"
#include "core/UserMessages.h"
#include "tools/PumpSimulator.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Description expected after "Ready, " or "Busy, " for the 'i'/'I' status; tests reuse it to check
// that this state survives later replies.
const QString kSyringeOverload =
    QStringLiteral("Syringe overload - Occurs when the syringe encounters excessive back pressure");

// Short transport and driver timings; the stop limit is a tenth of the real 5 s.
TPSD4Timing FastTiming()
{
    TPSD4Timing timing;
    timing.ReadoutTimeoutMS = 100;
    timing.StopPollMS = 10;
    timing.StopLimit_s = 0.5;
    // The timed tests bound their waits (0.3 s for WaitUntilFree, 0.5 s for Stop) against these
    // values, with 1.5 s as the upper limit.
    timing.WaitPollMS = 25;
    timing.SerialSettleMS = 10;
    timing.SerialWait_s = 0.3;
    return timing;
}

// Init runs first so every other field starts from its reset value; SetStatus is fed these
// responses directly, with no port involved.
TSerialResponse Reply(const QString& text)
{
    TSerialResponse response;
    response.Init();
    response.Response = text;
    return response;
}

TEST(PSD4Status, StatusCharacterGivesStateAndBusyBit)
{
    struct Case {
        QChar status;
        const char* text;
    };
    const Case cases[] = {
        {u'`', "Ready, No error"},
        {QChar(0x2018), "Ready, No error"}, // byte 0x91 read through Windows-1252
        {u'@', "Busy, No error"},
        {u'a', "Ready, Initialization error - Occurs when a syringe or valve error happens during initialization"},
        {u'A', "Busy, Initialization error - Occurs when a syringe or valve error happens during initialization"},
        {u'b', "Ready, Invalid command - Occurs when an unrecognized command is used"},
        {u'B', "Busy, Invalid command - Occurs when an unrecognized command is used"},
        {u'c', "Ready, Invalid operand - Occurs when and invalid parameter is given with a command"},
        {u'C', "Busy, Invalid operand - Occurs when and invalid parameter is given with a command"},
        {u'd', "Ready, Invalid command sequence - Occurs when the command communication protocol is incorrect"},
        {u'D', "Busy, Invalid command sequence - Occurs when the command communication protocol is incorrect"},
        {u'f', "Ready, EEPROM failure - Occurs when the EEPROM is faulty"},
        {u'F', "Busy, EEPROM failure - Occurs when the EEPROM is faulty"},
        {u'g', "Ready, Syringe not initialized - Occurs when the syringefails to initialize"},
        {u'G', "Busy, Syringe not initialized - Occurs when the syringefails to initialize"},
        {u'i', "Ready, Syringe overload - Occurs when the syringe encounters excessive back pressure"},
        {u'I', "Busy, Syringe overload - Occurs when the syringe encounters excessive back pressure"},
        {u'j', "Ready, Valve overload - Occurs when the valve drive encounters excessive back pressure"},
        {u'J', "Busy, Valve overload - Occurs when the valve drive encounters excessive back pressure"},
        {u'k', "Ready, Syringe move not allowed - When the valve is in the bypass or throughput position syringe move "
               "commands are not allowed"},
        {u'K', "Busy, Syringe move not allowed - When the valve is in the bypass or throughput position syringe move "
               "commands are not allowed"},
        {u'o', "Ready, Pump is busy - Occurs when the command buffer is full"},
        {u'O', "Busy, Pump is busy - Occurs when the command buffer is full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.status).toStdString());
        TPSD4 pump;
        // The status character sits right after the two-character "/0" prefix; the trailing "123"
        // checks that characters after it do not change the decoding.
        pump.SetStatus(Reply(QStringLiteral("/0") + c.status + QStringLiteral("123")));
        EXPECT_EQ(pump.StatusAsString(), QString::fromLatin1(c.text));
        // Busy is derived from the expected text: c.text[0] == 'B' holds only for the "Busy, ..."
        // rows, so '@' and the upper-case letters must set busy, while '`', U+2018 and the
        // lower-case letters must clear it.
        EXPECT_EQ(pump.Busy(), c.text[0] == 'B');
    }
}

// Each unknown character is tried from the busy overload state set by "/0I": the decoded state
// must stay overload while busy drops, and no user message may appear, unlike the short replies in
// the next test.
TEST(PSD4Status, UnknownCharacterKeepsTheStateAndClearsBusy)
{
    MessageCapture messages;
    TPSD4 pump;
    pump.SetStatus(Reply(QStringLiteral("/0I")));
    ASSERT_TRUE(pump.Busy());
    for (const char* reply : {"/0E", "/0H", "/0\x01", "/0 7"}) {
        pump.SetStatus(Reply(QString::fromLatin1(reply)));
        EXPECT_EQ(pump.State(), ps_Syringe_overload__Occurs_when_the_syringe_encounters_excessive_back_pressure) << reply;
        EXPECT_FALSE(pump.Busy()) << reply;
        // Restores the busy overload state so each unknown character is judged from the same
        // start.
        pump.SetStatus(Reply(QStringLiteral("/0I")));
    }
    EXPECT_TRUE(messages.Texts().isEmpty());
}

// Only replies of two characters or fewer count as short: "/0" and the empty reply each raise one
// message quoting the string, while "/0i" and "/0I" raise none.
TEST(PSD4Status, ShortReplyIsShownAndTreatedAsUnknown)
{
    MessageCapture messages;
    TPSD4 pump;
    pump.SetStatus(Reply(QStringLiteral("/0i")));
    pump.SetStatus(Reply(QStringLiteral("/0I")));
    pump.SetStatus(Reply(QStringLiteral("/0")));
    pump.SetStatus(Reply(QString()));
    EXPECT_EQ(messages.Texts(), QStringList({QStringLiteral("Set pump states failed. Used string: /0"),
                                             QStringLiteral("Set pump states failed. Used string: ")}));
    // "/0I" had set busy overload; the short replies keep the overload state but clear busy, hence
    // "Ready, " rather than "Busy, ".
    EXPECT_EQ(pump.StatusAsString(), QStringLiteral("Ready, ") + kSyringeOverload);
}

TEST(PSD4Status, StateNamesAndRampTime)
{
    TPSD4 pump;
    // A fresh pump reports Ready with the Undefined state before any status has arrived.
    EXPECT_EQ(pump.StatusAsString(), QStringLiteral("Ready, Undefined"));
    EXPECT_EQ(PumpStateName(ps_Initialized), QStringLiteral("ps_Initialized"));
    EXPECT_EQ(PumpStateName(ps_Pump_is_busy__Occurs_when_the_command_buffer_is_full),
              QStringLiteral("ps_Pump_is_busy__Occurs_when_the_command_buffer_is_full"));
    // RampTimeSeconds is symmetric in its first two arguments: 8000 to 20 and 20 to 8000 both give
    // 595 with 10 as the third argument.
    EXPECT_EQ(TPSD4::RampTimeSeconds(8000, 20, 10), 595);
    EXPECT_EQ(TPSD4::RampTimeSeconds(20, 8000, 10), 595);
    EXPECT_EQ(TPSD4::RampTimeSeconds(1000, 1500, 4), 125);
}

class PSD4Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = SetPSD4Timing(FastTiming());
        // The default host serves a simulator at a thousandth of real time; SetUp stops the test
        // early if its port did not open, printing the host's error text.
        ASSERT_TRUE(host->IsOpen()) << host->ErrorText().toStdString();
    }
    void TearDown() override { SetPSD4Timing(saved); }

    void Serve(PumpSimulatorOptions options)
    {
        // The old host is dropped before the replacement is built, so two hosts never exist at
        // once.
        host.reset();
        simulator = std::make_shared<PumpSimulator>(options);
        host = std::make_unique<SimulatorHost>(simulator);
    }

    std::unique_ptr<TPSD4> Connected()
    {
        auto pump = std::make_unique<TPSD4>();
        EXPECT_TRUE(pump->Connect(host->PortPath()));
        // Clearing here hides the "/1?22" identification query sent by Connect from later
        // assertions on ReceivedLines.
        host->ClearReceivedLines();
        return pump;
    }

    static PumpSimulatorOptions Scaled(double timeScale)
    {
        PumpSimulatorOptions options;
        options.TimeScale = timeScale;
        return options;
    }

    TPSD4Timing saved;
    MessageCapture messages;
    // Declared before host because host's initializer reads simulator, and members are built in
    // declaration order. The 0.001 scale makes moves end almost at once; tests that need a visible
    // duration call Serve with a larger scale.
    std::shared_ptr<PumpSimulator> simulator = std::make_shared<PumpSimulator>(Scaled(0.001));
    std::unique_ptr<SimulatorHost> host = std::make_unique<SimulatorHost>(simulator);
};

TEST_F(PSD4Test, CommandsAreRefusedWithoutAConnection)
{
    TPSD4 pump;
    TSerialResponse response;
    response.Response = QStringLiteral("stale");
    // The refusal text quotes the framed command, with the "/1" prefix and the carriage return
    // added to "ZN1R". The stale Response is cleared, and LastCommand stays empty.
    EXPECT_FALSE(pump.SendCommand(QStringLiteral("ZN1R"), response, true));
    EXPECT_EQ(response.Status, QStringLiteral("Pump state undefined, cannot send command: /1ZN1R\r"));
    EXPECT_TRUE(response.Response.isEmpty());
    EXPECT_TRUE(pump.LastCommand.isEmpty());

    QString feedback = QStringLiteral("untouched");
    // Without a connection, Initialize still marks the pump initialized and leaves feedback alone.
    // Serial gives -1, SerialStore fails, and nothing reaches the host.
    pump.Initialize(QStringLiteral("ZN1R"), feedback);
    EXPECT_TRUE(pump.Initialized());
    EXPECT_EQ(feedback, QStringLiteral("untouched"));
    EXPECT_EQ(pump.Serial(), -1);
    EXPECT_FALSE(pump.SerialStore(QStringLiteral("12345678")));
    EXPECT_TRUE(host->ReceivedLines().isEmpty());
}

TEST_F(PSD4Test, ConnectsWithTheIdentificationQuery)
{
    TPSD4 pump;
    EXPECT_TRUE(pump.Connect(host->PortPath()));
    EXPECT_EQ(pump.State(), ps_Connected);
    EXPECT_EQ(pump.StatusAsString(), QStringLiteral("Ready, Connected"));
    // Connecting sends exactly one line, the identification query, and moves the state to
    // ps_Connected.
    EXPECT_EQ(host->ReceivedLines(), QList<QByteArray>{"/1?22"});
    // A second connect works on a fresh transport.
    EXPECT_TRUE(pump.Connect(host->PortPath()));

    TPSD4 elsewhere;
    // A port path that cannot be opened leaves the state Undefined.
    EXPECT_FALSE(elsewhere.Connect(QStringLiteral("/dev/pts/99999")));
    EXPECT_EQ(elsewhere.State(), ps_Undefined);

    // A silent simulator never answers the query, so the connect fails and commands are then
    // refused just as for a pump that was never connected.
    simulator->SetSilent(true);
    TPSD4 unanswered;
    EXPECT_FALSE(unanswered.Connect(host->PortPath()));
    EXPECT_EQ(unanswered.State(), ps_Undefined);
    TSerialResponse response;
    EXPECT_FALSE(unanswered.SendCommand(QStringLiteral("Q"), response, true));
    EXPECT_EQ(response.Status, QStringLiteral("Pump state undefined, cannot send command: /1Q\r"));
}

TEST_F(PSD4Test, SendCommandDecodesTheReplyAndRemembersTheCommand)
{
    LogCapture log(QStringLiteral("PSD4 interface"));
    auto pump = Connected();
    TSerialResponse response;
    EXPECT_TRUE(pump->SendCommand(QStringLiteral("Q"), response, true));
    EXPECT_EQ(response.Response, QStringLiteral("/0`"));
    EXPECT_TRUE(response.Status.isEmpty());
    EXPECT_EQ(pump->StatusAsString(), QStringLiteral("Ready, No error"));
    EXPECT_EQ(pump->LastCommand, QStringLiteral("Q"));
    // The log line names the pump by its port path and repeats the decoded status text.
    EXPECT_EQ(log.Lines().last(), QStringLiteral("PSD4@") + host->PortPath() + QStringLiteral(" Setstatus: Ready, No error"));

    // Three overrides in turn: 'i' sets overload; 'H' is unknown and keeps it; '\x91' decodes to
    // No error, matching the U+2018 row of the status table.
    simulator->SetStatusOverride('i');
    EXPECT_TRUE(pump->SendCommand(QStringLiteral("A100R"), response, true));
    EXPECT_EQ(pump->StatusAsString(), QStringLiteral("Ready, ") + kSyringeOverload);
    simulator->SetStatusOverride('H');
    EXPECT_TRUE(pump->SendCommand(QStringLiteral("Q"), response, true));
    EXPECT_EQ(pump->StatusAsString(), QStringLiteral("Ready, ") + kSyringeOverload);
    simulator->SetStatusOverride('\x91');
    EXPECT_TRUE(pump->SendCommand(QStringLiteral("Q"), response, true));
    EXPECT_EQ(pump->StatusAsString(), QStringLiteral("Ready, No error"));
    simulator->SetStatusOverride(std::nullopt);

    // Without waiting nothing is decoded and the last command stays.
    EXPECT_FALSE(pump->SendCommand(QStringLiteral("A0R"), response, false));
    // With no wait the call returns false and LastCommand keeps "Q", yet the line is still sent:
    // "/1A0R" appears in the received list below.
    EXPECT_EQ(response.Status, QStringLiteral("Exit read/write without waiting for reply"));
    EXPECT_EQ(pump->LastCommand, QStringLiteral("Q"));

    // An unanswered exchange still counts as attempted; the short reply is shown.
    simulator->SetSilent(true);
    // A timed-out exchange still returns true. Its empty reply reaches SetStatus as a short reply,
    // which raises exactly one message and clears busy.
    EXPECT_TRUE(pump->SendCommand(QStringLiteral("Q"), response, true));
    EXPECT_EQ(response.Status, QStringLiteral("Timeout while waiting for response, exiting"));
    EXPECT_FALSE(pump->Busy());
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Set pump states failed. Used string: ")});
    // All six commands arrived in order, including the unanswered and the unwaited ones; the
    // identification query is absent because Connected cleared it.
    EXPECT_EQ(host->ReceivedLines(),
              (QList<QByteArray>{"/1Q", "/1A100R", "/1Q", "/1Q", "/1A0R", "/1Q"}));
}

TEST_F(PSD4Test, WaitUntilFreePollsUntilTheMoveEnds)
{
    Serve(Scaled(0.25)); // initialising takes 500 ms: several polls even when the machine is busy
    auto pump = Connected();
    QString feedback;
    pump->Initialize(QStringLiteral("ZN1R"), feedback);
    EXPECT_TRUE(pump->Initialized());
    EXPECT_TRUE(pump->Busy());
    // The wait succeeds once the simulated initialisation ends. Every line after "/1ZN1R" is a
    // "/1Q" status poll, and there are at least two of them.
    EXPECT_TRUE(pump->WaitUntilFree(5));
    EXPECT_FALSE(pump->Busy());
    const QList<QByteArray> lines = host->ReceivedLines();
    EXPECT_EQ(lines.first(), QByteArray("/1ZN1R"));
    EXPECT_GE(lines.count("/1Q"), 2);
    EXPECT_EQ(lines.count("/1Q"), lines.size() - 1);

    host->ClearReceivedLines();
    EXPECT_FALSE(pump->WaitUntilFree(0)); // a poll always outlasts no time at all
    // Exactly one poll is sent before the zero budget runs out.
    EXPECT_EQ(host->ReceivedLines(), QList<QByteArray>{"/1Q"});

    // A pump that never becomes ready makes the wait use its whole 0.3 s; the 1.5 s bound checks
    // that it then gives up.
    simulator->SetNeverReady(true);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(pump->WaitUntilFree(0.3));
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_LT(timer.elapsed(), 1500);

    // A pump that stops answering mid-move is not taken for one that finished it.
    simulator->SetSilent(true);
    timer.restart();
    EXPECT_FALSE(pump->WaitUntilFree(0.3));
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_LT(timer.elapsed(), 1500);
}

TEST_F(PSD4Test, StopTerminatesAndWaitsForRest)
{
    // At real-time scale the dispense program keeps the simulator busy long enough for Stop to
    // interrupt it.
    Serve(Scaled(1));
    auto pump = Connected();
    TSerialResponse response;
    pump->SendCommand(QStringLiteral("gIV6000A24000OV8A0GR"), response, true);
    ASSERT_TRUE(simulator->Busy());
    EXPECT_TRUE(pump->Stop());
    EXPECT_FALSE(simulator->Busy());
    // The line right after the program is the terminate command "/1T".
    EXPECT_EQ(host->ReceivedLines().mid(1, 1), QList<QByteArray>{"/1T"});

    simulator->SetStatusOverride('i');
    EXPECT_FALSE(pump->Stop()); // at rest, but in an error state

    simulator->SetStatusOverride(std::nullopt);
    // With no rest reachable, Stop fails only after FastTiming's 0.5 s StopLimit_s. It sends "/1T"
    // once, and every other line is a poll; at a 10 ms StopPollMS there are at least five.
    simulator->SetNeverReady(true);
    host->ClearReceivedLines();
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(pump->Stop());
    EXPECT_GE(timer.elapsed(), 500);
    EXPECT_LT(timer.elapsed(), 1500);
    const QList<QByteArray> lines = host->ReceivedLines();
    EXPECT_EQ(lines.first(), QByteArray("/1T"));
    EXPECT_GE(lines.count("/1Q"), 5);
    EXPECT_EQ(lines.count("/1Q"), lines.size() - 1);
}

TEST_F(PSD4Test, SerialNumberReadsTheTwoStoredSlots)
{
    PumpSimulatorOptions options = Scaled(0.001);
    options.Serial = "12345678";
    Serve(options);
    auto pump = Connected();
    // Reading the serial sends "/1ZN1R" first, then queries slots 12 and 13 with "/1?", and ends
    // with "/1A0R", which leaves the plunger at 0.
    EXPECT_EQ(pump->Serial(), 12345678);
    const QList<QByteArray> lines = host->ReceivedLines();
    EXPECT_EQ(lines.first(), QByteArray("/1ZN1R"));
    EXPECT_EQ(lines.mid(lines.size() - 5),
              (QList<QByteArray>{"/1e12R", "/1?", "/1e13R", "/1?", "/1A0R"}));
    EXPECT_EQ(simulator->PlungerPosition(), 0);

    EXPECT_TRUE(pump->SerialStore(QStringLiteral("23011001")));
    // "23011001" is split into two four-digit halves, stored as "A2301" in slot 12 and "A1001" in
    // slot 13.
    EXPECT_EQ(simulator->StoredCommands(12), QByteArray("A2301"));
    EXPECT_EQ(simulator->StoredCommands(13), QByteArray("A1001"));
    EXPECT_EQ(pump->Serial(), 23011001);
    // Leading zeros of the second half are no position of their own.
    for (const char* serial : {"77700002", "23010042", "10000000"}) {
        EXPECT_TRUE(pump->SerialStore(QString::fromLatin1(serial)));
        // For example, "77700002" must read back as 77700002 even though its second half is
        // "0002", and "10000000" even though its second half is "0000".
        EXPECT_EQ(pump->Serial(), QByteArray(serial).toInt()) << serial;
    }
    EXPECT_TRUE(messages.Texts().isEmpty());
}

TEST_F(PSD4Test, SerialOfASilentOrOddPumpIsMinusOne)
{
    auto pump = Connected();
    simulator->SetSilent(true);
    // A pump that goes silent after connecting gives -1 and raises at least one message.
    EXPECT_EQ(pump->Serial(), -1);
    EXPECT_FALSE(messages.Texts().isEmpty());

    auto odd = std::make_shared<ScriptedProtocol>();
    // Only the identification query gets a full reply, so the connect succeeds. Each "/1?" reply
    // carries "12x", a field that is not all digits, which must make Serial give -1.
    odd->SetScript([](const QByteArray& line) -> std::optional<SimulatorReply> {
        if (line == "/1?22")
            return SimulatorReply{"/0`255\x03\r\n", 0};
        if (line == "/1?")
            return SimulatorReply{"/0`12x\x03\r\n", 0};
        return SimulatorReply{"/0`\x03\r\n", 0};
    });
    SimulatorHost oddHost(odd);
    TPSD4 oddPump;
    ASSERT_TRUE(oddPump.Connect(oddHost.PortPath()));
    EXPECT_EQ(oddPump.Serial(), -1);
}

} // namespace
