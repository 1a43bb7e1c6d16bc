#include "devices/MFCThread.h"

#include "core/DateTime.h"
#include "core/GasItem.h"
#include "core/GasTable.h"
#include "core/InstrumentEntries.h"
#include "core/DiagnosticLog.h"
#include "core/NumberText.h"
#include "core/SetpointRange.h"
#include "devices/ReadingStream.h"
#include "instruments/ControllerProfile.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <cmath>
#include <optional>

namespace {
const DiagnosticLogger& Log()
{
    static const DiagnosticLogger log(LogCategory::ThreadMFC);
    return log;
}

// After a failed exchange: a held port fails at once, and without a pause the worker would
// retry thousands of times a second.
constexpr unsigned long FailurePauseMs = 250;

constexpr double CountsPerPercent = 640;

// What the controller said, for the reading stream: its flow only where its profile could
// convert it, in grams only with a known full scale.
TReading ControllerReading(const TAlicatData& data, const QString& pressureUnit, double askedPct)
{
    TReading reading;
    reading.Asked_pct = SetpointInRange_pct(askedPct);
    if (data.SetpointKnown)
        reading.Setpoint_pct = data.SetpointFromDevice / CountsPerPercent;
    if (data.FlowKnown)
        reading.Flow_pct = data.FlowRate_mass / CountsPerPercent;
    if (data.FlowKnown && data.MaxFlowgpm > 0)
        reading.Flow_gpm = data.FlowRate_mass / (100 * CountsPerPercent) * data.MaxFlowgpm;
    reading.Pressure = data.Pressure;
    reading.PressureUnit = pressureUnit;
    reading.Temperature_C = data.Temp;
    reading.VolumetricFlow = data.FlowRate_vol;
    reading.Totaliser = data.Totalizer;
    reading.StatusCodes = StatusCodeNames(data.ErrorFlags).join(u' ');
    return reading;
}
}

TMFCThread::TMFCThread(QObject* parent) : ExchangeWorker(parent) {}

TMFCThread::~TMFCThread()
{
    Log().Send(QStringLiteral("Destroy thread: ") + Name);
    EndBeforeDestruction();
}

void TMFCThread::run()
{
    // The port stays open for the worker's life and is closed on this thread when it ends.
    std::optional<PortHold> hold;
    if (!Simulated && MFC)
        hold.emplace(MFC->COM());
    if (!Simulated && MFC) {
        if (!MFC->Initialize(TAlicatInitialize::TAIBlendorDampor) && !MFC->InitializeAnswered()) {
            // Seven unanswered commands: the controller is not there; it is initialised again
            // once it answers.
            const QString status = MFC->LastFailure.Status;
            LogCommunication(fCommunication.Failed(ClassifyFailure(status, ThreadID), status,
                                                   CommunicationState::FailuresUntilLost));
            ThreadOut.Communication = fCommunication.Report();
        }
        ReportInitialization();
    }
    while (!ThreadOut.IsTerminated) {
        // The read period runs from the start of one cycle to the next, the exchange with the
        // window included, and is timed to the microsecond: a deadline kept to the coarse
        // millisecond made every period a little longer, and the readings fell short of their
        // rate. A failed exchange is followed by a pause of its own, so a held or silent port
        // is not hammered.
        const QDeadlineTimer nextRead(ReadPeriodMs.load(), Qt::PreciseTimer);
        Synchronise();
        // A worker the window gave up waiting for keeps driving its instrument to rest.
        const bool stopping = ThreadIn.ToTerminate || IsAbandoned();
        if (Simulated || !MFC) {
            SimulatedCycle();
            if (stopping)
                ThreadOut.IsTerminated = true;
        } else {
            const bool read = ControllerCycle(stopping);
            if (!ThreadOut.IsTerminated)
                WaitForWake(read ? std::chrono::nanoseconds(nextRead.remainingTimeNSecs())
                                 : std::chrono::milliseconds(FailurePauseMs));
        }
        if (stopping && IsEnding())
            ThreadOut.IsTerminated = true;
    }
    Synchronise();
}

void TMFCThread::SimulatedCycle()
{
    Log().Detail(Name + QStringLiteral(" Simulated "));
    WaitForWake(std::chrono::milliseconds(500 + QRandomGenerator::global()->bounded(500)));
    ThreadOut.DeviceStatus.DataTime = NowDays();
    ThreadOut.DeviceStatus.FlowRate_mass = QRandomGenerator::global()->bounded(1000) / 1000.0;
    ThreadOut.DeviceStatus.FlowKnown = true;
    TReading demo = ControllerReading(ThreadOut.DeviceStatus, QString(), ThreadIn.DeviceStatus.Setpoint_pct);
    demo.Demo = true;
    PublishReading(std::move(demo));
}

bool TMFCThread::ControllerCycle(bool stopping)
{
    if (fOtherInstrument)
        return OtherInstrumentCycle();
    TAlicatData reading;
    bool read = false;
    {
        // Once communication is lost, the exchanges' own lines would repeat every cycle.
        const DiagnosticQuiet quiet(fCommunication.IsLost());
        // A stop and a new gas can come together (a configuration that needs a stop): the
        // zero goes out before the gas changes.
        const bool gasChange = MFC->GasID >= 0 && ThreadIn.DeviceStatus.GasID != MFC->GasID;
        if (stopping || (gasChange && ThreadIn.DeviceStatus.Setpoint_pct == 0)) {
            ThreadIn.DeviceStatus.Setpoint_pct = 0;
            MFC->ApplySetpoint_pct(ThreadIn.DeviceStatus);
        }
        MFC->ChangeGas(ThreadIn.DeviceStatus);
        ReportProfile();
        // A setpoint the window changed goes out before the read, not after it.
        const double desired = TAlicatMFC::SetpointCounts(ThreadIn.DeviceStatus.Setpoint_pct);
        if (!stopping && !fCommunication.IsLost() && desired != fLastSentCounts)
            SendSetpoint(desired);
        read = MFC->ReadStatus(reading);
        if (!read)
            Log().Send(Name + QStringLiteral(" ReadStatus failed"));
    }
    if (read) {
        HandleReading(reading, stopping, fCommunication.Succeeded());
    } else {
        const TAlicatFailure& failure = MFC->LastFailure;
        const LinkState kind = failure.Unreadable ? LinkState::UnreadableReply : ClassifyFailure(failure.Status, ThreadID);
        const QString status = failure.Unreadable ? QStringLiteral("answered \"") + failure.Reply.trimmed() + u'"'
                                                  : failure.Status;
        LogCommunication(fCommunication.Failed(kind, status));
    }
    ThreadOut.Communication = fCommunication.Report();
    return read;
}

void TMFCThread::HandleReading(const TAlicatData& reading, bool stopping, CommunicationState::Change change)
{
    LogCommunication(change);
    if (!stopping) {
        const QString reason = change == CommunicationState::Change::Restored ? QStringLiteral("communication returned")
                                                                              : GasMismatch(reading);
        if (!reason.isEmpty()) {
            // The reading came from a controller that was not set up: the next cycle reads it
            // as it is now.
            Reinitialise(reason);
            return;
        }
    }
    Log().Detail(Name + QStringLiteral(" Status read OK "));
    ThreadOut.DeviceStatus = reading;
    ThreadOut.DeviceStatus.DataTime = NowDays();
    ThreadOut.DeviceStatus.MaxFlowgpm = MFC->MaxFlow_gpm;
    ThreadOut.FlowUnknown = !reading.FlowKnown;
    PublishReading(ControllerReading(ThreadOut.DeviceStatus, MFC->Profile.PressureUnit, ThreadIn.DeviceStatus.Setpoint_pct));
    if (stopping) {
        // Only the controller's own zero ends the stop: an answer to the status read after a
        // zero it did not take (it was silent then) is no confirmation.
        if (!reading.SetpointKnown || MFC->SetpointMatches(reading.SetpointFromDevice, 0))
            ThreadOut.IsTerminated = true;
        return;
    }
    ReportCodes(reading.ErrorFlags);
    // Status codes never hold the setpoint back: a controller that does not follow it says so
    // with its codes, shown in the row.
    FollowSetpoint(reading);
    Log().Detail(QStringLiteral("In loop port:") + QString::fromLatin1(MFC->COM().Port()));
}

void TMFCThread::FollowSetpoint(const TAlicatData& reading)
{
    const double desired = TAlicatMFC::SetpointCounts(ThreadIn.DeviceStatus.Setpoint_pct);
    if (DiagnosticDetail()) {
        Log().Send(Name + QStringLiteral(" Main loop, Device setpoint: ")
                   + (reading.SetpointKnown ? FloatToStr(reading.SetpointFromDevice) : QStringLiteral("?")));
        Log().Send(Name + QStringLiteral(" Main loop, Desired setpoint: ") + FloatToStr(desired));
    }
    const bool due = reading.SetpointKnown ? !MFC->SetpointMatches(reading.SetpointFromDevice, desired)
                                           : desired != fLastSentCounts;
    if (!due) {
        Log().Detail(Name + QStringLiteral(" Setpoint data upto date"));
        return;
    }
    SendSetpoint(desired);
}

void TMFCThread::SendSetpoint(double desiredCounts)
{
    if (MFC->ApplySetpoint_pct(ThreadIn.DeviceStatus) || !MFC->SetpointRefusal.isEmpty())
        fLastSentCounts = desiredCounts;
    ReportSetpoint();
}

void TMFCThread::ReportInitialization()
{
    // A step the firmware lacks is named once, not at every initialisation again.
    for (const QString& line : MFC->InitializeReport) {
        if (fReportedSteps.contains(line))
            continue;
        fReportedSteps << line;
        ThreadOut.Report.Notices << line;
    }
}

void TMFCThread::ReportProfile()
{
    // Every cycle asks; the texts are built only when the profile was read again.
    if (!MFC->FullScaleAsked || MFC->ProfileUpdates == fProfileUpdatesReported)
        return;
    fProfileUpdatesReported = MFC->ProfileUpdates;
    fFlowCondition = MFC->FlowCondition();
    ThreadOut.FlowUnknown = !fFlowCondition.isEmpty();
    UpdateCondition();
    const ControllerProfile& profile = MFC->Profile;
    QString notice;
    if (fFlowCondition.isEmpty())
        notice = QStringLiteral("full scale read: ") + FloatToStr(MFC->MaxFlow_gpm) + QStringLiteral(" g/min (")
                 + profile.Summary() + u')';
    else if (fFlowCondition == FlowUnitUnknownCondition)
        notice = fFlowCondition + QStringLiteral(" (data frame: ")
                 + (profile.Frame.Kind == FrameDescription::Dialect::Unread ? QStringLiteral("not described")
                                                                           : u'"' + profile.MassFlowUnit.Label + u'"')
                 + QStringLiteral("); its flows are left out");
    else
        notice = fFlowCondition + QStringLiteral(" (reply: \"") + MFC->FullScaleReply + QStringLiteral("\"); its flows are left out");
    if (notice == fProfileNotice)
        return;
    ThreadOut.Report.Notices << notice;
    fProfileNotice = notice;
}

void TMFCThread::ReportCodes(const TAlicatErrors& codes)
{
    if (codes == fCodes)
        return;
    fCodes = codes;
    const QStringList names = StatusCodeNames(codes);
    const QStringList notFollowing = CodesNotFollowingSetpoint(codes);
    ThreadOut.Report.Codes = names.join(u' ');
    fCodesCondition = notFollowing.isEmpty() ? QString()
                                             : QStringLiteral("not following its setpoint (") + notFollowing.join(u' ') + u')';
    UpdateCondition();
    if (names.isEmpty()) {
        ThreadOut.Report.Notices << QStringLiteral("status codes cleared");
        return;
    }
    QStringList meanings;
    for (int i = 0; i < AlicatErrorCount; ++i)
        if (codes.Contains(TAlicatError(i)))
            meanings << AlicatErrorName(TAlicatError(i)) + QStringLiteral(": ") + AlicatErrorDescription(TAlicatError(i));
    ThreadOut.Report.Notices << QStringLiteral("status codes ") + names.join(u' ') + QStringLiteral(" (")
                                    + meanings.join(QStringLiteral(" ")) + u')';
}

void TMFCThread::ReportSetpoint()
{
    if (MFC->SetpointRefusal == fSetpointRefusal)
        return;
    fSetpointRefusal = MFC->SetpointRefusal;
    // Once per change: a controller that keeps refusing gets the setpoint again at every read.
    if (!fSetpointRefusal.isEmpty()) {
        Log().Send(Name + QStringLiteral(" Setpoint not taken: ") + fSetpointRefusal);
        ThreadOut.Report.Notices << QStringLiteral("setpoint not taken: ") + fSetpointRefusal;
    }
    UpdateCondition();
}

void TMFCThread::UpdateCondition()
{
    if (fOtherInstrument) {
        ThreadOut.Report.Condition = OtherInstrumentCondition;
        return;
    }
    QStringList parts;
    for (const QString& part : {fFlowCondition, fCodesCondition,
                                fSetpointRefusal.isEmpty() ? QString() : QStringLiteral("setpoint not taken")})
        if (!part.isEmpty())
            parts << part;
    ThreadOut.Report.Condition = parts.join(QStringLiteral("; "));
}

QString TMFCThread::GasMismatch(const TAlicatData& reading)
{
    TGasItem selected;
    const QString label = reading.GasSN.trimmed();
    if (MFC->GasID < 0 || label.isEmpty() || !TryGetGas_ID(MFC->GasID, selected)
        || label.compare(selected.NameShort, Qt::CaseInsensitive) == 0) {
        fMismatchHandled.clear();
        return {};
    }
    // A controller that keeps its own label after being set up again is not set up over and
    // over: once per label is enough.
    if (label == fMismatchHandled)
        return {};
    fMismatchHandled = label;
    return QStringLiteral("it reported gas ") + label + QStringLiteral(" instead of ") + selected.NameShort;
}

void TMFCThread::Reinitialise(const QString& reason)
{
    if (!IdentifiesAsDevice())
        return;
    Log().Send(Name + QStringLiteral(" Initialising the controller again: ") + reason);
    MFC->Initialize(TAlicatInitialize::TAIBlendorDampor);
    ReportInitialization();
    // A fresh controller runs on its default gas whatever the driver selected before.
    MFC->GasID = -1;
    MFC->ChangeGas(ThreadIn.DeviceStatus);
    ReportProfile();
    // The set-up takes seconds: the setpoint is the one wanted now, zero after a Stop or a
    // shut-down that came meanwhile.
    Synchronise();
    if (ThreadIn.ToTerminate || IsAbandoned())
        ThreadIn.DeviceStatus.Setpoint_pct = 0;
    MFC->ApplySetpoint_pct(ThreadIn.DeviceStatus);
    ReportSetpoint();
    fCommunication.Reinitialised(reason);
}

bool TMFCThread::IdentifiesAsDevice()
{
    QString status;
    QString reply;
    // No answer: nothing is there to set up; the next cycle counts the failure.
    if (!SendASCII(MFC->COM(), true, QString(MFC->DeviceID()) + QStringLiteral("??M*"), status, reply))
        return false;
    const QString found = SerialNumberOf(ParseManufacturerInfo(reply).Serial);
    const bool same = !found.isEmpty() && found == SerialNumberOf(Serial);
    fOtherInstrument = !same;
    UpdateCondition();
    if (same) {
        fOtherSerial.clear();
        return true;
    }
    const QString shown = found.isEmpty() ? QStringLiteral("none") : found;
    if (shown != fOtherSerial) {
        ThreadOut.Report.Notices << OtherInstrumentCondition + QStringLiteral(": expected serial number ")
                                        + SerialNumberOf(Serial) + QStringLiteral(", found ") + shown
                                        + QStringLiteral("; it is not reset and gets no setpoint");
        fOtherSerial = shown;
    }
    return false;
}

bool TMFCThread::OtherInstrumentCycle()
{
    Reinitialise(QStringLiteral("serial number ") + SerialNumberOf(Serial) + QStringLiteral(" answers again"));
    return !fOtherInstrument;
}

void TMFCThread::LogCommunication(CommunicationState::Change change)
{
    PublishCommunication(change, fCommunication.Report());
    const QString line = fCommunication.DescribeChange(change);
    if (!line.isEmpty())
        Log().Send(Name + u' ' + line);
    else if (change == CommunicationState::Change::None && fCommunication.CountDue())
        Log().Send(Name + QStringLiteral(" Still ") + LinkStateText(fCommunication.Report().State) + QStringLiteral(": ")
                   + QString::number(fCommunication.Report().FailedExchanges) + QStringLiteral(" failed exchanges"));
}
