/*
 * Builds and runs the program's main window. The window has the chart, segment table and data
 * table above the device list and its pages, with the message log and tips below. It wires each
 * published reading to the readout tiles, the chart series and the control-socket broadcast, in
 * that order, and alarms to the banner, the device rows and the stop actions. A 1 s engine timer
 * and a program timer drive the devices. Closing asks first, then saves the layout, set-up and
 * flow data, ends the device threads and waits a bounded time for the logs to reach disk. The
 * constructor's order matters: later steps use widgets that earlier steps create.
 */
#include "ui/MainWindow.h"

#include "core/Clock.h"
#include "core/DataFolders.h"
#include "core/DateTime.h"
#include "core/DiagnosticLog.h"
#include "core/NumberText.h"
#include "core/RunMark.h"
#include "core/TextTables.h"
#include "core/UserMessages.h"
#include "core/Clock.h"
#include "core/CsvText.h"
#include "devices/Discovery.h"
#include "devices/ReadingStream.h"
#include "devices/RunRecord.h"
#include "devices/Shutdown.h"
#include "devices/AlarmActions.h"
#include "devices/AlarmMonitor.h"
#include "devices/StopConfirmation.h"
#include "ui/AlarmBanner.h"
#include "ui/AlarmList.h"
#include "ui/CloseOnSignal.h"
#include "ui/BenchSetupFiles.h"
#include "ui/CommandLine.h"
#include "ui/DataTable.h"
#include "ui/DataTableLines.h"
#include "ui/DeviceListView.h"
#include "ui/DeviceSeries.h"
#include "ui/EngineTick.h"
#include "ui/ErrorReport.h"
#include "ui/FlowChart.h"
#include "ui/FlowLog.h"
#include "ui/HelpHover.h"
#include "ui/HelpTips.h"
#include "ui/LedStrip.h"
#include "ui/MessageLog.h"
#include "ui/MessageLogFile.h"
#include "ui/MessageLogFilter.h"
#include "ui/OperatorInput.h"
#include "ui/Readouts.h"
#include "ui/SegmentTableView.h"
#include "ui/ToolsWindowLock.h"
#include "ui/WindowLayout.h"
#include "ui/control/ControlCommands.h"
#include "ui/control/ControlServer.h"
#include "ui/pages/ConfigurePage.h"
#include "ui/pages/DesignerPage.h"
#include "ui/pages/DirectControlPage.h"
#include "ui/pages/MixturesPage.h"
#include "ui/pages/SegmentEditorPage.h"
#include "ui/pages/SegmentRun.h"
#include "ui/pages/ToolsPage.h"
#include "ui/widgets/RichTextLabel.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QSaveFile>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// A function-local static, built on the first call and shared by every logging line in this file.
const DiagnosticLogger& Log()
{
    static const DiagnosticLogger log(LogCategory::MainForm);
    return log;
}

// Sizes at 96 pixels per inch.
constexpr int TopAreaHeight = 200;
constexpr int DeviceListWidth = 400;
constexpr int BottomPanelHeight = 150;
constexpr int MessageLogWidth = 500;
// Together with non-collapsible splitters, no pane can be dragged smaller than 30 pixels in either
// direction.
constexpr int MinimumPane = 30;
constexpr int MinimumWindowWidth = 691;
// How long closing waits for the last flow log to reach the disk.
constexpr int CloseSaveTimeoutMs = 10000;

// Object names are not cosmetic. SaveLayout and RestoreLayout key the splitter states by them, and
// ShowHelp looks help text up by them, so renaming a widget loses saved layouts or its help.
template <typename Widget>
Widget* Named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Not collapsible, so dragging a handle to the end stops at the pane's minimum size instead of
// hiding the pane.
QSplitter* Splitter(Qt::Orientation orientation, const char* name)
{
    auto* splitter = Named(new QSplitter(orientation), name);
    splitter->setChildrenCollapsible(false);
    return splitter;
}

// A pane of a bar above a widget that takes the rest of the height.
QWidget* Stacked(const char* name, QWidget* bar, QWidget* rest)
{
    // No margins or spacing, and stretch 1 only on the rest, so the bar keeps its own height and
    // the widget below takes every remaining pixel.
    auto* pane = Named(new QWidget, name);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(rest, 1);
    return pane;
}

void KeepPane(QWidget* pane)
{
    pane->setMinimumSize(MinimumPane, MinimumPane);
}

} // namespace

// Order: the tools-window lock must exist before BuildLayout hands it to the Tools page.
// BuildLayout must run before the menus, the device series (which draws on fChart) and anything
// that logs through MM (fMessageLog). The engine timer starts only after FormCreate has restored
// the layout.
TGUIF::TGUIF(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("GUIF"));
    fToolsWindow = std::make_unique<ToolsWindowLock>(*this);
    BuildLayout();
    BuildMenus();
    fSeries = std::make_unique<DeviceSeries>(*fChart);
    fEngine = std::make_unique<EngineTick>(*this);
    fFlowLog = new FlowLog(DataFolders::LogsFolder(), [this](const QString& message) { MM(message); }, this);
    // Makes a slot for a status-bar label: it shows the problem text and stays visible only while
    // that text is not empty, so an empty problem hides the label again.
    const auto showProblem = [](QLabel* label) {
        return [label](const QString& problem) {
            label->setText(problem);
            label->setVisible(!problem.isEmpty());
        };
    };
    connect(fFlowLog, &FlowLog::SavingProblemChanged, this, showProblem(fFlowLogProblem));
    fRunRecord = new RunRecord(DataFolders::LogsFolder(), [this](const QString& message) { MM(message); }, this);
    // Qt calls the slots of one signal in the order they were connected. Each reading therefore
    // updates its readout tile first, then its chart series, then the socket broadcast.
    fRunRecord->Follow(Readings());
    connect(&Readings(), &ReadingStream::Published, this, &TGUIF::ShowReadout);
    connect(&Readings(), &ReadingStream::Published, this,
            [this](const TReading& reading) { fSeries->AddReading(reading, TimeOrigin); });
    connect(&Readings(), &ReadingStream::Published, this, &TGUIF::BroadcastReading);
    fAlarmMonitor = new AlarmMonitor(this);
    fAlarmMonitor->Follow(Readings());
    connect(fAlarmMonitor, &AlarmMonitor::AlarmChanged, this, &TGUIF::AlarmChanged);
    fAlarmActions = new AlarmActions([this](const QString& message) { MM(message); }, this);
    fAlarmActions->Follow(*fAlarmMonitor);
    // Queued: the devices are stopped once the reading that raised the alarm has been handled.
    connect(fAlarmActions, &AlarmActions::ZeroAsked, this, [this](const QString& port) { StopDevicesOn({port}); },
            Qt::QueuedConnection);
    connect(fAlarmActions, &AlarmActions::StopAllAsked, this, &TGUIF::StopAllClick, Qt::QueuedConnection);
    connect(fAlarmBanner, &AlarmBanner::ListAsked, this, &TGUIF::ShowAlarmList);
    connect(fAlarmBanner, &AlarmBanner::AcknowledgeAllAsked, fAlarmMonitor, &AlarmMonitor::AcknowledgeAll);
    connect(fRunRecord, &RunRecord::SavingProblemChanged, this, showProblem(fRunRecordProblem));
    fStops = new StopConfirmation(this);
    fStops->Follow(Readings());
    // A stop that the readings do not confirm is both written to the log and shown in a box.
    connect(fStops, &StopConfirmation::NotConfirmed, this, [this](const QString& notice) {
        MM(notice);
        ShowMessage(notice);
    });
    fMessageFile = std::make_unique<MessageLogFile>(DataFolders::LogsFolder(), RunMark(), RunStarted(),
                                                    [this](const QString& message) { MM(message); });
    connect(fMessageFile.get(), &MessageLogFile::WritingProblemChanged, this, showProblem(fMessageLogProblem));
    // Every log line also goes to the message file; the file's path is given in native separators
    // so the log can show where it writes.
    fMessageLog->SetLineSink([this](const QString& line) { fMessageFile->Write(line); },
                             QDir::toNativeSeparators(fMessageFile->Path()));
    // Connected now but started only at the end of the constructor, so no engine tick runs against
    // a half-built window.
    fTimerEngine.setInterval(1000);
    connect(&fTimerEngine, &QTimer::timeout, this, &TGUIF::TimerEngineFired);
    fProgramTimer.setInterval(EngineTick::ProgramFollowMs);
    // The program timer always runs but follows programs only while the engine timer is active, so
    // SetEngineTimerEnabled(false) pauses both.
    connect(&fProgramTimer, &QTimer::timeout, this, [this] {
        if (fTimerEngine.isActive())
            RunReportingErrors([this] { fEngine->FollowPrograms(); });
    });
    fProgramTimer.start();
    WireDevicePages();
    FormCreate();
    fTimerEngine.start();
}

TGUIF::~TGUIF()
{
    // The timers stop first so no tick runs during the teardown, and the control server goes
    // before the members it may call.
    fTimerEngine.stop();
    fProgramTimer.stop();
    fControlServer.reset();
    // The LEDs go with the window; records that still refer to one must not free it again.
    for (TDeviceInfo& device : DevicesLocal)
        if (dynamic_cast<DeviceLed*>(device.Led) && fLeds->isAncestorOf(dynamic_cast<DeviceLed*>(device.Led)))
            device.Led = nullptr;
}

void TGUIF::BuildLayout()
{
    // Arial 8 where installed; the SansSerif hint lets Qt pick a similar font elsewhere.
    QFont windowFont(QStringLiteral("Arial"), 8);
    windowFont.setStyleHint(QFont::SansSerif);
    setFont(windowFont);
    setMinimumWidth(MinimumWindowWidth);

    // Chart export failures reach the operator through the message log, not through a box.
    fChart = Named(new FlowChart, "RtGraph2DMain");
    connect(fChart, &FlowChart::ExportFailed, this, &TGUIF::MM);
    fSegmentTable = Named(new SegmentTableView, "MemoSegments");
    fDataTable = Named(new DataTable, "MemoData");
    // The three top views share one place: ShowTable1Click switches among them, and the chart is
    // shown at start.
    fTopArea = Named(new QStackedWidget, "PanelTop");
    fTopArea->addWidget(fChart);
    fTopArea->addWidget(fSegmentTable);
    fTopArea->addWidget(fDataTable);
    fTopArea->setCurrentWidget(fChart);
    fReadouts = Named(new ReadoutStrip, "PanelReadouts");
    // A click on a readout tile makes that device's row current; a port without a row is ignored.
    connect(fReadouts, &ReadoutStrip::DeviceClicked, this, [this](const QString& port) {
        if (QTreeWidgetItem* row = fDevices->RowOfPort(port))
            fDevices->setCurrentItem(row);
    });
    QWidget* top = Stacked("PanelTopArea", fReadouts, fTopArea);

    fDevices = Named(new DeviceListView, "ListViewDevices");
    // One click can raise several of these four signals; SelectionChanged folds them into a single
    // handling.
    connect(fDevices, &QTreeWidget::itemSelectionChanged, this, &TGUIF::SelectionChanged);
    connect(fDevices, &QTreeWidget::currentItemChanged, this, &TGUIF::SelectionChanged);
    connect(fDevices, &QTreeWidget::itemClicked, this, &TGUIF::SelectionChanged);
    connect(fDevices, &DeviceListView::KeyReleased, this, &TGUIF::SelectionChanged);

    fPages = Named(new QTabWidget, "PageControlMain");
    fConfigure = Named(new ConfigurePage, "TabSheetConfigure");
    fSegmentEditor = Named(new SegmentEditorPage, "TabSheetDesignSegments");
    fDirectControl = Named(new DirectControlPage, "TabSheetDirectControl");
    fMixtures = Named(new MixturesPage, "TabSheetMixtures");
    connect(fMixtures, &MixturesPage::LogLine, this, &TGUIF::MM);
    // After the mixtures page changes programs, each named device's details are rebuilt, and then
    // the focused device is shown again so the details end on it.
    connect(fMixtures, &MixturesPage::SegmentProgramsChanged, this, [this](const QStringList& ports) {
        for (const QString& port : ports) {
            TDeviceInfo device;
            if (GetDeviceByPort(port, device))
                DeviceDetailsUI(tdGUI, device);
        }
        ShowFocusedDevice();
    });
    // Asked by the Tools page when it needs the device, so the answer is the focused device at
    // that moment, not at construction.
    const auto selectedDevice = [this]() -> std::optional<TDeviceInfo> {
        TDeviceInfo device;
        if (GetSelectedDevice(device))
            return device;
        return std::nullopt;
    };
    fTools = Named(new ToolsPage(selectedDevice, *fToolsWindow), "TabSheetTools");
    fDesigner = Named(new DesignerPage(*fDevices, *fChart), "TabSheetDesigner");
    QStyle* look = style();
    fPages->addTab(fConfigure, look->standardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral("Configure"));
    fPages->addTab(fSegmentEditor, look->standardIcon(QStyle::SP_FileDialogListView), QStringLiteral("Design segments"));
    fPages->addTab(fDirectControl, look->standardIcon(QStyle::SP_MediaPlay), QStringLiteral("Direct control"));
    fPages->addTab(fMixtures, look->standardIcon(QStyle::SP_DirIcon), QStringLiteral("Mixtures"));
    fPages->addTab(fTools, look->standardIcon(QStyle::SP_MessageBoxInformation), QStringLiteral("Tools"));
    fPages->addTab(fDesigner, look->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("Designer"));
    // A child of the page control, hidden until LockWindow lays it over the pages with its notice.
    fNotice = Named(new QLabel(fPages), "LabelLockNotice");
    fNotice->setAlignment(Qt::AlignCenter);
    fNotice->setWordWrap(true);
    fNotice->setAutoFillBackground(true);
    fNotice->setStyleSheet(QStringLiteral("QLabel { background: #FFFF00; color: #C00000; font-size: 14pt; }"));
    fNotice->hide();

    // LogFilterChanged relies on every line starting with a LogTimeStamp-sized stamp to find the
    // pump-program lines.
    fMessageLog = Named(new MessageLog(LogTimeStamp), "MemoMain");
    fLogFilter = Named(new MessageLogFilter, "PanelLogFilter");
    connect(fLogFilter, &MessageLogFilter::Changed, this, &TGUIF::LogFilterChanged);
    QWidget* log = Stacked("PanelMessageLog", fLogFilter, fMessageLog);
    fTips = Named(new RichTextLabel, "DzHTMLTextTips");

    // Stretch factor 1 on the second child of each splitter: when the window grows, the pages, the
    // tips and the middle band take the extra room.
    fSplitterMiddle = Splitter(Qt::Horizontal, "SplitterMiddle");
    fSplitterMiddle->addWidget(fDevices);
    fSplitterMiddle->addWidget(fPages);
    fSplitterMiddle->setStretchFactor(1, 1);
    fSplitterBottom = Splitter(Qt::Horizontal, "SplitterBottom");
    fSplitterBottom->addWidget(log);
    fSplitterBottom->addWidget(fTips);
    fSplitterBottom->setStretchFactor(1, 1);
    fSplitterMain = Splitter(Qt::Vertical, "SplitterMain");
    fSplitterMain->addWidget(top);
    fSplitterMain->addWidget(fSplitterMiddle);
    fSplitterMain->addWidget(fSplitterBottom);
    fSplitterMain->setStretchFactor(1, 1);
    // The start sizes are applied before RestoreLayout so that a missing or partial saved layout
    // still leaves sensible panes.
    ApplyStartSizes();
    for (QWidget* pane : {static_cast<QWidget*>(top), static_cast<QWidget*>(fSplitterMiddle),
                          static_cast<QWidget*>(fSplitterBottom), static_cast<QWidget*>(fDevices),
                          static_cast<QWidget*>(fPages), static_cast<QWidget*>(log), static_cast<QWidget*>(fTips)})
        KeepPane(pane);
    fAlarmBanner = Named(new AlarmBanner, "PanelAlarmBanner");
    setCentralWidget(Stacked("PanelCentral", fAlarmBanner, fSplitterMain));

    fLeds = Named(new LedStrip, "StatusBarLeds");
    fProgressText = Named(new QLabel, "LabelProgress");
    fProgressBar = Named(new QProgressBar, "ProgressBarWait");
    fProgressBar->setMaximumWidth(200);
    fProgressBar->hide();
    // Red, bold and hidden: each label appears only while its writer reports a problem (see
    // showProblem in the constructor).
    const auto problemLabel = [](const char* name) {
        QLabel* label = Named(new QLabel, name);
        label->setStyleSheet(QStringLiteral("QLabel { color: #C00000; font-weight: bold; }"));
        label->hide();
        return label;
    };
    fFlowLogProblem = problemLabel("LabelFlowLogProblem");
    fRunRecordProblem = problemLabel("LabelRunRecordProblem");
    fMessageLogProblem = problemLabel("LabelMessageLogProblem");
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->setSizeGripEnabled(false);
    // The LEDs and progress text sit on the left, with the text taking the slack; permanent
    // widgets stay at the right, in the order added.
    statusBar()->addWidget(fLeds);
    statusBar()->addWidget(fProgressText, 1);
    statusBar()->addPermanentWidget(fFlowLogProblem);
    statusBar()->addPermanentWidget(fRunRecordProblem);
    statusBar()->addPermanentWidget(fMessageLogProblem);
    statusBar()->addPermanentWidget(fProgressBar);
    fControlSocketText = Named(new QLabel, "LabelControlSocket");
    fControlSocketText->hide();
    statusBar()->addPermanentWidget(fControlSocketText);
}

// 1000 stands for "the rest": Qt scales the sizes to the space there is, so the middle pane takes
// most of it. The readouts room is due again, so the first tiles will grow the top pane.
void TGUIF::ApplyStartSizes()
{
    fSplitterMiddle->setSizes({DeviceListWidth, 1000});
    fSplitterBottom->setSizes({MessageLogWidth, 1000});
    fSplitterMain->setSizes({TopAreaHeight, 1000, BottomPanelHeight});
    fReadoutsRoomDue = true;
}

std::vector<QSplitter*> TGUIF::Splitters() const
{
    return {fSplitterMain, fSplitterMiddle, fSplitterBottom};
}

// The words saved for the top view and time unit are the ones RestoreLayout and SetTimeUnit
// accept. A failed save only logs its status.
void TGUIF::SaveLayout()
{
    TWindowLayout layout;
    layout.Geometry = saveGeometry();
    for (QSplitter* splitter : Splitters())
        layout.Splitters[splitter->objectName()] = splitter->saveState();
    layout.TopView = fShowSegmentTable->isChecked() ? QStringLiteral("segments")
                     : fShowDataTable->isChecked()  ? QStringLiteral("data")
                                                    : QStringLiteral("graph");
    layout.ClockTime = fClockTime->isChecked();
    layout.TimeUnit = fDay->isChecked() ? QStringLiteral("DAY") : fHour->isChecked() ? QStringLiteral("HOUR") : QStringLiteral("MINUTE");
    QString status;
    if (!SaveWindowLayout(WindowLayoutPath(), layout, status))
        MM(status);
}

// Without a saved layout the start sizes and defaults stay as they are.
void TGUIF::RestoreLayout()
{
    const std::optional<TWindowLayout> layout = LoadWindowLayout(WindowLayoutPath());
    if (!layout)
        return;
    if (!layout->Geometry.isEmpty())
        restoreGeometry(layout->Geometry);
    for (QSplitter* splitter : Splitters()) {
        const auto state = layout->Splitters.find(splitter->objectName());
        // Once the main splitter's saved state applies, the saved sizes already include the
        // readout strip, so no room is made for it again. Restoring the other splitters leaves the
        // flag as it was.
        if (state != layout->Splitters.end() && splitter->restoreState(state->second))
            fReadoutsRoomDue = fReadoutsRoomDue && splitter != fSplitterMain;
    }
    // An empty or unknown unit keeps the current one, since SetTimeUnit ignores words it does not
    // know.
    if (!layout->TimeUnit.isEmpty())
        SetTimeUnit(layout->TimeUnit);
    // setChecked fires the clock action's toggled signal, so the chart takes the saved clock
    // setting here too.
    fClockTime->setChecked(layout->ClockTime);
    // Any word other than "segments" or "data" shows the graph.
    ShowTable1Click(layout->TopView == QStringLiteral("segments") ? fShowSegmentTable
                    : layout->TopView == QStringLiteral("data")   ? fShowDataTable
                                                                  : fShowGraph);
}

// If the strip is not visible yet, the room stays due and the next RefreshReadouts makes it.
void TGUIF::ResetLayout()
{
    ApplyStartSizes();
    if (fReadouts->isVisibleTo(this))
        MakeRoomForReadouts();
    SetTimeUnit(QStringLiteral("MINUTE"));
    fClockTime->setChecked(false);
    ShowTable1Click(fShowGraph);
}

// A reading from a port without a tile means the set of devices changed, so the tiles are rebuilt
// before the update.
void TGUIF::ShowReadout(const TReading& reading)
{
    // The run's events (search, reset, apply, …) are when devices come and go.
    if (!reading.Event.isEmpty() || !fReadouts->Tile(reading.Port))
        RefreshReadouts();
    // Event readings carry no values to show.
    if (!reading.Event.isEmpty())
        return;
    TDeviceInfo device;
    if (GetDeviceByPort(reading.Port, device))
        fReadouts->Update(ReadoutOf(reading, QColor::fromRgba(device.Color)));
}

// Only devices with a running flow-controller or pump thread get a tile. Each tile is built from
// an empty reading, so it shows the name and colour without values until the first reading
// arrives.
void TGUIF::RefreshReadouts()
{
    std::vector<TReadout> tiles;
    for (const TDeviceInfo& device : DevicesLocal) {
        if (!device.ThreadMFC && !device.ThreadPump)
            continue;
        TReading empty;
        empty.Port = device.COMPort;
        empty.Name = device.NameRole;
        empty.Pump = device.DevType == dtPump;
        tiles.push_back(ReadoutOf(empty, QColor::fromRgba(device.Color)));
    }
    fReadouts->SetDevices(tiles);
    if (fReadoutsRoomDue && fReadouts->isVisibleTo(this))
        MakeRoomForReadouts();
}

// Worked example: a strip 60 high, a middle band 300 high with a minimum hint of 200 gives room =
// min(60, 100) = 60. With the band at 230 the room is 30. If the band is at or below its minimum,
// nothing moves.
void TGUIF::MakeRoomForReadouts()
{
    // The first tiles of a window at its start sizes: the top pane grows by the strip's
    // height, as far as the pages keep their own, so that the chart keeps its height.
    fReadoutsRoomDue = false;
    QList<int> sizes = fSplitterMain->sizes();
    const int room = std::min(fReadouts->sizeHint().height(), sizes[1] - fSplitterMiddle->minimumSizeHint().height());
    if (room <= 0)
        return;
    sizes[0] += room;
    sizes[1] -= room;
    fSplitterMain->setSizes(sizes);
}

void TGUIF::AlarmChanged(const TAlarm& alarm, const QString& change)
{
    // The line is logged and also published as an "alarm" event, so it goes wherever published
    // readings go.
    const QString line = QStringLiteral("Alarm ") + change + QStringLiteral(": ") + alarm.Text;
    MM(line);
    Readings().PublishEvent(QStringLiteral("alarm"), line, alarm.Port);
    // Only a newly raised alarm beeps; any other change only updates the display.
    if (change == QStringLiteral("raised"))
        QApplication::beep();
    fAlarmBanner->Show(fAlarmMonitor->Unsettled());
    // The tiles and rows of devices with an active alarm stand out.
    std::map<QString, QString> active;
    for (const TAlarm& a : fAlarmMonitor->Alarms())
        if (a.Active())
            active[a.Port] = a.Text;
    fReadouts->SetAlarms(active);
    for (const DeviceListView::TRow& row : fDevices->Rows())
        if (QTreeWidgetItem* item = fDevices->RowOfPort(row.Port))
            for (int column = 0; column < item->columnCount(); ++column)
                item->setBackground(column, active.count(row.Port) ? QBrush(QColor(0xFF, 0xC8, 0xC8)) : QBrush());
    // The event is built only when someone listens, sparing the JSON work otherwise.
    if (fControlServer && fControlServer->HasSubscribers()) {
        QJsonObject event = ControlCommands::Alarm(alarm);
        event.insert(QStringLiteral("change"), change);
        fControlServer->Broadcast(ControlEventLine(QStringLiteral("alarm"), event));
    }
}

void TGUIF::ShowAlarmList()
{
    // Each call opens a separate list window, freed when it is closed.
    auto* list = new AlarmList(*fAlarmMonitor, this);
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->show();
}

void TGUIF::LogFilterChanged()
{
    // The stamp length is computed once, from the first call's stamp, and reused for every filter.
    static const qsizetype stampLength = LogTimeStamp().size();
    MessageLog::LineRule pumpLines;
    // An empty rule when pump lines are not hidden, so the log filters by text alone.
    if (fLogFilter->HidePumpProgram())
        pumpLines = [](const QString& line) { return IsPumpProgramLine(line, stampLength); };
    fMessageLog->SetFilter(fLogFilter->Text(), std::move(pumpLines));
}

void TGUIF::BuildMenus()
{
    QMenuBar* bar = menuBar();
    QStyle* look = style();

    // Alt and the underlined letter opens each menu.
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    connect(file->addAction(QStringLiteral("Save software state…")), &QAction::triggered, this,
            &TGUIF::SaveSoftwareStateClick);
    connect(file->addAction(QStringLiteral("Load software state…")), &QAction::triggered, this,
            &TGUIF::LoadSoftwareStateClick);

    QMenu* preferences = bar->addMenu(QStringLiteral("&Preferences"));
    QMenu* timeUnit = preferences->addMenu(look->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Time Unit"));
    // The unit entries are checkable but not grouped: SetTimeUnit itself checks exactly the chosen
    // one.
    const auto unitEntry = [&](const QString& caption, const QString& word) {
        QAction* entry = timeUnit->addAction(caption);
        entry->setCheckable(true);
        connect(entry, &QAction::triggered, this, [this, word] { SetTimeUnit(word); });
        return entry;
    };
    fMinute = unitEntry(QStringLiteral("Minute"), QStringLiteral("MINUTE"));
    fHour = unitEntry(QStringLiteral("Hour"), QStringLiteral("HOUR"));
    fDay = unitEntry(QStringLiteral("Day"), QStringLiteral("DAY"));
    fControlSocket = preferences->addAction(QStringLiteral("Control Socket"));
    fControlSocket->setCheckable(true);
    // A failure to open or close the socket is reported instead of escaping the menu handler.
    connect(fControlSocket, &QAction::triggered, this, [this](bool open) { RunReportingErrors([this, open] { SetControlSocketOpen(open); }); });

    QMenu* data = bar->addMenu(QStringLiteral("&Data"));
    // The group makes the three view entries exclusive when clicked; ShowTable1Click also sets
    // them directly for calls made outside the menu.
    auto* views = new QActionGroup(this);
    const auto viewEntry = [&](const QString& caption) {
        QAction* entry = data->addAction(caption);
        entry->setCheckable(true);
        views->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, entry] { ShowTable1Click(entry); });
        return entry;
    };
    fShowGraph = viewEntry(QStringLiteral("Show Graph"));
    fShowSegmentTable = viewEntry(QStringLiteral("Show Segment Program Table"));
    fShowDataTable = viewEntry(QStringLiteral("Show Data Table"));
    fShowGraph->setChecked(true);
    data->addSeparator();
    // Disabled entries serve as section headings within the Data menu.
    data->addAction(QStringLiteral("Graph"))->setEnabled(false);
    // Each toggle starts checked, matching series shown and auto-scroll on at start.
    const auto toggle = [&](const QString& caption, void (TGUIF::*handler)()) {
        QAction* entry = data->addAction(caption);
        entry->setCheckable(true);
        entry->setChecked(true);
        connect(entry, &QAction::triggered, this, handler);
        return entry;
    };
    fShowSegmentPrograms = toggle(QStringLiteral("Show Segment Programs"), &TGUIF::ShowSegmentPrograms1Click);
    fShowDeviceFlows = toggle(QStringLiteral("Show Device Flows"), &TGUIF::Showachievedflows1Click);
    // "&&" shows a single ampersand in the menu text.
    connect(data->addAction(QStringLiteral("Clear Graph && Remove Data")), &QAction::triggered, this,
            [this] { ClearGraph(true); });
    data->addSeparator();
    data->addAction(QStringLiteral("Data Table"))->setEnabled(false);
    fAutoScroll = toggle(QStringLiteral("Auto-scroll to last line"), &TGUIF::Autoscrolltolastline1Click);
    connect(data->addAction(QStringLiteral("Export data table as CSV…")), &QAction::triggered, this,
            &TGUIF::ExportDataTableClick);
    data->addSeparator();
    connect(data->addAction(QStringLiteral("Add remark…")), &QAction::triggered, this, &TGUIF::AddRemarkClick);

    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, &TGUIF::ShowHelpOfFocusedControl);
    // Closing by the keyboard asks and stops as closing the window does.
    connect(new QShortcut(QKeySequence::Quit, this), &QShortcut::activated, this, &QWidget::close);

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    fClockTime = view->addAction(QStringLiteral("Clock time on the time axis"));
    fClockTime->setCheckable(true);
    // toggled rather than triggered, so RestoreLayout's and ResetLayout's setChecked also reach
    // the chart.
    connect(fClockTime, &QAction::toggled, this, [this](bool clock) {
        // Before the first start the chart has no points and its time 0 is now.
        fChart->SetClockTime(clock, [this] { return TimeOrigin > 0 ? DaysToDateTime(TimeOrigin) : ClockNow(); });
    });
    view->addSeparator();
    connect(view->addAction(QStringLiteral("Reset layout")), &QAction::triggered, this, &TGUIF::ResetLayout);

    QMenu* devices = bar->addMenu(QStringLiteral("D&evices"));
    QAction* stopAll = devices->addAction(look->standardIcon(QStyle::SP_MediaStop), QStringLiteral("Stop all"));
    // Stop all takes effect at once, without the question that searching, resetting and closing
    // ask.
    stopAll->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(stopAll, &QAction::triggered, this, &TGUIF::StopAllClick);
    devices->addSeparator();
    // Both stop whatever runs: asked first, as closing is.
    connect(devices->addAction(look->standardIcon(QStyle::SP_DriveNetIcon), QStringLiteral("Search Devices")),
            &QAction::triggered, this, [this] {
                if (ConfirmStopRunning(QStringLiteral("search again")))
                    Searchdevices1Click();
            });
    connect(devices->addAction(look->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Reset Devices")),
            &QAction::triggered, this, [this] {
                if (ConfirmStopRunning(QStringLiteral("reset the devices")))
                    ResetDevicesClick();
            });
    connect(devices->addAction(QStringLiteral("Alarms…")), &QAction::triggered, this, &TGUIF::ShowAlarmList);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    connect(help->addAction(QStringLiteral("About Tessaly")), &QAction::triggered, this, [] { ShowMessage(AboutText()); });
    connect(help->addAction(QStringLiteral("Open data folder")), &QAction::triggered, this,
            [] { QDesktopServices::openUrl(QUrl::fromLocalFile(DataFolders::DataFolder())); });
}

// Drops the ampersand that marks a menu mnemonic and keeps the letter after it. "&File" gives
// "File", "Clear Graph && Remove Data" gives "Clear Graph & Remove Data", and a lone trailing "&"
// stays.
QString ShownCaption(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// Finds a menu or entry by its shown caption, so callers may give the caption with or without
// ampersands. Submenu entries are appended to the list being walked, which makes the index loop
// search nested menus breadth-first; the first match wins.
QAction* TGUIF::MenuEntry(const QString& caption) const
{
    const QString shown = ShownCaption(caption);
    for (QAction* menu : menuBar()->actions()) {
        if (!menu->menu())
            continue;
        if (ShownCaption(menu->text()) == shown)
            return menu;
        QList<QAction*> entries = menu->menu()->actions();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (ShownCaption(entries[i]->text()) == shown)
                return entries[i];
            if (entries[i]->menu())
                entries.append(entries[i]->menu()->actions());
        }
    }
    return nullptr;
}

void TGUIF::FormCreate()
{
    FormCaption();
    fPages->setCurrentWidget(fConfigure);
    // Minutes are the default so that RestoreLayout, run later, can replace them with the saved
    // unit.
    SetTimeUnit(QStringLiteral("MINUTE"));

    // The first callback shows help for a control under the mouse. The second shows text given
    // directly and records it as shown, so ShowHelp does not redraw the same markup.
    fHover = new HelpHover([this](QWidget* control) { ShowHelp(control); },
                           [this](const QString& markup) {
                               fShownHelp = markup;
                               fTips->SetRichText(HelpMarkupToRichText(markup));
                           },
                           this);
    fHover->Watch(this);
    fHover->SetEnterText(fConfigure->ComboBoxDeviceFluid, FluidListHelpText());
    fHover->SetEnterText(fConfigure->ComboBoxDeviceFluidPump, FluidListHelpText());
    fHover->SetEnterText(fConfigure->ComboBoxFlowUnitPredefined, PredefinedConditionsHelpText());

    fDevices->clear();
    // At most the first two devices get a row here.
    for (std::size_t i = 0; i < std::min<std::size_t>(2, DevicesLocal.size()); ++i)
        fDevices->AddDeviceRow(DevicesLocal[i]);

    fConfigure->FillFluidLists();
    fConfigure->FillPredefinedConditions();
    // The engine's LED lives from here until FormClose deletes it.
    EngineLed = AddLedForThread();
    // A folder that cannot be used does not stop the program: the operator reads why here,
    // and each save there reports its own failure.
    for (const QString& problem : DataFolders::Prepare())
        MM(problem);
    // Restored after the widgets, units and LEDs exist, because restoring sets the time unit, the
    // clock action and the top view.
    RestoreLayout();
    fOfferedSetUp = EarlierSetUpPath();
    // Deferred to the event loop, so the offer appears over a shown window, and its errors are
    // reported rather than escaping the constructor.
    QTimer::singleShot(0, this, [this] { RunReportingErrors([this] { OfferEarlierSetUp(); }); });
}

QString TGUIF::Caption()
{
    return QStringLiteral("Tessaly ") + ProgramVersion() + QStringLiteral(" — data in ") + QDir::toNativeSeparators(DataFolders::DataFolder());
}

void TGUIF::FormCaption()
{
    setWindowTitle(Caption());
}

int TGUIF::GetDPIScaling() const
{
    return DpiScaling(logicalDpiX());
}

// Goes by the focused row, not by the selection; no focused port means no device.
bool TGUIF::GetSelectedDevice(TDeviceInfo& aDev) const
{
    const QString port = fDevices->FocusedPort();
    return !port.isEmpty() && GetDeviceByPort(port, aDev);
}

bool TGUIF::ShowFocusedDevice()
{
    TDeviceInfo focused;
    if (!GetSelectedDevice(focused))
        return false;
    DeviceDetailsUI(tdGUI, focused);
    return true;
}

DeviceLed* TGUIF::AddLedForThread()
{
    return fLeds->AddLedForThread(GetDPIScaling());
}

// A word matching none of the three leaves every setting as it was. For "HOUR" the factor is 60
// and the letter "h", so the axis reads "Time, h" and the chart divides stored minutes by 60.
void TGUIF::SetTimeUnit(const QString& aUnit)
{
    struct TUnit {
        const char* Word;
        double Factor;
        const char* Letter;
        QAction* Entry;
    };
    const TUnit units[] = {{"MINUTE", 1, "m", fMinute}, {"HOUR", 60, "h", fHour}, {"DAY", 1440, "d", fDay}};
    const TUnit* chosen = nullptr;
    for (const TUnit& unit : units)
        if (aUnit == QLatin1String(unit.Word))
            chosen = &unit;
    if (!chosen)
        return;
    TimeFactor = chosen->Factor;
    TimeUnitLetter = QString::fromLatin1(chosen->Letter);
    for (const TUnit& unit : units)
        unit.Entry->setChecked(&unit == chosen);

    const QString timeCaption = QStringLiteral("Time, ") + TimeUnitLetter;
    fDesigner->SetTimeUnit(TimeUnitLetter, TimeFactor);
    fChart->SetTimeAxisCaption(timeCaption);
    fMixtures->SetTimeUnit(TimeUnitLetter, TimeFactor);
    fSegmentEditor->SetTimeUnit(TimeUnitLetter, TimeFactor);
    // The chart keeps minutes and divides by the factor when it draws; its axis follows.
    fChart->SetTimeFactor(TimeFactor);
    ShowFocusedDevice();
}

// The first of the signals raised by one click schedules the handling and the rest return; the
// handler runs once, after all of them, and clears the flag so the next click is handled again.
void TGUIF::SelectionChanged()
{
    // A click changes the selection, the focus and then reports the click: handle it once.
    if (fSelectionPending)
        return;
    fSelectionPending = true;
    QTimer::singleShot(0, this, [this] {
        fSelectionPending = false;
        RunReportingErrors([this] { ListViewDevicesClick(); });
    });
}

void TGUIF::ListViewDevicesClick()
{
    fDevices->UpdateMarks();
    for (const DeviceListView::TRow& row : fDevices->Rows()) {
        TDeviceInfo device;
        if (!GetDeviceByPort(row.Port, device))
            continue;
        // Selected devices get their requested-flow series drawn; deselected ones have it emptied,
        // so the chart shows programs only for the selection.
        if (row.Selected && device.SerieSegment)
            SegmentSerie(device, false);
        else if (!row.Selected && device.SerieSegment)
            fSeries->ClearSeries(device.SerieSegment);
        Log().Send(QStringLiteral("Dev.FlowUnitUser.GasFlowMax: ") + FloatToStr(device.FlowUnitUser.GasFlowMax()));
    }
    if (!ShowFocusedDevice())
        fConfigure->ShowNoDevice();
    // The designer's rows follow the selection, also when no row has the focus: rows left
    // standing for devices that are no longer selected would mix them into the report, and
    // "Apply to device(s)" would send them setpoints.
    fDesigner->MixMakerComponentSetup();
    fDesigner->RtDoubleEditDesignMixTimeValueChanged();
}

// The stored point is in minutes; the chart divides by the time factor only when it draws.
void TGUIF::FlowSerie(TDeviceInfo& aDevice, double X, double Y, bool Clear)
{
    fSeries->FlowSerie(aDevice, X, Y, Clear);
}

void TGUIF::RefreshDeviceState(const TDeviceInfo& aDevice)
{
    fDevices->RefreshState(aDevice);
}

void TGUIF::SegmentSerie(TDeviceInfo& aDevice, bool Clear)
{
    fSeries->SegmentSerie(aDevice, Clear, TimeOrigin);
}

// Hiding skips the rebuild without updating the key, so showing the table later (ShowTable1Click
// calls this) rebuilds it if anything changed meanwhile.
void TGUIF::MemoSegmentsUpdate()
{
    // Built from the programs of the selected devices: rebuilt only when one of its inputs
    // changed, and only while it is shown (showing it brings it up to date).
    if (!fSegmentTable->isVisible())
        return;
    std::vector<TDeviceInfo> selected;
    const bool show = fShowSegmentPrograms->isChecked();
    // The key holds every input of the table: unit, factor, the show flag, and each selected
    // device's port, type and program. Any change makes the string differ, for example "m|1|1"
    // becoming "h|60|1".
    QString inputs = TimeUnitLetter + u'|' + FloatToStr(TimeFactor) + u'|' + QString::number(show);
    for (const QString& port : fDevices->SelectedPorts()) {
        TDeviceInfo device;
        if (!GetDeviceByPort(port, device))
            continue;
        inputs += u'\n' + device.COMPort + u'|' + QString::number(device.DevType) + u'|' + device.SegmentProgram;
        selected.push_back(std::move(device));
    }
    if (inputs == fSegmentTableInputs)
        return;
    fSegmentTableInputs = inputs;
    fSegmentTable->ShowText(MergeSegments(show, TimeUnitLetter, TimeFactor, selected));
}

// The header lines go through AppendDataRow, so they scroll and are broadcast like data rows.
void TGUIF::DataTableColumns()
{
    for (const QString& line : ::DataTableColumns(DevicesLocal))
        AppendDataRow(line);
}

void TGUIF::AppendDataRow(const QString& line)
{
    fDataTable->AppendLine(line);
    if (IsAutoScroll())
        fDataTable->ScrollToLastLine();
    // Each row reaches socket subscribers as it is appended.
    if (fControlServer && fControlServer->HasSubscribers())
        fControlServer->Broadcast(ControlEventLine(QStringLiteral("row"), {{QStringLiteral("line"), line}}));
}

bool TGUIF::IsAutoScroll() const
{
    return fAutoScroll->isChecked();
}

void TGUIF::ShowTable1Click(QAction* chosen)
{
    // Checked directly because this is also called from RestoreLayout and ResetLayout, not only
    // through the action group.
    for (QAction* entry : {fShowGraph, fShowSegmentTable, fShowDataTable})
        entry->setChecked(entry == chosen);
    if (chosen == fShowSegmentTable)
        fTopArea->setCurrentWidget(fSegmentTable);
    else if (chosen == fShowDataTable)
        fTopArea->setCurrentWidget(fDataTable);
    else
        fTopArea->setCurrentWidget(fChart);
    // Brings the segment table up to date when it has just been shown.
    MemoSegmentsUpdate();
}

void TGUIF::ShowSegmentPrograms1Click()
{
    fSeries->SetSegmentSeriesVisible(fShowSegmentPrograms->isChecked());
    MemoSegmentsUpdate();
}

void TGUIF::Showachievedflows1Click()
{
    fSeries->SetFlowSeriesVisible(fShowDeviceFlows->isChecked());
    MemoSegmentsUpdate();
}

void TGUIF::Autoscrolltolastline1Click()
{
    // Auto-scroll itself takes effect through IsAutoScroll at the next appended row.
    MemoSegmentsUpdate();
}

void TGUIF::ShowHelp(QWidget* Sender)
{
    // Only controls inside this window change the tips, and the same markup is not set twice.
    if (!Sender || !isAncestorOf(Sender))
        return;
    MouseOverName = Sender->objectName();
    const QString markup = HelpTextForControl(MouseOverName);
    if (markup == fShownHelp)
        return;
    fShownHelp = markup;
    fTips->SetRichText(HelpMarkupToRichText(markup));
}

// The text given for an empty name is the general hint. Walking up from the focus, the first
// control whose text differs from it has help of its own; if none does, nothing changes.
void TGUIF::ShowHelpOfFocusedControl()
{
    // The focus is often inside a named control (a number box's edit field): the nearest
    // control with a help text of its own answers.
    const QString generalHint = HelpTextForControl(QString());
    for (QWidget* control = focusWidget(); control && control != this; control = control->parentWidget())
        if (HelpTextForControl(control->objectName()) != generalHint) {
            ShowHelp(control);
            return;
        }
}

// Set before close() so closeEvent does not ask the operator and FormClose logs its notice instead
// of showing a box.
void TGUIF::CloseBySignal(int signal)
{
    // Nobody may be at the window to confirm a box from here on.
    fClosingBySignal = true;
    if (fClosing) {
        MM(CloseOnSignal::SignalName(signal)
           + QStringLiteral(" during the shut-down: it runs to its end (SIGKILL ends the program at once)"));
        return;
    }
    MM(QStringLiteral("Closing on ") + CloseOnSignal::SignalName(signal));
    // Ends every event loop that runs, a modal message's too; not when a close already runs,
    // which ends the program itself.
    if (close() && QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

void TGUIF::MM(const QString& aMessage)
{
    fMessageLog->MM(aMessage);
}

void TGUIF::AppendMessageLog(const QString& text)
{
    fMessageLog->AppendText(text);
}

void TGUIF::ProcessEvents()
{
    QCoreApplication::processEvents();
}

// An empty caption or notice leaves that part as it was. The notice takes the pages' geometry at
// the moment of the call.
void TGUIF::LockWindow(const QString& caption, const QString& notice)
{
    if (!caption.isEmpty())
        setWindowTitle(caption);
    if (!notice.isEmpty()) {
        fNotice->setText(notice);
        fNotice->setGeometry(fPages->rect());
        fNotice->show();
        fNotice->raise();
    }
    centralWidget()->setEnabled(false);
    menuBar()->setEnabled(false);
}

// Reverses every part of LockWindow and also clears the progress display.
void TGUIF::UnlockWindow()
{
    FormCaption();
    fNotice->hide();
    centralWidget()->setEnabled(true);
    menuBar()->setEnabled(true);
    fProgressText->clear();
    fProgressBar->hide();
}

// The maximum is at least 1 because a 0..0 range turns a progress bar into a busy indicator.
// Worked example: done 5, total 0 gives range 0..1 and value 1; a negative done shows 0.
void TGUIF::ShowProgress(const QString& what, int done, int total)
{
    fProgressText->setText(what);
    fProgressBar->setRange(0, std::max(total, 1));
    fProgressBar->setValue(std::clamp(done, 0, std::max(total, 1)));
    fProgressBar->show();
}

void TGUIF::SetEngineTimerEnabled(bool enabled)
{
    if (enabled)
        fTimerEngine.start();
    else
        fTimerEngine.stop();
}

void TGUIF::ClearDeviceRows()
{
    fDevices->clear();
}

void TGUIF::AddDeviceRow(const TDeviceInfo& device)
{
    fDevices->AddDeviceRow(device);
}

void TGUIF::MarkAllRowsUnknown()
{
    fDevices->MarkAllRowsUnknown();
}

// Copied because DeviceDetailsUI takes the record as non-const.
void TGUIF::ShowDeviceDetails(const TDeviceInfo& device)
{
    TDeviceInfo shown = device;
    DeviceDetailsUI(tdGUI, shown);
}

void TGUIF::RefreshDeviceRow(const TDeviceInfo& device)
{
    fDevices->RefreshRow(device);
}

// The tiles are rebuilt first, and every row's port is handed to the series so that all device
// series are cleared.
void TGUIF::ClearGraph(bool RemoveData)
{
    RefreshReadouts();
    QStringList ports;
    for (const DeviceListView::TRow& row : fDevices->Rows())
        ports << row.Port;
    fSeries->ClearGraph(RemoveData, ports);
}

void TGUIF::FlowDataSave(bool ForceSave, const QString& Suffix)
{
    fFlowLog->FlowDataSave(*fDataTable, ForceSave, Suffix);
}

// The flow log is told, so its saving follows the emptied table.
void TGUIF::ClearDataTable()
{
    fDataTable->Clear();
    fFlowLog->TableCleared();
}

void TGUIF::SetDataTableHeaderDue()
{
    DataTableHeaderDue = true;
}

void TGUIF::TimerEngineFired()
{
    RunReportingErrors([this] { fEngine->TimerEngineTimer(); });
}

void TGUIF::Searchdevices1Click()
{
    // The "search" event is published before the search; readouts rebuild on events, and the run
    // record sees when devices came and went.
    Readings().PublishEvent(QStringLiteral("search"));
    ::Searchdevices1Click(*this, ShutdownTimeout_s);
    OfferEarlierSetUp();
}

void TGUIF::StopAllClick()
{
    QStringList ports;
    for (const DeviceListView::TRow& row : fDevices->Rows())
        ports << row.Port;
    // Every row's port, including devices not running.
    StopDevicesOn(ports);
}

void TGUIF::StopDevicesOn(const QStringList& ports)
{
    // The "stop" event lists the ports, joined by ", ", after they were stopped.
    StopDevices(ports, *this);
    Readings().PublishEvent(QStringLiteral("stop"), ports.join(QStringLiteral(", ")));
    ShowFocusedDevice();
}

// An empty question means nothing runs that would be stopped, so the action goes ahead unasked.
bool TGUIF::ConfirmStopRunning(const QString& action)
{
    const QString question = StopRunningQuestion(action);
    return question.isEmpty() || AskOperator(question);
}

void TGUIF::ResetDevicesClick()
{
    // The flow data is saved before the threads end, with a suffix naming the cause.
    FlowDataSave(true, QStringLiteral("ResetDevicesClick"));
    const QString notice = TerminateThreads(*this, ShutdownTimeout_s, AfterShutdown::KeepRunning);
    Readings().PublishEvent(QStringLiteral("reset"));
    ShowFocusedDevice();
    if (!notice.isEmpty())
        ShowMessage(notice);
}

// Order: layout first while the window is whole, then the control socket, so no script acts during
// shutdown. Then the set-up and flow data, the threads, and the "close" event. The last waits are
// bounded at 10 s each and only logged when exceeded.
void TGUIF::FormClose()
{
    SaveLayout();
    // No script acts on the devices while they are brought to rest.
    CloseControlSocket();
    SaveClosingSetUp();
    FlowDataSave(true, QStringLiteral("OnClose"));
    const QString notice = TerminateThreads(*this, ShutdownTimeout_s, AfterShutdown::EndProgram);
    // Whoever closed the program (a logout's script, a service manager) reads its error output.
    if (!notice.isEmpty())
        std::fprintf(stderr, "Tessaly: %s\n", notice.toLocal8Bit().constData());
    // A box would hold the program open after a logout or a system shut-down until the system
    // kills it; the message log and its file keep the notice instead.
    if (!notice.isEmpty() && fClosingBySignal)
        MM(notice);
    else if (!notice.isEmpty())
        ShowMessage(notice);
    fTimerEngine.stop();
    Readings().PublishEvent(QStringLiteral("close"));
    // The readings and the close still on their way to the record.
    QCoreApplication::sendPostedEvents(&Readings(), QEvent::MetaCall);
    if (!fRunRecord->WaitForWrites(CloseSaveTimeoutMs))
        Log().Send(QStringLiteral("Run record not written to the end at close"));
    if (!fFlowLog->WaitForSaves(CloseSaveTimeoutMs))
        Log().Send(QStringLiteral("Flow log still being written at close"));
    // Deleted here because the engine's LED was created by FormCreate, not by the strip's layout.
    delete EngineLed;
    EngineLed = nullptr;
}

// fClosing marks a shutdown in progress and fClosed one that has finished. A close arriving during
// FormClose is ignored; one after it is accepted at once.
void TGUIF::closeEvent(QCloseEvent* event)
{
    // Closing runs the shut-down, which keeps the window's messages flowing: a second close
    // arriving meanwhile waits for the first.
    if (fClosing && !fClosed) {
        event->ignore();
        return;
    }
    // The operator may still think better of it; a signal closes unasked.
    if (!fClosed && !fClosingBySignal && !ConfirmStopRunning(QStringLiteral("close"))) {
        event->ignore();
        return;
    }
    if (!fClosed) {
        fClosing = true;
        // Errors in FormClose are reported, and fClosed is still set, so the window closes instead
        // of asking again.
        RunReportingErrors([this] { FormClose(); });
        fClosed = true;
    }
    event->accept();
}

void TGUIF::AddRemarkClick()
{
    const std::optional<QString> remark =
        AskInput(this, {TInputRequest::Text, QStringLiteral("Add remark"), QStringLiteral("Remark for the run record:"), {}, {}});
    // A cancelled box or a remark of only whitespace adds nothing.
    if (!remark || remark->trimmed().isEmpty())
        return;
    // Published as a "remark" event, so it reaches wherever the readings go, and logged.
    Readings().PublishEvent(QStringLiteral("remark"), *remark);
    MM(QStringLiteral("Remark: ") + *remark);
}

void TGUIF::ExportDataTableClick()
{
    // The proposed name sits in the logs folder and carries the current clock time to the minute.
    const QString proposed = DataFolders::LogsFolder() + u'/' + ClockNow().toString(QStringLiteral("yyyy-MM-dd hh_mm"))
        + QStringLiteral(" data table.csv");
    const std::optional<QString> path = AskInput(
        this, {TInputRequest::SaveFile, QStringLiteral("Export data table as CSV"), {}, proposed, QStringLiteral("CSV files (*.csv)")});
    if (!path)
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed open,
    // a short write or a failed commit leaves any existing file untouched and shows why.
    QSaveFile file(*path);
    QStringList lines;
    for (qsizetype i = 0; i < fDataTable->LineCount(); ++i)
        lines << fDataTable->Line(i);
    const QByteArray csv = DataTableCsv(lines).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit()) {
        ShowMessage(QStringLiteral("The data table was not exported to ") + QDir::toNativeSeparators(*path)
                    + QStringLiteral(": ") + file.errorString());
        return;
    }
    MM(QStringLiteral("Data table exported to ") + QDir::toNativeSeparators(*path));
}
