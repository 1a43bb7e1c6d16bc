#pragma once
// The alarms of unattended runs. The monitor follows every reading on the reading stream and
// keeps, per device, the flow deviation rule and the instrument's condition: a controller's
// status codes that mean it does not follow its setpoint (an alarm) or is over its range (a
// warning), a running device whose reading cannot be judged (a warning), a pump's error (an
// alarm) or a pump that is not busy for the rule's delay while it should dose (a warning), and
// a lost instrument (an alarm, from the worker's communication events). Each alarm is
// raised once, cleared when its cause goes, and stays listed until the operator acknowledges
// it; the window shows what the signal tells. Every reading carries its device's alarm
// settings: a device whose alarms are off is not watched, and a change of its limits starts
// its rule over.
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
    TAlarmAction Action = TAlarmAction::None; // the device's action when it was raised

    bool Active() const { return !Cleared.isValid(); }
    // Neither active nor waiting for the operator.
    bool Settled() const { return Cleared.isValid() && Acknowledged.isValid(); }
};

class AlarmMonitor : public QObject {
    Q_OBJECT
public:
    explicit AlarmMonitor(QObject* parent = nullptr);

    void Follow(const ReadingStream& stream);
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
        explicit TWatch(const TAlarmSettings& settings) : Settings(settings), Deviation(settings.Limits) {}

        TAlarmSettings Settings;
        FlowDeviationRule Deviation;
        std::optional<std::size_t> DeviationAlarm; // index into fAlarms
        std::optional<std::size_t> ConditionAlarm;
        std::optional<std::size_t> CommunicationAlarm;
        std::optional<double> IdleWhileDosingSince; // seconds
    };
    // The reading's port's watch under the settings the reading carries; none while the
    // device's alarms are off (those it had are cleared).
    TWatch* Watched(const TReading& reading);
    void Communication(TWatch& watch, const TReading& event);
    void Follow(std::optional<std::size_t>& slot, const TReading& reading, const QString& kind, bool severe,
                const QString& text);
    void Raise(std::optional<std::size_t>& slot, const TReading& reading, const QString& kind, bool severe,
               const QString& text);
    void Clear(std::optional<std::size_t>& slot, const QDateTime& at);
    // What is wrong with the instrument by its own reading; empty when nothing.
    static QString Condition(const TReading& reading, bool unjudgeable, bool& severe);
    QString PumpCondition(TWatch& watch, const TReading& reading, double timeS, bool& severe) const;

    std::map<QString, TWatch> fWatches;
    std::vector<TAlarm> fAlarms;
};

// The device as an alarm names it: "MFC-A /dev/ttyUSB0 Blendor".
QString AlarmDeviceName(const TReading& reading);
