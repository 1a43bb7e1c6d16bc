// The instruments' own pace against the wire: a controller status exchange on a held port
// with the simulator delivering each byte at the line's rate (--wire-baud), reported as a
// multiple of the wire time of its command and reply; and what a silent port costs the
// device search.
#include "devices/Discovery.h"
#include "instruments/SerialPort.h"
#include "tools/ControllerSimulator.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

// Command "A" + CR out, the status line back, both on the wire at the rate given.
void BM_StatusExchangeAgainstWireTime(benchmark::State& state)
{
    const int baud = int(state.range(0));
    ControllerSimulatorOptions options;
    options.Baud = baud;
    SimulatorHost host(std::make_shared<ControllerSimulator>(options), baud, baud);
    TSerialPort port;
    port.SetPort(host.PortPath().toLocal8Bit());
    port.SetBaudRate(baud);
    const PortHold hold(port);
    double wireMS = 0;
    double totalMS = 0;
    for (auto _ : state) {
        TSerialResponse result;
        QElapsedTimer timer;
        timer.start();
        port.Send2(QByteArray("A\r"), true, result);
        totalMS += timer.nsecsElapsed() / 1e6;
        if (!result.Status.isEmpty())
            state.SkipWithError(qPrintable(result.Status));
        // The reply's own bytes with its CR (trimmed off the response), and the command's two.
        wireMS = (result.Response.size() + 1 + 2) * 10.0 * 1000 / baud;
    }
    const double meanMS = totalMS / double(state.iterations());
    state.counters["wire_ms"] = wireMS;
    state.counters["x_wire"] = meanMS / wireMS;
}
BENCHMARK(BM_StatusExchangeAgainstWireTime)->Arg(19200)->Arg(115200)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// The search's probes of a port where nothing answers.
void BM_SearchProbeOfASilentPort(benchmark::State& state)
{
    struct Silent : LineProtocol {
        std::optional<SimulatorReply> Answer(const QByteArray&) override { return std::nullopt; }
    };
    SimulatorHost host(std::make_shared<Silent>());
    for (auto _ : state)
        benchmark::DoNotOptimize(ProbePort(host.PortPath()));
}
BENCHMARK(BM_SearchProbeOfASilentPort)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
