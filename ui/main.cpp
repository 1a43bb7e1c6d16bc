// The tessaly program: the main window with the two demo devices, maximised. Its options are
// read and checked before any window exists (ui/CommandLine.h has them all; "--help" lists them).
//
// "--screenshot <file.png>" (for the documentation) selects the demo devices, shows the window
// for a few engine ticks, saves a picture of it to the file and closes it.
//
// "--search-port <device>", once per port, adds a port to those "Search Devices" walks: the
// instrument simulators serve on pseudo-terminals, which the system never lists as serial
// ports, so training set-ups name them here.
#include "core/DataFolders.h"
#include "core/DiagnosticLog.h"
#include "core/UserMessages.h"
#include "devices/InstrumentFile.h"
#include "devices/PortList.h"
#include "devices/WorkerThread.h"
#include "instruments/SerialPort.h"
#include "ui/CloseOnSignal.h"
#include "ui/CommandLine.h"
#include "ui/DeviceListView.h"
#include "ui/ErrorReport.h"
#include "ui/FlowLog.h"
#include "ui/MainWindow.h"
#include "ui/MessageLogFile.h"
#include "ui/ModalMessages.h"

#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int ScreenshotDelayMs = 7000;

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const TCommandLineOutcome command = ReadCommandLine(arguments);
    std::fputs(command.Output.toLocal8Bit().constData(), stdout);
    std::fputs(command.Error.toLocal8Bit().constData(), stderr);
    if (!command.Run)
        return command.ExitCode;
    const TCommandLine& options = *command.Run;

    TessalyApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaly"));
    if (!options.DataDir.isEmpty())
        DataFolders::SetRoot(options.DataDir);

    DiagnosticFileSink diagnostics(DataFolders::LogsFolder() + QStringLiteral("/diagnostic.log"));
    SetDiagnosticSink([&diagnostics](const QString& category, const QString& line) { diagnostics.Write(category, line); });
    SetDiagnosticDetail(options.DiagnosticDetail);
    const ModalMessages messages;
    for (const QString& port : options.SearchPorts)
        AddSearchPort(port);

    const InstrumentTable instruments = InstallInstrumentFile(DataFolders::InstrumentFilePath());

    int result = 0;
    {
        TGUIF window;
        // A logout, a system shut-down or Ctrl-C closes the window as the operator would.
        const CloseOnSignal closeOnSignal([&window](int signal) { window.CloseBySignal(signal); });
        window.MM(QStringLiteral("The messages of this run are also in ")
                  + QDir::toNativeSeparators(window.MessageFile().Path()));
        window.showMaximized();
        if (options.Control)
            window.SetControlSocketOpen(true);
        for (const QString& line : instruments.Messages)
            window.MM(line);
        if (!instruments.Refusal.isEmpty())
            QTimer::singleShot(0, &window, [refusal = instruments.Refusal] { ShowMessage(refusal); });
        const QString& screenshot = options.Screenshot;
        if (!screenshot.isEmpty()) {
            // A bare X server has no window manager to maximise the window.
            window.setGeometry(window.screen()->availableGeometry());
            // Each device's requested flow is drawn once it has been focused.
            DeviceListView& devices = window.ListViewDevices();
            for (int row = devices.topLevelItemCount() - 1; row >= 0; --row) {
                devices.setCurrentItem(devices.topLevelItem(row), 0, QItemSelectionModel::Select | QItemSelectionModel::Rows);
                QCoreApplication::processEvents();
            }
            QTimer::singleShot(ScreenshotDelayMs, &window, [&window, screenshot] {
                window.grab().save(screenshot);
                window.close();
            });
        }
        result = QApplication::exec();

        // A worker that the shut-down gave up on may still be talking to its instrument, and a
        // log may still be on its way to a hanging disk: end without waiting for either.
        if (AbandonedWorkersRunning() > 0 || !window.FlowLogs().Idle()) {
            diagnostics.Flush();
            SetDiagnosticSink({});
            // Such a worker holds its port open: its lock file in /run/lock would outlive the
            // program and keep other programs guessing.
            RemoveOwnPortLocks();
            std::_Exit(0);
        }
    }
    SetDiagnosticSink({});
    diagnostics.Flush();
    return result;
}
