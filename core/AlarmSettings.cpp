/*
 * Maps each alarm action to its name in the instrument file and to its text for the operator, and
 * maps a file name back to its action.
 */
#include "core/AlarmSettings.h"

QString AlarmActionName(TAlarmAction action)
{
    switch (action) {
    case TAlarmAction::None: return QStringLiteral("none");
    case TAlarmAction::ZeroDevice: return QStringLiteral("zero");
    case TAlarmAction::StopAll: return QStringLiteral("stop_all");
    }
    return {};
}

std::optional<TAlarmAction> AlarmActionFromName(const QString& name)
{
    // Matching ignores case, so "Stop_All" reads as StopAll; a name matching none of the three
    // gives nullopt.
    for (TAlarmAction action : AllAlarmActions)
        if (name.compare(AlarmActionName(action), Qt::CaseInsensitive) == 0)
            return action;
    return std::nullopt;
}

QString AlarmActionText(TAlarmAction action)
{
    switch (action) {
    case TAlarmAction::None: return QStringLiteral("none");
    case TAlarmAction::ZeroDevice: return QStringLiteral("zero this device");
    case TAlarmAction::StopAll: return QStringLiteral("stop all");
    }
    return {};
}
