/*
 * Drives the controller and pump worker threads against simulated instruments reached through a
 * SimulatorHost port, checking what each worker sends and what it reports back. Each test builds a
 * worker as start-up would and starts it. It then steers the worker only through its GUIOut
 * fields, and reads results from GUIIn and from the lines the host recorded. ServeUntil polls a
 * condition while the test waits, so the worker's cycles run alongside the test, and every wait
 * has a bound. A worker is ended either by setting ToTerminate and waiting for IsTerminated, or by
 * destroying it while it runs; both paths are checked for the zero setpoint or stop command they
 * send.
 */
#include "RecordingWindow.h"
#include "RuntimeTestSupport.h"

#include "core/UserMessages.h"
#include "devices/MFCThread.h"
#include "devices/PumpThread.h"
#include "devices/Shutdown.h"
#include "instruments/PumpDispense.h"
#include "tools/ControllerSimulator.h"
#include "tools/PumpSimulator.h"

#include <gtest/gtest.h>
#include <cmath>
#include <memory>

namespace {

// Counts only whole-line matches, because std::count compares with ==, so "A0" is never counted
// inside a longer recorded line.
int CountLines(const QList<QByteArray>& lines, const QByteArray& wanted)
{
    return int(std::count(lines.begin(), lines.end(), wanted));
}

// Each test gets a fresh device list and a default simulated controller; a test that needs another
// layout or firmware calls Simulate again, which replaces both the simulator and its host.
class ControllerThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetDevicesLocal();
        Simulate({});
    }

    // A simulated controller of this layout and firmware in place of the one there was.
    void Simulate(ControllerSimulatorOptions options)
    {
        // The time scale is overwritten here, so every simulated controller in this fixture runs
        // at 0.02 whatever the caller passed.
        options.TimeScale = 0.02;
        // The old host is destroyed before the new simulator and host are built, so at most one
        // host of this fixture is open at a time.
        host.reset();
        simulator = std::make_shared<ControllerSimulator>(options);
        host = std::make_unique<SimulatorHost>(simulator);
        // A failed ASSERT here returns only from Simulate, not from the calling test, which
        // carries on unless it checks for a fatal failure.
        ASSERT_TRUE(host->IsOpen()) << host->ErrorText().toStdString();
    }

    // A controller worker as start-up makes one, with quick polls.
    std::unique_ptr<TMFCThread> MakeThread()
    {
        // The worker is named after the port path, and its driver talks to device 'A' at 19200
        // baud with the short answer bound, which gives the "A…" command lines the tests count.
        auto thread = std::make_unique<TMFCThread>();
        thread->Name = host->PortPath();
        thread->MFC = std::make_unique<TAlicatMFC>();
        thread->MFC->SetDeviceID('A');
        thread->MFC->Role = QStringLiteral("A");
        thread->MFC->COM().SetPort(host->PortPath().toLatin1());
        thread->MFC->COM().SetBaudRate(19200);
        thread->MFC->COM().SetReadoutTimeoutMS(FastInstruments::AnswerBoundMS);
        return thread;
    }

    // Waits for n further readings to reach the window.
    bool Readings(TMFCThread& thread, int n)
    {
        // Each of the n readings must move DataTime past the value seen when that reading's wait
        // began, each within 5 s; so Readings(t, 3) waits for three separate updates, not just one
        // newer than now.
        for (int i = 0; i < n; ++i) {
            const double last = thread.GUIIn.DeviceStatus.DataTime;
            if (!ServeUntil([&] { return thread.GUIIn.DeviceStatus.DataTime > last; }, 5000))
                return false;
        }
        return true;
    }

    // Stops the worker as the window does: ask, wait for the worker to flag itself ended, then
    // wait for the thread to return, each step bounded at 5 s.
    void Stop(TMFCThread& thread)
    {
        thread.GUIOut.ToTerminate = true;
        ASSERT_TRUE(ServeUntil([&] { return thread.GUIIn.IsTerminated; }, 5000));
        ASSERT_TRUE(thread.wait(5000));
    }

    // Members are built in declaration order, so this is in place before the simulator and host
    // are made and is destroyed after them.
    FastInstruments fast;
    std::shared_ptr<ControllerSimulator> simulator;
    std::unique_ptr<SimulatorHost> host;
};

// Initialisation must send each set-up command exactly once. Then gas 8 and 50 % (50 × 640 = 32000
// counts) are applied, and once the controller holds them, five further readings must pass with no
// new setpoint command.
TEST_F(ControllerThreadTest, InitialisesFollowsSetpointWithoutResendingAndStopsAtZero)
{
    auto thread = MakeThread();
    thread->start();
    ASSERT_TRUE(Readings(*thread, 1));
    const QList<QByteArray> initialisation = host->ReceivedLines();
    for (const char* command : {"AVE", "A??M*", "A??D*", "AFACTORY RESTORE ALL", "ALSS U", "ASPUE 0", "ADCU 37 62", "ADCU 2 7"})
        EXPECT_EQ(CountLines(initialisation, command), 1) << command;

    thread->GUIOut.DeviceStatus.GasID = 8;
    thread->GUIOut.DeviceStatus.Setpoint_pct = 50;
    ASSERT_TRUE(ServeUntil([&] { return simulator->SetpointCounts() == 32000 && simulator->GasNumber() == 8; }, 5000));
    ASSERT_TRUE(Readings(*thread, 2));
    // Counted only after two readings, so a setpoint command still in flight is already included;
    // the three readings after it must add none.
    const int sent = simulator->SetpointCommandCount();
    ASSERT_TRUE(Readings(*thread, 3));
    EXPECT_EQ(simulator->SetpointCommandCount(), sent) << "the controller already holds 32000 counts";
    EXPECT_EQ(CountLines(host->ReceivedLines(), "AG 8"), 1);
    EXPECT_GT(thread->GUIIn.DeviceStatus.MaxFlowgpm, 0);

    // Cleared so that the "A0" counted below comes from the stop alone, since initialisation also
    // sends "A0".
    host->ClearReceivedLines();
    Stop(*thread);
    EXPECT_EQ(simulator->SetpointCounts(), 0);
    EXPECT_GE(CountLines(host->ReceivedLines(), "A0"), 1);
}

// Out-of-range requests are clamped: 150 % becomes 100 % (64000 counts), and −2400 % and NaN
// become 0. Each is sent once and not repeated while the controller holds it.
TEST_F(ControllerThreadTest, AnOutOfRangeSetpointIsSentAsTheNearestInRangeOnce)
{
    auto thread = MakeThread();
    thread->start();
    ASSERT_TRUE(Readings(*thread, 1));
    struct Case {
        double requested;
        int counts;
    };
    for (const Case c : {Case{150, 64000}, Case{-2400, 0}, Case{std::nan(""), 0}}) {
        SCOPED_TRACE(c.requested);
        thread->GUIOut.DeviceStatus.Setpoint_pct = c.requested;
        ASSERT_TRUE(ServeUntil([&] { return simulator->SetpointCounts() == c.counts; }, 5000));
        ASSERT_TRUE(Readings(*thread, 2));
        const int sent = simulator->SetpointCommandCount();
        ASSERT_TRUE(Readings(*thread, 3));
        EXPECT_EQ(simulator->SetpointCommandCount(), sent) << "the controller already holds the nearest setpoint";
    }
    Stop(*thread);
}

// A worker freed while it runs, without being asked to stop (a device list cleared, the
// program's end): it no longer waits for the window, which is waiting for it, and it ends after
// one attempt to bring its controller to zero, answered or not.
TEST_F(ControllerThreadTest, AWorkerFreedWhileRunningSetsZeroOnceAndEnds)
{
    // Runs once with an answering controller and once with a silent one. The destructor must send
    // "A0" exactly once in both, and only the answering controller ends at 0 counts.
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent controller" : "answering controller");
        auto thread = MakeThread();
        thread->start();
        ASSERT_TRUE(Readings(*thread, 1));
        thread->GUIOut.DeviceStatus.Setpoint_pct = 50;
        ASSERT_TRUE(ServeUntil([&] { return simulator->SetpointCounts() == 32000; }, 5000));
        if (silent) {
            ControllerFaults faults;
            faults.NoReply = true;
            simulator->SetFaults(faults);
        }
        host->ClearReceivedLines();
        // reset() destroys the running worker; the lines are checked as soon as it returns, so the
        // zero command was sent before the destructor finished.
        thread.reset();
        EXPECT_EQ(CountLines(host->ReceivedLines(), "A0"), 1);
        EXPECT_EQ(simulator->SetpointCounts(), silent ? 32000 : 0);
        // Clears the fault so that the next pass starts with an answering controller.
        simulator->SetFaults({});
    }
}

// Every status layout and firmware must give the same readings in counts. A 50 % setpoint gives
// 32000 counts, a measured flow above 31800, and a read-back setpoint within 160 counts (0.5 %) of
// 32000.
TEST_F(ControllerThreadTest, ReadsEveryStatusLayoutAndFirmwareThroughTheControllersProfile)
{
    using Layout = ControllerStatusLayout;
    const struct {
        const char* name;
        Layout layout;
        const char* firmware;
        double fullScale_sccm;
    } cases[] = {
        {"totaliser", Layout::Totalizer, "counts", 50},
        {"no totaliser", Layout::NoTotalizer, "10v20", 500},
        {"valve drive", Layout::ValveDrive, "8v17", 200000},
        {"no totaliser, 6v21", Layout::NoTotalizer, "6v21", 200000},
        {"valve drive, 5v12", Layout::ValveDrive, "5v12", 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the simulator for this case; the worker is built afterwards, so it gets the new
        // host's port path.
        Simulate({.FullScale = c.fullScale_sccm, .Layout = c.layout, .Firmware = c.firmware});
        auto thread = MakeThread();
        // Set before start, so the worker's first cycle already applies gas 8 and 50 %.
        thread->GUIOut.DeviceStatus.GasID = 8;
        thread->GUIOut.DeviceStatus.Setpoint_pct = 50;
        thread->start();
        ASSERT_TRUE(ServeUntil([&] { return simulator->SetpointCounts() == 32000; }, 5000));
        ASSERT_TRUE(ServeUntil([&] { return thread->GUIIn.DeviceStatus.FlowRate_mass > 31800; }, 5000));
        const TThreadData& seen = thread->GUIIn;
        EXPECT_EQ(seen.DeviceStatus.GasSN, QStringLiteral("N2"));
        EXPECT_NEAR(seen.DeviceStatus.SetpointFromDevice, 32000, 160);
        EXPECT_FALSE(seen.FlowUnknown);
        EXPECT_TRUE(seen.Report.Condition.isEmpty()) << seen.Report.Condition.toStdString();
        EXPECT_GT(seen.DeviceStatus.MaxFlowgpm, 0);
        const QStringList notices = seen.Report.Notices;
        // The full-scale notice must appear exactly once over the whole run.
        EXPECT_TRUE(notices.filter(QStringLiteral("full scale read: ")).size() == 1) << notices.join(u'\n').toStdString();
        Stop(*thread);
    }
}

// LCK is only shown and logged. HLD also sets the row's condition, yet a new setpoint (25 % →
// 16000 counts) is still sent while HLD stands.
TEST_F(ControllerThreadTest, StatusCodesAreShownAndLoggedButNeverHoldTheSetpointBack)
{
    auto thread = MakeThread();
    thread->GUIOut.DeviceStatus.GasID = 8;
    thread->start();
    ASSERT_TRUE(Readings(*thread, 1));
    ControllerFaults faults;
    faults.StatusCodes = {QStringLiteral("LCK")};
    simulator->SetFaults(faults);
    ASSERT_TRUE(ServeUntil([&] { return thread->GUIIn.Report.Codes == QStringLiteral("LCK"); }, 5000));
    thread->GUIOut.DeviceStatus.Setpoint_pct = 50;
    ASSERT_TRUE(ServeUntil([&] { return simulator->SetpointCounts() == 32000; }, 5000)) << "LCK holds nothing back";
    EXPECT_TRUE(thread->GUIIn.Report.Condition.isEmpty());

    faults.StatusCodes = {QStringLiteral("HLD"), QStringLiteral("LCK")};
    simulator->SetFaults(faults);
    ASSERT_TRUE(ServeUntil([&] { return thread->GUIIn.Report.Codes == QStringLiteral("HLD LCK"); }, 5000));
    EXPECT_EQ(thread->GUIIn.Report.Condition, QStringLiteral("not following its setpoint (HLD)"));
    thread->GUIOut.DeviceStatus.Setpoint_pct = 25;
    ASSERT_TRUE(ServeUntil([&] { return simulator->SetpointCounts() == 16000; }, 5000));
    const QStringList notices = thread->GUIIn.Report.Notices;
    // Each set of codes is noted once, with the description of each code, rather than once per
    // reading.
    EXPECT_EQ(notices.filter(QStringLiteral("status codes LCK (LCK: Display buttons are disabled.)")).size(), 1)
        << notices.join(u'\n').toStdString();
    EXPECT_EQ(notices.filter(QStringLiteral("status codes HLD LCK (HLD: ")).size(), 1);
    Stop(*thread);
}

// A controller that ignores setpoints is reported in its row and in one notice. Once it takes
// setpoints again, the condition clears and the worker sends the held 50 % again, so the
// controller reaches 32000 counts.
TEST_F(ControllerThreadTest, AControllerThatTakesNoSetpointSaysSoInItsRowAndTheLog)
{
    ControllerFaults analog;
    analog.IgnoreSetpoints = true;
    simulator->SetFaults(analog);
    auto thread = MakeThread();
    thread->GUIOut.DeviceStatus.GasID = 8;
    thread->GUIOut.DeviceStatus.Setpoint_pct = 50;
    thread->start();
    ASSERT_TRUE(ServeUntil([&] { return thread->GUIIn.Report.Condition == QStringLiteral("setpoint not taken"); }, 5000))
        << thread->GUIIn.Report.Condition.toStdString();
    EXPECT_EQ(thread->GUIIn.Report.Notices.filter(QStringLiteral("setpoint not taken: its setpoint reads 0 % after 50 %")).size(), 1)
        << thread->GUIIn.Report.Notices.join(u'\n').toStdString();

    simulator->SetFaults({});
    ASSERT_TRUE(ServeUntil([&] { return thread->GUIIn.Report.Condition.isEmpty(); }, 5000));
    EXPECT_EQ(simulator->SetpointCounts(), 32000);
    Stop(*thread);
}

// The first device of the reset list runs a simulated worker that invents readings. Starting it a
// second time must fail, and one stop request ends it.
TEST(SimulatedControllerThread, InventsReadingsAndEndsOnTheFirstStopRequest)
{
    ResetDevicesLocal();
    // demo is a local copy of the list entry, so the test deletes the worker pointer that
    // StartThread stored in it.
    TDeviceInfo demo = DevicesLocal[0];
    ASSERT_TRUE(demo.StartThread());
    EXPECT_FALSE(demo.StartThread()) << "a device keeps its one worker";
    TMFCThread& thread = *demo.ThreadMFC;
    ASSERT_TRUE(ServeUntil([&] { return thread.GUIIn.DeviceStatus.DataTime > 0; }, 3000));
    const double first = thread.GUIIn.DeviceStatus.DataTime;
    EXPECT_GE(thread.GUIIn.DeviceStatus.FlowRate_mass, 0);
    EXPECT_LE(thread.GUIIn.DeviceStatus.FlowRate_mass, 0.999);
    // A second, later DataTime shows that invented readings keep coming, not just a single one.
    ASSERT_TRUE(ServeUntil([&] { return thread.GUIIn.DeviceStatus.DataTime > first; }, 3000));

    thread.GUIOut.ToTerminate = true;
    EXPECT_TRUE(ServeUntil([&] { return thread.GUIIn.IsTerminated; }, 3000));
    delete demo.ThreadMFC;
}

// Every test gets a fresh pump simulator and host; MakeThread connects and initialises the pump
// before the worker is started, so the worker starts with a prepared pump.
class PumpThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PumpSimulatorOptions options;
        options.TimeScale = 0.01;
        simulator = std::make_shared<PumpSimulator>(options);
        host = std::make_unique<SimulatorHost>(simulator);
        ASSERT_TRUE(host->IsOpen()) << host->ErrorText().toStdString();
    }

    // A pump worker prepared as start-up prepares it.
    std::unique_ptr<TPSD4Thread> MakeThread()
    {
        auto thread = std::make_unique<TPSD4Thread>();
        thread->Name = QStringLiteral("Dampor test");
        thread->Pump = std::make_unique<TPSD4>();
        thread->Pump->Connect(host->PortPath());
        QString feedback;
        // The feedback text from initialisation is not checked here.
        thread->Pump->Initialize(QStringLiteral("ZN1R"), feedback);
        thread->Pump->WaitUntilFree(2);
        return thread;
    }

    FastInstruments fast;
    std::shared_ptr<PumpSimulator> simulator;
    std::unique_ptr<SimulatorHost> host;
};

// The pump program that these tests send; the refusal notice in one test quotes it verbatim.
const QString Program = QStringLiteral("gIV6000A24000OV8A0GR");

// By the time the setpoint is echoed, the pump has been stopped at least once and given the
// program. Later cycles with the same command send no further stop, and ending the worker leaves
// "TR" as its command with the pump idle.
TEST_F(PumpThreadTest, SendsEachNewProgramOnceAndStops)
{
    auto thread = MakeThread();
    thread->GUIOut.Command = Program;
    thread->GUIOut.Setpoint = 0.4;
    thread->start();
    ASSERT_TRUE(ServeUntil([&] { return thread->GUIIn.Setpoint == 0.4; }, 3000));
    EXPECT_EQ(simulator->LastProgram(), Program.toLatin1());
    EXPECT_EQ(thread->GUIIn.Command, Program);
    const int stops = simulator->TerminateCount();
    EXPECT_GE(stops, 1);

    const double seen = thread->GUIIn.DataTime;
    ASSERT_TRUE(ServeUntil([&] { return thread->GUIIn.DataTime > seen; }, 3000));
    // A condition that is never true turns this into a plain 600 ms wait that still serves events,
    // giving the worker time for more cycles.
    ServeUntil([] { return false; }, 600);
    EXPECT_EQ(simulator->TerminateCount(), stops) << "an unchanged program is not sent again";

    thread->GUIOut.ToTerminate = true;
    ASSERT_TRUE(ServeUntil([&] { return thread->GUIIn.IsTerminated; }, 3000));
    EXPECT_EQ(thread->GUIIn.Command, QStringLiteral("TR"));
    EXPECT_FALSE(simulator->Busy());
}

// A pump whose top speed is 5800 refuses the program. The worker records 5800 as its speed limit,
// reports a pump error with one notice, and does not take the refused program as its command.
TEST_F(PumpThreadTest, APumpRefusingTheFillSpeedIsToldAndGetsItsTopSpeed)
{
    PumpSimulatorOptions options;
    options.TimeScale = 0.01;
    options.MaxSpeed = 5800;
    simulator = std::make_shared<PumpSimulator>(options);
    host = std::make_unique<SimulatorHost>(simulator);
    auto thread = MakeThread();
    thread->GUIOut.Command = Program;
    thread->GUIOut.Setpoint = 0.4;
    thread->start();
    ASSERT_TRUE(ServeUntil([&] { return thread->GUIIn.SpeedLimit == 5800; }, 3000));
    EXPECT_TRUE(thread->GUIIn.Report.Condition.startsWith(PumpErrorCondition)) << thread->GUIIn.Report.Condition.toStdString();
    EXPECT_EQ(thread->GUIIn.Report.Notices.filter(QStringLiteral("with \"c\" (invalid operand)")),
              QStringList{QStringLiteral("The pump refused the program \"gIV6000A24000OV8A0GR\" with \"c\" (invalid "
                                         "operand); its programs are planned for a top speed of V5800 from now on")});
    EXPECT_NE(thread->GUIIn.Command, Program);

    // The program planned again for that speed doses.
    TPumpSpeedDetails plan;
    // Plans a new program for the learned limit; the command begins with that limit in place of
    // the refused speed. The pump then accepts it, and the error condition clears.
    plan.TopSpeed = thread->GUIIn.SpeedLimit;
    plan.DesiredDispense_ugpm = 5000;
    PumpCommandForDispense(plan);
    ASSERT_TRUE(plan.Command.startsWith(QStringLiteral("gIV5800A24000OV")));
    thread->GUIOut.Command = plan.Command;
    ASSERT_TRUE(ServeUntil([&] { return thread->GUIIn.Command == plan.Command; }, 3000));
    EXPECT_EQ(simulator->LastProgram(), plan.Command.toLatin1());
    EXPECT_TRUE(thread->GUIIn.Report.Condition.isEmpty());
}

// While the pump never reports ready, the stop request yields "Failed to terminate" and the worker
// goes on without resending the program; once the pump is ready, the stop completes.
TEST_F(PumpThreadTest, APumpThatStaysBusyReportsFailedToTerminateAndGetsNoProgram)
{
    auto thread = MakeThread();
    thread->GUIOut.Command = Program;
    thread->start();
    ASSERT_TRUE(ServeUntil([&] { return simulator->LastProgram() == Program.toLatin1(); }, 3000));

    simulator->SetNeverReady(true);
    thread->GUIOut.ToTerminate = true;
    ASSERT_TRUE(ServeUntil([&] { return thread->GUIIn.aMessage == QStringLiteral("Failed to terminate"); }, 5000));
    EXPECT_FALSE(thread->GUIIn.IsTerminated);
    host->ClearReceivedLines();
    // Another 700 ms of worker cycles, none of which may carry the program line.
    ServeUntil([] { return false; }, 700);
    for (const QByteArray& line : host->ReceivedLines())
        EXPECT_NE(line, "/1" + Program.toLatin1()) << "a stopping pump is never sent its program again";

    simulator->SetNeverReady(false);
    EXPECT_TRUE(ServeUntil([&] { return thread->GUIIn.IsTerminated; }, 5000));
    EXPECT_FALSE(simulator->Busy()) << "the stop ended the running program";
}

// Destroying a running pump worker sends exactly one stop ("/1T") before the destructor returns,
// and leaves the pump idle.
TEST_F(PumpThreadTest, AWorkerFreedWhileRunningStopsItsPumpAndEnds)
{
    auto thread = MakeThread();
    thread->GUIOut.Command = Program;
    thread->start();
    ASSERT_TRUE(ServeUntil([&] { return simulator->LastProgram() == Program.toLatin1() && simulator->Busy(); }, 3000));
    host->ClearReceivedLines();
    thread.reset();
    EXPECT_EQ(CountLines(host->ReceivedLines(), "/1T"), 1);
    EXPECT_FALSE(simulator->Busy());
}

// A pump that never connected refuses every command. In one second the worker must cycle at least
// twice but no more than 8 times, so each refused cycle is followed by a pause, and a stop request
// still ends it within 2 s.
TEST(PumpThreadWithoutPump, PausesBetweenRefusedCyclesAndStopsAtOnce)
{
    FastInstruments fast;
    TPSD4Thread thread;
    thread.Name = QStringLiteral("absent");
    thread.Pump = std::make_unique<TPSD4>(); // never connected: every command is refused
    thread.GUIOut.Command = Program;
    int cycles = 0;
    double last = 0;
    thread.start();
    // Counts each change of DataTime as one cycle; the condition always returns false, so the
    // whole second is watched.
    ServeUntil([&] {
        if (thread.GUIIn.DataTime != last) {
            last = thread.GUIIn.DataTime;
            ++cycles;
        }
        return false;
    }, 1000);
    EXPECT_LE(cycles, 8) << "cycles against a pump that never connected must not spin";
    EXPECT_GE(cycles, 2);

    thread.GUIOut.ToTerminate = true;
    EXPECT_TRUE(ServeUntil([&] { return thread.GUIIn.IsTerminated; }, 2000));
    EXPECT_TRUE(thread.wait(2000));
}

} // namespace
