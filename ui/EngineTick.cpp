#include "ui/EngineTick.h"

#include "core/Clock.h"
#include "core/NumberText.h"
#include "core/SegmentProgram.h"
#include "core/UserMessages.h"
#include "core/SetpointRange.h"
#include "devices/MFCThread.h"
#include "devices/PumpThread.h"
#include "instruments/PumpDispense.h"
#include "ui/DataTableLines.h"
#include "ui/LedStrip.h"
#include "ui/MainWindow.h"
#include "ui/pages/DeliveredFlow.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace {

constexpr double FullScaleCounts = 64000;

void SwitchLed(TDeviceLed* led, bool on)
{
    if (auto* lamp = dynamic_cast<DeviceLed*>(led))
        lamp->SetOn(on);
}

// Clears a flag when the tick ends, however it ends.
class RunningFlag {
public:
    explicit RunningFlag(bool& flag) : fFlag(flag) { fFlag = true; }
    ~RunningFlag() { fFlag = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    bool& fFlag;
};

} // namespace

EngineTick::EngineTick(TGUIF& window)
    : fWindow(window)
    , fSleep([](int ms) { QThread::msleep(ms); })
{
}

void EngineTick::TimerEngineTimer()
{
    // A modal message shown inside a tick runs the event loop, and with it the timer: a tick
    // never starts inside another one, which would stack messages without end.
    if (fRunning)
        return;
    const RunningFlag running(fRunning);
    QElapsedTimer tickStart;
    tickStart.start();
    if (fWindow.EngineLed)
        fWindow.EngineLed->SetOn(true);

    const bool rowDue = LastDataRowTime + DataRowPeriod < NowDays();
    const QString stamp = rowDue ? DataRowStamp(ClockNow()) : QString();
    QString row;
    // By index: a message shown inside the loop may let the list change under it.
    for (std::size_t i = 0; i < DevicesLocal.size(); ++i) {
        double userFlow = NoReading;
        if (DevicesLocal[i].ThreadMFC && IsControllerType(DevicesLocal[i].DevType))
            ServeController(DevicesLocal[i], userFlow);
        if (i < DevicesLocal.size() && DevicesLocal[i].ThreadPump && DevicesLocal[i].DevType == dtPump)
            ServePump(DevicesLocal[i]);
        row += DataRowCell(userFlow);
    }
    if (rowDue && !row.trimmed().isEmpty())
        AddDataRow(stamp, row);

    fWindow.FlowDataSave(false, QStringLiteral("auto"));
    fWindow.MemoSegmentsUpdate();
    if (tickStart.elapsed() < ShortTickMs)
        fSleep(ShortTickMs);
    if (fWindow.EngineLed)
        fWindow.EngineLed->SetOn(false);
}

void EngineTick::HandOver(TDeviceInfo& device)
{
    if (device.ThreadMFC && IsControllerType(device.DevType)) {
        TAlicatData& wanted = device.ThreadMFC->GUIOut.DeviceStatus;
        const TAlicatData before = wanted;
        wanted.GasID = device.FluidID;
        FollowedRamp ramp;
        switch (device.ControlMode) {
        case dcmDirect:
            wanted.Setpoint_pct = device.Setpoint_pct;
            break;
        case dcmSegment: {
            const double t = device.Elapsed_min();
            wanted.Setpoint_pct = ProgramSetpoint(device, t);
            ramp = {device.SegmentProgram, RampLineAt(device.SegmentProgram, t)};
            break;
        }
        case dcmIdle:
            break;
        }
        // Along a ramp the setpoint moves a little at every hand-over; woken for each move, the
        // worker would read its controller twice as often as its period. A jump, a new segment,
        // a gas, mode or program change still wakes it.
        FollowedRamp& last = fRamps[device.COMPort];
        const bool alongRamp = ramp.Line != SegmentIndexNone && ramp == last;
        last = ramp;
        if (wanted.GasID != before.GasID || (wanted.Setpoint_pct != before.Setpoint_pct && !alongRamp))
            device.ThreadMFC->Wake();
    }
    if (device.ThreadPump && device.DevType == dtPump) {
        const TPSD4ThreadData before = device.ThreadPump->GUIOut;
        PlanPump(device);
        if (device.ThreadPump->GUIOut.Command != before.Command || device.ThreadPump->GUIOut.Setpoint != before.Setpoint)
            device.ThreadPump->Wake();
    }
}

void EngineTick::HandOver(const QStringList& ports)
{
    for (const QString& port : ports) {
        fRamps.erase(port);
        for (std::size_t i = 0; i < DevicesLocal.size(); ++i)
            if (DevicesLocal[i].COMPort == port)
                HandOver(DevicesLocal[i]);
    }
}

void EngineTick::FollowPrograms()
{
    // The controllers' programs between ticks: a step reaches the worker within this timer's
    // period rather than at the next tick. The pumps' doses change at most every half minute.
    for (std::size_t i = 0; i < DevicesLocal.size(); ++i)
        if (DevicesLocal[i].ControlMode == dcmSegment && DevicesLocal[i].ThreadMFC && !DevicesLocal[i].ThreadPump)
            HandOver(DevicesLocal[i]);
}

void EngineTick::ServeController(TDeviceInfo& device, double& userFlow)
{
    TMFCThread& thread = *device.ThreadMFC;
    TakeReport(device, thread.GUIIn.Report);
    thread.GUIOut.DeviceStatus.GasID = device.FluidID;
    ShowCommunication(fWindow, device, thread.GUIIn.Communication);
    // Without communication the column shows "?" rather than the last reading.
    if (!(thread.GUIIn.DeviceStatus.DataTime > device.LastHandled) || thread.GUIIn.IsTerminated
        || device.Communication.State != LinkState::Ok)
        return;
    // A copy: a message shown below (a malformed program) lets the worker's exchange run.
    const TAlicatData reading = thread.GUIIn.DeviceStatus;
    SwitchLed(device.Led, true);
    HandOver(device);
    // Without the flow unit or the full scale there is no flow to show: a "?" rather than a 0.
    if (!thread.GUIIn.FlowUnknown) {
        DefaultUnitGmin.GasFlowValue = reading.FlowRate_mass / FullScaleCounts * reading.MaxFlowgpm;
        DefaultUnitGmin.GasMolarMass = device.FlowUnitDevice.GasMolarMass;
        QString feedback;
        QString report;
        ConvertGasFlow(DefaultUnitGmin, device.FlowUnitUser, feedback, report);
        userFlow = device.FlowUnitUser.GasFlowValue;
        device.LastHandled_gpm = DefaultUnitGmin.GasFlowValue;
    }
    device.LastHandled = reading.DataTime;
    device.LastHandledCodes = reading.ErrorFlags;
    fSleep(LedPauseMs);
    SwitchLed(device.Led, false);
}

void EngineTick::ServePump(TDeviceInfo& device)
{
    TPSD4Thread& thread = *device.ThreadPump;
    TakeReport(device, thread.GUIIn.Report);
    // A pump that refused a program's speed is planned for the top speed it showed.
    if (thread.GUIIn.SpeedLimit > 0 && thread.GUIIn.SpeedLimit < device.MaxSpeed)
        device.MaxSpeed = thread.GUIIn.SpeedLimit;
    ShowCommunication(fWindow, device, thread.GUIIn.Communication);
    SwitchLed(device.Led, true);
    HandOver(device);
    // The worker stamps each of its cycles: while the pump answers, the dose it last confirmed
    // is the pump's reading.
    if (thread.GUIIn.DataTime > device.LastHandled && device.Communication.State == LinkState::Ok)
        device.LastHandled = thread.GUIIn.DataTime;
    fSleep(LedPauseMs);
    SwitchLed(device.Led, false);
}

void EngineTick::PlanPump(TDeviceInfo& device)
{
    TPSD4Thread& thread = *device.ThreadPump;
    switch (device.ControlMode) {
    case dcmDirect: {
        const double setpoint = PumpSetpointInRange(device.Setpoint_pct);
        GivePlan(thread, device, setpoint, PumpPlan(device, setpoint));
        break;
    }
    case dcmSegment: {
        // The dose changes at most every half minute, probed in the middle of that half minute.
        const double floorT = std::floor(2 * device.Elapsed_min()) / 2;
        const double probeT = floorT + 0.25;
        const double setpoint = PumpSetpointInRange(ProgramSetpoint(device, probeT));
        const double fraction = setpoint / 100;
        const TPumpSpeedDetails plan = PumpPlan(device, setpoint);
        const QString values[] = {QString(),
                                  FloatToStr(device.Elapsed_min()),
                                  FloatToStr(floorT),
                                  FloatToStr(probeT),
                                  FloatToStr(device.MaxFlow_ulpm),
                                  FloatToStr(fraction),
                                  FloatToStr(plan.DesiredDispense_ugpm),
                                  FloatToStr(plan.AchievedDispense_ugpm),
                                  plan.Command};
        static_assert(std::size(values) == std::size(PumpProgramLabels));
        for (std::size_t i = 0; i < std::size(values); ++i)
            fWindow.MM(PumpProgramLabels[i] + values[i]);
        GivePlan(thread, device, setpoint, plan);
        break;
    }
    case dcmIdle:
        break;
    }
}

bool IsPumpProgramLine(const QString& logLine, qsizetype stampLength)
{
    const QStringView message = QStringView(logLine).mid(stampLength);
    return std::any_of(std::begin(PumpProgramLabels), std::end(PumpProgramLabels),
                       [&](const QString& label) { return message.startsWith(label); });
}

void EngineTick::TakeReport(const TDeviceInfo& device, TWorkerReport& report)
{
    const QStringList notices = std::exchange(report.Notices, {});
    for (const QString& notice : notices)
        fWindow.MM(device.NameRole + QStringLiteral(" (") + device.COMPort + QStringLiteral("): ") + notice);
    fWindow.RefreshDeviceState(device);
}

double EngineTick::ProgramSetpoint(const TDeviceInfo& device, double t)
{
    int unreadLines = 0;
    const double setpoint = SegmentAt(device.SegmentProgram, t, unreadLines).Setpoint;
    if (unreadLines == 0) {
        fToldPrograms.erase(device.COMPort);
        return setpoint;
    }
    // A modal message opened inside the tick would hold every device until it is confirmed
    // (no tick starts inside another), and the next tick would open it again: it is opened
    // once per program, from the event loop, and the ticks go on while it is open.
    const auto told = fToldPrograms.find(device.COMPort);
    if (told == fToldPrograms.end() || told->second != device.SegmentProgram) {
        fToldPrograms[device.COMPort] = device.SegmentProgram;
        QTimer::singleShot(0, &fWindow, [] { ShowMessage(QStringLiteral("Failed to read segment")); });
    }
    return setpoint;
}

void EngineTick::GivePlan(TPSD4Thread& thread, const TDeviceInfo& device, double setpoint, const TPumpSpeedDetails& plan)
{
    // Once for each new program, not on every tick that plans the same one again.
    if (plan.Command != thread.GUIOut.Command) {
        const QString note = PumpReachNote(device, setpoint, plan);
        if (!note.isEmpty())
            fWindow.MM(note);
    }
    thread.GUIOut.Command = plan.Command;
    thread.GUIOut.Setpoint = setpoint / 100;
    thread.GUIOut.DoseWanted_ulpm = plan.DesiredDispense_ugpm / 1000;
    thread.GUIOut.DosePlanned_ulpm = plan.AchievedDispense_ugpm / 1000 / plan.FluidDensity;
}

double EngineTick::PumpSetpointInRange(double requested)
{
    const QString note = SetpointRangeNote(requested);
    if (!note.isEmpty())
        fWindow.MM(note);
    return SetpointInRange_pct(requested);
}

void EngineTick::AddDataRow(const QString& stamp, const QString& row)
{
    if (fWindow.DataTableHeaderDue) {
        fWindow.DataTableColumns();
        fWindow.DataTableHeaderDue = false;
    }
    fWindow.AppendDataRow(stamp + row);
    LastDataRowTime = NowDays();
}
