/*
 * Checks TerminateThreads, which stops the device workers, reports its progress to a
 * RecordingWindow and returns a notice naming any instrument whose stop it could not confirm in
 * the time given. Each test starts from the reset device list and a controller simulator.
 * ControllerWorkerOn hangs a real controller worker on the simulator's port into the first record,
 * and the faults set on the simulator decide whether the worker can bring the controller to zero
 * before the time-out. Workers left running are counted by AbandonedWorkersRunning; TearDown
 * clears the faults and waits for them to end before resetting the devices.
 */
#include "RecordingWindow.h"
#include "RuntimeTestSupport.h"

#include "core/UserMessages.h"
#include "devices/MFCThread.h"
#include "devices/Shutdown.h"
#include "tools/ControllerSimulator.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// Puts a controller worker on the simulator's port into the record of the first demo device.
TMFCThread* ControllerWorkerOn(TDeviceInfo& device, const SimulatorHost& host)
{
    // The worker's Qt parent is the application object, not the device record it is hung into.
    auto* thread = new TMFCThread(QCoreApplication::instance());
    thread->Name = device.COMPort;
    thread->MFC = std::make_unique<TAlicatMFC>();
    thread->MFC->SetDeviceID('A');
    thread->MFC->COM().SetPort(host.PortPath().toLatin1());
    // Each readout waits up to 1500 ms for the simulator's answer.
    thread->MFC->COM().SetReadoutTimeoutMS(1500);
    // The record is made a controller record so the shut-down treats it as one.
    device.DevType = dtMFCA;
    device.ThreadMFC = thread;
    thread->start();
    return thread;
}

class ShutdownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetDevicesLocal();
        ControllerSimulatorOptions options;
        options.TimeScale = 0.02;
        simulator = std::make_shared<ControllerSimulator>(options);
        host = std::make_unique<SimulatorHost>(simulator);
        ASSERT_TRUE(host->IsOpen());
    }
    void TearDown() override
    {
        // Faults are cleared first, so a worker a test left behind can reach the controller, take
        // its zero and end within the 10 s wait.
        simulator->SetFaults({});
        ServeUntil([] { return AbandonedWorkersRunning() == 0; }, 10000);
        ResetDevicesLocal();
    }

    FastInstruments fast;
    std::shared_ptr<ControllerSimulator> simulator;
    std::unique_ptr<SimulatorHost> host;
    RecordingWindow window;
};

TEST_F(ShutdownTest, WithoutWorkersStillMarksEveryDeviceUnconfigured)
{
    TerminateThreads(window, 20);
    // The count line is logged twice even with no worker running, and no wait takes place.
    EXPECT_EQ(window.log.count(QStringLiteral("Active threads: 0")), 2);
    EXPECT_TRUE(window.log.filter(QStringLiteral("Waiting for threads")).isEmpty());
    for (const TDeviceInfo& device : DevicesLocal) {
        EXPECT_EQ(device.FluidID, 0);
        EXPECT_TRUE(device.SegmentProgram.isEmpty());
    }
    // Rows are marked unknown in a single call, details are shown for COMY and then COMX, and the
    // graph is cleared once.
    EXPECT_EQ(window.rowsMarkedUnknown, 1);
    EXPECT_EQ(window.detailsShown, (QStringList{QStringLiteral("COMY"), QStringLiteral("COMX")}));
    EXPECT_EQ(window.graphClears, 1);
    // Every lock of the window is matched by an unlock.
    EXPECT_EQ(window.locks, window.unlocks);
}

TEST_F(ShutdownTest, StopsAndFreesTwoWorkersReportingProgress)
{
    // The controller answers slowly, so the simulated demo worker stops well before it.
    ControllerWorkerOn(DevicesLocal[0], *host);
    // Waits for the first status, so the worker is talking to the controller before the faults are
    // set.
    ASSERT_TRUE(ServeUntil([&] { return DevicesLocal[0].ThreadMFC->GUIIn.DeviceStatus.DataTime > 0; }, 5000));
    ControllerFaults slow;
    slow.ReplyDelayMs = 700;
    simulator->SetFaults(slow);
    // The demo record in DevicesLocal[1] starts a worker of its own, making two with the
    // controller.
    ASSERT_TRUE(DevicesLocal[1].StartThread());

    TerminateThreads(window, 20);
    EXPECT_TRUE(window.log.contains(QStringLiteral("Active threads: 2")));
    // The 1/2 progress line shows the demo worker ended while the slowed controller's was still
    // running.
    EXPECT_FALSE(window.log.filter(QStringLiteral("Waiting for threads to stop. Active threads: 1/2")).isEmpty())
        << window.log.join(u'\n').toStdString();
    EXPECT_TRUE(window.log.contains(QStringLiteral("All threads terminated, marking devices unconfigured")));
    for (const TDeviceInfo& device : DevicesLocal) {
        EXPECT_EQ(device.ThreadMFC, nullptr);
        EXPECT_EQ(device.ThreadPump, nullptr);
    }
    // A count of zero shows the controller took the zero setpoint before its worker was freed.
    EXPECT_EQ(simulator->SetpointCounts(), 0);
    EXPECT_EQ(AbandonedWorkersRunning(), 0);
}

TEST_F(ShutdownTest, ASilentControllerCannotHoldTheShutDownPastItsTimeOut)
{
    MessageCapture messages;
    TMFCThread* thread = ControllerWorkerOn(DevicesLocal[0], *host);
    thread->GUIOut.DeviceStatus.Setpoint_pct = 50;
    // Waits until the simulator holds the count the 50 % setpoint produces, so there is a setpoint
    // to bring to zero.
    ASSERT_TRUE(ServeUntil([&] { return simulator->SetpointCounts() == 32000; }, 5000));
    ControllerFaults silent;
    silent.NoReply = true;
    simulator->SetFaults(silent);

    QElapsedTimer took;
    took.start();
    // The limit is 1.5 s; the 6 s bound on the elapsed time leaves room for readouts that each
    // wait up to 1500 ms.
    const QString notice = TerminateThreads(window, 1.5);
    EXPECT_LT(took.elapsed(), 6000);
    EXPECT_TRUE(messages.Texts().isEmpty()) << "the caller shows the notice once the shut-down has returned";
    EXPECT_TRUE(notice.contains(QStringLiteral("COMX"))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("Virtual Demo")));
    EXPECT_TRUE(notice.contains(QStringLiteral("keeps trying")));
    EXPECT_TRUE(window.log.contains(notice));
    EXPECT_FALSE(window.log.contains(QStringLiteral("All threads terminated, marking devices unconfigured")));
    // The record drops the worker although it still runs; it is counted as abandoned instead.
    EXPECT_EQ(DevicesLocal[0].ThreadMFC, nullptr);
    EXPECT_EQ(AbandonedWorkersRunning(), 1);

    // Once the controller answers again, the worker it left behind still drives it to zero.
    simulator->SetFaults({});
    EXPECT_TRUE(ServeUntil([] { return AbandonedWorkersRunning() == 0; }, 10000));
    EXPECT_EQ(simulator->SetpointCounts(), 0);
}

// A controller that answers its status read but did not take the zero (it missed the command,
// or takes no setpoint from the line) has not stopped: the shut-down names it rather than
// counting it at rest, and its worker keeps sending the zero.
TEST_F(ShutdownTest, AnAnswerStillShowingTheOldSetpointIsNoConfirmation)
{
    MessageCapture messages;
    TMFCThread* thread = ControllerWorkerOn(DevicesLocal[0], *host);
    thread->GUIOut.DeviceStatus.Setpoint_pct = 50;
    ASSERT_TRUE(ServeUntil([&] { return simulator->SetpointCounts() == 32000; }, 5000));
    ControllerFaults deaf;
    deaf.IgnoreSetpoints = true;
    simulator->SetFaults(deaf);

    // With a 1 s limit, an answer still showing 50 % is not taken as rest, so the notice names the
    // controller.
    const QString notice = TerminateThreads(window, 1);
    EXPECT_TRUE(notice.contains(QStringLiteral("Virtual Demo (COMX)"))) << notice.toStdString();
    EXPECT_EQ(AbandonedWorkersRunning(), 1);

    simulator->SetFaults({});
    EXPECT_TRUE(ServeUntil([] { return AbandonedWorkersRunning() == 0; }, 10000));
    EXPECT_EQ(simulator->SetpointCounts(), 0);
}

} // namespace
