/*
 * Watches published readings per port and keeps a list of alarms, each raised once, then possibly
 * cleared and acknowledged. Each port's TWatch holds its alarm settings, its deviation rule, an
 * idle timer and three slots (deviation, condition, communication) that hold the position in
 * fAlarms of the alarm now open. Evaluate sends communication events, pump readings and flow
 * readings to the matching slot. Follow closes a slot whose text changed and opens a new alarm
 * while a text remains. Every change is announced by AlarmChanged with "raised", "cleared" or
 * "acknowledged".
 */
#include "devices/AlarmMonitor.h"

#include "core/Clock.h"
#include "instruments/ControllerStatusCodes.h"

#include <QLocale>

namespace {

// A quantity beyond what the controller measures: its reading of it is no longer true.
const QStringList OverRangeCodes{QStringLiteral("MOV"), QStringLiteral("VOV"), QStringLiteral("POV"), QStringLiteral("TOV")};

// Shows a whole percent from 10 upward in magnitude and one decimal below that: 12.34 gives "12
// %", 3.456 gives "3.5 %".
QString Percent(double value)
{
    return QLocale::c().toString(value, 'f', value >= 10 || value <= -10 ? 0 : 1) + QStringLiteral(" %");
}

} // namespace

// Trimming keeps an empty type from leaving a leading blank.
QString AlarmDeviceName(const TReading& reading)
{
    QStringList parts{reading.Type, reading.Port};
    if (!reading.Name.isEmpty())
        parts << reading.Name;
    return parts.join(u' ').trimmed();
}

AlarmMonitor::AlarmMonitor(QObject* parent) : QObject(parent) {}

void AlarmMonitor::Follow(const ReadingStream& stream)
{
    connect(&stream, &ReadingStream::Published, this, &AlarmMonitor::Evaluate);
}

// Codes that stop the controller following its setpoint give a severe text. Otherwise
// warning-level or over-range codes give a plain text, and last the unjudgeable case does. Code
// names that are not recognised are skipped. An empty result means no condition.
QString AlarmMonitor::Condition(const TReading& reading, bool unjudgeable, bool& severe)
{
    severe = false;
    QStringList notFollowing;
    QStringList warnings;
    for (const QString& name : reading.StatusCodes.split(u' ', Qt::SkipEmptyParts)) {
        TAlicatError code;
        if (!TryAlicatErrorFromName(name, code))
            continue;
        const ControllerStatusCode& row = StatusCodeRow(code);
        if (!row.FollowsSetpoint)
            notFollowing << name + QStringLiteral(" (") + QString::fromUtf8(row.Meaning) + u')';
        else if (row.Severity == StatusSeverity::Warning || OverRangeCodes.contains(name))
            warnings << name + QStringLiteral(" (") + QString::fromUtf8(row.Meaning) + u')';
    }
    const QString device = AlarmDeviceName(reading) + QStringLiteral(": ");
    // Setpoint-following codes outrank warnings, which are then left unmentioned.
    if (!notFollowing.isEmpty()) {
        severe = true;
        return device + QStringLiteral("does not follow its setpoint: ") + notFollowing.join(QStringLiteral(", "));
    }
    if (!warnings.isEmpty())
        return device + warnings.join(QStringLiteral(", "));
    if (unjudgeable)
        return device + QStringLiteral("running, but its flow cannot be told in % of full scale");
    return {};
}

// Any note other than CommunicationRestored counts as lost. A restore passes an empty text, so
// Follow only clears the communication alarm.
void AlarmMonitor::Communication(TWatch& watch, const TReading& event)
{
    const bool lost = event.Note != CommunicationRestored;
    Follow(watch.CommunicationAlarm, event, QStringLiteral("communication"), true,
           lost ? AlarmDeviceName(event) + QStringLiteral(": no communication (") + event.Note + u')' : QString());
}

// A pump error is severe at once. A running pump with a positive setpoint that does not report
// Busy is timed from the first such reading. It gives a plain text only after the deviation rule's
// delay, and any other state resets the timer.
QString AlarmMonitor::PumpCondition(TWatch& watch, const TReading& reading, double timeS, bool& severe) const
{
    severe = !reading.PumpError.isEmpty();
    if (severe)
        return AlarmDeviceName(reading) + QStringLiteral(": pump error: ") + reading.PumpError;
    const bool running = reading.Mode == QStringLiteral("segment") || reading.Mode == QStringLiteral("direct");
    const bool shouldDose = running && reading.Setpoint_pct > 0;
    if (!shouldDose || reading.PumpStatus.startsWith(QStringLiteral("Busy"))) {
        watch.IdleWhileDosingSince.reset();
        return {};
    }
    if (!watch.IdleWhileDosingSince)
        watch.IdleWhileDosingSince = timeS;
    // With DelayS 30 and idle since 100 s, a reading at 125 s gives nothing and one at 130 s gives
    // the text.
    if (timeS - *watch.IdleWhileDosingSince < watch.Deviation.Limits().DelayS)
        return {};
    return AlarmDeviceName(reading) + QStringLiteral(": not busy while it should dose (") + reading.PumpStatus + u')';
}

// A changed text closes the open alarm and opens a new one, so each alarm keeps the text it was
// raised with. An empty text only closes.
void AlarmMonitor::Follow(std::optional<std::size_t>& slot, const TReading& reading, const QString& kind, bool severe,
                          const QString& text)
{
    if (slot && fAlarms[*slot].Text != text)
        Clear(slot, reading.Time);
    if (!text.isEmpty() && !slot)
        Raise(slot, reading, kind, severe, text);
}

AlarmMonitor::TWatch* AlarmMonitor::Watched(const TReading& reading)
{
    // try_emplace builds a port's watch from its first reading only.
    TWatch& watch = fWatches.try_emplace(reading.Port, reading.Alarm).first->second;
    // New limits restart the deviation rule and the idle timer, whose history was judged against
    // the old limits.
    if (watch.Settings.Limits != reading.Alarm.Limits) {
        watch.Deviation = FlowDeviationRule(reading.Alarm.Limits);
        watch.IdleWhileDosingSince.reset();
    }
    watch.Settings = reading.Alarm;
    if (watch.Settings.Enabled)
        return &watch;
    // Turning alarms off for a port closes its open alarms but keeps the watch.
    for (std::optional<std::size_t>* slot : {&watch.DeviationAlarm, &watch.ConditionAlarm, &watch.CommunicationAlarm})
        Clear(*slot, reading.Time);
    return nullptr;
}

void AlarmMonitor::Evaluate(const TReading& reading)
{
    if (reading.Port.isEmpty())
        return;
    if (reading.Event == CommunicationEvent) {
        if (TWatch* watch = Watched(reading))
            Communication(*watch, reading);
        return;
    }
    // Other events and demo readings are not judged.
    if (!reading.Event.isEmpty() || reading.Demo)
        return;
    TWatch* watched = Watched(reading);
    if (!watched)
        return;
    TWatch& watch = *watched;
    const double timeS = double(reading.Time.toMSecsSinceEpoch()) / 1000;
    // A reading is an answer: the instrument is there.
    Follow(watch.CommunicationAlarm, reading, QStringLiteral("communication"), true, QString());
    if (reading.Pump) {
        bool severe = false;
        const QString condition = PumpCondition(watch, reading, timeS, severe);
        Follow(watch.ConditionAlarm, reading, QStringLiteral("condition"), severe, condition);
        return;
    }
    TFlowSample sample;
    sample.TimeS = timeS;
    sample.Running = reading.Mode == QStringLiteral("segment") || reading.Mode == QStringLiteral("direct");
    // Judged against what the controller was asked: one that did not take its setpoint does
    // not follow it either.
    sample.SetpointPct = std::isnan(reading.Asked_pct) ? reading.Setpoint_pct : reading.Asked_pct;
    sample.FlowPct = reading.Flow_pct;
    const TDeviationVerdict verdict = watch.Deviation.Evaluate(sample);
    // A deviation alarm is cleared only when the device stops running or the flow is back within
    // limits. A verdict that is neither leaves it as it stands.
    if (verdict.Alarm && !watch.DeviationAlarm)
        Raise(watch.DeviationAlarm, reading, QStringLiteral("deviation"), true,
              AlarmDeviceName(reading) + QStringLiteral(": ") + Percent(reading.Flow_pct) + QStringLiteral(" flowing, ")
                  + Percent(sample.SetpointPct) + QStringLiteral(" asked, for ")
                  + QString::number(qRound(verdict.DeviatingForS)) + QStringLiteral(" s"));
    else if (!sample.Running || verdict.Within)
        Clear(watch.DeviationAlarm, reading.Time);

    bool severe = false;
    // Conditions are judged only while running, so a stopped device clears its condition alarm.
    const QString condition = sample.Running ? Condition(reading, verdict.Unjudgeable, severe) : QString();
    Follow(watch.ConditionAlarm, reading, QStringLiteral("condition"), severe, condition);
}

void AlarmMonitor::Raise(std::optional<std::size_t>& slot, const TReading& reading, const QString& kind, bool severe,
                         const QString& text)
{
    TAlarm alarm;
    // Ids are 1-based positions in fAlarms, which Acknowledge relies on. The slot keeps the
    // 0-based position.
    alarm.Id = int(fAlarms.size()) + 1;
    alarm.Port = reading.Port;
    alarm.Kind = kind;
    alarm.Severe = severe;
    alarm.Text = text;
    alarm.Raised = reading.Time;
    alarm.Action = reading.Alarm.Action;
    slot = fAlarms.size();
    fAlarms.push_back(alarm);
    emit AlarmChanged(alarm, QStringLiteral("raised"));
}

void AlarmMonitor::Clear(std::optional<std::size_t>& slot, const QDateTime& at)
{
    if (!slot)
        return;
    TAlarm& alarm = fAlarms[*slot];
    // The alarm stays in fAlarms with its Cleared time. Only the slot is freed, so a later text
    // raises a new alarm.
    slot.reset();
    alarm.Cleared = at;
    emit AlarmChanged(alarm, QStringLiteral("cleared"));
}

bool AlarmMonitor::Acknowledge(int id)
{
    // Unknown ids and alarms already acknowledged return false without a signal.
    if (id < 1 || id > int(fAlarms.size()) || fAlarms[std::size_t(id - 1)].Acknowledged.isValid())
        return false;
    TAlarm& alarm = fAlarms[std::size_t(id - 1)];
    alarm.Acknowledged = ClockNow();
    emit AlarmChanged(alarm, QStringLiteral("acknowledged"));
    return true;
}

void AlarmMonitor::AcknowledgeAll()
{
    // Each unacknowledged alarm is acknowledged by its own Id, giving one signal apiece.
    for (const TAlarm& alarm : fAlarms)
        if (!alarm.Acknowledged.isValid())
            Acknowledge(alarm.Id);
}

// Copies, in the order they were raised, the alarms whose Settled() is false.
std::vector<TAlarm> AlarmMonitor::Unsettled() const
{
    std::vector<TAlarm> unsettled;
    for (const TAlarm& alarm : fAlarms)
        if (!alarm.Settled())
            unsettled.push_back(alarm);
    return unsettled;
}
