/*
 * Turns the raising of a severe alarm that carries an action into a log line and a zero or
 * stop-all request.
 */
#include "devices/AlarmActions.h"

AlarmActions::AlarmActions(std::function<void(const QString&)> log, QObject* parent)
    : QObject(parent), fLog(std::move(log))
{
}

void AlarmActions::Follow(const AlarmMonitor& monitor)
{
    connect(&monitor, &AlarmMonitor::AlarmChanged, this, &AlarmActions::AlarmChanged);
}

void AlarmActions::AlarmChanged(const TAlarm& alarm, const QString& change)
{
    // Only a severe alarm being raised acts, so clearing or acknowledging it never repeats the
    // action.
    if (change != QStringLiteral("raised") || !alarm.Severe || alarm.Action == TAlarmAction::None)
        return;
    fLog(QStringLiteral("Alarm action, ") + AlarmActionText(alarm.Action) + QStringLiteral(": ") + alarm.Text);
    if (alarm.Action == TAlarmAction::ZeroDevice)
        emit ZeroAsked(alarm.Port);
    else
        emit StopAllAsked();
}
