/*
 * Stops all device workers together, when the program ends or when devices are reset.
 * MarkThreadsToStop flags each worker. TerminateThreads then polls ActiveThreadCount while serving
 * the window's events, because the workers' exchanges run on the window's thread. After at most
 * Timeout_s it frees the workers that confirmed, hands the rest to AbandonWorker, deletes the LEDs
 * and clears each device record. RunningDeviceCount and StopRunningQuestion build on
 * HeldSetpoint_pct so that callers can ask the operator before a stop. Every function walks the
 * shared DevicesLocal list.
 */
#include "devices/Shutdown.h"

#include "core/UserMessages.h"
#include "devices/DeviceInfo.h"
#include "devices/MFCThread.h"
#include "devices/PumpThread.h"
#include "devices/WindowPort.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

namespace {

// The wait loop logs and updates the progress once per period.
constexpr int WaitLogPeriodMs = 500;
// Each slice processes events and then sleeps this long, so ServeWindow(window, 500) runs about 50
// slices.
constexpr int EventSliceMs = 10;
constexpr int PauseAfterDeviceMs = 50;

// A controller worker takes precedence over a pump worker. Null means the device has no worker,
// and every caller skips such devices.
WorkerThread* WorkerOf(const TDeviceInfo& device)
{
    if (device.ThreadMFC)
        return device.ThreadMFC;
    return device.ThreadPump;
}

// Keeps the window's messages flowing for about ms milliseconds.
void ServeWindow(WindowPort& window, int ms)
{
    // The do-while processes events at least once, even when ms is 0.
    QElapsedTimer slice;
    slice.start();
    do {
        window.ProcessEvents();
        QThread::msleep(EventSliceMs);
    } while (slice.elapsed() < ms);
}

// Gives "Name (port)" pairs, joined by commas, for workers that have not yet reported termination.
// It is empty when all have confirmed, and TerminateThreads uses that as its all-stopped test.
QString Unconfirmed()
{
    QStringList names;
    for (const TDeviceInfo& device : DevicesLocal) {
        const WorkerThread* worker = WorkerOf(device);
        if (worker && !worker->ReportedTerminated())
            names << device.NameRole + QStringLiteral(" (") + device.COMPort + QStringLiteral(")");
    }
    return names.join(QStringLiteral(", "));
}

} // namespace

// RequestStop only sets the stop flag and wakes the worker. Nothing is waited for here.
void MarkThreadsToStop()
{
    for (TDeviceInfo& device : DevicesLocal)
        if (WorkerThread* worker = WorkerOf(device))
            worker->RequestStop();
}

double HeldSetpoint_pct(const TDeviceInfo& device)
{
    if (device.ThreadMFC)
        return std::max(device.ThreadMFC->GUIOut.DeviceStatus.Setpoint_pct,
                        device.ThreadMFC->GUIIn.DeviceStatus.SetpointFromDevice / 640);
    if (device.ThreadPump)
        return device.ThreadPump->GUIIn.Setpoint * 100;
    return 0;
}

// Counts a device with a worker that is either out of idle mode or holds a setpoint above 0. An
// idle device at 0 is not counted.
int RunningDeviceCount()
{
    int count = 0;
    for (const TDeviceInfo& device : DevicesLocal)
        if (WorkerOf(device) && (device.ControlMode != dcmIdle || HeldSetpoint_pct(device) > 0))
            ++count;
    return count;
}

QString StopRunningQuestion(const QString& action)
{
    const int running = RunningDeviceCount();
    // An empty result tells the caller that no question is needed.
    if (running == 0)
        return {};
    // With 3 running and action "close" this reads "3 devices are running and will be brought to
    // zero: stop them and close?".
    return running == 1 ? QStringLiteral("1 device is running and will be brought to zero: stop it and %1?").arg(action)
                        : QStringLiteral("%1 devices are running and will be brought to zero: stop them and %2?")
                              .arg(running)
                              .arg(action);
}

// Devices without a worker are never counted.
int ActiveThreadCount()
{
    int count = 0;
    for (const TDeviceInfo& device : DevicesLocal)
        if (const WorkerThread* worker = WorkerOf(device); worker && !worker->ReportedTerminated())
            ++count;
    return count;
}

QString TerminateThreads(WindowPort& window, double Timeout_s, AfterShutdown after)
{
    // A box opened inside the wait would run its own event loop there, and a failing pump
    // raises one for every failed exchange: the devices that do not stop are named once, below.
    const DeviceMessageHold hold(DeviceMessageHold::Everywhere);
    window.LockWindow(QStringLiteral("Waiting for communication threads to stop device actions and terminate. "
                                     "User interface will be unresponsive until done. "),
                      QStringLiteral("In case on emergency, cut the power to any device to stop gas flow."));
    // Processes events once so that the lock is shown before the blocking wait starts.
    window.ProcessEvents();

    // Fixed before the stop request, so it serves as the progress denominator.
    const int initial = ActiveThreadCount();
    window.MM(QStringLiteral("DevicesLocal size: ") + QString::number(DevicesLocal.size()));
    window.MM(QStringLiteral("Active threads: ") + QString::number(initial));
    window.MM(QStringLiteral("Mark threads to stop"));
    MarkThreadsToStop();

    QElapsedTimer waited;
    waited.start();
    // Skipped when no worker is active. Because each pass serves about 500 ms, the wait can
    // overrun Timeout_s by up to one period. For example, 2.5 s gives 2500 ms.
    while (ActiveThreadCount() > 0 && waited.elapsed() < qint64(Timeout_s * 1000)) {
        ServeWindow(window, WaitLogPeriodMs);
        const int active = ActiveThreadCount();
        window.MM(QStringLiteral("Waiting for threads to stop. Active threads: ") + QString::number(active)
                  + QStringLiteral("/") + QString::number(initial));
        // With 3 initial workers and 1 still active, this shows 2 of 3.
        window.ShowProgress(QStringLiteral("Stopping devices: ") + Unconfirmed(), initial - active, initial);
    }

    // Taken once after the wait, so the notice and the final log name the same devices even if
    // some confirm while workers are freed.
    const QString unconfirmed = Unconfirmed();
    QString notice;
    if (!unconfirmed.isEmpty()) {
        // The advice depends on whether the program goes on after the shut-down.
        const QString next = after == AfterShutdown::KeepRunning
                                 ? QStringLiteral("The program keeps trying to stop them in the background. "
                                                  "Check these instruments and cut their gas supply or power if needed.")
                                 : QStringLiteral("The program ends when you confirm this message and then no longer "
                                                  "tries to stop them. Check these instruments now and cut their gas "
                                                  "supply or power.");
        notice = QStringLiteral("These devices did not confirm zero flow within %1 s: %2. ").arg(Timeout_s).arg(unconfirmed)
                 + next;
        window.MM(notice);
    }

    window.MM(QStringLiteral("Active threads: ") + QString::number(ActiveThreadCount()));
    window.MM(QStringLiteral("Terminate threads"));
    // Devices are freed in reverse order of the list.
    for (auto device = DevicesLocal.rbegin(); device != DevicesLocal.rend(); ++device) {
        for (WorkerThread* worker : {static_cast<WorkerThread*>(device->ThreadMFC), static_cast<WorkerThread*>(device->ThreadPump)}) {
            if (!worker)
                continue;
            // The worker is owned here from now on. One that reported termination is freed at
            // once. Otherwise AbandonWorker keeps it running and frees it later.
            std::unique_ptr<WorkerThread> owned(worker);
            if (worker->ReportedTerminated())
                owned.reset();
            else
                AbandonWorker(std::move(owned));
        }
        // StartThread refuses to start while either pointer is set, so both are cleared to allow a
        // later start.
        device->ThreadMFC = nullptr;
        device->ThreadPump = nullptr;
        // The LED is the window's widget; the record owns it from Apply to here.
        delete device->Led;
        device->Led = nullptr;
        QThread::msleep(PauseAfterDeviceMs);
    }

    window.MM(unconfirmed.isEmpty() ? QStringLiteral("All threads terminated, marking devices unconfigured")
                                    : QStringLiteral("Threads terminated except those of ") + unconfirmed
                                          + QStringLiteral(", marking devices unconfigured"));
    window.MarkAllRowsUnknown();
    for (auto device = DevicesLocal.rbegin(); device != DevicesLocal.rend(); ++device) {
        // Clears the configuration so that every device reads as unconfigured.
        device->FluidID = 0;
        device->SegmentProgram.clear();
        device->Communication = {};
        window.ShowDeviceDetails(*device);
    }
    window.UnlockWindow();
    window.ClearGraph(true);
    // The notice is empty when every worker confirmed in time.
    return notice;
}
