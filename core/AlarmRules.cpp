/*
 * Carries out the rule's check for one reading, keeping between calls the last setpoint, when
 * deviations start to count, and when the flow left the tolerance.
 */
#include "core/AlarmRules.h"

TDeviationVerdict FlowDeviationRule::Evaluate(const TFlowSample& sample)
{
    if (!sample.Running) {
        fLastSetpoint.reset();
        fOutsideSince.reset();
        return {};
    }
    if (!std::isfinite(sample.SetpointPct) || !std::isfinite(sample.FlowPct) || !std::isfinite(sample.TimeS)) {
        fOutsideSince.reset();
        return {.Unjudgeable = true};
    }
    const double tolerance = fLimits.Tolerance(sample.SetpointPct);
    // The first running reading, or a setpoint jump larger than the tolerance, restarts settling.
    // For example, at setpoint 40 the tolerance is 2 + 0.05·40 = 4, so a move from 40 to 45 is a
    // step and a move to 43 is not.
    if (!fLastSetpoint || std::abs(sample.SetpointPct - *fLastSetpoint) > tolerance) {
        fCountsFrom = sample.TimeS + fLimits.SettlingS;
        fOutsideSince.reset();
    }
    fLastSetpoint = sample.SetpointPct;
    if (sample.TimeS < fCountsFrom || std::abs(sample.FlowPct - sample.SetpointPct) <= tolerance) {
        fOutsideSince.reset();
        return {};
    }
    if (!fOutsideSince)
        fOutsideSince = sample.TimeS;
    const double deviating = sample.TimeS - *fOutsideSince;
    return {.Alarm = deviating >= fLimits.DelayS, .DeviatingForS = deviating};
}
