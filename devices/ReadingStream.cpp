#include "devices/ReadingStream.h"

#include "core/Clock.h"

#include <QCoreApplication>
#include <cmath>

namespace {

// The device list's part of the reading: who the device is and what the operator asked of it.
void CompleteFromDevice(TReading& reading)
{
    TDeviceInfo device;
    if (!GetDeviceByPort(reading.Port, device))
        return;
    reading.Serial = device.Serial;
    reading.Name = device.NameRole;
    reading.Type = DeviceTypeName(device.DevType);
    reading.Pump = device.DevType == dtPump;
    reading.Alarm = device.Alarm;
    if (!reading.Event.isEmpty())
        return;
    reading.Mode = ControlModeName(device.ControlMode);
    reading.UserUnit = device.FlowUnitUser.Name;
    if (reading.Pump || std::isnan(reading.Flow_gpm))
        return;
    TGasFlowDetails grams = DefaultUnitGmin;
    grams.GasFlowValue = reading.Flow_gpm;
    grams.GasMolarMass = device.FlowUnitDevice.GasMolarMass;
    TGasFlowDetails user = device.FlowUnitUser;
    QString feedback;
    if (ConvertGasFlow(grams, user, feedback))
        reading.UserFlow = user.GasFlowValue;
}

} // namespace

ReadingStream::ReadingStream(QObject* parent) : QObject(parent) {}

void ReadingStream::Publish(TReading reading)
{
    // Stamped and queued under one lock: the readings arrive in the order of their stamps,
    // and two stamped in the same millisecond are a millisecond apart.
    std::lock_guard lock(fMutex);
    QDateTime now = ClockNow();
    qint64 ms = now.toMSecsSinceEpoch();
    if (ms <= fLastStamp) {
        ms = fLastStamp + 1;
        now = QDateTime::fromMSecsSinceEpoch(ms);
    }
    fLastStamp = ms;
    reading.Time = now;
    QMetaObject::invokeMethod(this, [this, reading = std::move(reading)]() mutable { HandOn(std::move(reading)); },
                              Qt::QueuedConnection);
}

void ReadingStream::PublishEvent(const QString& event, const QString& note, const QString& port)
{
    TReading reading;
    reading.Event = event;
    reading.Note = note;
    reading.Port = port;
    Publish(std::move(reading));
}

void ReadingStream::HandOn(TReading reading)
{
    CompleteFromDevice(reading);
    emit Published(reading);
}

ReadingStream& Readings()
{
    static ReadingStream stream;
    static const bool placed = [] {
        // Whichever thread asks first, the readings are handed on on the application's.
        if (QCoreApplication* app = QCoreApplication::instance())
            stream.moveToThread(app->thread());
        return true;
    }();
    (void)placed;
    return stream;
}
