// The main window's side of the Configure, Design segments and Direct control pages: their
// handlers that involve the devices, DeviceDetailsUI in both directions, the flow displays,
// and what the pages' workings ask of the window (TDevicePagesWindow).
#include "ui/MainWindow.h"

#include "core/Clock.h"
#include "core/DataFolders.h"
#include "core/SegmentProgram.h"
#include "core/UserMessages.h"
#include "devices/ReadingStream.h"
#include "devices/RunRecord.h"
#include "devices/StopConfirmation.h"
#include "ui/DeviceListView.h"
#include "ui/EngineTick.h"
#include "ui/ErrorReport.h"
#include "ui/LedStrip.h"
#include "ui/MessageLog.h"
#include "ui/pages/ConfigurePage.h"
#include "ui/pages/DesignerApply.h"
#include "ui/pages/DesignerPage.h"
#include "ui/pages/DeviceConfiguration.h"
#include "ui/pages/DirectControl.h"
#include "ui/pages/DirectControlPage.h"
#include "ui/pages/FlowDisplays.h"
#include "ui/pages/SegmentEditor.h"
#include "ui/pages/SegmentEditorPage.h"
#include "ui/pages/SegmentRun.h"
#include "ui/widgets/NumberBox.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>

namespace {

// Used by both the save and the load dialog of segment programs.
const QString SegmentProgramFilter = QStringLiteral("Text files (*.txt)");
// The LED edge before DPI scaling. SetDeviceLedColor multiplies it by GetDPIScaling, so a scaling
// of 2 gives 32.
constexpr int DeviceLedSize = 16;

} // namespace

void TGUIF::WireDevicePages()
{
    // Every handler runs inside the error report: an error ends the handler, not the program.
    const auto handler = [this](void (TGUIF::*run)()) {
        // Turns a member-function pointer into a slot that calls it on this window inside
        // RunReportingErrors.
        return [this, run] { RunReportingErrors([this, run] { (this->*run)(); }); };
    };
    // The pages are dereferenced here, so this must run after they have been built.
    const ConfigurePage& configure = *fConfigure;
    connect(configure.ButtonApplyConfiguration, &QPushButton::clicked, this,
            handler(&TGUIF::ButtonApplyConfigurationClick));

    const SegmentEditorPage& segments = *fSegmentEditor;
    connect(segments.ButtonSegmentApply, &QPushButton::clicked, this, handler(&TGUIF::ButtonSegmentApplyClick));
    connect(segments.ButtonSegmentDelete, &QPushButton::clicked, this, handler(&TGUIF::ButtonSegmentDeleteClick));
    connect(segments.ButtonSegmentProgramStart, &QPushButton::clicked, this,
            handler(&TGUIF::ButtonSegmentProgramStartClick));
    connect(segments.ButtonSegmentProgramStop, &QPushButton::clicked, this,
            handler(&TGUIF::ButtonSegmentProgramStopClick));
    connect(segments.ListViewSegmentProgram, &QTreeWidget::itemSelectionChanged, this,
            handler(&TGUIF::ListViewSegmentProgramChange));
    connect(segments.RtDoubleEditSegmentTime, &NumberBox::ValueChanged, this,
            handler(&TGUIF::RtDoubleEditSegmentTimeValueChanged));
    connect(segments.RtDoubleEditSegmentFlow, &NumberBox::ValueChanged, this,
            handler(&TGUIF::RtDoubleEditSegmentFlowValueChanged));
    connect(segments.LoadSegmentProgram2, &QAction::triggered, this, handler(&TGUIF::LoadSegmentProgram2Click));
    connect(segments.SaveSegmentProgramAs1, &QAction::triggered, this, handler(&TGUIF::SaveSegmentProgramAs1Click));

    const DirectControlPage& direct = *fDirectControl;
    connect(direct.RtDoubleEditDirectControlDesiredFlow, &NumberBox::ValueChanged, this,
            handler(&TGUIF::RtDoubleEditDirectControlDesiredFlowValueChanged));
    connect(direct.ButtonApplyFlow, &QPushButton::clicked, this, handler(&TGUIF::ButtonApplyFlowClick));
    // The Direct control page's Stop shares the segment Stop handler, so it stops every selected
    // device, not only the focused one.
    connect(direct.ButtonDirectControlStop, &QPushButton::clicked, this, handler(&TGUIF::ButtonSegmentProgramStopClick));

    connect(fDesigner->BitBtnDesignerApply, &QPushButton::clicked, this, handler(&TGUIF::BitBtnDesignerApplyClick));
}

std::optional<TDeviceInfo> TGUIF::FocusedDevice() const
{
    TDeviceInfo device;
    if (!GetSelectedDevice(device))
        return std::nullopt;
    return device;
}

TConfigureValues TGUIF::ConfigureValues() const
{
    // The Configure page's values carry the Direct control page's setpoint box along. This way a
    // tdCODE copy also stores the direct setpoint.
    TConfigureValues values = fConfigure->Values();
    values.DirectSetpoint = fDirectControl->RtDoubleEditDirectControlDesiredFlow->Value();
    return values;
}

void TGUIF::DeviceDetailsUI(TDirectionTo aDirection, TDeviceInfo& aDevInfo)
{
    if (aDirection == tdCODE) {
        // DeviceDetailsCode fills the record from the page values and reports through MM. The
        // record is stored by its port only when it returns true.
        if (DeviceDetailsCode(ConfigureValues(), aDevInfo, [this](const QString& line) { MM(line); }))
            SetDeviceByPort(aDevInfo);
        return;
    }
    // The record is shown on the pages from a view derived from it. Its segment program text is
    // parsed into the table's rows, and then its segment series and its device row are refreshed.
    const TDeviceDetailsView view = DeviceDetailsView(aDevInfo);
    fSegmentEditor->ShowDeviceLabel(view.SelectedDeviceLabel);
    fConfigure->ShowDetails(view);
    fDirectControl->ShowSetpoint(view.DirectSetpoint);
    QList<TSegmentRow> rows;
    SegmentTextToRows(aDevInfo.SegmentProgram, rows);
    fSegmentEditor->SetRows(rows);
    SegmentSerie(aDevInfo, false);
    fDevices->RefreshRow(aDevInfo);
    // Only a pump's view sets the segment maximum flow and unit here; for other devices they come
    // from ShowFlowDisplays below.
    if (view.Pump) {
        fSegmentEditor->RtDoubleEditSegmentMaxFlow->SetValue(view.Pump->SegmentMaxFlow);
        fSegmentEditor->LabelSpecifiedFlowUnit->setText(view.Pump->SegmentFlowUnit);
    }
    // The setpoint box was set quietly: its displays are brought up to date here, for a pump
    // as for a controller, so that no page shows the flows of the device shown before. Only
    // showing a pump changes no plan: its dose commands are logged when a setpoint changes.
    ShowFlowDisplays(false);
    MemoSegmentsUpdate();
}

void TGUIF::ButtonApplyConfigurationClick()
{
    // The focused device is copied before applying so that its configuration note can be compared
    // afterwards. An "apply" event is published only when the device is still found by its port
    // and its note has changed.
    const std::optional<TDeviceInfo> before = FocusedDevice();
    ApplyConfiguration(before, ConfigureValues(), *this);
    TDeviceInfo after;
    if (before && GetDeviceByPort(before->COMPort, after) && ConfigurationNote(after) != ConfigurationNote(*before))
        Readings().PublishEvent(QStringLiteral("apply"), ConfigurationNote(after), after.COMPort);
}

void TGUIF::UpdateGasFlowUnits()
{
    ShowFlowDisplays(true);
}

void TGUIF::ShowFlowDisplays(bool LogPlans)
{
    // The displays are computed from the focused device and the current values of both flow boxes.
    // When the result is not Shown, every display keeps what it showed before.
    const TFlowDisplays displays =
        FlowDisplaysFor(FocusedDevice(), fSegmentEditor->RtDoubleEditSegmentFlow->Value(),
                        fDirectControl->RtDoubleEditDirectControlDesiredFlow->Value());
    if (!displays.Shown)
        return;
    fSegmentEditor->RtDoubleEditSegmentMaxFlow->SetValue(displays.MaxFlow);
    fDirectControl->RtDoubleEditDirectControlMaxFlow->SetValue(displays.MaxFlow);
    fSegmentEditor->LabelSpecifiedFlowUnit->setText(displays.UnitName);
    fDirectControl->LabelDirectControlMaxFlowUnit->setText(displays.UnitName);
    // Each resulting-flow label is set only when FlowDisplaysFor gave a text for it; otherwise the
    // earlier text stays.
    if (displays.SegmentResultingFlow)
        fSegmentEditor->LabelResultingFlowinSpecifiedUnit->setText(*displays.SegmentResultingFlow);
    if (displays.DirectResultingFlow)
        fDirectControl->LabelDirectControlResultingFlow->setText(*displays.DirectResultingFlow);
    // Plan lines go to the message log only from UpdateGasFlowUnits. DeviceDetailsUI passes false,
    // so merely showing a device logs nothing.
    if (LogPlans)
        for (const QString& line : displays.LogLines)
            MM(line);
}

void TGUIF::ButtonSegmentApplyClick()
{
    // The edit starts from the focused device's own program, whatever the table shows; only
    // without a device does the row go into the table alone.
    const std::optional<TDeviceInfo> focused = FocusedDevice();
    QList<TSegmentRow> rows = fSegmentEditor->Rows();
    if (focused)
        SegmentTextToRows(focused->SegmentProgram, rows);
    // The boxes' values are applied to the rows with TimeFactor, and the table then shows the
    // edited rows.
    ApplySegmentRow(rows, fSegmentEditor->Boxes(), TimeFactor, focused, *this);
    fSegmentEditor->SetRows(rows);
}

void TGUIF::ButtonSegmentDeleteClick()
{
    const std::optional<TDeviceInfo> focused = FocusedDevice();
    const QList<TSegmentRow> shown = fSegmentEditor->Rows();
    QList<TSegmentRow> rows = shown;
    // The selection is an index into the rows as shown. With a focused device, SameSegmentRow
    // looks that row up again in the device's own program. If the index is outside the shown rows,
    // QList::value gives a default row.
    std::optional<int> selected = fSegmentEditor->SelectedRow();
    if (focused) {
        // The chosen row is found in the focused device's own program; a row that is not
        // part of it deletes nothing.
        SegmentTextToRows(focused->SegmentProgram, rows);
        selected = selected ? SameSegmentRow(rows, shown.value(*selected)) : std::nullopt;
    }
    DeleteSegmentRow(rows, selected, focused, *this);
    fSegmentEditor->SetRows(rows);
}

void TGUIF::ListViewSegmentProgramChange()
{
    const std::optional<int> row = fSegmentEditor->SelectedRow();
    // Without a selected row the boxes keep their values. Otherwise they show that row, converted
    // with TimeFactor.
    if (!row)
        return;
    fSegmentEditor->ShowBoxes(SegmentBoxesForRow(fSegmentEditor->Rows().at(*row), TimeFactor));
}

void TGUIF::RtDoubleEditSegmentTimeValueChanged()
{
    // The conversions text is rebuilt from the box's value each time it changes.
    fSegmentEditor->LabelSegmentStartTimeTimeConversions->setText(
        SegmentTimeConversionsText(fSegmentEditor->RtDoubleEditSegmentTime->Value(), TimeFactor));
}

void TGUIF::RtDoubleEditSegmentFlowValueChanged()
{
    UpdateGasFlowUnits();
}

void TGUIF::SaveSegmentProgramAs1Click()
{
    const std::optional<TDeviceInfo> focused = FocusedDevice();
    // Without a focused device no dialog opens. An empty file name from the dialog saves nothing.
    if (!focused)
        return;
    SegmentEditorPage::TFileRequest request;
    request.Save = true;
    request.Folder = DataFolders::SegmentProgramsFolder();
    // The proposed file name is built from the focused device and the current clock time.
    request.ProposedName = ProposedSegmentFileName(*focused, ClockNow());
    request.Filter = SegmentProgramFilter;
    const QString fileName = fSegmentEditor->AskFileName(request);
    if (!fileName.isEmpty())
        SaveSegmentProgram(*focused, fileName);
}

void TGUIF::LoadSegmentProgram2Click()
{
    const std::optional<TDeviceInfo> focused = FocusedDevice();
    // As with saving, no device means no dialog, and an empty name loads nothing.
    if (!focused)
        return;
    SegmentEditorPage::TFileRequest request;
    request.Folder = DataFolders::SegmentProgramsFolder();
    request.Filter = SegmentProgramFilter;
    const QString fileName = fSegmentEditor->AskFileName(request);
    if (!fileName.isEmpty())
        LoadSegmentProgram(focused, fileName, *this);
}

void TGUIF::ButtonSegmentProgramStartClick()
{
    const QStringList ports = fDevices->SelectedPorts();
    // Programs start on every selected device, with TimeOrigin passed along. The event then names
    // all of their ports, joined by ", ".
    StartSegmentPrograms(ports, TimeOrigin, *this);
    Readings().PublishEvent(QStringLiteral("start"), QStringLiteral("segment programs of ") + ports.join(QStringLiteral(", ")));
    // Starting may have shown other devices on the pages, so the focused device is shown again.
    ShowFocusedDevice();
}

void TGUIF::ButtonSegmentProgramStopClick() { StopDevicesOn(fDevices->SelectedPorts()); }

void TGUIF::RtDoubleEditDirectControlDesiredFlowValueChanged()
{
    // The displays are refreshed first, and the pump plans logged. Then the new value is stored on
    // the focused device, if there is one.
    UpdateGasFlowUnits();
    StoreDirectSetpoint(FocusedDevice(), fDirectControl->RtDoubleEditDirectControlDesiredFlow->Value(), *this);
}

void TGUIF::ButtonApplyFlowClick()
{
    const QStringList ports = fDevices->SelectedPorts();
    // Applies the direct setpoints of all selected devices and publishes one "start" event naming
    // their ports.
    ApplyDirectFlow(ports, TimeOrigin, *this);
    Readings().PublishEvent(QStringLiteral("start"), QStringLiteral("direct setpoints of ") + ports.join(QStringLiteral(", ")));
}

void TGUIF::BitBtnDesignerApplyClick()
{
    const QStringList selected = fDevices->SelectedPorts();
    std::vector<TDesignerRow> rows = fDesigner->DesignerRows();
    // Only designer rows whose port is among the selected devices are kept. With none left, no
    // question is asked and an empty list is applied.
    std::erase_if(rows, [&](const TDesignerRow& row) { return !selected.contains(row.Port); });
    if (!rows.empty() && !AskOperator(DesignerApplyQuestion(rows)))
        return;
    ApplyDesignerFlows(rows, TimeOrigin, *this);
    // The direct control page shows the focused device's setpoint, which may just have changed.
    if (const std::optional<TDeviceInfo> focused = FocusedDevice()) {
        fDirectControl->ShowSetpoint(focused->Setpoint_gui);
        UpdateGasFlowUnits();
    }
}

void TGUIF::ShowWorkerStartUp(const QString& what)
{
    // An empty text ends the start-up notice. It restores the cursor that a non-empty call set, so
    // each notice needs a later empty call to pop the wait cursor.
    if (what.isEmpty()) {
        fProgressText->clear();
        fProgressBar->hide();
        QApplication::restoreOverrideCursor();
        return;
    }
    MM(what);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Zero of one shows the bar at its start while the worker starts.
    ShowProgress(what, 0, 1);
    // No window message runs until the worker has started: paint the notice now.
    statusBar()->repaint();
    fMessageLog->repaint();
}

void TGUIF::SetDeviceLedColor(TDeviceLed& Led, QRgb OffColor)
{
    // Only an LED that is a DeviceLed widget is coloured and sized; any other TDeviceLed is left
    // as it is.
    auto* lamp = dynamic_cast<DeviceLed*>(&Led);
    if (!lamp)
        return;
    lamp->SetOffColor(QColor::fromRgba(OffColor));
    lamp->SetLedSize(DeviceLedSize * GetDPIScaling());
}

void TGUIF::MixMakerComponentSetup()
{
    fDesigner->MixMakerComponentSetup();
}

void TGUIF::HandOverToWorkers(const QStringList& ports)
{
    // The engine tick takes over the given ports from here.
    fEngine->HandOver(ports);
}

void TGUIF::ClearFlowSerie(TDeviceInfo& aDevice)
{
    // Clearing is FlowSerie with Clear set; the zero point is passed along with it.
    FlowSerie(aDevice, 0, 0, true);
}

void TGUIF::WatchStop(const QStringList& ports)
{
    // Stops on these ports are watched for ShutdownTimeout_s seconds, 20 unless changed.
    fStops->Watch(ports, ShutdownTimeout_s);
}
