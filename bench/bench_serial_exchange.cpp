// Cost of one serial exchange with the controller simulator on a pseudo-terminal, which
// answers at once: the transport's own share of an exchange, with the port held open and
// with it opened for the exchange alone.
#include "instruments/SerialPort.h"
#include "tools/ControllerSimulator.h"

#include <QLockFile>
#include <benchmark/benchmark.h>
#include <optional>

namespace {

// Arg 1: the port held open, as a worker holds it; 0: opened and closed for each exchange.
void BM_Send2Exchange(benchmark::State& state)
{
    SimulatorHost host(std::make_shared<ControllerSimulator>());
    TSerialPort port;
    port.SetPort(host.PortPath().toLocal8Bit());
    port.SetBaudRate(19200);
    std::optional<PortHold> hold;
    if (state.range(0) == 1)
        hold.emplace(port);
    for (auto _ : state) {
        TSerialResponse result;
        port.Send2(QByteArray("A\r"), true, result);
        if (!result.Status.isEmpty())
            state.SkipWithError(qPrintable(result.Status));
    }
}
BENCHMARK(BM_Send2Exchange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Open, set up, write and close without waiting: the fixed part of every exchange.
void BM_Send2WithoutReply(benchmark::State& state)
{
    SimulatorHost host(std::make_shared<ControllerSimulator>());
    TSerialPort port;
    port.SetPort(host.PortPath().toLocal8Bit());
    for (auto _ : state) {
        TSerialResponse result;
        port.Send2(QByteArray("\r"), false, result);
    }
}
BENCHMARK(BM_Send2WithoutReply)->Unit(benchmark::kMillisecond)->UseRealTime();

// Qt's exclusive open takes a lock file in /var/lock for every exchange; its cost depends on
// whether that directory is on tmpfs (a few microseconds) or on a disk (a synced write).
void BM_PortLockFile(benchmark::State& state)
{
    const QString path = QStringLiteral("/var/lock/LCK..tessaly_bench");
    for (auto _ : state) {
        QLockFile lock(path);
        benchmark::DoNotOptimize(lock.tryLock(0));
    }
}
BENCHMARK(BM_PortLockFile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
