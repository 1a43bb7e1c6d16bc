#pragma once
// A stand-in for one Alicat mass flow controller speaking its ASCII protocol. Commands (each
// after the unit id letter, ended by CR, LF or CR LF; a line for another unit id gets no
// answer, an empty line is ignored; lower case is read as upper case, as the instrument does):
//   (nothing)              the data frame
//   <n>                    setpoint n counts (64000 = full scale), answered with the data frame
//   S <value>              setpoint in the unit of the setpoint field, answered likewise
//   G <n>                  gas select, answered with the data frame
//   VE                     the firmware version, e.g. "A   10v20.0-R24 Jan  9 2025,15:04:07"
//   ??M*                   manufacturer information, lines M00 to M09 (M05 the serial number)
//   ??M5                   one of those lines, e.g. "A M05 Serial Number 142001"
//   ??D*                   the data frame description, in the form of the firmware
//   FPF <stat> [<unit>]    full scale in the unit the controller shows, e.g. "A +500.00 12 SCCM"
//   DCU <stat> [<unit>]    a statistic's unit ("DCU 37 62": setpoint in counts; "DCU 2 7":
//                          pressure in barA)
//   FACTORY RESTORE ALL, LSS U, SPUE 0   the rest of the initialisation
//   L..., U                lock and unlock the front display (LCK in the data frame)
//   anything else          the instrument's error reply "A ?"
// Which of these a controller takes, and how it answers, is its firmware's row (see
// SimulatedFirmwareRows in the .cpp, each row with its source).
// Data frame: "A <pressure> <temperature> <volumetric flow> <mass flow> <setpoint> [<totalizer>
// [<valve drive>]] <gas> [codes]", flows in the unit the firmware's row shows, setpoint in
// counts once set so; controllers without the totalizer option leave it out, those that
// report their valve drive add it after the totalizer. The mass flow follows the setpoint
// with a first-order lag (one second at time scale 1). Faults can be switched on at any time,
// from any thread. The supply faults act on the gas rather than the line: the controller
// still answers and still reports the setpoint it was given, but the flow it can reach is
// capped (an emptying cylinder, a blocked line) or, from a time on, none at all; short of gas, its
// valve drive shows it fully open.
#include "tools/SimulatorHost.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

enum class ControllerStatusLayout { Totalizer, NoTotalizer, ValveDrive };

// One firmware generation as the simulator models it.
struct SimulatedFirmware {
    const char* Name;            // the --firmware name: "counts", "10v20", "8v17", "6v21", "5v12"
    const char* Version;         // the VE answer after the unit id
    bool LegacyDescription;      // ??D* in the 5v12 table form
    const char* FlowUnit;        // the unit its data frame shows flows in
    int FlowUnitCode;
    double UnitsPerSccm;         // flow unit per SCCM (counts: per full scale, see the .cpp)
    const char* FlowFormat;      // printf form of the flow fields
    const char* SetpointFormat;  // printf form of the setpoint field in the flow unit
    const char* ModelPrefix;     // "MC" or "MCR": the model number is <prefix>-<full scale><unit>-D
    bool TakesUnitCommands;      // DCU (10v05 on); before, "DCU" answers raw ADC counts or "?"
    bool DcuGivesAdcCounts;
    bool TakesFullScale;         // FPF (6v00 on)
    bool TakesSetUp;             // FACTORY RESTORE ALL, LSS, SPUE (10v05 on)
    bool LocksOnL;               // 1v-7v: a command beginning with L locks the front display
    const char* Source;
};

// The rows, "counts" first (the default).
const std::vector<SimulatedFirmware>& SimulatedFirmwareRows();
// The row named name, or nullptr.
const SimulatedFirmware* FindSimulatedFirmware(const QString& name);

struct ControllerSimulatorOptions {
    QString Serial = QStringLiteral("142001");
    double FullScale = 50.0; // SCCM: standard cubic centimetres per minute at 25 °C and 1.01325 bar
    double TimeScale = 1.0; // real time per instrument second: 0.1 runs the flow response ten times faster
    char UnitID = 'A'; // an upper-case letter
    ControllerStatusLayout Layout = ControllerStatusLayout::Totalizer;
    QString Firmware = QStringLiteral("counts"); // a SimulatedFirmwareRows() name
    int Baud = 0; // the line rate it listens at (SimulatorHost); 0 for any
};

struct ControllerFaults {
    bool NoReply = false;       // silent to everything
    QByteArray FixedReply;      // when set: the answer to every command (e.g. "A U"), without CR
    bool ShortReply = false;    // status line cut after the temperature
    bool NonNumericFields = false; // mass flow field unreadable as a number
    QStringList StatusCodes;    // appended after the gas label, joined by one blank
    bool LongReply = false;     // status line padded beyond 80 bytes
    bool IgnoreSetpoints = false; // takes no setpoint from the line (its setpoint source is analog)
    int ReplyDelayMs = 0;
    double SupplyLimitPct = 100; // the most the supply lets through, in % of full scale
    std::optional<double> SupplyFailAfterS; // instrument seconds since start; then no flow at all
};

class ControllerSimulator : public LineProtocol {
public:
    explicit ControllerSimulator(ControllerSimulatorOptions options = {});

    std::optional<SimulatorReply> Answer(const QByteArray& line) override;

    void SetFaults(const ControllerFaults& faults);
    ControllerFaults Faults() const;

    int SetpointCounts() const;
    int GasNumber() const;
    double MassFlowCounts() const;
    // How many setpoint commands arrived.
    int SetpointCommandCount() const;

    // The label the status line shows for a gas number (short name, or the number).
    static QString GasLabel(int gasNumber);

private:
    using Clock = std::chrono::steady_clock;

    QByteArray Respond(const QByteArray& command);
    QByteArray SetUp(const QByteArray& command);
    QByteArray UnitCommand(const QByteArray& command);
    QByteArray StatusLine();
    QByteArray ManufacturerLines() const;
    QByteArray FrameDescription() const;
    // The full scale in the flow unit (counts: 64000).
    double FullScaleInUnit() const;
    void SetSetpoint(int counts);
    void AdvanceFlow();
    // The most flow the gas supply allows now, in counts.
    double SupplyCounts() const;
    // The first-order lag towards target over seconds, with the totalizer.
    void Approach(double target, double seconds);

    const ControllerSimulatorOptions fOptions;
    const SimulatedFirmware& fFirmware;
    mutable std::mutex fMutex;
    ControllerFaults fFaults;
    int fSetpoint = 0;
    int fGas = 0;
    double fMassFlow = 0;
    double fTotalizer = 0;
    bool fPressureInBarA = false;
    bool fSetpointInCounts = false;
    bool fLocked = false;
    int fSetpointCommands = 0;
    double fElapsedS = 0; // instrument seconds since start
    Clock::time_point fLastAdvance = Clock::now();
};
