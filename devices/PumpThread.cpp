#include "devices/PumpThread.h"

#include "core/DateTime.h"
#include "core/DiagnosticLog.h"
#include "core/UserMessages.h"
#include "devices/ReadingStream.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <utility>

namespace {

constexpr int LibraryTopSpeed = 5800;

const DiagnosticLogger& Log()
{
    static const DiagnosticLogger log(LogCategory::ThreadPUMP);
    return log;
}

constexpr unsigned long IdlePauseMs = 250;
}

TPSD4Thread::TPSD4Thread(QObject* parent) : ExchangeWorker(parent) {}

TPSD4Thread::~TPSD4Thread()
{
    Log().Send(QStringLiteral("Destroy thread: ") + Name);
    EndBeforeDestruction();
}

void TPSD4Thread::run()
{
    // The port stays open for the worker's life and is closed on this thread when it ends.
    std::optional<PortHold> hold;
    if (TSerialPort* transport = Pump->Transport())
        hold.emplace(*transport);
    fApplied = Pump->LastCommand;
    QDeadlineTimer pollDue(StatusPollMs);
    while (!ThreadOut.IsTerminated) {
        Synchronise();
        const bool stopping = ThreadIn.ToTerminate || IsAbandoned();
        {
            const DiagnosticQuiet quiet(fCommunication.IsLost());
            if (stopping) {
                StopCycle();
            } else if (ThreadIn.Command != fApplied || fResend) {
                fResend = !ApplyCommand();
                // A pump that does not answer or never connected refuses every command at
                // once; pause so the worker does not spin against the window's thread.
                if (fResend)
                    WaitForWake(std::chrono::milliseconds(IdlePauseMs));
                pollDue.setRemainingTime(StatusPollMs);
            } else if (pollDue.hasExpired()) {
                // After a failed query the next one follows the pause, so a lost port counts
                // as lost within seconds.
                if (PollStatus())
                    pollDue.setRemainingTime(StatusPollMs);
                else
                    WaitForWake(std::chrono::milliseconds(IdlePauseMs));
            } else {
                // Until the next status query is due, or at once when the window wants a new
                // program or a stop.
                WaitForWake(std::chrono::milliseconds(std::min<qint64>(IdlePauseMs, pollDue.remainingTime())));
            }
            ReportPumpError();
        }
        for (const QString& line : std::exchange(fChanges, {}))
            Log().Send(Name + u' ' + line);
        ThreadOut.DataTime = NowDays();
        ThreadOut.Communication = fCommunication.Report();
        PublishState();
        if (stopping && IsEnding())
            ThreadOut.IsTerminated = true;
    }
    Synchronise();
}

void TPSD4Thread::StopCycle()
{
    // The shut-down names a pump that does not confirm its stop in its own message: no box
    // for each failed attempt.
    const DeviceMessageHold hold(DeviceMessageHold::ThisThread);
    // While stopping, the wanted program is never sent again: after a failed stop the
    // driver's last command is a status query, which would otherwise restart dosing.
    if (Pump->State() == ps_Undefined) {
        // The driver never reached a pump, so nothing was ever started that could need
        // stopping; waiting for it would only hold up the shut-down.
        Log().Send(Name + QStringLiteral(": pump never connected, nothing to stop"));
        ThreadOut.IsTerminated = true;
        ThreadOut.Command = QStringLiteral("TR");
        return;
    }
    const bool stopped = Pump->Stop();
    CountExchange(true);
    if (stopped) {
        ThreadOut.IsTerminated = true;
        ThreadOut.Command = QStringLiteral("TR");
    } else {
        ThreadOut.aMessage = QStringLiteral("Failed to terminate");
        msleep(IdlePauseMs);
    }
}

bool TPSD4Thread::ApplyCommand()
{
    const QString old = Pump->LastCommand;
    TSerialResponse response;
    const bool stopped = CountExchange(Pump->SendCommand(QStringLiteral("TR"), response, true));
    if (stopped) {
        Log().Send(QStringLiteral("New command applied"));
        Log().Send(QStringLiteral("Old: ") + old);
        Log().Send(QStringLiteral("New: TR"));
        ThreadOut.Setpoint = 0;
        ThreadOut.Command = QStringLiteral("TR");
        ThreadOut.DoseWanted_ulpm = 0;
        ThreadOut.DosePlanned_ulpm = 0;
        fApplied = ThreadOut.Command;
    }
    if (!stopped || ThreadIn.Command == QStringLiteral("TR"))
        return stopped;
    if (!CountExchange(Pump->SendCommand(ThreadIn.Command, response, true)))
        return false;
    if (Pump->State() == ps_Invalid_operand__Occurs_when_and_invalid_parameter_is_given_with_a_command) {
        ReportRefusal();
        return false;
    }
    fRefused.clear();
    Log().Send(QStringLiteral("New command applied"));
    Log().Send(QStringLiteral("Old: ") + old);
    Log().Send(QStringLiteral("New: ") + ThreadIn.Command);
    ThreadOut.Setpoint = ThreadIn.Setpoint;
    ThreadOut.Command = ThreadIn.Command;
    ThreadOut.DoseWanted_ulpm = ThreadIn.DoseWanted_ulpm;
    ThreadOut.DosePlanned_ulpm = ThreadIn.DosePlanned_ulpm;
    fApplied = ThreadOut.Command;
    return true;
}

void TPSD4Thread::ReportRefusal()
{
    if (ThreadIn.Command == fRefused)
        return;
    fRefused = ThreadIn.Command;
    // The fill speed is the program's first V; 5800 is the top speed the PSD/4 maker's own
    // library allows, the most a pump refusing 6000 can be expected to take.
    static const QRegularExpression kFillSpeed(QStringLiteral("V(\\d+)"));
    const int fill = kFillSpeed.match(fRefused).captured(1).toInt();
    QString plan;
    if (fill > LibraryTopSpeed) {
        ThreadOut.SpeedLimit = LibraryTopSpeed;
        plan = QStringLiteral("; its programs are planned for a top speed of V%1 from now on").arg(LibraryTopSpeed);
    }
    ThreadOut.Report.Notices << QStringLiteral("The pump refused the program \"%1\" with \"c\" (invalid operand)%2")
                                    .arg(fRefused, plan);
}

bool TPSD4Thread::PollStatus()
{
    TSerialResponse response;
    return CountExchange(Pump->SendCommand(QStringLiteral("Q"), response, true));
}

void TPSD4Thread::ReportPumpError()
{
    // Only a status character the pump just sent says anything about an error.
    if (!Pump->LastAnswerRead())
        return;
    const QString error = Pump->ErrorText();
    // A pump in error has dropped its program.
    if (!error.isEmpty()) {
        ThreadOut.Setpoint = 0;
        ThreadOut.DosePlanned_ulpm = 0;
    }
    if (error == fError)
        return;
    fError = error;
    ThreadOut.Report.Condition = error.isEmpty() ? QString() : PumpErrorCondition + error;
    ThreadOut.Report.Notices << (error.isEmpty() ? QStringLiteral("pump error cleared") : PumpErrorCondition + error);
}

void TPSD4Thread::PublishState()
{
    // A reading is what the pump answered: its status query once a second, a program or a stop
    // it took; a cycle that only waited asks it nothing.
    if (!std::exchange(fAnswered, false))
        return;
    TReading reading;
    reading.Pump = true;
    reading.Setpoint_pct = ThreadOut.Setpoint * 100;
    reading.DoseWanted_ulpm = ThreadOut.DoseWanted_ulpm;
    reading.DosePlanned_ulpm = ThreadOut.DosePlanned_ulpm;
    reading.Program = ThreadOut.Command;
    reading.PumpStatus = Pump->StatusAsString();
    reading.PumpError = fError;
    PublishReading(std::move(reading));
}

bool TPSD4Thread::CountExchange(bool sent)
{
    const bool reached = sent && Pump->LastAnswerRead();
    CommunicationState::Change change = CommunicationState::Change::None;
    if (reached) {
        fAnswered = true;
        change = fCommunication.Succeeded();
    } else if (const QString& status = Pump->LastTransportStatus(); !status.isEmpty() || Pump->LastReply().isEmpty()) {
        const QString text = status.isEmpty() ? QStringLiteral("no answer") : status;
        change = fCommunication.Failed(ClassifyFailure(text, Pump->Port()), text);
    } else {
        change = fCommunication.Failed(LinkState::UnreadableReply,
                                       QStringLiteral("answered \"") + Pump->LastReply().trimmed() + u'"');
    }
    PublishCommunication(change, fCommunication.Report());
    const QString line = fCommunication.DescribeChange(change);
    if (!line.isEmpty())
        fChanges << line;
    return reached;
}
