/*
 * Checks ReadingStream, the process-wide channel reached through Readings() that hands TReading
 * values to everything connected to its Published signal. One test runs a controller worker and a
 * pump worker against simulators. It checks that each reading carries the serial, name, type and
 * mode of the DevicesLocal record for its port. The other test publishes from several plain
 * threads at once under a frozen clock, and checks that the readings arrive with strictly rising
 * stamps and in each thread's own order. The Subscriber helper collects the readings while it
 * lives.
 */
#include "RuntimeTestSupport.h"

#include "core/Clock.h"
#include "devices/MFCThread.h"
#include "devices/PumpThread.h"
#include "devices/ReadingStream.h"
#include "tools/ControllerSimulator.h"
#include "tools/PumpSimulator.h"

#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Every reading handed on while it lives.
class Subscriber {
public:
    // The lambda captures this, so the object must stay where it is while connected; the deleted
    // copy operations keep a copy from sharing the connection.
    Subscriber()
    {
        fConnection = QObject::connect(&Readings(), &ReadingStream::Published,
                                       [this](const TReading& reading) { Received.push_back(reading); });
    }
    // Disconnecting here keeps later Published signals from writing into a destroyed vector.
    ~Subscriber() { QObject::disconnect(fConnection); }
    Subscriber(const Subscriber&) = delete;
    Subscriber& operator=(const Subscriber&) = delete;

    // Counts the collected readings whose Port equals the given port.
    int CountFrom(const QString& port) const
    {
        return int(std::count_if(Received.begin(), Received.end(), [&](const TReading& r) { return r.Port == port; }));
    }

    std::vector<TReading> Received;

private:
    QMetaObject::Connection fConnection;
};

// ASSERT_GT in a void helper stops the helper at the first pair out of order; the calling test is
// marked failed and carries on.
void ExpectStrictlyLater(const std::vector<TReading>& readings)
{
    for (std::size_t i = 1; i < readings.size(); ++i)
        ASSERT_GT(readings[i].Time, readings[i - 1].Time) << "reading " << i;
}

TEST(ReadingStream, ControllerAndPumpWorkersPublishEveryReadingCompletedFromTheDeviceList)
{
    // DevicesLocal is global; the test starts and ends with a reset, so no record from another
    // test is matched.
    ResetDevicesLocal();
    const FastInstruments fast;
    ControllerSimulatorOptions controllerOptions;
    controllerOptions.TimeScale = 0.02;
    auto controller = std::make_shared<ControllerSimulator>(controllerOptions);
    SimulatorHost controllerHost(controller);
    PumpSimulatorOptions pumpOptions;
    pumpOptions.TimeScale = 0.01;
    SimulatorHost pumpHost(std::make_shared<PumpSimulator>(pumpOptions));
    ASSERT_TRUE(controllerHost.IsOpen() && pumpHost.IsOpen());

    TDeviceInfo mfc = MakeControllerRecord(dtMFCB, QStringLiteral("142002"), QStringLiteral("Blendor 1"), 0xffff0000, 5000);
    mfc.COMPort = controllerHost.PortPath();
    // dcmDirect is expected to show up as "direct" in the readings' Mode field.
    mfc.ControlMode = dcmDirect;
    TDeviceInfo pump;
    pump.COMPort = pumpHost.PortPath();
    pump.DevType = dtPump;
    pump.Serial = QStringLiteral("23011001");
    pump.NameRole = QStringLiteral("Dampor 1");
    // The workers below get only their ports, so the serial, name and type checked later must come
    // from these two records.
    DevicesLocal = {mfc, pump};

    // Connected before the workers start, so no early reading is missed.
    Subscriber subscriber;
    auto controllerThread = std::make_unique<TMFCThread>();
    controllerThread->Port = mfc.COMPort;
    controllerThread->MFC = std::make_unique<TAlicatMFC>();
    controllerThread->MFC->SetDeviceID('A');
    controllerThread->MFC->COM().SetPort(mfc.COMPort.toLatin1());
    controllerThread->MFC->COM().SetBaudRate(19200);
    controllerThread->GUIOut.DeviceStatus.GasID = 8;
    controllerThread->GUIOut.DeviceStatus.Setpoint_pct = 25;
    auto pumpThread = std::make_unique<TPSD4Thread>();
    pumpThread->Port = pump.COMPort;
    pumpThread->Pump = std::make_unique<TPSD4>();
    ASSERT_TRUE(pumpThread->Pump->Connect(pump.COMPort));
    pumpThread->GUIOut.Command = QStringLiteral("gIV6000A24000OV8A0GR");
    // The pump's setpoint of 0.4 is expected as a Setpoint_pct of 40 in its readings, and the dose
    // values unchanged.
    pumpThread->GUIOut.Setpoint = 0.4;
    pumpThread->GUIOut.DoseWanted_ulpm = 400;
    pumpThread->GUIOut.DosePlanned_ulpm = 390.5;
    controllerThread->start();
    pumpThread->start();

    // Waits up to 8 s until the controller's latest reading shows the 25 % setpoint and the pump
    // has published at least three readings.
    ASSERT_TRUE(ServeUntil(
        [&] {
            const auto last = std::find_if(subscriber.Received.rbegin(), subscriber.Received.rend(),
                                           [&](const TReading& r) { return r.Port == mfc.COMPort; });
            return last != subscriber.Received.rend() && std::abs(last->Setpoint_pct - 25) < 0.01
                && subscriber.CountFrom(pump.COMPort) >= 3;
        },
        8000));
    // Workers are told to stop through GUIOut.ToTerminate and report that they have ended through
    // GUIIn.IsTerminated.
    controllerThread->GUIOut.ToTerminate = true;
    pumpThread->GUIOut.ToTerminate = true;
    ASSERT_TRUE(ServeUntil([&] { return controllerThread->GUIIn.IsTerminated && pumpThread->GUIIn.IsTerminated; }, 5000));
    // The last readings queued before the workers ended.
    QCoreApplication::processEvents();

    // The two workers' readings interleave in the stream, yet the stamps must still rise strictly.
    ExpectStrictlyLater(subscriber.Received);
    const TReading* lastController = nullptr;
    for (const TReading& reading : subscriber.Received) {
        if (reading.Port == mfc.COMPort) {
            EXPECT_FALSE(reading.Pump);
            EXPECT_EQ(reading.Serial, QStringLiteral("142002"));
            EXPECT_EQ(reading.Name, QStringLiteral("Blendor 1"));
            EXPECT_EQ(reading.Type, QStringLiteral("MFC-B"));
            EXPECT_EQ(reading.Mode, QStringLiteral("direct"));
            EXPECT_FALSE(std::isnan(reading.Pressure));
            EXPECT_EQ(reading.PressureUnit, QStringLiteral("barA"));
            lastController = &reading;
        } else {
            ASSERT_EQ(reading.Port, pump.COMPort);
            EXPECT_TRUE(reading.Pump);
            EXPECT_EQ(reading.Name, QStringLiteral("Dampor 1"));
            // A pump has no pressure, so its readings carry NaN there.
            EXPECT_TRUE(std::isnan(reading.Pressure));
            EXPECT_FALSE(reading.PumpStatus.isEmpty());
        }
    }
    ASSERT_NE(lastController, nullptr);
    EXPECT_FALSE(std::isnan(lastController->Flow_gpm)) << "the simulator reports its full scale";
    EXPECT_FALSE(std::isnan(lastController->UserFlow));
    // The user unit in a reading is the name of the flow unit in the controller's record.
    EXPECT_EQ(lastController->UserUnit, mfc.FlowUnitUser.Name);
    // Finds a reading that carries the program set through GUIOut.Command.
    const auto dosing = std::find_if(subscriber.Received.begin(), subscriber.Received.end(),
                                     [](const TReading& r) { return r.Program == QStringLiteral("gIV6000A24000OV8A0GR"); });
    ASSERT_NE(dosing, subscriber.Received.end());
    // 0.4 times 100.
    EXPECT_DOUBLE_EQ(dosing->Setpoint_pct, 40);
    EXPECT_DOUBLE_EQ(dosing->DoseWanted_ulpm, 400);
    EXPECT_DOUBLE_EQ(dosing->DosePlanned_ulpm, 390.5);
    const auto lastPump = std::find_if(subscriber.Received.rbegin(), subscriber.Received.rend(),
                                       [&](const TReading& r) { return r.Port == pump.COMPort; });
    EXPECT_EQ(lastPump->Program, QStringLiteral("TR")) << "a stopped pump's last reading shows its stop";
    ResetDevicesLocal();
}

// Returns the same instant on every call, so readings published under it would all share one stamp
// if the stream took the clock as it is.
QDateTime FrozenClock() { return QDateTime(QDate(2026, 3, 29), QTime(1, 59, 59, 999)); }

TEST(ReadingStream, ReadingsPublishedAtOnceFromManyThreadsArriveInOrderOfTheirStamps)
{
    // The previous source is kept to be restored once every reading has arrived.
    const ClockSource previous = SetClockSource(&FrozenClock);
    Subscriber subscriber;
    // 4 threads of 50 readings each make 200 readings to wait for.
    constexpr int Threads = 4;
    constexpr int PerThread = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < PerThread; ++i) {
                TReading reading;
                reading.Port = QStringLiteral("port %1").arg(t);
                reading.Flow_pct = i;
                Readings().Publish(reading);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // The readings come from other threads and are collected while ServeUntil serves the event
    // loop, for up to 3 s.
    ASSERT_TRUE(ServeUntil([&] { return subscriber.Received.size() == Threads * PerThread; }, 3000));
    SetClockSource(previous);

    // With one instant from the clock, strictly rising stamps show that the stream itself sets
    // readings apart in time.
    ExpectStrictlyLater(subscriber.Received);
    for (int t = 0; t < Threads; ++t) {
        // -1 lies below the first Flow_pct of 0.
        double last = -1;
        for (const TReading& reading : subscriber.Received)
            if (reading.Port == QStringLiteral("port %1").arg(t)) {
                EXPECT_GT(reading.Flow_pct, last) << "one thread's readings keep their order";
                last = reading.Flow_pct;
            }
    }
}

} // namespace
