// A controller following its segment program on a simulated line, with the program timer's
// hand-overs: along a ramp the moving setpoint goes out with the worker's regular reads, at its
// read period; a jump wakes the worker at once.
#include "FastInstruments.h"
#include "WindowTestSupport.h"

#include "devices/MFCThread.h"
#include "tools/ControllerSimulator.h"
#include "tools/SimulatorHost.h"
#include "ui/EngineTick.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

namespace {

class ProgramHandOver : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(host.IsOpen()) << host.ErrorText().toStdString();
        worker.Name = host.PortPath();
        worker.MFC = std::make_unique<TAlicatMFC>();
        worker.MFC->SetDeviceID('A');
        worker.MFC->Role = QStringLiteral("A");
        worker.MFC->COM().SetPort(host.PortPath().toLatin1());
        worker.MFC->COM().SetBaudRate(19200);
        worker.MFC->COM().SetReadoutTimeoutMS(FastInstruments::AnswerBoundMS);
        TDeviceInfo& device = DevicesLocal[0];
        device.ThreadMFC = &worker;
        device.ControlMode = dcmSegment;
        device.FluidID = 7;
    }

    void TearDown() override
    {
        worker.RequestStop();
        EXPECT_TRUE(Follow([&] { return worker.GUIIn.IsTerminated; }, 5000));
        EXPECT_TRUE(worker.wait(5000));
        DevicesLocal[0].ThreadMFC = nullptr;
        WindowTest::TearDown();
    }

    // Runs the window's events and the program timer's hand-overs (every
    // EngineTick::ProgramFollowMs) until done or the time is up.
    bool Follow(const std::function<bool()>& done, int timeoutMs)
    {
        QElapsedTimer sinceHandOver;
        sinceHandOver.start();
        return ServeUntil(
            [&] {
                if (sinceHandOver.elapsed() >= EngineTick::ProgramFollowMs) {
                    window->Engine().FollowPrograms();
                    sinceHandOver.restart();
                }
                return done();
            },
            timeoutMs);
    }

    // Waits for a further reading to reach the window.
    bool NextReading()
    {
        const double last = worker.GUIIn.DeviceStatus.DataTime;
        return Follow([&] { return worker.GUIIn.DeviceStatus.DataTime > last; }, 5000);
    }

    FastInstruments fast;
    const std::shared_ptr<ControllerSimulator> simulator = std::make_shared<ControllerSimulator>(ControllerSimulatorOptions{
        .TimeScale = 0.02});
    SimulatorHost host{simulator};
    TMFCThread worker;
};

TEST_F(ProgramHandOver, AlongARampTheControllerIsReadAtItsPeriodAndAJumpReachesItAtOnce)
{
    TDeviceInfo& device = DevicesLocal[0];
    // From 0 % now to 100 % in 100 minutes, held there until 200.
    device.SegmentProgram = QStringLiteral("0 0 Step\r\n100 100 Ramp\r\n200 100 Step");
    device.MarkFlowStart();
    worker.ReadPeriodMs = 100;
    worker.start();
    ASSERT_TRUE(NextReading());

    host.ClearReceivedLines();
    const int setpointsBefore = simulator->SetpointCommandCount();
    QElapsedTimer spell;
    spell.start();
    Follow([] { return false; }, 1500);
    const QList<QByteArray> lines = host.ReceivedLines();
    const double readsPerSecond = double(std::count(lines.begin(), lines.end(), QByteArray("A"))) * 1000 / spell.elapsed();
    EXPECT_GE(readsPerSecond, 6) << "about ten reads a second";
    EXPECT_LE(readsPerSecond, 12) << "not one for each of the twenty hand-overs a second";
    EXPECT_GT(simulator->SetpointCommandCount(), setpointsBefore) << "the ramp's setpoint goes out with the reads";

    // 150 minutes into the program: 100 % at once, not after the 5 s pause.
    worker.ReadPeriodMs = 5000;
    ASSERT_TRUE(NextReading()); // the long pause is now under way
    device.FlowStartSteadyMs -= 150 * 60000;
    QElapsedTimer handedOver;
    handedOver.start();
    ASSERT_TRUE(Follow([&] { return simulator->SetpointCounts() == 64000; }, 4000));
    EXPECT_LT(handedOver.elapsed(), 2000) << "not after the 5 s pause";
    worker.ReadPeriodMs = 100;
}

} // namespace
