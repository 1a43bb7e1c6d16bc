#include "devices/Discovery.h"

#include "core/InstrumentEntries.h"
#include "core/NumberText.h"
#include "core/TextTables.h"
#include "core/UserMessages.h"
#include "devices/KnownDevices.h"
#include "devices/PortList.h"
#include "devices/Shutdown.h"
#include "devices/WindowPort.h"
#include "devices/WorkerThread.h"
#include "instruments/AlicatMFC.h"
#include "instruments/AlicatReplies.h"
#include "instruments/ControllerProfile.h"
#include "instruments/PSD4.h"

#include <QDeadlineTimer>
#include <QThread>
#include <cmath>
#include <exception>
#include <memory>
#include <vector>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// How long the window's thread waits for the next port's probe before it serves the window again.
constexpr int ProbeWaitSliceMs = 20;

// The replies a probe waits for, as long as they come: the first line of a controller's
// manufacturer information ("A M00 Alicat Scientific Inc." and the like, alicatlib
// tests/fixtures/responses) and a pump's identification ("/0`255", ETX, CR, LF).
constexpr int ControllerProbeReplyBytes = 48;
constexpr int PumpProbeReplyBytes = 10;
constexpr std::int32_t PumpBaud = 9600;

// A probe gives up on a port once the reply it expects would have been on the line, plus a
// margin: a silent port costs a fraction of a second, not the instruments' full time-outs.
std::uint32_t ProbeTimeoutMS(int replyBytes, std::int32_t baud)
{
    return WireTimeMS(replyBytes, baud) + CurrentSendASCIITimings().ProbeMarginMS;
}

bool AnyWorker()
{
    for (const TDeviceInfo& device : DevicesLocal)
        if (device.ThreadMFC || device.ThreadPump)
            return true;
    return false;
}

// The message-log text about an instrument that no entry of the instrument file lists.
QString UnlistedText(const QString& what, const InstrumentEntry& entry, const QString& advice)
{
    const QString file = KnownDevicesFile().isEmpty() ? QStringLiteral("the instrument file") : KnownDevicesFile();
    QString text = QStringLiteral("Not in the instrument file: ") + what + QStringLiteral(". To use it, add this entry to ")
                   + file + QStringLiteral(" (") + advice + QStringLiteral(") and start the program again:") + CRLF;
    text += InstrumentEntryText(entry).trimmed().replace(u'\n', CRLF);
    return text;
}

// A controller whose serial number no entry lists, with the full scale it reports in its own
// unit (the entry wants standard cm³/min).
QString UnlistedController(const QString& port, int baud, const QString& serial)
{
    InstrumentEntry entry;
    entry.Serial = serial;
    entry.Baud = baud == ControllerBauds[0] ? 0 : baud;
    entry.Kind = InstrumentKind::MFCA;
    entry.Name = QStringLiteral("New");
    entry.Color = 0xFFFF0000;
    QString status;
    QString reply;
    QString fullScale = QStringLiteral("no full scale reported");
    QString advice = QStringLiteral("type: its position in the mixer, MFC-A to MFC-D; name: its mixer");
    if (SendASCII(port, baud, false, QStringLiteral("AFPF 5"), status, reply)) {
        const UnitReply parsed = ParseFullScaleReply(reply);
        if (parsed.Read) {
            fullScale = QStringLiteral("full scale ") + FloatToStrDot(parsed.Value) + u' ' + parsed.Label;
            entry.FullScale_sccm = parsed.Value;
            if (parsed.Label.compare(QLatin1String("SCCM"), Qt::CaseInsensitive) != 0)
                advice += QStringLiteral("; full_scale_sccm: the full scale in SCCM");
        }
    }
    if (entry.FullScale_sccm <= 0) {
        entry.FullScale_sccm = 50;
        advice += QStringLiteral("; full_scale_sccm: the full scale on its label");
    }
    return UnlistedText(QStringLiteral("controller on port ") + port + QStringLiteral(", serial number ") + entry.Serial
                            + QStringLiteral(", ") + fullScale,
                        entry, advice);
}

QString UnlistedPump(const QString& port, int serial)
{
    InstrumentEntry entry;
    entry.Serial = QString::number(serial);
    entry.Kind = InstrumentKind::Pump;
    entry.Name = QStringLiteral("New");
    entry.Color = 0xFF800080;
    entry.Syringe_ul = 12.5;
    return UnlistedText(QStringLiteral("pump on port ") + port + QStringLiteral(", serial number ") + entry.Serial, entry,
                        QStringLiteral("syringe_ul: the syringe fitted; name: its humidifier"));
}

void AddFoundDevice(WindowPort& window, const QString& port, TDeviceInfo& found)
{
    for (const TDeviceInfo& other : DevicesLocal) {
        if (other.COMPort != port && !other.Serial.isEmpty() && SerialNumberOf(other.Serial) == SerialNumberOf(found.Serial)) {
            window.MM(QStringLiteral("Two instruments report the same serial number %1, on ports %2 and %3: the one on %3 "
                                     "is not added.")
                          .arg(SerialNumberOf(found.Serial), other.COMPort, port));
            return;
        }
    }
    TDeviceInfo device;
    if (!GetDeviceByPort(port, device)) {
        found.COMPort = port;
        DevicesLocal.push_back(found);
        device = found;
    }
    window.AddDeviceRow(device);
}

// One port's probes on a thread of its own (a QThread: the serial port wants one).
class PortProbeThread {
public:
    explicit PortProbeThread(const QString& port)
        : fThread(QThread::create([this, port] {
              try {
                  fResult = ProbePort(port);
              } catch (...) {
                  fError = std::current_exception();
              }
          }))
    {
        fThread->start();
    }
    ~PortProbeThread() { fThread->wait(); }
    PortProbeThread(const PortProbeThread&) = delete;
    PortProbeThread& operator=(const PortProbeThread&) = delete;

    bool Wait(int ms) { return fThread->wait(QDeadlineTimer(ms)); }
    bool Done() const { return fThread->isFinished(); }
    // Once done: what the probes learnt, or the error that stopped them.
    PortProbe Result()
    {
        if (fError)
            std::rethrow_exception(fError);
        return std::move(fResult);
    }

private:
    PortProbe fResult;
    std::exception_ptr fError;
    std::unique_ptr<QThread> fThread;
};

// Probes every port at the same time and hands each port's result to `report` in the order of
// the list, as soon as that port and all before it are done.
template <typename Report>
void ProbeAll(WindowPort& window, const QStringList& ports, Report report)
{
    std::vector<std::unique_ptr<PortProbeThread>> probes;
    for (const QString& port : ports)
        probes.push_back(std::make_unique<PortProbeThread>(port));
    const int total = int(ports.size());
    // Names the port whose lines the log waits for, with how many ports are done.
    const auto progress = [&](std::size_t next, int done) {
        if (next < probes.size())
            window.ShowProgress(QStringLiteral("Scanning ports, waiting for ") + ports[qsizetype(next)], done, total);
    };
    std::size_t next = 0;
    int shownDone = 0;
    progress(next, 0);
    while (next < probes.size()) {
        bool moved = false;
        if (probes[next]->Wait(ProbeWaitSliceMs)) {
            report(ports[qsizetype(next)], probes[next]->Result());
            ++next;
            moved = true;
        }
        int done = int(next);
        for (std::size_t i = next; i < probes.size(); ++i)
            done += probes[i]->Done() ? 1 : 0;
        if (moved || done != shownDone) {
            progress(next, done);
            shownDone = done;
        }
        window.ProcessEvents();
    }
}

} // namespace

bool ProbeMFC(const QString& port, QString& details, TDeviceInfo& device, QString& unlisted)
{
    details += CRLF + QStringLiteral("  Details for MFC search") + CRLF;
    details += QStringLiteral("    Query port:") + port + CRLF;
    QString status;
    QString reply;
    int baud = 0;
    // A controller runs at 19200 baud unless set to 115200; at the wrong rate it reads nothing.
    for (const int rate : ControllerBauds) {
        // The first query flushes any partial command the controller may still hold; only the
        // second answer counts. The manufacturer information comes as several lines.
        const std::uint32_t timeout = ProbeTimeoutMS(ControllerProbeReplyBytes, rate);
        SendASCII(port, rate, true, QStringLiteral("A??M*"), status, reply, timeout);
        if (SendASCII(port, rate, true, QStringLiteral("A??M*"), status, reply, timeout)) {
            baud = rate;
            break;
        }
    }
    if (baud == 0) {
        details += QStringLiteral("    => Failed to communicate") + CRLF;
        return false;
    }
    details += QStringLiteral("    Port ") + port + QStringLiteral(" was opened at %1 baud, command sent").arg(baud) + CRLF;
    details += QStringLiteral("    Response  : *") + reply + QStringLiteral("*") + CRLF;
    details += QStringLiteral("    Status    : ") + status + CRLF;
    // The serial number line may stand anywhere in the reply.
    const QString serialLine = ParseManufacturerInfo(reply).Serial;
    const QString identification = serialLine.isEmpty() ? reply.trimmed() : serialLine;
    TDeviceInfo known;
    const bool listed = GetKnownDevice(identification, known);
    // A pump's entry that happens to match is not this controller's.
    if (listed && IsControllerType(known.DevType)) {
        device = known;
        // The instrument file can fix the rate; without it the controller runs at the rate found.
        if (device.Baud == 0)
            device.Baud = baud;
        details += QStringLiteral("    => *** MFC found ***") + CRLF;
        return true;
    }
    details += QStringLiteral("    => Invalid serial number for MFC") + CRLF;
    if (!listed && SerialNumberOf(serialLine).size() >= 4)
        unlisted = UnlistedController(port, baud, SerialNumberOf(serialLine));
    return false;
}

bool ProbePump(const QString& port, QString& details, TDeviceInfo& device, QString& unlisted)
{
    details += CRLF + QStringLiteral("  Details for Pump search") + CRLF;
    details += QStringLiteral("    Query port:") + port + CRLF;
    TPSD4 pump;
    if (!pump.Connect(port, ProbeTimeoutMS(PumpProbeReplyBytes, PumpBaud))) {
        details += QStringLiteral("    => No pump on port") + CRLF;
        return false;
    }
    const int serial = pump.Serial();
    bool found = false;
    TDeviceInfo known;
    const bool listed = serial > 0 && GetKnownDevice(QString::number(serial), known);
    // A controller's entry with the same number is not this pump's.
    if (listed && known.DevType == dtPump) {
        device = known;
        details += QStringLiteral("    => Pump found:") + device.NameRole + CRLF;
        found = true;
    } else {
        details += QStringLiteral("    => Pump found but wrong serial") + CRLF;
        if (serial > 0 && !listed)
            unlisted = UnlistedPump(port, serial);
    }
    details += QStringLiteral("    => Pump serial:") + QString::number(serial) + CRLF;
    return found;
}

QString StillFlowingText(const QString& statusLine, const FrameDescription& frame)
{
    const AlicatStatusLine line = ParseAlicatStatusLine(statusLine);
    if (line.kind != AlicatStatusLine::Kind::Reading)
        return {};
    const double setpoint = line.Numbers[4];
    const double flow = line.Numbers[3];
    const bool useSetpoint = setpoint != 0;
    const double shown = useSetpoint ? setpoint : flow;
    const auto unitAt = [&frame](int statistic) {
        const int at = frame.PositionOf(statistic);
        return at < 0 ? FlowUnit{} : FlowUnitFromLabel(frame.Fields[std::size_t(at)].UnitLabel);
    };
    const FlowUnit unit = unitAt(useSetpoint ? StatisticMassFlowSetpoint : StatisticMassFlow);
    const bool counts = unit.Kind == FlowUnitKind::FullScaleFraction;
    // Below one count (or a hundredth of the shown unit) is noise of a controller at rest.
    if (!useSetpoint && std::abs(flow) * (counts ? unit.Factor * 64000 : 100) < 1)
        return {};
    QString amount;
    if (counts)
        amount = QString::number(shown * unit.Factor * 100, 'g', 3) + QStringLiteral(" %");
    else if (unit.Known())
        amount = QString::number(shown, 'g', 4) + u' ' + unit.Label;
    else
        amount = QString::number(shown, 'g', 4) + QStringLiteral(" (unit unknown)");
    return QStringLiteral("still flowing at ") + amount + QStringLiteral(" from before; not changed");
}

PortProbe ProbePort(const QString& port)
{
    PortProbe probe;
    probe.Lines << QStringLiteral("Scanning port: ") + port;
    QString details;
    QString unlistedController;
    QString unlistedPump;
    probe.Lines << QStringLiteral("...for MFC");
    if (ProbeMFC(port, details, probe.Device, unlistedController)) {
        probe.Lines << QStringLiteral("Valid MFC found!!!");
        probe.Found = true;
        QString status;
        QString reply;
        // The data frame shows flows in the controller's own unit: its description tells which.
        QString description;
        SendASCII(port, probe.Device.Baud, true, QStringLiteral("A??D*"), status, description);
        if (SendASCII(port, probe.Device.Baud, false, QStringLiteral("A"), status, reply))
            probe.StillFlowing = StillFlowingText(reply.trimmed(), ParseFrameDescription(description));
        return probe;
    }
    probe.Lines << QStringLiteral("...for Pump");
    if (ProbePump(port, details, probe.Device, unlistedPump)) {
        probe.Lines << QStringLiteral("Pump found!!!");
        probe.Found = true;
        return probe;
    }
    probe.Lines << QStringLiteral("No valid MFC or Pump on port") << details;
    for (const QString& unlisted : {unlistedController, unlistedPump})
        if (!unlisted.isEmpty())
            probe.Lines << unlisted;
    return probe;
}

void Searchdevices1Click(WindowPort& window, double shutdownTimeout_s)
{
    // Applied devices (the demo ones, or those of an earlier search) have running workers:
    // bring their instruments to zero and stop them before their records go.
    const QString unconfirmed = AnyWorker() ? TerminateThreads(window, shutdownTimeout_s) : QString();

    window.FlowDataSave(true, QStringLiteral("SearchDevicesClick"));
    window.ClearGraph(true);
    window.ClearDeviceRows();
    DevicesLocal.clear();
    window.AppendMessageLog(LogTimeStamp() + QStringLiteral("Searching for Blendor and Dampor devices, this may take a while") + CRLF);

    window.LockWindow(QString(), QString());
    window.SetEngineTimerEnabled(false);
    window.ProcessEvents();

    QStringList ports = SearchPorts();
    window.MM(QStringLiteral("Found ports: ") + ports.join(QStringLiteral(",")));
    // A port whose worker still tries to bring its instrument to rest is not probed.
    for (const QString& busy : AbandonedWorkerPorts())
        if (ports.removeAll(busy) > 0)
            window.MM(QStringLiteral("Port ") + busy
                      + QStringLiteral(" left out of the search: its device did not confirm zero flow and is still "
                                       "being brought to zero"));
    QStringList flowing;
    ProbeAll(window, ports, [&window, &flowing](const QString& port, PortProbe probe) {
        for (const QString& line : probe.Lines)
            window.MM(line);
        if (probe.Found)
            AddFoundDevice(window, port, probe.Device);
        if (probe.Found && !probe.StillFlowing.isEmpty()) {
            flowing << probe.Device.NameRole + QStringLiteral(" (") + port + QStringLiteral("): ") + probe.StillFlowing;
            window.MM(flowing.last());
        }
    });
    window.ShowProgress(QStringLiteral("Search finished"), int(ports.size()), int(ports.size()));

    window.AppendMessageLog(CRLF + LogTimeStamp() + QStringLiteral("Finished searching devices") + CRLF);
    window.AppendMessageLog(CRLF + LogTimeStamp() + QStringLiteral("Click found devices to configure them") + CRLF);
    window.ProcessEvents();

    window.UnlockWindow();
    window.SetEngineTimerEnabled(true);
    window.ClearDataTable();
    SortDevicesLocalArray();
    window.SetDataTableHeaderDue();
    // Once the window is the operator's again: the boxes run the event loop.
    if (!unconfirmed.isEmpty())
        ShowMessage(unconfirmed);
    if (!flowing.isEmpty())
        ShowMessage(flowing.join(QStringLiteral("\n")));
}
