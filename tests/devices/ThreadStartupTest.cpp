/*
 * Checks how TDeviceInfo::StartThread starts pump and controller workers against simulators. The
 * first test runs three pumps that do not get ready and checks that each start returns its problem
 * text within time bounds while still leaving a worker that has to be stopped. The second drives a
 * controller and a pump as the engine would, then checks that TerminateThreads brings both to
 * zero.
 */
#include "RecordingWindow.h"
#include "RuntimeTestSupport.h"

#include "devices/KnownDevices.h"
#include "devices/MFCThread.h"
#include "devices/PumpThread.h"
#include "devices/Shutdown.h"
#include "tools/ControllerSimulator.h"
#include "tools/PumpSimulator.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// Answers no line at all, like a port with nothing on it.
class SilentProtocol : public LineProtocol {
public:
    std::optional<SimulatorReply> Answer(const QByteArray&) override { return std::nullopt; }
};

// Copies the built-in record with that serial and points it at the given port; whether the lookup
// found it is not checked.
TDeviceInfo PumpRecord(const QString& port)
{
    TDeviceInfo pump;
    GetKnownDevice(QStringLiteral("23011001"), pump);
    pump.COMPort = port;
    return pump;
}

TEST(ThreadStartup, APumpThatDoesNotGetReadyHoldsTheStartUpNoLongerThanItsLimitAndIsReported)
{
    FastInstruments fast;
    struct Case {
        const char* what;
        std::shared_ptr<LineProtocol> protocol;
        qint64 atLeastMs;
        qint64 atMostMs;
        const char* problem;
    };
    PumpSimulatorOptions neverReady;
    neverReady.NeverReady = true;
    PumpSimulatorOptions overloaded;
    overloaded.StatusOverride = 'i';
    const Case cases[] = {
        // Nothing answers the identification, so nothing can answer the initialisation.
        {"no pump", std::make_shared<SilentProtocol>(), 0, 3000, "No pump answered on "},
        {"a pump that stays busy", std::make_shared<PumpSimulator>(neverReady), qint64(PumpStartLimit_s * 1000) - 2000,
         qint64(PumpStartLimit_s * 1000), "not ready after its start-up wait (Busy, No error)"},
        {"a pump reporting an overload", std::make_shared<PumpSimulator>(overloaded), 0, 3000,
         "not ready after its start-up wait (Pump error: syringe overload)"},
    };
    for (const Case& c : cases) {
        SimulatorHost host(c.protocol);
        TDeviceInfo pump = PumpRecord(host.PortPath());
        QElapsedTimer took;
        took.start();
        QString problem;
        // StartThread returns true even when the pump is not ready; the reason comes back in
        // problem.
        ASSERT_TRUE(pump.StartThread(problem)) << c.what;
        EXPECT_TRUE(problem.contains(QString::fromLatin1(c.problem))) << c.what << ": " << problem.toStdString();
        EXPECT_GE(took.elapsed(), c.atLeastMs) << c.what;
        EXPECT_LE(took.elapsed(), c.atMostMs) << c.what << ": the start-up notice says up to " << PumpStartLimit_s << " s";
        ASSERT_NE(pump.ThreadPump, nullptr);
        // The faults are lifted so the worker can get answers and end; SilentProtocol has none to
        // lift.
        if (auto* faulty = dynamic_cast<PumpSimulator*>(c.protocol.get())) {
            faulty->SetNeverReady(false);
            faulty->SetStatusOverride(std::nullopt);
        }
        pump.ThreadPump->GUIOut.ToTerminate = true;
        EXPECT_TRUE(ServeUntil([&] { return pump.ThreadPump->GUIIn.IsTerminated; }, 3000)) << c.what;
        // The test deletes each worker itself before the next case.
        delete pump.ThreadPump;
    }
}

// Both kinds of worker run against the simulators as the engine would drive them, then the
// shut-down brings both instruments to zero. TESSALY_RUNTIME_SECONDS stretches the run (a
// minute makes the hand check of the runtime).
TEST(ThreadStartup, ControllerAndPumpRunAndStopAtZero)
{
    FastInstruments fast;
    ResetDevicesLocal();
    ControllerSimulatorOptions controllerOptions;
    controllerOptions.TimeScale = 0.05;
    auto controller = std::make_shared<ControllerSimulator>(controllerOptions);
    SimulatorHost controllerHost(controller);
    PumpSimulatorOptions pumpOptions;
    pumpOptions.TimeScale = 0.01;
    auto pumpSimulator = std::make_shared<PumpSimulator>(pumpOptions);
    SimulatorHost pumpHost(pumpSimulator);

    TDeviceInfo mfc;
    // The built-in controller record with serial 142001.
    ASSERT_TRUE(GetKnownDevice(QStringLiteral("142001"), mfc));
    mfc.COMPort = controllerHost.PortPath();
    TDeviceInfo pump = PumpRecord(pumpHost.PortPath());
    DevicesLocal = {mfc, pump};
    ASSERT_TRUE(DevicesLocal[0].StartThread());
    ASSERT_TRUE(DevicesLocal[1].StartThread());
    TMFCThread& controllerThread = *DevicesLocal[0].ThreadMFC;
    TPSD4Thread& pumpThread = *DevicesLocal[1].ThreadPump;

    controllerThread.GUIOut.DeviceStatus.GasID = 8;
    controllerThread.GUIOut.DeviceStatus.Setpoint_pct = 40;
    pumpThread.GUIOut.Command = QStringLiteral("gIV6000A24000OV8A0GR");
    pumpThread.GUIOut.Setpoint = 0.5;
    // Waits up to 20 s until the controller simulator holds the count for the 40 % setpoint and
    // the pump simulator is busy.
    ASSERT_TRUE(ServeUntil([&] { return controller->SetpointCounts() == 25600 && pumpSimulator->Busy(); }, 20000));
    const int seconds = qEnvironmentVariableIntValue("TESSALY_RUNTIME_SECONDS");
    // Serves events for the requested seconds, 2 by default; the condition never holds, so the
    // result is ignored.
    ServeUntil([] { return false; }, (seconds > 0 ? seconds : 2) * 1000);
    EXPECT_GT(controllerThread.GUIIn.DeviceStatus.FlowRate_mass, 0);
    // The pump worker reports the 0.5 setpoint it was given.
    EXPECT_EQ(pumpThread.GUIIn.Setpoint, 0.5);

    RecordingWindow window;
    TerminateThreads(window, 20);
    // After the shut-down the controller holds zero, the pump is idle and both records have lost
    // their workers.
    EXPECT_EQ(controller->SetpointCounts(), 0);
    EXPECT_FALSE(pumpSimulator->Busy());
    EXPECT_EQ(DevicesLocal[0].ThreadMFC, nullptr);
    EXPECT_EQ(DevicesLocal[1].ThreadPump, nullptr);
    ResetDevicesLocal();
}

} // namespace
