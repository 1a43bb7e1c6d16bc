// From the Direct control page's "Apply" to the setpoint command on the controller's line: the
// window on the offscreen platform with its engine tick running, a controller simulator that
// answers at the wire's pace (19200 baud), found by the search and configured as an operator
// would. Each Apply falls on another phase of the read period and the tick; the line is watched
// from the window's thread between its events, so a figure includes the wait for the window.
#include "core/DataFolders.h"
#include "core/UserMessages.h"
#include "devices/PortList.h"
#include "ui/DeviceListView.h"
#include "ui/MainWindow.h"
#include "ui/control/ControlCommands.h"
#include "ui/pages/DirectControlPage.h"
#include "ui/widgets/NumberBox.h"
#include "tools/ControllerSimulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <variant>
#include <vector>

namespace {

constexpr int kBaud = 19200;

// Serves the window's events until done() or the time is up; true when done.
template <typename Done> bool Serve(Done done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents();
        QThread::usleep(100);
    }
    return true;
}

QByteArray Run(ControlCommands& commands, const QByteArray& line)
{
    const TControlParse parsed = ParseControlRequest(line);
    return commands.Run(std::get<TControlRequest>(parsed));
}

void BM_DirectApplyToTheControllersLine(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString savedDirectory = QDir::currentPath();
    QDir::setCurrent(folder.path());
    const QString savedRoot = DataFolders::SetRoot(folder.path());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ControllerSimulatorOptions options;
    options.Baud = kBaud;
    SimulatorHost host(std::make_shared<ControllerSimulator>(options), kBaud, kBaud);
    const QString port = host.PortPath();
    SetSystemPortsIncluded(false);
    AddSearchPort(port);
    {
        const MessageCapture boxes;
        TGUIF window;
        ControlCommands commands(window);
        const QByteArray c = port.toUtf8();
        if (!Run(commands, R"({"id":1,"cmd":"search"})").contains("\"ok\":true")
            || !Run(commands, R"({"id":2,"cmd":"configure","port":")" + c + R"(","gas":"N2"})").contains("\"ok\":true")) {
            state.SkipWithError("the simulated controller was not found or configured");
        } else {
            DeviceListView& list = window.ListViewDevices();
            list.setCurrentItem(list.RowOfPort(port));
            QCoreApplication::processEvents();
            DirectControlPage& direct = window.DirectControl();
            // Clicks Apply at the percent given; the milliseconds until the command was on the
            // line, or a negative number when it did not come within 5 s.
            const auto apply = [&](double percent) {
                const QByteArray command = "A" + QByteArray::number(qRound(percent * 640));
                direct.RtDoubleEditDirectControlDesiredFlow->SetValue(percent);
                host.ClearReceivedLines();
                QElapsedTimer timer;
                timer.start();
                direct.ButtonApplyFlow->click();
                const bool seen = Serve([&] { return host.ReceivedLines().contains(command); }, 5000);
                return seen ? timer.nsecsElapsed() / 1e6 : -1.0;
            };
            // The first one waits behind the controller's set-up after configure.
            apply(5);
            std::vector<double> samples;
            int step = 0;
            for (auto _ : state) {
                const double ms = apply(10 + (step++ % 80));
                if (ms < 0) {
                    state.SkipWithError("the setpoint did not reach the line within 5 s");
                    break;
                }
                samples.push_back(ms);
                state.SetIterationTime(ms / 1000);
                // The next Apply falls on another phase of the read period and the tick.
                Serve([] { return false; }, 137);
            }
            if (!samples.empty()) {
                std::sort(samples.begin(), samples.end());
                state.counters["p50_ms"] = samples[samples.size() / 2];
                state.counters["p99_ms"] = samples[std::size_t(double(samples.size() - 1) * 0.99)];
                state.counters["max_ms"] = samples.back();
            }
        }
        Run(commands, R"({"id":3,"cmd":"reset"})");
    }
    ClearAddedSearchPorts();
    SetSystemPortsIncluded(true);
    DataFolders::SetRoot(savedRoot);
    QDir::setCurrent(savedDirectory);
}
BENCHMARK(BM_DirectApplyToTheControllersLine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace
