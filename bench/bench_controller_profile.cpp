// A controller's initialisation with its profile (VE, ??M*, the set-up its firmware takes,
// ??D*, its units) and the full-scale query, against the simulator of each firmware
// generation at the transport's own timings. The operator waits this long before a
// controller follows its first setpoint; it should stay within 2 s.
#include "instruments/AlicatMFC.h"
#include "tools/ControllerSimulator.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

void BM_InitialiseWithProfile(benchmark::State& state)
{
    const SimulatedFirmware& firmware = SimulatedFirmwareRows()[std::size_t(state.range(0))];
    state.SetLabel(firmware.Name);
    SimulatorHost host(std::make_shared<ControllerSimulator>(
        ControllerSimulatorOptions{.FullScale = 500, .TimeScale = 0, .Firmware = QString::fromLatin1(firmware.Name)}));
    double initialiseMS = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        TAlicatMFC controller;
        controller.SetDeviceID(u'A');
        controller.COM().SetPort(host.PortPath().toLocal8Bit());
        controller.COM().SetBaudRate(19200);
        controller.Initialize(TAlicatInitialize::TAIBlendorDampor);
        initialiseMS += double(timer.nsecsElapsed()) / 1e6;
        TAlicatData nitrogen;
        nitrogen.GasID = 8;
        controller.ChangeGas(nitrogen);
        if (!controller.FlowCondition().isEmpty())
            state.SkipWithError(qPrintable(controller.Profile.Summary()));
    }
    // The set-up alone; the rest is the gas selection and full-scale query at the worker's pace.
    state.counters["initialise_ms"] = initialiseMS / double(state.iterations());
}
BENCHMARK(BM_InitialiseWithProfile)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
