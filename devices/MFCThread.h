#pragma once
// The worker that serves one mass flow controller (or a simulated one): it takes the
// window's wishes (gas, setpoint, stop), selects the gas, reads the status, re-sends the
// setpoint when the controller's own differs (whatever status codes it shows), and hands
// every good reading back. It counts
// failed exchanges (CommunicationState), pauses after each, and initialises the controller
// again when communication returns or the controller reports another gas than selected.
#include "devices/CommunicationState.h"
#include "devices/WorkerThread.h"
#include "instruments/AlicatMFC.h"

#include <cstdint>
#include <memory>

struct TThreadData {
    bool IsTerminated = false;
    bool ToTerminate = false;
    TAlicatData DeviceStatus;
    QString DeviceStatusRaw;
    TWorkerReport Report;
    // The controller's profile lacks the flow unit or the full scale (Report.Condition says
    // which): its readings give no flow.
    bool FlowUnknown = false;
    CommunicationReport Communication;
};

class TMFCThread : public ExchangeWorker<TThreadData> {
public:
    explicit TMFCThread(QObject* parent = nullptr);
    ~TMFCThread() override;

    QString ThreadID;
    std::uint32_t Serial = 0;
    std::unique_ptr<TAlicatMFC> MFC;
    bool Simulated = false;

protected:
    void run() override;

private:
    void SimulatedCycle();
    void ControllerCycle(bool stopping);
    void ReportInitialization();
    void ReportProfile();
    // The row and the message log follow the status codes and a setpoint not taken.
    void ReportCodes(const TAlicatErrors& codes);
    void ReportSetpoint();
    void UpdateCondition();
    // Sends the wanted setpoint when the controller's differs, or, while its setpoint does
    // not read back, when the wanted one changed.
    void FollowSetpoint(const TAlicatData& reading);

    QString fProfileNotice; // the last profile notice handed over
    QStringList fReportedSteps; // initialisation lines already in the message log
    QString fFlowCondition;
    QString fCodesCondition;
    QString fSetpointRefusal; // the refusal last reported
    TAlicatErrors fCodes;
    double fLastSentCounts = -1;
    // Hands a good reading on, or initialises the controller again when it needs it.
    void HandleReading(const TAlicatData& reading, bool stopping, CommunicationState::Change change);
    void Reinitialise(const QString& reason);
    // The reason to initialise again when the reading's gas label is not the selected gas's.
    QString GasMismatch(const TAlicatData& reading);
    void LogCommunication(CommunicationState::Change change);

    CommunicationState fCommunication;
    QString fMismatchHandled; // the gas label that last made the worker initialise again
};
