#pragma once
// How an instrument's alarms are set: whether they are watched at all, the flow deviation
// limits (a pump uses only the delay, for the time it may stay idle while it should dose),
// and what the program does when one of its alarms is raised. Read from the lab's
// instrument file and changed for a run on the configuration page.
#include "core/AlarmRules.h"

#include <QString>
#include <cstdint>
#include <optional>

// What is done once when an alarm (not a warning) of the device is raised: nothing, its own
// setpoint to zero, or every device to zero, so that a humidifier does not go on dosing water
// into a line whose gas has stopped.
enum class TAlarmAction : std::uint8_t { None, ZeroDevice, StopAll };

inline constexpr TAlarmAction AllAlarmActions[] = {TAlarmAction::None, TAlarmAction::ZeroDevice, TAlarmAction::StopAll};

struct TAlarmSettings {
    bool Enabled = true;
    TAlarmLimits Limits;
    TAlarmAction Action = TAlarmAction::None;

    bool operator==(const TAlarmSettings&) const = default;
};

// "none", "zero", "stop_all": the action's name in the instrument file.
QString AlarmActionName(TAlarmAction action);
std::optional<TAlarmAction> AlarmActionFromName(const QString& name);
// "none", "zero this device", "stop all": the action as the operator reads it.
QString AlarmActionText(TAlarmAction action);
