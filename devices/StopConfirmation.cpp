/*
 * Tracks, per port, whether instruments given a Stop answer with a reading at rest before a
 * deadline. Watch records a start time and a deadline for each port and arms a single-shot timer.
 * Take receives the readings published on the stream given to Follow, and removes a watch on a
 * later reading at rest. Expire, run by the timer, drops stale watches and reports the overdue
 * ones once through NotConfirmed. Settled fires whenever watches go, so callers can check Waiting
 * again.
 */
#include "devices/StopConfirmation.h"

#include "core/UserMessages.h"
#include "devices/DeviceInfo.h"
#include "devices/MFCThread.h"
#include "devices/PumpThread.h"

#include <QDateTime>
#include <QTimer>
#include <cmath>

namespace {

// A setpoint read back in the controller's own unit converts to a percentage with rounding.
constexpr double RestSetpoint_pct = 0.01;

// A pump worker always counts. A controller worker counts only when it is not simulated and has an
// MFC object.
bool DrivesInstrument(const TDeviceInfo& device)
{
    return device.ThreadPump || (device.ThreadMFC && !device.ThreadMFC->Simulated && device.ThreadMFC->MFC);
}

} // namespace

// The order of the tests matters: an event never shows rest, even for a demo device. A pump must
// read exactly 0. A controller setpoint below 0.01 of either sign counts, so 0.004 is at rest and
// 0.02 is not. A NaN setpoint falls back to the asked value.
bool ReadingShowsRest(const TReading& reading)
{
    if (!reading.Event.isEmpty())
        return false;
    if (reading.Demo)
        return true;
    if (reading.Pump)
        return reading.Setpoint_pct == 0;
    if (!std::isnan(reading.Setpoint_pct))
        return std::abs(reading.Setpoint_pct) < RestSetpoint_pct;
    return reading.Asked_pct == 0;
}

StopConfirmation::StopConfirmation(QObject* parent) : QObject(parent) {}

void StopConfirmation::Follow(const ReadingStream& stream)
{
    connect(&stream, &ReadingStream::Published, this, &StopConfirmation::Take);
}

// Ports whose record is missing or that drive no instrument get no watch. try_emplace leaves an
// existing watch untouched. A bound of 5 s gives a deadline 5000 ms ahead.
void StopConfirmation::Watch(const QStringList& ports, double Bound_s)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 boundMs = qint64(Bound_s * 1000);
    for (const QString& port : ports) {
        TDeviceInfo device;
        if (GetDeviceByPort(port, device) && DrivesInstrument(device))
            fWatches.try_emplace(port, TWatch{now, now + boundMs, Bound_s});
    }
    // One timer is armed per call. Each Expire handles every watch whose deadline has passed.
    QTimer::singleShot(boundMs, this, &StopConfirmation::Expire);
}

bool StopConfirmation::Waiting(const QStringList& ports) const
{
    for (const QString& port : ports)
        if (fWatches.contains(port))
            return true;
    return false;
}

void StopConfirmation::Take(const TReading& reading)
{
    const auto found = fWatches.find(reading.Port);
    // Ignores unwatched ports, readings taken before the Stop, and readings not at rest.
    if (found == fWatches.end() || reading.Time.toMSecsSinceEpoch() < found->second.Since || !ReadingShowsRest(reading))
        return;
    fWatches.erase(found);
    emit Settled();
}

void StopConfirmation::DropLeft()
{
    // A shut-down under way (Reset, Search, closing) names its own unconfirmed devices.
    if (DeviceMessagesHeld()) {
        fWatches.clear();
        return;
    }
    // Drops a watch when the port's record is gone, the device no longer drives an instrument, or
    // it left idle mode.
    std::erase_if(fWatches, [](const auto& watch) {
        TDeviceInfo device;
        return !GetDeviceByPort(watch.first, device) || !DrivesInstrument(device) || device.ControlMode != dcmIdle;
    });
}

void StopConfirmation::Expire()
{
    // Counted before DropLeft, so dropped watches also lead to Settled.
    const std::size_t before = fWatches.size();
    DropLeft();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QStringList names;
    double bound_s = 0;
    for (auto watch = fWatches.begin(); watch != fWatches.end();) {
        if (watch->second.Deadline > now) {
            ++watch;
            continue;
        }
        TDeviceInfo device;
        GetDeviceByPort(watch->first, device);
        names << device.NameRole + QStringLiteral(" (") + watch->first + u')';
        // The notice names the longest bound among the expired watches.
        bound_s = std::max(bound_s, watch->second.Bound_s);
        watch = fWatches.erase(watch);
    }
    if (!names.isEmpty())
        emit NotConfirmed(QStringLiteral("These devices did not confirm zero flow within %1 s of their Stop: %2. "
                                         "The program keeps trying to stop them. Check these instruments and cut their "
                                         "gas supply or power if needed.")
                              .arg(bound_s)
                              .arg(names.join(QStringLiteral(", "))));
    // Settled is emitted once for any drop or expiry.
    if (fWatches.size() != before)
        emit Settled();
}
