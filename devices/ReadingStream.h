#pragma once
// The one road of readings. Each worker publishes every reading of its instrument as a plain,
// time-stamped value; the stream hands it on, in the order published, on the thread the
// stream lives on (the window's), where anyone interested subscribes to Published: the run
// record, and whatever else wants every reading rather than the engine tick's once a second.
// The run's events (start, stop, a remark, ...) travel the same road, so that every
// subscriber sees readings and events in one order of time.
//
// The worker knows what the instrument said; the values only the window knows (name, mode,
// flow in the operator's unit) are added from the device list when the reading is handed on.
#include "devices/DeviceInfo.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <limits>
#include <mutex>

// A value the reading does not hold (a pump has no pressure, a controller without its full
// scale no flow in grams).
inline constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();

struct TReading {
    // Stamped by the stream: local time to the millisecond, strictly later than the reading
    // published before it.
    QDateTime Time;
    QString Port; // the device's key in the device list; empty for an event of the whole run
    // An event of the run rather than an instrument's reading ("start", "stop", "remark", ...),
    // with what there is to say about it.
    QString Event;
    QString Note;
    bool Pump = false;
    // From the device list when handed on.
    QString Serial;
    QString Name;
    QString Type; // "MFC-A" ... "Pump", "MFC"
    QString Mode; // "segment", "direct" or "idle"
    QString UserUnit;
    double UserFlow = NoValue; // controllers: the flow in UserUnit
    // The instrument's setpoint in % of its full scale: the controller's own, the dose the
    // pump last took.
    double Setpoint_pct = NoValue;
    // Controllers.
    double Flow_pct = NoValue;
    double Flow_gpm = NoValue;
    double Pressure = NoValue;
    QString PressureUnit;
    double Temperature_C = NoValue;
    double VolumetricFlow = NoValue;
    double Totaliser = NoValue;
    QString StatusCodes; // the codes the controller reported, separated by blanks
    // Pumps: the dose wanted of the program the pump runs, the dose that program achieves,
    // the program itself and the pump's status.
    double DoseWanted_ulpm = NoValue;
    double DosePlanned_ulpm = NoValue;
    QString Program;
    QString PumpStatus;
    QString PumpError; // the error the pump reports; empty for none
    // The setpoint the worker was given to send (% of full scale), whether or not the
    // instrument took it; NaN where the reading does not tell.
    double Asked_pct = NoValue;
    // A demo device's made-up reading: no instrument behind it to watch.
    bool Demo = false;
    // How the device's alarms are set for the run (readings and its events).
    TAlarmSettings Alarm;
};

// The event a worker publishes when the communication with its instrument is lost (its note
// the lost state, e.g. "No reply") and when it is restored.
inline const QString CommunicationEvent = QStringLiteral("communication");
inline const QString CommunicationRestored = QStringLiteral("restored");

class ReadingStream : public QObject {
    Q_OBJECT
public:
    explicit ReadingStream(QObject* parent = nullptr);

    // From any thread: stamps the reading and queues it to the stream's thread.
    void Publish(TReading reading);
    // An event of the run, or of the device on port.
    void PublishEvent(const QString& event, const QString& note = {}, const QString& port = {});

signals:
    void Published(const TReading& reading);

private:
    void HandOn(TReading reading);

    std::mutex fMutex;
    qint64 fLastStamp = 0; // ms since the epoch
};

// The program's stream, living on the application's thread.
ReadingStream& Readings();
