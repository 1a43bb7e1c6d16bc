#pragma once
// The worker that serves one syringe pump: it sends the pump the dispense program the window
// wants whenever that program changes, asks the pump for its status between changes, and
// stops the pump when asked to. It counts failed exchanges (CommunicationState), pauses after
// each, and sends a program that did not reach the pump again. An error in the status of any
// reply becomes the row state, and the pump no longer counts as dosing.
#include "devices/CommunicationState.h"
#include "devices/WorkerThread.h"
#include "instruments/PSD4.h"

#include <memory>

// Setpoint, Command and the doses: from the window, the dose it wants and its program; from
// the worker, the ones the pump last took (Setpoint and the planned dose 0 while the pump
// reports an error: it is not dosing).
struct TPSD4ThreadData {
    double DataTime = 0;
    double Setpoint = 0;
    QString Command;
    double DoseWanted_ulpm = 0;  // the dose the program was planned for
    double DosePlanned_ulpm = 0; // the dose the program achieves
    // From the worker: the top speed a refused program showed the pump to have (0: none); the
    // window plans with it from then on.
    std::int32_t SpeedLimit = 0;
    bool ToTerminate = false;
    bool IsTerminated = false;
    QString aMessage;
    TWorkerReport Report;
    CommunicationReport Communication;
};

// The row state of a pump whose status reports an error, followed by the error in words.
inline const QString PumpErrorCondition = QStringLiteral("Pump error: ");

class TPSD4Thread : public ExchangeWorker<TPSD4ThreadData> {
public:
    // A pump whose program is unchanged is asked for its status this often, so that a lost
    // port or a pump error shows within a few seconds.
    static constexpr int StatusPollMs = 1000;

    explicit TPSD4Thread(QObject* parent = nullptr);
    ~TPSD4Thread() override;

    // Connected and initialised by the thread's creator before the thread starts; the thread
    // keeps it for its whole life and frees it with itself.
    std::unique_ptr<TPSD4> Pump;

protected:
    void run() override;

private:
    void StopCycle();
    // True when both exchanges reached the pump and its replies read.
    bool ApplyCommand();
    // A program the pump refused as an invalid operand ("c"): told once (the row shows the
    // pump's error), and a lower top speed handed to the window when the program's fill speed
    // was above the one the pump takes.
    void ReportRefusal();
    // Counts the driver's last exchange into the communication state; true when it reached
    // the pump and its reply read.
    bool CountExchange(bool sent);
    // The status query between program changes; true when the pump answered.
    bool PollStatus();
    // Brings the row state and the dose up to the error of the last status the pump gave.
    void ReportPumpError();
    // The pump's state after the cycle (the program it last took, while it answers) on the
    // reading stream.
    void PublishState();

    CommunicationState fCommunication;
    QString fApplied; // the program the pump last took
    QString fError;   // the pump's error as last reported
    QStringList fChanges; // diagnostic lines of communication changes, logged after the cycle
    bool fResend = false; // the wanted program did not reach the pump
    bool fAnswered = false; // the pump answered in this cycle
    QString fRefused;     // the program last refused
};
