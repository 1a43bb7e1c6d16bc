// The flow deviation rule's cost per reading: a controller following a ramp with noise, as
// every reading of every controller meets it.
#include "core/AlarmRules.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

void BM_DeviationRulePerReading(benchmark::State& state)
{
    FlowDeviationRule rule;
    double t = 0;
    for (auto _ : state) {
        const double setpoint = std::fmod(t * 0.05, 100);
        const TFlowSample sample{t, true, setpoint, setpoint + 0.3 * std::sin(t)};
        benchmark::DoNotOptimize(rule.Evaluate(sample));
        t += 0.1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeviationRulePerReading);

} // namespace
