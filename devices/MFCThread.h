#pragma once
// The worker that serves one mass flow controller (or a simulated one): it takes the
// window's wishes (gas, setpoint, stop), selects the gas, reads the status, re-sends the
// setpoint when the controller's own differs (whatever status codes it shows), and hands
// every good reading back. It counts
// failed exchanges (CommunicationState), pauses after each, and initialises the controller
// again when communication returns or the controller reports another gas than selected, once
// the controller's identification shows its serial number: another instrument on the port is
// never reset nor given a setpoint.
#include "core/InstrumentEntries.h"
#include "devices/CommunicationState.h"
#include "devices/WorkerThread.h"
#include "instruments/AlicatMFC.h"

#include <atomic>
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

// The row state while the instrument on the port does not identify as the device's controller.
inline const QString OtherInstrumentCondition = QStringLiteral("Other instrument on port");

class TMFCThread : public ExchangeWorker<TThreadData> {
public:
    explicit TMFCThread(QObject* parent = nullptr);
    ~TMFCThread() override;

    QString ThreadID;
    // The controller's serial number as the instrument file gives it; the re-initialisation
    // sets up only the instrument whose identification holds it.
    QString Serial;
    std::unique_ptr<TAlicatMFC> MFC;
    bool Simulated = false;
    // How often the controller is read (ms), from the start of one read to the next; a new
    // setpoint does not wait for it.
    std::atomic<int> ReadPeriodMs{DefaultReadPeriodMs};

protected:
    void run() override;

private:
    void SimulatedCycle();
    // One read of the controller, with what the window wants sent first; false when it failed
    // (the worker then pauses before the next).
    bool ControllerCycle(bool stopping);
    void ReportInitialization();
    void ReportProfile();
    // The row and the message log follow the status codes and a setpoint not taken.
    void ReportCodes(const TAlicatErrors& codes);
    void ReportSetpoint();
    void UpdateCondition();
    // Sends the wanted setpoint when the controller's differs, or, while its setpoint does
    // not read back, when the wanted one changed.
    void FollowSetpoint(const TAlicatData& reading);
    void SendSetpoint(double desiredCounts);

    QString fProfileNotice; // the last profile notice handed over
    int fProfileUpdatesReported = -1; // the driver's ProfileUpdates when the profile was last reported
    QStringList fReportedSteps; // initialisation lines already in the message log
    QString fFlowCondition;
    QString fCodesCondition;
    QString fSetpointRefusal; // the refusal last reported
    TAlicatErrors fCodes;
    double fLastSentCounts = -1;
    // Hands a good reading on, or initialises the controller again when it needs it.
    void HandleReading(const TAlicatData& reading, bool stopping, CommunicationState::Change change);
    void Reinitialise(const QString& reason);
    // Whether the instrument on the port identifies as this device's controller; when it does
    // not, it is marked as another instrument and the operator told once.
    bool IdentifiesAsDevice();
    // While another instrument answers: only the identification is asked, until the
    // controller answers again and is set up.
    bool OtherInstrumentCycle();
    // The reason to initialise again when the reading's gas label is not the selected gas's.
    QString GasMismatch(const TAlicatData& reading);
    void LogCommunication(CommunicationState::Change change);

    CommunicationState fCommunication;
    QString fMismatchHandled; // the gas label that last made the worker initialise again
    bool fOtherInstrument = false;
    QString fOtherSerial; // the other instrument's serial number last reported ("none" without one)
};
