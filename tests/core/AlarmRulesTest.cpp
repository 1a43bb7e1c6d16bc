// The flow deviation rule over sequences of readings a second apart: when it raises, when it
// keeps quiet (settling after a step, a ramp, noise near the tolerance, an idle device) and
// when it cannot judge a reading.
#include "core/AlarmRules.h"

#include <gtest/gtest.h>
#include <functional>
#include <vector>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct Case {
    const char* name;
    // The reading at second t; the rule gets t = 0, 1, 2, … up to Seconds.
    std::function<TFlowSample(int t)> reading;
    int seconds;
    int firstAlarm; // the second of the first alarm; -1 for none
};

TFlowSample At(int t, double setpoint, double flow, bool running = true)
{
    return {double(t), running, setpoint, flow};
}

TEST(AlarmRules, AFlowThatDoesNotFollowRaisesAfterSettlingAndTheDelayAndNeverOtherwise)
{
    const Case cases[] = {
        // A supply that cannot pass 30 %: settling until 5 s, then ten seconds outside.
        {"limited supply", [](int t) { return At(t, 50, std::min(30.0, 10.0 * t)); }, 30, 15},
        {"follows", [](int t) { return At(t, 50, 50.5); }, 60, -1},
        // A step from 20 to 80 %: the controller takes four seconds to get there.
        {"step", [](int t) { return At(t, t < 20 ? 20 : 80, t < 20 ? 20 : std::min(80.0, 20 + 15.0 * (t - 20))); }, 60, -1},
        // A ramp of 0.5 % a second, the flow a second behind.
        {"ramp followed", [](int t) { return At(t, 0.5 * t, 0.5 * std::max(0, t - 1)); }, 150, -1},
        // A ramp the flow stops following at 40 %: the tolerance grows with the setpoint.
        {"ramp not followed", [](int t) { return At(t, 0.5 * t, std::min(40.0, 0.5 * t)); }, 150, 99},
        // Noise around the tolerance (4.5 % at 50 %): never ten seconds outside it.
        {"noise near the tolerance", [](int t) { return At(t, 50, t % 3 == 0 ? 54.4 : 54.6); }, 120, -1},
        {"idle", [](int t) { return At(t, 50, 0, false); }, 60, -1},
        // Stopped while deviating, started again: settling and the delay start over.
        {"restart", [](int t) { return At(t, 50, 30, t < 12 || t >= 14); }, 40, 29},
    };
    for (const Case& c : cases) {
        FlowDeviationRule rule;
        int firstAlarm = -1;
        for (int t = 0; t <= c.seconds && firstAlarm < 0; ++t)
            if (rule.Evaluate(c.reading(t)).Alarm)
                firstAlarm = t;
        EXPECT_EQ(firstAlarm, c.firstAlarm) << c.name;
    }
}

TEST(AlarmRules, TheAlarmClearsWhenTheFlowIsBackWithinTheTolerance)
{
    FlowDeviationRule rule;
    for (int t = 0; t <= 15; ++t)
        rule.Evaluate(At(t, 50, 30));
    EXPECT_EQ(rule.Evaluate(At(16, 50, 30)), (TDeviationVerdict{true, false, 11}));
    // The operator lowers the setpoint to 25 %, which the supply can give.
    EXPECT_EQ(rule.Evaluate(At(17, 25, 25)), TDeviationVerdict{});
    EXPECT_EQ(rule.Evaluate(At(30, 25, 25.5)), TDeviationVerdict{});
}

TEST(AlarmRules, AReadingWithoutANumberIsUnjudgeableNeverADeviation)
{
    FlowDeviationRule rule;
    for (int t = 0; t <= 30; ++t) {
        const TDeviationVerdict verdict = rule.Evaluate(At(t, 50, t % 2 ? NaN : 50));
        EXPECT_FALSE(verdict.Alarm) << t;
        EXPECT_EQ(verdict.Unjudgeable, t % 2 == 1) << t;
    }
    EXPECT_TRUE(rule.Evaluate(At(31, NaN, 50)).Unjudgeable);
    EXPECT_FALSE(rule.Evaluate(At(32, NaN, 50, false)).Unjudgeable); // idle: nothing to judge
}

TEST(AlarmRules, LimitsSetTheToleranceAndTheTimes)
{
    FlowDeviationRule rule({.TolerancePctOfFullScale = 1, .TolerancePctOfSetpoint = 0, .DelayS = 3, .SettlingS = 0});
    EXPECT_FALSE(rule.Evaluate(At(0, 50, 51)).Alarm);
    EXPECT_FALSE(rule.Evaluate(At(1, 50, 51.5)).Alarm);
    EXPECT_FALSE(rule.Evaluate(At(3, 50, 51.5)).Alarm);
    EXPECT_TRUE(rule.Evaluate(At(4, 50, 51.5)).Alarm);
}

} // namespace
