#pragma once
// The alarms of unattended runs. The monitor follows every reading on the reading stream and
// keeps, per device, the flow deviation rule and the instrument's condition: a controller's
// status codes that mean it does not follow its setpoint (an alarm) or is over its range (a
// warning), a running device whose reading cannot be judged (a warning), a pump's error (an
// alarm) or a pump that is not busy for the rule's delay while it should dose (a warning), and
// a lost instrument (an alarm, from the worker's communication events). Each alarm is
// raised once, cleared when its cause goes, and stays listed until the operator acknowledges
// it; the window shows what the signal tells.
#include "core/AlarmRules.h"
#include "devices/ReadingStream.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <map>
#include <optional>
#include <vector>

struct TAlarm {
    int Id = 0;
    QString Port;
    QString Kind;        // "deviation" or "condition"
    bool Severe = false; // an alarm; otherwise a warning
    QString Text;        // for the operator: the device and what is wrong
    QDateTime Raised;
    QDateTime Cleared;      // invalid while the cause lasts
    QDateTime Acknowledged; // invalid until the operator acknowledges it

    bool Active() const { return !Cleared.isValid(); }
    // Neither active nor waiting for the operator.
    bool Settled() const { return Cleared.isValid() && Acknowledged.isValid(); }
};

class AlarmMonitor : public QObject {
    Q_OBJECT
public:
    explicit AlarmMonitor(QObject* parent = nullptr);

    void Follow(const ReadingStream& stream);
    // The deviation limits of the devices it has not yet seen a reading of.
    void SetLimits(const TAlarmLimits& limits) { fLimits = limits; }
    // One reading (events pass by).
    void Evaluate(const TReading& reading);

    // False for an alarm it does not hold or one already acknowledged.
    bool Acknowledge(int id);
    void AcknowledgeAll();

    // Every alarm of the run, oldest first.
    const std::vector<TAlarm>& Alarms() const { return fAlarms; }
    // Those active or not yet acknowledged, newest last.
    std::vector<TAlarm> Unsettled() const;

signals:
    // change: "raised", "cleared" or "acknowledged".
    void AlarmChanged(const TAlarm& alarm, const QString& change);

private:
    struct TWatch {
        FlowDeviationRule Deviation;
        std::optional<std::size_t> DeviationAlarm; // index into fAlarms
        std::optional<std::size_t> ConditionAlarm;
        std::optional<std::size_t> CommunicationAlarm;
        std::optional<double> IdleWhileDosingSince; // seconds
    };
    // The port's watch, made with the limits when it is new.
    TWatch& WatchOf(const QString& port);
    void Communication(TWatch& watch, const TReading& event);
    void Follow(std::optional<std::size_t>& slot, const TReading& reading, const QString& kind, bool severe,
                const QString& text);
    void Raise(std::optional<std::size_t>& slot, const TReading& reading, const QString& kind, bool severe,
               const QString& text);
    void Clear(std::optional<std::size_t>& slot, const QDateTime& at);
    // What is wrong with the instrument by its own reading; empty when nothing.
    static QString Condition(const TReading& reading, bool unjudgeable, bool& severe);
    QString PumpCondition(TWatch& watch, const TReading& reading, double timeS, bool& severe) const;

    TAlarmLimits fLimits;
    std::map<QString, TWatch> fWatches;
    std::vector<TAlarm> fAlarms;
};

// The device as an alarm names it: "MFC-A /dev/ttyUSB0 Blendor".
QString AlarmDeviceName(const TReading& reading);
