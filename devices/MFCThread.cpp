#include "devices/MFCThread.h"

#include "core/DateTime.h"
#include "core/GasItem.h"
#include "core/GasTable.h"
#include "core/InstrumentEntries.h"
#include "core/DiagnosticLog.h"
#include "core/NumberText.h"
#include "core/SetpointRange.h"
#include "devices/ReadingStream.h"

#include <QRandomGenerator>
#include <cmath>

namespace {
const DiagnosticLogger& Log()
{
    static const DiagnosticLogger log(LogCategory::ThreadMFC);
    return log;
}

// 1/64000: one count of the controller's setpoint.
constexpr double SetpointTolerance = 1.5625e-5;
// After a failed exchange: a held port fails at once, and without a pause the worker would
// retry thousands of times a second.
constexpr unsigned long FailurePauseMs = 250;

constexpr double CountsPerPercent = 640;

// What the controller said, for the reading stream; its flow in grams only with a known full
// scale.
TReading ControllerReading(const TAlicatData& data, bool fullScaleKnown)
{
    TReading reading;
    reading.Setpoint_pct = data.SetpointFromDevice / CountsPerPercent;
    reading.Flow_pct = data.FlowRate_mass / CountsPerPercent;
    if (fullScaleKnown)
        reading.Flow_gpm = data.FlowRate_mass / (100 * CountsPerPercent) * data.MaxFlowgpm;
    reading.Pressure = data.Pressure;
    // Set to bar absolute by the initialisation.
    reading.PressureUnit = QStringLiteral("barA");
    reading.Temperature_C = data.Temp;
    reading.VolumetricFlow = data.FlowRate_vol;
    reading.Totaliser = data.Totalizer;
    QStringList codes;
    for (int code = 0; code < AlicatErrorCount; ++code)
        if (data.ErrorFlags.Contains(TAlicatError(code)))
            codes << AlicatErrorName(TAlicatError(code));
    reading.StatusCodes = codes.join(u' ');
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
        Synchronise();
        // A worker the window gave up waiting for keeps driving its instrument to rest.
        const bool stopping = ThreadIn.ToTerminate || IsAbandoned();
        if (Simulated || !MFC) {
            SimulatedCycle();
            if (stopping)
                ThreadOut.IsTerminated = true;
        } else {
            ControllerCycle(stopping);
        }
        if (stopping && IsEnding())
            ThreadOut.IsTerminated = true;
    }
    Synchronise();
}

void TMFCThread::SimulatedCycle()
{
    Log().Send(Name + QStringLiteral(" Simulated "));
    msleep(500 + QRandomGenerator::global()->bounded(500));
    ThreadOut.DeviceStatus.DataTime = NowDays();
    ThreadOut.DeviceStatus.FlowRate_mass = QRandomGenerator::global()->bounded(1000) / 1000.0;
    PublishReading(ControllerReading(ThreadOut.DeviceStatus, false));
}

void TMFCThread::ControllerCycle(bool stopping)
{
    if (fOtherInstrument) {
        OtherInstrumentCycle();
        return;
    }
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
        ReportFullScale();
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
    if (!read)
        msleep(FailurePauseMs);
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
    Log().Send(Name + QStringLiteral(" Status read OK "));
    ThreadOut.DeviceStatus = reading;
    ThreadOut.DeviceStatus.DataTime = NowDays();
    ThreadOut.DeviceStatus.MaxFlowgpm = MFC->MaxFlow_gpm;
    PublishReading(ControllerReading(ThreadOut.DeviceStatus, MFC->FullScaleKnown()));
    if (stopping) {
        ThreadOut.IsTerminated = true;
        return;
    }
    QString errors;
    if (ThreadOut.DeviceStatus.Errors(errors)) {
        Log().Send(Name + QStringLiteral(" Errors: ") + errors);
    } else {
        Log().Send(Name + QStringLiteral(" No errors"));
        const double device = ThreadOut.DeviceStatus.SetpointFromDevice;
        // As the driver will send it: a setpoint it brings into range would otherwise
        // never match and be sent again every cycle.
        const double desired = SetpointInRange_pct(ThreadIn.DeviceStatus.Setpoint_pct) * CountsPerPercent;
        Log().Send(Name + QStringLiteral(" Main loop, Device setpoint: ") + FloatToStr(device));
        Log().Send(Name + QStringLiteral(" Main loop, Desired setpoint: ") + FloatToStr(desired));
        if (std::fabs(device - desired) <= SetpointTolerance)
            Log().Send(Name + QStringLiteral(" Setpoint data upto date"));
        else
            MFC->ApplySetpoint_pct(ThreadIn.DeviceStatus);
    }
    Log().Send(QStringLiteral("In loop port:") + QString::fromLatin1(MFC->COM().Port()));
}

void TMFCThread::ReportInitialization()
{
    ThreadOut.Report.Notices += MFC->InitializeReport;
}

void TMFCThread::ReportFullScale()
{
    if (!MFC->FullScaleAsked)
        return;
    const bool known = MFC->FullScaleKnown();
    ThreadOut.FullScaleUnknown = !known;
    ThreadOut.Report.Condition = known ? QString() : FullScaleUnknownCondition;
    const QString notice = known ? QString()
                                 : FullScaleUnknownCondition + QStringLiteral(" (reply: \"") + MFC->FullScaleReply
                                       + QStringLiteral("\"); its flows are left out");
    if (notice == fFullScaleNotice)
        return;
    if (known)
        ThreadOut.Report.Notices << QStringLiteral("full scale read: ") + FloatToStr(MFC->MaxFlow_gpm) + QStringLiteral(" g/min");
    else
        ThreadOut.Report.Notices << notice;
    fFullScaleNotice = notice;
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
    ReportFullScale();
    // The set-up takes seconds: the setpoint is the one wanted now, zero after a Stop or a
    // shut-down that came meanwhile.
    Synchronise();
    if (ThreadIn.ToTerminate || IsAbandoned())
        ThreadIn.DeviceStatus.Setpoint_pct = 0;
    MFC->ApplySetpoint_pct(ThreadIn.DeviceStatus);
    fCommunication.Reinitialised(reason);
}

bool TMFCThread::IdentifiesAsDevice()
{
    TSerialResponse response;
    MFC->COM().Send2(QString(MFC->DeviceID()) + QStringLiteral("??M5\r"), true, response);
    // No answer: nothing is there to set up; the next cycle counts the failure.
    if (!response.Status.isEmpty())
        return false;
    const QString identification = response.Response.trimmed();
    const bool same = !Serial.isEmpty() && SerialNumberIn(Serial, identification);
    fOtherInstrument = !same;
    if (same) {
        if (!fOtherIdentification.isEmpty())
            ThreadOut.Report.Condition.clear();
        fOtherIdentification.clear();
        return true;
    }
    ThreadOut.Report.Condition = OtherInstrumentCondition;
    if (identification != fOtherIdentification) {
        const QString found = SerialNumberOf(identification).isEmpty()
                                  ? QStringLiteral("an instrument without a serial number (\"") + identification + u'"' + u')'
                                  : QStringLiteral("serial number ") + SerialNumberOf(identification);
        ThreadOut.Report.Notices << OtherInstrumentCondition + QStringLiteral(": expected serial number ")
                                        + SerialNumberOf(Serial) + QStringLiteral(", found ") + found
                                        + QStringLiteral("; it is not reset and gets no setpoint");
        fOtherIdentification = identification;
    }
    return false;
}

void TMFCThread::OtherInstrumentCycle()
{
    Reinitialise(QStringLiteral("serial number ") + SerialNumberOf(Serial) + QStringLiteral(" answers again"));
    if (fOtherInstrument)
        msleep(FailurePauseMs);
}

void TMFCThread::LogCommunication(CommunicationState::Change change)
{
    const QString line = fCommunication.DescribeChange(change);
    if (!line.isEmpty())
        Log().Send(Name + u' ' + line);
    else if (change == CommunicationState::Change::None && fCommunication.CountDue())
        Log().Send(Name + QStringLiteral(" Still ") + LinkStateText(fCommunication.Report().State) + QStringLiteral(": ")
                   + QString::number(fCommunication.Report().FailedExchanges) + QStringLiteral(" failed exchanges"));
}
