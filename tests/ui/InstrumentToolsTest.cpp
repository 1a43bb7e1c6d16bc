/*
 * Tests the pump and controller maintenance tools (priming, syringe change, initialization)
 * against simulated instruments that SimulatorHost serves on a port. Each tool reports to the
 * window through the virtual calls of TInstrumentToolsWindow. RecordingWindow turns those calls
 * into one ordered list, so a test can compare the whole run of messages, locks and progress
 * lines. The fixture shortens pump and controller timings for its lifetime, restores them
 * afterwards, and catches driver messages so a test can require that none appeared. The commands
 * that reach the simulator are read back as lines to check what the tool sent.
 */
#include "ui/pages/InstrumentTools.h"

#include "core/QStringPrinter.h"
#include "core/UserMessages.h"
#include "instruments/AlicatMFC.h"
#include "instruments/PSD4.h"
#include "tools/ControllerSimulator.h"
#include "tools/PumpSimulator.h"
#include "tools/SimulatorHost.h"
#include "FastInstruments.h"
#include "ServeUntil.h"
#include "../instruments/InstrumentTestSupport.h"

#include <QElapsedTimer>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Everything an action asks of the window, in order: "message: …", "lock", "unlock",
// "progress: …".
class RecordingWindow : public TInstrumentToolsWindow {
public:
    // Each override only appends. A modal message therefore returns at once, as if OK were
    // clicked, and the tool carries on.
    void ShowModalMessage(const QString& text) override { Events << QStringLiteral("message: ") + text; }
    void LockWindow() override { Events << QStringLiteral("lock"); }
    void UnlockWindow() override { Events << QStringLiteral("unlock"); }
    void Progress(const QString& text) override { Events << QStringLiteral("progress: ") + text; }

    // Tests compare the whole list, so the position of lock and unlock among the messages matters.
    QStringList Events;
};

// Worker threads are only ever asked whether they exist.
template <typename Thread>
Thread* SomeThread()
{
    // Non-null, so a device holding it reads as one with a worker thread. The cases below expect
    // the refusals that follow from that.
    return reinterpret_cast<Thread*>(std::uintptr_t(0x1000));
}

// The priming text adds the warning about being unresponsive until the pump stops. The syringe
// change shows only the first sentence.
const QString SafetyPrime = QStringLiteral(
    "message: For safety, this will disable the form and stop any new changes on devices until completed. Software "
    "will be unresponsive until pump stops.");
const QString SafetySyringe = QStringLiteral(
    "message: For safety, this will disable the form and stop any new changes on devices until completed.");

// Short transport and pump timings for every test; the driver's own messages are collected.
class InstrumentToolsTest : public ::testing::Test {
protected:
    // The setters return the settings in force before. They are kept here and put back by the
    // destructor, so one test's short timings do not carry over to others.
    InstrumentToolsTest()
        : fPumpTiming(SetPSD4Timing(FastPump())), fControllerTiming(SetSendASCIITimings({150}))
    {
    }
    ~InstrumentToolsTest() override
    {
        SetPSD4Timing(fPumpTiming);
        SetSendASCIITimings(fControllerTiming);
    }

    static TPSD4Timing FastPump()
    {
        TPSD4Timing timing;
        // A bound, not a pace: a loaded machine can hold the simulator's answer back well
        // past 150 ms, and a late answer must not read as a pump that is not there.
        timing.ReadoutTimeoutMS = FastInstruments::AnswerBoundMS;
        // Polls every 10 ms while stopping or waiting, so the tool sees the simulated pump go idle
        // soon after it does.
        timing.StopPollMS = 10;
        timing.WaitPollMS = 10;
        return timing;
    }

    static TDeviceInfo Device(tDeviceType type, const QString& port)
    {
        TDeviceInfo device;
        device.DevType = type;
        device.COMPort = port;
        return device;
    }

    // A pump simulator a thousand times faster than the instrument.
    static std::shared_ptr<PumpSimulator> FastPumpSimulator()
    {
        PumpSimulatorOptions options;
        // At 0.001 a 4.6 s priming loop takes about 4.6 ms.
        options.TimeScale = 0.001;
        return std::make_shared<PumpSimulator>(options);
    }

    static QList<QByteArray> NonEmptyLines(const SimulatorHost& host)
    {
        QList<QByteArray> lines = host.ReceivedLines();
        // Blank lines the host received are dropped, so comparisons see only commands.
        lines.removeAll(QByteArray());
        return lines;
    }

    MessageCapture fDriverMessages;
    RecordingWindow fWindow;

private:
    TPSD4Timing fPumpTiming;
    SendASCIITimings fControllerTiming;
};

TEST_F(InstrumentToolsTest, PrimingRunsTheLoopsAndSaysWhenDone)
{
    const auto pump = FastPumpSimulator();
    SimulatorHost host(pump);
    ASSERT_TRUE(host.IsOpen()) << host.ErrorText().toStdString();
    const QString port = host.PortPath();

    // Three loops are requested. The count appears as the number before the final R in the command
    // checked below.
    PrimePumpTool(Device(dtPump, port), 3, fWindow);

    // The host sees the command with its /1 prefix, while the simulator records it without the
    // prefix.
    EXPECT_TRUE(NonEmptyLines(host).contains("/1V3000gIA24000OA0G3R"));
    EXPECT_EQ(pump->LastProgram(), QByteArray("V3000gIA24000OA0G3R"));
    EXPECT_FALSE(pump->Busy());
    // The plunger is back at 0 and the pump is not busy, so the tool waited for the last loop to
    // end.
    EXPECT_EQ(pump->PlungerPosition(), 0);
    // The safety message comes before the lock, and the done message comes before the unlock.
    EXPECT_EQ(fWindow.Events, (QStringList{
                                  SafetyPrime,
                                  "lock",
                                  "progress: Priming " + port + ": working, may take up to 60 s",
                                  "progress: Priming " + port + ": working, may take up to 15 s",
                                  "message: One priming loop done, software is now reponsive again.",
                                  "unlock",
                              }));
    EXPECT_TRUE(fDriverMessages.Texts().isEmpty()) << fDriverMessages.Texts().join(" | ").toStdString();
}

TEST_F(InstrumentToolsTest, PrimingWaitsForEveryLoopBeforeUnlocking)
{
    // A loop takes 4.6 s on the pump, 46 ms here: three loops outlast one loop's wait of
    // 100 ms but not three of them.
    PumpSimulatorOptions options;
    // Three loops take about 3 × 46 = 138 ms, more than one 100 ms wait. The pump being idle
    // afterwards shows the wait covered every loop.
    options.TimeScale = 0.01;
    const auto pump = std::make_shared<PumpSimulator>(options);
    SimulatorHost host(pump);
    ASSERT_TRUE(host.IsOpen());
    TPumpToolWaits waits;
    waits.PerMove_s = 0.1;

    PrimePumpTool(Device(dtPump, host.PortPath()), 3, fWindow, waits);

    EXPECT_FALSE(pump->Busy());
    ASSERT_GE(fWindow.Events.size(), 2);
    // Only the tail is checked, because the progress lines depend on the shortened wait.
    EXPECT_EQ(fWindow.Events.mid(fWindow.Events.size() - 2),
              (QStringList{"message: One priming loop done, software is now reponsive again.", "unlock"}));
}

TEST_F(InstrumentToolsTest, SyringeChangeHoldsThePlungerOutWhileTheOperatorWorks)
{
    const auto pump = FastPumpSimulator();
    SimulatorHost host(pump);
    ASSERT_TRUE(host.IsOpen()) << host.ErrorText().toStdString();
    const QString port = host.PortPath();

    ChangeSyringeTool(Device(dtPump, port), fWindow);

    EXPECT_TRUE(NonEmptyLines(host).contains("/1V4000IA24000R"));
    // After the change the plunger sits out at 24000 until the operator confirms. The OK message
    // comes before the unlock.
    EXPECT_EQ(pump->PlungerPosition(), 24000);
    EXPECT_EQ(fWindow.Events, (QStringList{
                                  SafetySyringe,
                                  "lock",
                                  "progress: Changing syringe on " + port + ": working, may take up to 15 s",
                                  "progress: Changing syringe on " + port + ": working, may take up to 5 s",
                                  "message: Change the syringe and click OK only after done.",
                                  "unlock",
                              }));
}

TEST_F(InstrumentToolsTest, LoopCountIsKeptInItsRange)
{
    // The number before the final R is the loop count kept within 1 to 10: 0 and -4 become 1, and
    // 11 becomes 10.
    EXPECT_EQ(PrimePumpCommand(1), "V3000gIA24000OA0G1R");
    EXPECT_EQ(PrimePumpCommand(10), "V3000gIA24000OA0G10R");
    EXPECT_EQ(PrimePumpCommand(0), "V3000gIA24000OA0G1R");
    EXPECT_EQ(PrimePumpCommand(-4), "V3000gIA24000OA0G1R");
    EXPECT_EQ(PrimePumpCommand(11), "V3000gIA24000OA0G10R");
}

TEST_F(InstrumentToolsTest, PumpToolsRefuseWhatIsNoFreePump)
{
    TDeviceInfo runningPump = Device(dtPump, "COM5");
    // Only the thread pointer marks this pump as running.
    runningPump.ThreadPump = SomeThread<TPSD4Thread>();
    struct Case {
        const char* name;
        std::optional<TDeviceInfo> device;
        QStringList events;
    };
    // Nothing selected produces no event at all. Controllers, the demo one included, are not
    // pumps, and the running pump is refused. Every refusal comes without any lock or unlock.
    const Case cases[] = {
        {"nothing selected", std::nullopt, {}},
        {"a controller", Device(dtMFCA, "COM6"), {"message: No pump selected"}},
        {"the demo controller", Device(dtMFCDemo, "COMX"), {"message: No pump selected"}},
        {"a running pump", runningPump, {"message: Cannot perform on already configured and running pump"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before each tool, so both tools are checked against the same expected list.
        fWindow.Events.clear();
        PrimePumpTool(c.device, 1, fWindow);
        EXPECT_EQ(fWindow.Events, c.events);
        fWindow.Events.clear();
        ChangeSyringeTool(c.device, fWindow);
        EXPECT_EQ(fWindow.Events, c.events);
    }
}

TEST_F(InstrumentToolsTest, PumpThatDoesNotAnswerEndsTheActionAtOnce)
{
    PumpSimulatorOptions options;
    // A silent pump never answers, so the only command sent is the identification query, and the
    // tool stops there.
    options.Silent = true;
    SimulatorHost host(std::make_shared<PumpSimulator>(options));
    ASSERT_TRUE(host.IsOpen());
    const QString port = host.PortPath();

    QElapsedTimer timer;
    timer.start();
    PrimePumpTool(Device(dtPump, port), 2, fWindow);
    // Far below the 60 s bound shown while priming, so the tool ended after the unanswered query
    // instead of waiting.
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(fWindow.Events,
              (QStringList{SafetyPrime, "lock", "progress: Priming " + port + ": the pump does not answer", "unlock"}));
    EXPECT_EQ(NonEmptyLines(host), QList<QByteArray>{"/1?22"}); // the identification only
}

TEST_F(InstrumentToolsTest, WaitThatRunsOutEndsTheActionWithoutAMessage)
{
    PumpSimulatorOptions options;
    options.TimeScale = 0.001;
    // NeverReady keeps the pump from ever reporting ready, so the wait after initializing the
    // syringe runs out.
    options.NeverReady = true;
    SimulatorHost host(std::make_shared<PumpSimulator>(options));
    ASSERT_TRUE(host.IsOpen());
    const QString port = host.PortPath();

    TPumpToolWaits waits;
    // A 0.2 s wait shows as 1 s in both progress lines. When it runs out, the tool unlocks without
    // a message and never sends the syringe command.
    waits.AfterSyringeInitialize_s = 0.2;
    ChangeSyringeTool(Device(dtPump, port), fWindow, waits);
    EXPECT_EQ(fWindow.Events, (QStringList{
                                  SafetySyringe,
                                  "lock",
                                  "progress: Changing syringe on " + port + ": working, may take up to 1 s",
                                  "progress: Changing syringe on " + port + ": the pump was not ready within 1 s",
                                  "unlock",
                              }));
    EXPECT_FALSE(NonEmptyLines(host).contains("/1V4000IA24000R"));
}

TEST_F(InstrumentToolsTest, InitializeSendsASilentControllerNothingThatDependsOnItsFirmware)
{
    const auto controller = std::make_shared<ControllerSimulator>();
    ControllerFaults silent;
    // NoReply makes the controller take lines but answer none.
    silent.NoReply = true;
    controller->SetFaults(silent);
    SimulatorHost host(controller);
    ASSERT_TRUE(host.IsOpen());
    const QString port = host.PortPath();

    InitializeDeviceTool(Device(dtMFCB, port), fWindow);

    // Without the firmware version the set-up commands would be sent on a guess. The last one
    // wants no answer, so the simulator can read it after the tool has returned.
    ServeUntil([&] { return NonEmptyLines(host).size() >= 4; }, 2000);
    // Exactly these four lines, so no set-up command that depends on the firmware was sent.
    EXPECT_EQ(NonEmptyLines(host), (QList<QByteArray>{"AVE", "A??M*", "A", "A0"}));
    // Unlike the pump tools, initialization locks first and then asks for confirmation.
    EXPECT_EQ(fWindow.Events, (QStringList{
                                  "lock",
                                  "message: Clicking OK will start initialization of MFC device.",
                                  "progress: Initializing " + port + ": working, may take up to 2 s",
                                  "message: Initialization done.",
                                  "unlock",
                              }));
}

TEST_F(InstrumentToolsTest, InitializeNamesTheStepsAControllerRejects)
{
    const auto controller = std::make_shared<ControllerSimulator>();
    auto rejecting = std::make_shared<ScriptedProtocol>();
    // Wraps the normal controller: only lines starting with ADCU 2 are rejected, and every other
    // line gets the controller's usual answer.
    rejecting->SetScript([controller](const QByteArray& line) -> std::optional<SimulatorReply> {
        if (line.startsWith("ADCU 2"))
            return SimulatorReply{"A ?\r"};
        return controller->Answer(line);
    });
    SimulatorHost host(rejecting);
    ASSERT_TRUE(host.IsOpen());

    InitializeDeviceTool(Device(dtMFCB, host.PortPath()), fWindow);

    // One progress line names the step and quotes the raw answer, and another explains the
    // rejection.
    EXPECT_TRUE(fWindow.Events.contains(QStringLiteral("progress: Pressure barA failed: ADCU 2 7 answered \"A ?\"")))
        << fWindow.Events.join(u'\n').toStdString();
    EXPECT_TRUE(fWindow.Events.contains(QStringLiteral("progress: The controller rejects ADCU 2 7: it has no pressure unit")));
}

TEST_F(InstrumentToolsTest, InitializeRefusesRunningDevicesAndHasNothingForOthers)
{
    const auto controller = std::make_shared<ControllerSimulator>();
    SimulatorHost host(controller);
    ASSERT_TRUE(host.IsOpen());
    const QString port = host.PortPath();
    const QString running =
        "message: Device thread is running, cannot proceed. Initialize can only be performed before Configuration is "
        "first applied";

    TDeviceInfo controllerWithThread = Device(dtMFCA, port);
    // A thread pointer marks a device as running, for controllers and pumps alike, and both get
    // the same refusal before any lock.
    controllerWithThread.ThreadMFC = SomeThread<TMFCThread>();
    TDeviceInfo pumpWithThread = Device(dtPump, port);
    pumpWithThread.ThreadPump = SomeThread<TPSD4Thread>();
    struct Case {
        const char* name;
        std::optional<TDeviceInfo> device;
        QStringList events;
    };
    const Case cases[] = {
        {"nothing selected", std::nullopt, {}},
        {"a running controller", controllerWithThread, {running}},
        {"a running pump", pumpWithThread, {running}},
        {"a pump", Device(dtPump, port), {"lock", "message: There is no Initialize procedure for Pump device", "unlock"}},
        {"the demo controller", Device(dtMFCDemo, port),
         {"lock", "message: There is no Initialize procedure for demo device", "unlock"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fWindow.Events.clear();
        InitializeDeviceTool(c.device, fWindow);
        EXPECT_EQ(fWindow.Events, c.events);
    }
    // No case sends anything to the port, neither the refusals nor the devices without a
    // procedure.
    EXPECT_TRUE(host.ReceivedLines().isEmpty());
}

} // namespace
