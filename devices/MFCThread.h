#pragma once
// The worker that serves one mass flow controller (or a simulated one): it takes the
// window's wishes (gas, setpoint, stop), selects the gas, reads the status, re-sends the
// setpoint when the controller's own differs, and hands every good reading back. It counts
// failed exchanges (CommunicationState), pauses after each, and initialises the controller
// again when communication returns or the controller reports another gas than selected, once
// the controller's identification shows its serial number: another instrument on the port is
// never reset nor given a setpoint.
#include "devices/CommunicationState.h"
#include "devices/WorkerThread.h"
#include "instruments/AlicatMFC.h"

#include <memory>

struct TThreadData {
    bool IsTerminated = false;
    bool ToTerminate = false;
    TAlicatData DeviceStatus;
    QString DeviceStatusRaw;
    TWorkerReport Report;
    // The controller did not report a positive full scale (older firmware): its readings
    // give no flow in grams.
    bool FullScaleUnknown = false;
    CommunicationReport Communication;
};

// The row state of a controller whose full scale is missing or not positive: its flows in
// grams (and in the operator's unit) cannot be computed and are left out.
inline const QString FullScaleUnknownCondition = QStringLiteral("full scale unknown");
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

protected:
    void run() override;

private:
    void SimulatedCycle();
    void ControllerCycle(bool stopping);
    void ReportInitialization();
    void ReportFullScale();

    QString fFullScaleNotice; // the last full-scale notice handed over
    // Hands a good reading on, or initialises the controller again when it needs it.
    void HandleReading(const TAlicatData& reading, bool stopping, CommunicationState::Change change);
    void Reinitialise(const QString& reason);
    // Whether the instrument on the port identifies as this device's controller; when it does
    // not, it is marked as another instrument and the operator told once.
    bool IdentifiesAsDevice();
    // While another instrument answers: only the identification is asked, until the
    // controller answers again and is set up.
    void OtherInstrumentCycle();
    // The reason to initialise again when the reading's gas label is not the selected gas's.
    QString GasMismatch(const TAlicatData& reading);
    void LogCommunication(CommunicationState::Change change);

    CommunicationState fCommunication;
    QString fMismatchHandled; // the gas label that last made the worker initialise again
    bool fOtherInstrument = false;
    QString fOtherIdentification; // the identification last reported to the operator
};
