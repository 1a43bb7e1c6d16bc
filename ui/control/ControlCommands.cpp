/*
 * Carries out remote control requests against the main window. Run looks the command name up in a
 * fixed table, runs the matching member on the request's JSON arguments, and turns its outcome
 * into a reply line or an error line for the request's id. The commands either read state
 * (devices, readings, alarms) or, after checking their arguments, drive the same functions that
 * the window's pages and menus use. Message boxes and errors raised while a command runs are
 * captured, written to the window's message log and sent back as the error. Reading and Alarm also
 * give a live reading or an alarm as the JSON object a client receives.
 */
#include "ui/control/ControlCommands.h"

#include "core/Clock.h"
#include "core/DateTime.h"
#include "core/GasTable.h"
#include "core/NumberText.h"
#include "core/SegmentProgram.h"
#include "core/UserMessages.h"
#include "devices/AlarmMonitor.h"
#include "devices/MFCThread.h"
#include "devices/PumpThread.h"
#include "devices/ReadingStream.h"
#include "devices/StopConfirmation.h"
#include "instruments/AlicatErrors.h"
#include "ui/BenchSetupFiles.h"
#include "ui/DeviceListView.h"
#include "ui/ErrorReport.h"
#include "ui/MainWindow.h"
#include "ui/pages/ConfigurePage.h"
#include "ui/pages/DeviceConfiguration.h"
#include "ui/pages/DirectControl.h"
#include "ui/pages/MixturesPage.h"
#include "ui/pages/ReferenceConditions.h"
#include "ui/pages/SegmentEditor.h"
#include "ui/pages/SegmentRun.h"

#include <QColor>
#include <QEventLoop>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <cmath>
#include <limits>

namespace {

using TOutcome = ControlCommands::TOutcome;

// An outcome with no data and the given error text; Run turns any non-empty error into an error
// line.
TOutcome Refused(const QString& error) { return TOutcome{{}, error}; }

// A device counts as configured once it has a controller worker or a pump worker.
bool Configured(const TDeviceInfo& device) { return device.ThreadMFC || device.ThreadPump; }

// An id that the gas table does not know gives an empty short name rather than an error.
QString GasShortName(int FluidID)
{
    TGasItem gas;
    return TryGetGas_ID(FluidID, gas) ? gas.NameShort : QString();
}

// The device as a client sees it: a pump's unit is always µl/min, and a controller's unit is the
// operator's chosen flow unit.
QJsonObject DeviceObject(const TDeviceInfo& device)
{
    const bool pump = device.DevType == dtPump;
    return {
        {QStringLiteral("port"), device.COMPort},
        {QStringLiteral("instrument"), DeviceInstrumentName(device.DevType)},
        {QStringLiteral("type"), DeviceTypeName(device.DevType)},
        {QStringLiteral("name"), device.NameRole},
        {QStringLiteral("state"), DeviceListView::StateText(device)},
        {QStringLiteral("configured"), Configured(device)},
        {QStringLiteral("gas"), GasShortName(device.FluidID)},
        {QStringLiteral("unit"), pump ? QStringLiteral("\u00B5l/min") : device.FlowUnitUser.Name},
        {QStringLiteral("mode"), ControlModeName(device.ControlMode)},
        {QStringLiteral("setpoint"), device.Setpoint_pct},
    };
}

// Days not above zero, meaning no reading yet, become JSON null rather than a date near the day
// origin.
QJsonValue TimeValue(double days)
{
    return days > 0 ? QJsonValue(DaysToDateTime(days).toString(Qt::ISODateWithMs)) : QJsonValue();
}

// A gas (or the pump's fluid) by its short name or number, as one of the lines of the list
// the Configure page offers the device.
std::optional<int> ListedGas(const QJsonValue& value, bool pump)
{
    std::optional<int> id;
    if (value.isString()) {
        TGasItem gas;
        if (GetGas_ShortName(value.toString(), gas))
            id = gas.AlicatID;
    } else if (const double number = value.toDouble(); std::abs(number) <= std::numeric_limits<int>::max()) {
        // A number beyond int would read as 0, which is Air.
        id = int(number);
    }
    // Either way, the id must also be among the rows offered for this kind of device, so a gas the
    // table knows but the list does not offer, or a fluid asked of a controller, gives nothing. A
    // number such as 2.7 is truncated to 2 before this check.
    for (const TGasListRow& row : pump ? FluidListRows() : GasListRows())
        if (id && row.GasID == id)
            return id;
    return std::nullopt;
}

// One table entry: the name on the wire, whether the command is logged and followed by a redisplay
// of the focused device, and the member that runs it.
struct TCommand {
    const char* Name;
    bool Acts; // logged as a remote action
    TOutcome (ControlCommands::*Run)(const QJsonObject& args);
};

} // namespace

ControlCommands::ControlCommands(TGUIF& window)
    : fWindow(window)
{
}

QByteArray ControlCommands::Run(const TControlRequest& request)
{
    static const TCommand commands[] = {
        {"devices", false, &ControlCommands::Devices},   {"readings", false, &ControlCommands::Readings},
        {"search", true, &ControlCommands::Search},      {"reset", true, &ControlCommands::Reset},
        {"configure", true, &ControlCommands::Configure}, {"setpoint", true, &ControlCommands::Setpoint},
        {"stop", true, &ControlCommands::Stop},          {"program", true, &ControlCommands::Program},
        {"start", true, &ControlCommands::Start},        {"mixture", true, &ControlCommands::Mixture},
        {"add", true, &ControlCommands::Add},
        {"alarms", false, &ControlCommands::Alarms},     {"acknowledge", true, &ControlCommands::Acknowledge},
        {"save_setup", true, &ControlCommands::SaveSetUp}, {"load_setup", true, &ControlCommands::LoadSetUp},
    };
    // There is no break: with duplicate names the last entry would win, but the names in the table
    // are distinct.
    const TCommand* command = nullptr;
    for (const TCommand& entry : commands)
        if (request.Command == QLatin1String(entry.Name))
            command = &entry;
    if (!command)
        return ControlErrorLine(request.Id, QStringLiteral("Unknown command: ") + request.Command);

    TOutcome outcome;
    QStringList shown;
    {
        // Boxes the action would open, and errors it raises, are collected here.
        const MessageCapture capture;
        // The log line comes first, so the window's history shows the request before any message
        // it causes. Arguments are added as compact JSON with keys in sorted order, e.g. remote:
        // setpoint {"percent":50,"ports":["COM3"]}.
        RunReportingErrors([&] {
            if (command->Acts)
                fWindow.MM(QStringLiteral("remote: ") + request.Command
                           + (request.Args.isEmpty()
                                  ? QString()
                                  : u' ' + QString::fromUtf8(QJsonDocument(request.Args).toJson(QJsonDocument::Compact))));
            outcome = (this->*command->Run)(request.Args);
        });
        // This also runs when the action was refused, so the pages always end up showing the
        // focused device, or no device when none is focused.
        if (command->Acts)
            RunReportingErrors([&] {
                // An action shows the devices it changed; the pages go back to the focused
                // device, the one their controls edit.
                TDeviceInfo focused;
                if (fWindow.GetSelectedDevice(focused))
                    fWindow.DeviceDetailsUI(tdGUI, focused);
                else
                    fWindow.Configure().ShowNoDevice();
            });
        // The texts are taken while the capture is still in scope, before its closing brace.
        shown = capture.Texts();
    }
    for (const QString& text : shown)
        fWindow.MM(text);
    // The outcome's error is added unless a captured box already said the same. Any captured text,
    // even after a successful action, makes the reply an error line with all the texts joined by
    // newlines.
    if (!outcome.Error.isEmpty() && !shown.contains(outcome.Error))
        shown << outcome.Error;
    if (!shown.isEmpty())
        return ControlErrorLine(request.Id, shown.join(u'\n'));
    return ControlReplyLine(request.Id, outcome.Data);
}

// Empty when the window can take a command. A modal dialog comes first, named by a message box's
// text or else by its title; then a disabled central widget or menu bar.
QString ControlCommands::BusyReason() const
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        const auto* box = qobject_cast<QMessageBox*>(modal);
        return QStringLiteral("Waiting for the operator: ") + (box ? box->text() : modal->windowTitle());
    }
    if (!fWindow.centralWidget()->isEnabled() || !fWindow.menuBar()->isEnabled())
        return QStringLiteral("The window is busy: ") + fWindow.windowTitle();
    return QString();
}

QJsonObject ControlCommands::Reading(const TDeviceInfo& device)
{
    QJsonObject reading{{QStringLiteral("port"), device.COMPort}};
    // A controller reports only the status codes set in its last handled reading, listed in the
    // order of the code enumeration.
    if (device.ThreadMFC) {
        // The reading the engine tick last processed, as the window shows it; the worker's
        // newer one waits for the next tick (the reading events carry each one as it comes).
        // No flow before the first reading, nor without the controller's full scale.
        QJsonArray codes;
        for (int code = 0; code < AlicatErrorCount; ++code)
            if (device.LastHandledCodes.Contains(TAlicatError(code)))
                codes << AlicatErrorName(TAlicatError(code));
        // When there is no reading yet, or the flow is unknown, flow and flow_gpm are null while
        // the unit is still given.
        const bool flow = device.LastHandled > 0 && !device.ThreadMFC->GUIIn.FlowUnknown;
        reading.insert(QStringLiteral("time"), TimeValue(device.LastHandled));
        reading.insert(QStringLiteral("flow"), flow ? QJsonValue(device.FlowUnitUser.GasFlowValue) : QJsonValue());
        reading.insert(QStringLiteral("unit"), device.FlowUnitUser.Name);
        reading.insert(QStringLiteral("flow_gpm"), flow ? QJsonValue(device.LastHandled_gpm) : QJsonValue());
        reading.insert(QStringLiteral("requested"), device.ThreadMFC->GUIOut.DeviceStatus.Setpoint_pct);
        reading.insert(QStringLiteral("status"), codes);
    } else if (device.ThreadPump) {
        // For a pump, time, dosing and command come from the data the worker sent, and requested
        // comes from what the window asks of it.
        const TPSD4ThreadData& sent = device.ThreadPump->GUIIn;
        reading.insert(QStringLiteral("time"), TimeValue(sent.DataTime));
        // The pump's setpoints are scaled by 100, so a stored 0.25 is reported as 25, matching the
        // controller's percent values.
        reading.insert(QStringLiteral("requested"), device.ThreadPump->GUIOut.Setpoint * 100);
        reading.insert(QStringLiteral("dosing"), sent.Setpoint * 100);
        reading.insert(QStringLiteral("command"), sent.Command);
    }
    return reading;
}

QJsonObject ControlCommands::Reading(const TReading& reading)
{
    // NaN marks a value the reading does not hold; it becomes null because JSON has no NaN.
    const auto number = [](double value) { return std::isnan(value) ? QJsonValue() : QJsonValue(value); };
    QJsonObject event{{QStringLiteral("port"), reading.Port},
                      {QStringLiteral("time"), reading.Time.toString(Qt::ISODateWithMs)}};
    if (reading.Pump) {
        // As "readings" gives it: the dose the window asks of the pump now.
        TDeviceInfo device;
        // requested is read from the device record now, not from the reading, and is null when the
        // port no longer has a pump worker.
        const bool asked = GetDeviceByPort(reading.Port, device) && device.ThreadPump;
        event.insert(QStringLiteral("requested"), asked ? QJsonValue(device.ThreadPump->GUIOut.Setpoint * 100) : QJsonValue());
        event.insert(QStringLiteral("dosing"), number(reading.Setpoint_pct));
        event.insert(QStringLiteral("command"), reading.Program);
    } else {
        event.insert(QStringLiteral("flow"), number(reading.UserFlow));
        event.insert(QStringLiteral("unit"), reading.UserUnit);
        event.insert(QStringLiteral("flow_gpm"), number(reading.Flow_gpm));
        event.insert(QStringLiteral("requested"), number(reading.Asked_pct));
        // The codes arrive as one space-separated string; "A B" gives ["A","B"], and an empty
        // string gives an empty array.
        event.insert(QStringLiteral("status"), QJsonArray::fromStringList(reading.StatusCodes.split(u' ', Qt::SkipEmptyParts)));
    }
    return event;
}

QJsonObject ControlCommands::Alarm(const TAlarm& alarm)
{
    // A time that is not set, such as an alarm not yet cleared, becomes null.
    const auto time = [](const QDateTime& at) { return at.isValid() ? QJsonValue(at.toString(Qt::ISODateWithMs)) : QJsonValue(); };
    return {
        {QStringLiteral("id"), alarm.Id},
        {QStringLiteral("port"), alarm.Port},
        {QStringLiteral("kind"), alarm.Kind},
        {QStringLiteral("severity"), alarm.Severe ? QStringLiteral("alarm") : QStringLiteral("warning")},
        {QStringLiteral("text"), alarm.Text},
        {QStringLiteral("raised"), time(alarm.Raised)},
        {QStringLiteral("cleared"), time(alarm.Cleared)},
        {QStringLiteral("acknowledged"), time(alarm.Acknowledged)},
    };
}

TOutcome ControlCommands::Alarms(const QJsonObject&)
{
    QJsonArray alarms;
    for (const TAlarm& alarm : fWindow.Alarms().Alarms())
        alarms << Alarm(alarm);
    return {{{QStringLiteral("alarms"), alarms}}, {}};
}

TOutcome ControlCommands::Acknowledge(const QJsonObject& args)
{
    AlarmMonitor& monitor = fWindow.Alarms();
    const QJsonValue named = args.value(QStringLiteral("alarm"));
    // Only a numeric "alarm" is checked, against the range from 1 to the number of alarms held;
    // with 3 alarms, 4 is refused. Without a number, every alarm is tried.
    if (named.isDouble() && (named.toInt() < 1 || named.toInt() > int(monitor.Alarms().size())))
        return Refused(QStringLiteral("Unknown alarm: ") + QString::number(named.toInt()));
    // One acknowledged before is no error (the operator or another client was first): the
    // reply lists those this request acknowledged.
    QJsonArray acknowledged;
    for (const TAlarm& alarm : monitor.Alarms())
        if ((!named.isDouble() || alarm.Id == named.toInt()) && monitor.Acknowledge(alarm.Id))
            acknowledged << alarm.Id;
    return {{{QStringLiteral("acknowledged"), acknowledged}}, {}};
}

// On failure, ports is left as it was and error names the first unknown port; a request without
// "ports" succeeds with an empty list.
bool ControlCommands::Ports(const QJsonObject& args, QStringList& ports, QString& error) const
{
    QStringList named;
    for (const QJsonValue& port : args.value(QStringLiteral("ports")).toArray()) {
        // A port must be both a row of the device list and a known device.
        if (!fWindow.ListViewDevices().RowOfPort(port.toString()) || IndexOfDevicePort(port.toString()) < 0) {
            error = QStringLiteral("Unknown port: ") + port.toString();
            return false;
        }
        named << port.toString();
    }
    // As the rows would be selected: in list order, each once.
    ports.clear();
    // Named ["B","A","B"] with list order A, B gives ["A","B"]; duplicates collapse.
    for (const DeviceListView::TRow& row : fWindow.ListViewDevices().Rows())
        if (named.contains(row.Port))
            ports << row.Port;
    return true;
}

bool ControlCommands::Device(const QJsonObject& args, TDeviceInfo& device, QString& error) const
{
    QStringList ports;
    // The single "port" is wrapped as a one-element "ports" array, so it goes through the same
    // checks and error text as multi-port commands.
    if (!Ports({{QStringLiteral("ports"), QJsonArray{args.value(QStringLiteral("port"))}}}, ports, error))
        return false;
    return GetDeviceByPort(ports.value(0), device);
}

QJsonArray ControlCommands::DeviceList() const
{
    QJsonArray devices;
    // Devices are listed in list order; a row with no device record is left out.
    for (const DeviceListView::TRow& row : fWindow.ListViewDevices().Rows()) {
        TDeviceInfo device;
        if (GetDeviceByPort(row.Port, device))
            devices << DeviceObject(device);
    }
    return devices;
}

TOutcome ControlCommands::Devices(const QJsonObject&) { return {{{QStringLiteral("devices"), DeviceList()}}, {}}; }

TOutcome ControlCommands::Readings(const QJsonObject&)
{
    QJsonArray readings;
    for (const DeviceListView::TRow& row : fWindow.ListViewDevices().Rows()) {
        TDeviceInfo device;
        // Only configured devices have readings to report.
        if (GetDeviceByPort(row.Port, device) && Configured(device))
            readings << Reading(device);
    }
    return {{{QStringLiteral("readings"), readings}}, {}};
}

TOutcome ControlCommands::Search(const QJsonObject&)
{
    // The reply lists whatever devices the list holds after the search.
    fWindow.Searchdevices1Click();
    return {{{QStringLiteral("devices"), DeviceList()}}, {}};
}

TOutcome ControlCommands::Reset(const QJsonObject&)
{
    fWindow.ResetDevicesClick();
    return {{{QStringLiteral("devices"), DeviceList()}}, {}};
}

TOutcome ControlCommands::Configure(const QJsonObject& args)
{
    TDeviceInfo device;
    QString error;
    if (!Device(args, device, error))
        return Refused(error);
    // Arguments that the page does not show for this kind of device refuse the whole request
    // before anything is changed.
    const bool pump = device.DevType == dtPump;
    // Only the controls the page shows for this device can be set.
    for (const char* name : {"unit", "reference", "temperature", "pressure"})
        if (pump && args.contains(QLatin1String(name)))
            return Refused(QStringLiteral("Argument %1 is not for a pump").arg(QLatin1String(name)));
    for (const char* name : {"syringe", "fluid_temperature"})
        if (!pump && args.contains(QLatin1String(name)))
            return Refused(QStringLiteral("Argument %1 is for a pump only").arg(QLatin1String(name)));

    // The page's controls as they stand with the device shown, then what the request changes.
    TConfigureValues values = ConfigureValuesOf(device);
    if (args.contains(QStringLiteral("name")))
        values.Name = args.value(QStringLiteral("name")).toString();
    if (args.contains(QStringLiteral("color"))) {
        // An unreadable colour name refuses the request; a valid one is stored with its alpha.
        const QColor color = QColor::fromString(args.value(QStringLiteral("color")).toString());
        if (!color.isValid())
            return Refused(QStringLiteral("Unknown colour: ") + args.value(QStringLiteral("color")).toString());
        values.Color = color.rgba();
    }
    if (args.contains(QStringLiteral("gas"))) {
        const QJsonValue gas = args.value(QStringLiteral("gas"));
        const std::optional<int> id = ListedGas(gas, pump);
        if (!id)
            return Refused(QStringLiteral("Unknown %1: %2")
                               .arg(pump ? QStringLiteral("fluid") : QStringLiteral("gas"),
                                    gas.isString() ? gas.toString() : FloatToStrDot(gas.toDouble())));
        (pump ? values.PumpFluidID : values.GasID) = id;
    }
    // The reference choice is applied before unit, temperature and pressure, so a request giving
    // both a reference and a temperature keeps its own temperature. A value missing from the
    // choice keeps the current one, but the unit is always taken from the choice.
    if (args.contains(QStringLiteral("reference"))) {
        const int line = args.value(QStringLiteral("reference")).toInt();
        const std::optional<TReferenceConditionChoice> choice = ReferenceConditionChoice(line);
        if (!choice)
            return Refused(QStringLiteral("Unknown reference conditions: ") + QString::number(line));
        values.Temperature = choice->Temperature.value_or(values.Temperature);
        values.Pressure_BarA = choice->Pressure_BarA.value_or(values.Pressure_BarA);
        values.UnitName = choice->UnitName;
        values.PredefinedLine = line;
    }
    if (args.contains(QStringLiteral("unit")))
        values.UnitName = args.value(QStringLiteral("unit")).toString();
    if (args.contains(QStringLiteral("temperature")))
        values.Temperature = args.value(QStringLiteral("temperature")).toDouble();
    if (args.contains(QStringLiteral("pressure")))
        values.Pressure_BarA = args.value(QStringLiteral("pressure")).toDouble();
    if (args.contains(QStringLiteral("fluid_temperature")))
        values.FluidTemperatureC = args.value(QStringLiteral("fluid_temperature")).toDouble();
    // The syringe size is checked last, but before anything is applied, so a bad size leaves the
    // device unchanged.
    if (args.contains(QStringLiteral("syringe"))) {
        values.SyringeSize_uL = args.value(QStringLiteral("syringe")).toDouble();
        // The window ignores such a size and applies the rest; a script gets nothing applied.
        if (!IsValidSyringeSize(values.SyringeSize_uL))
            return Refused(QStringLiteral("Invalid syring volume, value ignored"));
    }
    ApplyConfiguration(device, values, fWindow);
    // The device is read again, so the reply shows the configuration as applied.
    GetDeviceByPort(device.COMPort, device);
    return {{{QStringLiteral("device"), DeviceObject(device)}}, {}};
}

TOutcome ControlCommands::Setpoint(const QJsonObject& args)
{
    QStringList ports;
    QString error;
    // The ports are checked in two passes: any unconfigured device refuses the request before a
    // single setpoint is stored.
    if (!Ports(args, ports, error))
        return Refused(error);
    // The window names an unconfigured device and applies the others; a script gets all or
    // nothing, with the same words.
    for (const QString& port : ports) {
        TDeviceInfo device;
        if (GetDeviceByPort(port, device) && !Configured(device))
            return Refused(QStringLiteral("Cannot apply to unconfigured device: ") + device.NameRole);
    }
    // A request without "percent" reads as 0.
    const double percent = args.value(QStringLiteral("percent")).toDouble();
    for (const QString& port : ports) {
        TDeviceInfo device;
        if (GetDeviceByPort(port, device))
            StoreDirectSetpoint(device, percent, fWindow);
    }
    // All the stored setpoints are applied in one call, timed from the window's time origin.
    ApplyDirectFlow(ports, fWindow.TimeOrigin, fWindow);
    return {{{QStringLiteral("ports"), QJsonArray::fromStringList(ports)}}, {}};
}

TOutcome ControlCommands::Stop(const QJsonObject& args)
{
    QStringList ports;
    QString error;
    if (!Ports(args, ports, error))
        return Refused(error);
    StopDevices(ports, fWindow);
    // The reply waits for the instruments' own word, within the shut-down's bound: one that
    // does not confirm is named in the error the window shows (collected for the reply).
    StopConfirmation& stops = fWindow.Stops();
    // If no port is waiting for a confirmation, the loop is skipped. Otherwise a local event loop
    // runs, rechecking on each Settled signal and quitting once none of these ports is still
    // waiting; other events are processed meanwhile.
    if (stops.Waiting(ports)) {
        QEventLoop wait;
        QObject::connect(&stops, &StopConfirmation::Settled, &wait, [&] {
            if (!stops.Waiting(ports))
                wait.quit();
        });
        wait.exec();
    }
    return {{{QStringLiteral("ports"), QJsonArray::fromStringList(ports)}}, {}};
}

TOutcome ControlCommands::Program(const QJsonObject& args)
{
    TDeviceInfo device;
    QString error;
    if (!Device(args, device, error))
        return Refused(error);
    const QString text = args.value(QStringLiteral("text")).toString();
    // The window's editor makes no empty program and no time past its boxes' ten years.
    if (text.trimmed().isEmpty())
        return Refused(QStringLiteral("Empty segment program: a program needs at least one line"));
    for (const QString& line : SegmentProgramLines(text)) {
        double time = 0;
        // Only lines whose first field reads as a number are checked; a time above
        // SegmentTimeMax_min is refused, with both values named.
        if (TSegmentFields(line).ToDouble(0, time) && time > SegmentTimeMax_min)
            return Refused(QStringLiteral("Time out of bounds: %1 (at most %2 minutes, ten years)")
                               .arg(FloatToStrDot(time), FloatToStrDot(SegmentTimeMax_min)));
    }
    if (!LoadSegmentProgramText(device, text, fWindow))
        return Refused(QStringLiteral("Invalid segment program"));
    GetDeviceByPort(device.COMPort, device);
    // The reply gives the program as the device now holds it.
    return {{{QStringLiteral("program"), device.SegmentProgram}}, {}};
}

TOutcome ControlCommands::Start(const QJsonObject& args)
{
    QStringList ports;
    QString error;
    if (!Ports(args, ports, error))
        return Refused(error);
    StartSegmentPrograms(ports, fWindow.TimeOrigin, fWindow);
    // Devices without a worker are passed over, as the window does.
    QJsonArray started;
    // Only ports that are configured and now in segment mode are listed as started; the others
    // named were passed over.
    for (const QString& port : ports) {
        TDeviceInfo device;
        if (GetDeviceByPort(port, device) && Configured(device) && device.ControlMode == dcmSegment)
            started << port;
    }
    return {{{QStringLiteral("started"), started}}, {}};
}

void ControlCommands::ShowRecipe(const QJsonObject& args)
{
    MixturesPage& page = fWindow.Mixtures();
    // Without "name", the page keeps its current name; without "recipe", the recipe is set to
    // empty text.
    if (args.contains(QStringLiteral("name")))
        page.EditMixtureName->setText(args.value(QStringLiteral("name")).toString());
    // Setting the text evaluates it, as typing does.
    page.MemoMixRecipe->setPlainText(args.value(QStringLiteral("recipe")).toString());
}

TOutcome ControlCommands::Mixture(const QJsonObject& args)
{
    ShowRecipe(args);
    // The report is read back from the page's result box after the recipe has been evaluated, and
    // an invalid recipe's report becomes the error. The page keeps the recipe in either case.
    const QString report = fWindow.Mixtures().MemoMixResult->toPlainText();
    if (!fWindow.Mixtures().MixRecipeValid)
        return Refused(report);
    return {{{QStringLiteral("report"), report}}, {}};
}

TOutcome ControlCommands::Add(const QJsonObject& args)
{
    ShowRecipe(args);
    MixturesPage& page = fWindow.Mixtures();
    if (args.contains(QStringLiteral("note")))
        page.EditNoteMixture->setText(args.value(QStringLiteral("note")).toString());
    // A missing "time" reads as 0; the reply lists the ports that the page gave segments.
    const QStringList ports = page.AddMixSegmentsAt(args.value(QStringLiteral("time")).toDouble());
    return {{{QStringLiteral("ports"), QJsonArray::fromStringList(ports)}}, {}};
}

TOutcome ControlCommands::SaveSetUp(const QJsonObject& args)
{
    // Without a path, the setup is saved under the name ClosingSetUpPath gives for the clock's
    // current time, and the reply names the path used.
    const QString path = args.contains(QStringLiteral("path")) ? args.value(QStringLiteral("path")).toString()
                                                               : ClosingSetUpPath(ClockNow());
    if (const QString error = fWindow.SaveBenchSetUp(path); !error.isEmpty())
        return Refused(error);
    return {{{QStringLiteral("path"), path}}, {}};
}

TOutcome ControlCommands::LoadSetUp(const QJsonObject& args)
{
    QString refusal;
    const std::optional<TBenchSetupApplied> applied = fWindow.LoadBenchSetUp(args.value(QStringLiteral("path")).toString(), refusal);
    if (!applied)
        return Refused(refusal);
    // The reply sorts the ports into those applied, those the setup names but the window lacks,
    // and those the window has but the setup does not name.
    return {{{QStringLiteral("applied"), QJsonArray::fromStringList(applied->Ports)},
             {QStringLiteral("not_found"), QJsonArray::fromStringList(applied->NotFound)},
             {QStringLiteral("not_in_setup"), QJsonArray::fromStringList(applied->NotInSetUp)}},
            {}};
}
