#pragma once
// The rule that watches a running device's flow against its setpoint, evaluated on every
// reading. Pure: the caller keeps one rule per device and feeds it the device's readings in
// their order, with the times of a steady clock.
//
// The flow deviates when |flow − setpoint| exceeds the tolerance (a share of full scale plus a
// share of the setpoint, both in % of full scale). It raises the alarm once it has deviated
// for the delay. A step of the setpoint (a change larger than the tolerance from one reading
// to the next, or the start) gives the controller the settling time before deviations count;
// a ramp moves the setpoint little from reading to reading and is followed with the same
// tolerance. A reading that cannot be judged (no number for the setpoint or the flow) is
// never taken as a deviation: it is reported as such, for an alarm of its own.
#include <cmath>
#include <limits>
#include <optional>

struct TAlarmLimits {
    double TolerancePctOfFullScale = 2;
    double TolerancePctOfSetpoint = 5;
    double DelayS = 10;
    double SettlingS = 5;

    // The tolerance at a setpoint, in % of full scale.
    double Tolerance(double setpointPct) const
    {
        return TolerancePctOfFullScale + TolerancePctOfSetpoint / 100 * std::abs(setpointPct);
    }

    bool operator==(const TAlarmLimits&) const = default;
};

struct TFlowSample {
    double TimeS = 0;     // a steady clock, in seconds
    bool Running = false; // the device runs a program or a direct setpoint
    double SetpointPct = std::numeric_limits<double>::quiet_NaN();
    double FlowPct = std::numeric_limits<double>::quiet_NaN();
};

struct TDeviationVerdict {
    bool Alarm = false;       // deviating for at least the delay
    bool Unjudgeable = false; // running, but the setpoint or the flow is no number
    double DeviatingForS = 0; // how long the flow has been outside the tolerance; 0 within it
    // The flow is within the tolerance of the setpoint now, settling or not: an alarm raised
    // before clears only then (a step of the setpoint alone does not clear it).
    bool Within = false;

    bool operator==(const TDeviationVerdict&) const = default;
};

class FlowDeviationRule {
public:
    explicit FlowDeviationRule(const TAlarmLimits& limits = {}) : fLimits(limits) {}

    TDeviationVerdict Evaluate(const TFlowSample& sample);
    const TAlarmLimits& Limits() const { return fLimits; }

private:
    TAlarmLimits fLimits;
    std::optional<double> fLastSetpoint;
    double fCountsFrom = 0; // deviations count from this time on
    std::optional<double> fOutsideSince;
};
