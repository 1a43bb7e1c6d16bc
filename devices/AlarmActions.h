#pragma once
// What is done when an alarm is raised, as its device's settings ask: nothing, the device
// brought to zero, or every device (so that a humidifier does not go on dosing water into a
// line whose gas has stopped). Done once, when the alarm is raised, and only for an alarm: a
// warning never stops the bench. The message log says what is done and why; whoever owns the
// devices does it on the signals.
#include "devices/AlarmMonitor.h"

#include <QObject>
#include <QString>
#include <functional>

class AlarmActions : public QObject {
    Q_OBJECT
public:
    explicit AlarmActions(std::function<void(const QString&)> log, QObject* parent = nullptr);

    void Follow(const AlarmMonitor& monitor);
    void AlarmChanged(const TAlarm& alarm, const QString& change);

signals:
    void ZeroAsked(const QString& port);
    void StopAllAsked();

private:
    std::function<void(const QString&)> fLog;
};
