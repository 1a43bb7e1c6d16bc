#pragma once
// The driver of one Alicat mass flow controller on its serial port, its reading record, and
// the stand-alone command sender used by the device search and the tools.
#include "instruments/ControllerProfile.h"
#include "instruments/AlicatReplies.h"
#include "instruments/ControllerStatusCodes.h"
#include "instruments/SerialPort.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

enum class TAlicatInitialize { TAIBlendorDampor };

// One reading of a controller plus the values the caller wants applied.
struct TAlicatData {
    double DataTime = 0; // days since 1899-12-30
    double Pressure = 0;
    double Temp = 0;
    double FlowRate_vol = 0;
    // The mass flow and the setpoint as the controller's profile converts them from the unit
    // it reports, in counts of its full scale (64000 = full scale); 0 and not Known when the
    // profile cannot tell.
    double FlowRate_mass = 0;
    double SetpointFromDevice = 0;
    bool FlowKnown = false;
    bool SetpointKnown = false;
    double Totalizer = 0;
    QString GasSN;
    TAlicatErrors ErrorFlags;
    QString Raw;
    double Setpoint_pct = 0;
    double MaxFlowgpm = 0;
    std::int32_t GasID = 0;
    QString GasDescription;
    std::uint32_t GasLiveSource = 0;

    // The descriptions of the set flags, one per line (CR LF between them); true when any.
    bool Errors(QString& Desc) const;
};

// Why the driver's last status read (or an initialisation nothing answered) failed.
struct TAlicatFailure {
    QString Status;          // the transport's status; empty when the controller answered
    bool Unreadable = false; // it answered, but the reply does not read as a status line
    QString Reply;           // the unreadable reply
};

class TAlicatMFC {
public:
    TAlicatMFC();
    TAlicatMFC(const TAlicatMFC&) = delete;
    TAlicatMFC& operator=(const TAlicatMFC&) = delete;

    TSerialPort& COM() { return *aPort; }
    const TSerialPort& COM() const { return *aPort; }
    std::uint64_t ModbusAddr() const { return aModbusAddr; }
    void SetModbusAddr(std::uint64_t value) { aModbusAddr = value; }
    QChar DeviceID() const { return aDeviceID; }
    void SetDeviceID(QChar value) { aDeviceID = value; }

    // Learns the controller's profile (firmware, manufacturer information, data frame, units)
    // and sets it up: factory values, serial control, setpoint in counts, pressure in barA,
    // setpoint 0, each step only where the firmware takes it. True when every checked reply
    // matched. InitializeReport then tells the operator each step that did not, with its reply,
    // what the controller lacks when it rejected one, and each step skipped for its firmware
    // with what that costs. When no step got an answer, LastFailure holds the first step's
    // transport status and InitializeAnswered() is false.
    bool Initialize(TAlicatInitialize Scheme);
    bool InitializeAnswered() const { return fInitializeAnswered; }
    // Selects gas theData.GasID (0 to 210) unless it is already selected, then reads the
    // full scale (where the firmware answers the query) and its grams per minute for the gas
    // into MaxFlow_gpm. A full-scale query that went unanswered is asked again at a later
    // call, gas change or not, once a status read was answered.
    bool ChangeGas(TAlicatData& theData);
    // Polls the status line into theData; false (theData untouched, LastFailure set) when the
    // exchange fails or a number in the reading does not read.
    bool ReadStatus(TAlicatData& theData);
    // Sends theData.Setpoint_pct as counts (64000 = 100 %), brought into 0 … 100 % first
    // (logged when it had to be), and reads the setpoint back from the data frame it answers:
    // SetpointRefusal then says why the controller did not take it, or is empty (its caller
    // logs a refusal, once per change rather than at every resend).
    bool ApplySetpoint_pct(TAlicatData& theData);
    // Whether a setpoint read back matches the one wanted (both in counts of full scale),
    // within what the setpoint field's unit and resolution allow.
    bool SetpointMatches(double device_counts, double wanted_counts) const;
    // The counts the driver sends for a setpoint in percent.
    static double SetpointCounts(double setpoint_pct);

    QString Role;
    std::int32_t GasID = -1; // the gas last selected on the controller; -1 none yet
    double MaxFlow_gpm = 0;
    // Set once the full scale was asked for or found to be out of the firmware's reach; the
    // reply to the last query, or its transport status, or why it was not asked.
    bool FullScaleAsked = false;
    QString FullScaleReply;
    // Counts the initialisations and full-scale queries, the only times the profile, the full
    // scale and its reply change: whoever reports them need look again only when it moved.
    int ProfileUpdates = 0;
    // What the controller told about itself; rebuilt at every initialisation.
    ControllerProfile Profile;
    // Empty when the profile gives flows, else the row state ("flow unit unknown").
    QString FlowCondition() const;
    QStringList InitializeReport;
    TAlicatFailure LastFailure;
    QString SetpointRefusal;

private:
    QString PortName() const;
    // One exchange of Initialize on the driver's port; true when it was answered.
    bool Ask(const QString& command, bool severalLines, QString& status, QString& reply);
    // Reads firmware, manufacturer information, the data frame and its units into Profile.
    void LearnFirmware(QString& firstStatus);
    void LearnFrame();
    // Converts the reading's mass flow and setpoint through the profile.
    void ConvertThroughProfile(const AlicatStatusLine& line, TAlicatData& theData) const;
    double SelectedMolarMass() const;
    void UpdateFullScaleGrams();
    // Asks the full scale (where the firmware takes the query) and updates MaxFlow_gpm.
    void ReadFullScale();

    std::unique_ptr<TSerialPort> aPort;
    std::uint64_t aModbusAddr = 0;
    QChar aDeviceID;
    bool fInitializeAnswered = true;
    bool fFullScaleUnanswered = false;
};

// The reply time-out SendASCII gives its temporary port: 2500 ms by default; and the margin
// the device search's probes allow beyond the wire time of the reply they expect (150 ms: a
// controller answers within a few milliseconds). Process-wide, so tests and simulated runs can
// give up on a silent port sooner, or allow a busy machine more.
struct SendASCIITimings {
    std::uint32_t ReadoutTimeoutMS = 2500;
    std::uint32_t ProbeMarginMS = 150;
};
SendASCIITimings CurrentSendASCIITimings();
// Installs new timings and returns the previous ones.
SendASCIITimings SetSendASCIITimings(const SendASCIITimings& timings);

// Sends Command + CR at 19200 baud (or Baud) to the port named PortName on a port object of
// its own, borrowing the port from a worker that holds it. Reply gets the trimmed reply (all
// its lines with SeveralLines, read until the line stays quiet); Status the transport's
// status followed by CR and the duration. True when the exchange succeeded. ReplyTimeoutMS,
// when given, replaces the process-wide reply time-out (the search's probes).
bool SendASCII(const QString& PortName, const QString& Command, bool WaitForResponse, QString& Status,
               QString& Reply);
bool SendASCII(const QString& PortName, std::int32_t Baud, bool SeveralLines, const QString& Command, QString& Status,
               QString& Reply, std::uint32_t ReplyTimeoutMS = 0);
// The same exchange on a port the caller owns (a driver's own, which its worker holds open).
bool SendASCII(TSerialPort& Port, bool SeveralLines, const QString& Command, QString& Status, QString& Reply);
