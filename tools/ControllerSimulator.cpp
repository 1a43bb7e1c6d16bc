/*
 * Simulates a serial mass-flow controller that answers text commands for one unit ID, in the
 * manner of a firmware generation picked by name from a table. Answer takes each received line
 * under a mutex, drops lines meant for other units, and hands the rest to Respond, which handles
 * setpoint, gas, identity, unit and set-up commands and passes anything else on to SetUp. Every
 * setpoint change, fault change, factory restore and status frame first calls AdvanceFlow. That
 * call moves the simulated mass flow toward the setpoint with a first-order lag scaled by
 * TimeScale, and adds to the totalizer. Faults set from the test side bend or suppress the
 * replies, and the accessors read the same state under the same mutex.
 */
#include "tools/ControllerSimulator.h"

#include "core/GasItem.h"
#include "core/GasTable.h"

#include <algorithm>
#include <cmath>

namespace {

// The range of setpoint and mass flow in counts: 0 means no flow and 64000 means full scale.
// Setpoints are clamped to this range, and flows are turned into units by dividing by it.
constexpr int kFullScaleCounts = 64000;
// The time constant of the flow's lag, in instrument seconds. After one such second, the flow has
// covered about 63 % of the gap to its target.
constexpr double kFlowLagSeconds = 1.0;
// With the LongReply fault, the status frame is padded until it is longer than this many bytes.
constexpr int kLongReplyBytes = 100;
// Percent of valve drive that holds the full-scale flow.
constexpr double kValveDriveAtFullScale = 70;
// The highest number that the G command accepts. A larger number, a negative one or no digits at
// all gets the "?" reply.
constexpr int kHighestGasNumber = 255;
// A stand-in for the raw ADC counts older firmware answers "DCU" with (alicatlib's device
// matrix records that it does, not what it answers).
constexpr const char* kAdcCountsReply = "+032768";

// Parses a non-empty run of decimal digits (at most nine), or returns -1.
int DigitsValue(const QByteArray& text)
{
    // The nine-digit limit keeps toInt within a 32-bit int, so that an overlong run of digits is
    // refused rather than overflowing.
    if (text.isEmpty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return text.toInt();
}

QByteArray Format(const char* pattern, double value)
{
    // Formats a single double with a printf pattern and returns Latin-1 bytes, ready to join into
    // a reply.
    return QString::asprintf(pattern, value).toLatin1();
}

// The generations, from recordings of real units in GraysonBellamy/alicatlib
// (tests/fixtures/responses/*.txt and tests/fixtures/device_matrix.yaml, captured 2026-04-17)
// and the Alicat Serial Primer (Feb 2023, Rev. 2) for the firmware each command needs.
const std::vector<SimulatedFirmware> kFirmware = {
    {"counts", "10v20.0-R24 Jan  9 2025,15:04:07", false, "count", 62, 0, "%+06.0f", "%+06.0f", "MC", true, false, true,
     true, false, "this program's earlier simulator: a 10v20 whose display is set to counts"},
    {"10v20", "10v20.0-R24 Jan  9 2025,15:04:07", false, "SCCM", 12, 1, "%+07.2f", "%+07.2f", "MC", true, false, true,
     true, false, "MC-500SCCM-D, 10v20.0-R24: ve_v10.txt, manufacturing_info_mc.txt, dataframe_format_mc.txt, "
                  "engineering_units_mc.txt, full_scale_mc.txt"},
    {"8v17", "8v17.0-R23 Nov 27 2019,15:28:45", false, "SLPM", 7, 0.001, "%+07.2f", "%+07.2f", "MCR", false, false, true,
     false, false, "MCR-200SLPM-D, 8v17.0-R23: ve_v8.txt, manufacturing_info_v8.txt, dataframe_format_v8.txt; "
                   "device_matrix.yaml (DCU refused, LSS answered with the data frame)"},
    {"6v21", "6v21.0-R22", false, "SLPM", 7, 0.001, "%+07.1f", "%06.1f", "MCR", false, true, true, false, true,
     "MCR-775SLPM-D, 6v21.0-R22: dataframe_format_6v.txt; device_matrix.yaml (DCU gives ADC counts, FPF taken)"},
    {"5v12", "5v12.0-R22", true, "SCCM", 12, 1, "%+07.1f", "%06.1f", "MC", false, true, false, false, true,
     "MC-500SCCM-D, 5v12.0-R22: manufacturing_info_v1_v7.txt, dataframe_format_v1_v7.txt, poll_v1_v7.txt; "
     "device_matrix.yaml (FPF refused, DCU gives ADC counts)"},
};

} // namespace

// Gives the whole firmware table, in the order in which it is declared.
const std::vector<SimulatedFirmware>& SimulatedFirmwareRows()
{
    return kFirmware;
}

// Looks a row up by its exact name. An unknown name gives nullptr, which the constructor turns
// into the first row.
const SimulatedFirmware* FindSimulatedFirmware(const QString& name)
{
    for (const SimulatedFirmware& row : kFirmware)
        if (name == QLatin1String(row.Name))
            return &row;
    return nullptr;
}

// An unknown Firmware name falls back to the first row. The setpoint starts in counts only when
// that row has a UnitsPerSccm of zero.
ControllerSimulator::ControllerSimulator(ControllerSimulatorOptions options)
    : fOptions(std::move(options)),
      fFirmware(FindSimulatedFirmware(fOptions.Firmware) ? *FindSimulatedFirmware(fOptions.Firmware) : kFirmware.front()),
      fSetpointInCounts(fFirmware.UnitsPerSccm == 0)
{
}

// Numbers 0 to 13 take the built-in short names. Other numbers take the gas table's short name,
// but only when it has no space, because a space would split the field in the space-separated
// status frame. Anything else becomes "G" followed by the number.
QString ControllerSimulator::GasLabel(int gasNumber)
{
    static const char* const kShortNames[] = {"Air", "Ar", "CH4", "CO", "CO2", "C2H6", "H2",
                                              "He", "N2", "N2O", "Ne", "O2", "C3H8", "nC4H10"};
    if (gasNumber >= 0 && gasNumber < int(std::size(kShortNames)))
        return QString::fromLatin1(kShortNames[gasNumber]);
    // Never a number: a number would read as the totalizer of a line without one.
    TGasItem gas;
    if (TryGetGas_ID(gasNumber, gas) && !gas.NameShort.contains(u' '))
        return gas.NameShort;
    return QStringLiteral("G%1").arg(gasNumber);
}

void ControllerSimulator::SetFaults(const ControllerFaults& faults)
{
    std::lock_guard lock(fMutex);
    // The flow so far followed the faults until now.
    AdvanceFlow();
    fFaults = faults;
}

// Returns a copy made under the lock, so a caller never sees a half-written fault set.
ControllerFaults ControllerSimulator::Faults() const
{
    std::lock_guard lock(fMutex);
    return fFaults;
}

// Like the other accessors, this locks the same mutex as Answer, so a test reading the state never
// meets a command that is only half processed.
int ControllerSimulator::SetpointCounts() const
{
    std::lock_guard lock(fMutex);
    return fSetpoint;
}

int ControllerSimulator::GasNumber() const
{
    std::lock_guard lock(fMutex);
    return fGas;
}

double ControllerSimulator::MassFlowCounts() const
{
    std::lock_guard lock(fMutex);
    return fMassFlow;
}

// Counts every setpoint command received, including those ignored under the IgnoreSetpoints fault.
int ControllerSimulator::SetpointCommandCount() const
{
    std::lock_guard lock(fMutex);
    return fSetpointCommands;
}

std::optional<SimulatorReply> ControllerSimulator::Answer(const QByteArray& line)
{
    std::lock_guard lock(fMutex);
    // Empty lines (the CR CR of the command sender) and other units' commands go unanswered.
    const QByteArray command = line.toUpper();
    // Matching is done on the upper-cased line, so a lower-case unit ID or command is handled like
    // its upper-case form. With NoReply, nothing is sent back at all.
    if (command.isEmpty() || command[0] != fOptions.UnitID || fFaults.NoReply)
        return std::nullopt;
    // Respond runs even when a FixedReply is set, so the command still changes the state while its
    // true answer is thrown away.
    QByteArray reply = Respond(command.mid(1));
    if (!fFaults.FixedReply.isEmpty())
        reply = fFaults.FixedReply;
    // Each reply ends in CR and carries the fault's delay, which the host applies before sending
    // it.
    return SimulatorReply{reply + '\r', fFaults.ReplyDelayMs};
}

QByteArray ControllerSimulator::Respond(const QByteArray& command)
{
    const QByteArray id(1, fOptions.UnitID);
    // The bare unit ID is a poll and gets the status frame.
    if (command.isEmpty())
        return StatusLine();

    // A command made only of digits is a setpoint in counts. For example, "32000" sets half of
    // full scale, and "70000" is clamped to 64000.
    if (const int counts = DigitsValue(command); counts >= 0) {
        SetSetpoint(counts);
        return StatusLine();
    }
    // "SP..." is left to the later branches. In counts mode the value is taken as counts.
    // Otherwise it is a share of the full scale in the firmware's unit: with a full scale of 500,
    // "S 250" gives 250 / 500 * 64000 = 32000 counts.
    if (command.startsWith("S ") || (command.startsWith('S') && command.size() > 1 && command[1] != 'P')) {
        bool read = false;
        const double value = command.mid(1).trimmed().toDouble(&read);
        if (!read || value < 0)
            return id + " ?";
        SetSetpoint(int(std::lround(fSetpointInCounts ? value : value / FullScaleInUnit() * kFullScaleCounts)));
        return StatusLine();
    }
    if (command.startsWith('G')) {
        const int gas = DigitsValue(command.mid(1).trimmed());
        if (gas < 0 || gas > kHighestGasNumber)
            return id + " ?";
        fGas = gas;
        return StatusLine();
    }
    if (command == "VE")
        return id + "   " + fFirmware.Version;
    if (command == "??M*")
        return ManufacturerLines();
    if (command == "??M5")
        return id + " M05 Serial Number " + fOptions.Serial.toLatin1();
    if (command == "??D*")
        return FrameDescription();
    // Only firmware that takes full-scale queries answers. The reply gives the full scale, the
    // unit code and the unit name.
    if (command.startsWith("FPF ")) {
        if (!fFirmware.TakesFullScale)
            return id + " ?";
        // The controller's own unit; counts are no full scale, so a counts display answers in SCCM.
        if (fSetpointInCounts && fFirmware.UnitsPerSccm == 0)
            return id + ' ' + Format("%+.2f", fOptions.FullScale) + " 12 SCCM";
        return id + ' ' + Format("%+.2f", FullScaleInUnit()) + ' ' + QByteArray::number(fFirmware.FlowUnitCode) + ' '
               + fFirmware.FlowUnit;
    }
    // UnitCommand decides, according to the firmware, whether to refuse the command or answer it.
    if (command.startsWith("DCU "))
        return UnitCommand(command);
    // The flag drops any L command here, including LSS, so LSS never reaches SetUp on firmware
    // that locks on L.
    if (fFirmware.LocksOnL && command.startsWith('L')) {
        // 1v-7v firmware reads any L... as "lock the display" and answers with the data frame.
        fLocked = true;
        return StatusLine();
    }
    if (fFirmware.LocksOnL && command == "U") {
        fLocked = false;
        return StatusLine();
    }
    return SetUp(command);
}

// Handles the set-up commands. Firmware without them answers any LSS command with the data frame
// and everything else with "?".
QByteArray ControllerSimulator::SetUp(const QByteArray& command)
{
    const QByteArray id(1, fOptions.UnitID);
    if (!fFirmware.TakesSetUp)
        return command.startsWith("LSS") ? StatusLine() : id + " ?";
    if (command == "FACTORY RESTORE ALL") {
        // The flow is brought up to now under the old setpoint before the reset, so the time that
        // has passed is not credited to setpoint 0.
        AdvanceFlow();
        fSetpoint = 0;
        fGas = 0;
        fPressureInBarA = false;
        // The setpoint unit returns to the firmware's default: counts only where UnitsPerSccm is
        // zero. The display lock is not touched.
        fSetpointInCounts = fFirmware.UnitsPerSccm == 0;
        return id + " Factory values have been restored.";
    }
    if (command == "LSS U" || command == "SPUE 0")
        return id + " U";
    return id + " ?";
}

QByteArray ControllerSimulator::UnitCommand(const QByteArray& command)
{
    const QByteArray id(1, fOptions.UnitID);
    // Firmware that answers DCU with ADC counts gives the same fixed reply whatever the rest of
    // the command says, and changes nothing.
    if (fFirmware.DcuGivesAdcCounts)
        return id + ' ' + kAdcCountsReply;
    if (!fFirmware.TakesUnitCommands)
        return id + " ?";
    const QByteArray flowUnit = QByteArray::number(fFirmware.FlowUnitCode) + ' ' + fFirmware.FlowUnit;
    // Only these exact command strings are recognised. The two set forms switch the setpoint to
    // counts or the pressure to barA for good, until a factory restore. The two read forms report
    // the current unit, and any other DCU command gets "?".
    if (command == "DCU 37 62") {
        fSetpointInCounts = true;
        return id + " 62 count";
    }
    if (command == "DCU 2 7") {
        fPressureInBarA = true;
        return id + " 7 barA";
    }
    if (command == "DCU 5")
        return id + ' ' + flowUnit;
    if (command == "DCU 37")
        return id + ' ' + (fSetpointInCounts ? QByteArray("62 count") : flowUnit);
    return id + " ?";
}

// Builds the multi-line identity reply. Each line starts with the unit ID and two spaces, and the
// lines are joined by CR with none at the end, because Answer adds the last one. A counts row
// gives its model in SCCM at the options' full scale, since counts cannot name a model size.
QByteArray ControllerSimulator::ManufacturerLines() const
{
    const QByteArray id = QByteArray(1, fOptions.UnitID) + "  ";
    const QByteArray unit = fFirmware.UnitsPerSccm == 0 ? QByteArray("SCCM") : QByteArray(fFirmware.FlowUnit);
    const double scale = fFirmware.UnitsPerSccm == 0 ? fOptions.FullScale : FullScaleInUnit();
    const QByteArray model = QByteArray(fFirmware.ModelPrefix) + '-' + QByteArray::number(scale) + unit + "-D";
    // Only the part of the version string before the first space becomes the software revision.
    const QByteArray version = QByteArray(fFirmware.Version).split(' ').first();
    const QByteArrayList lines = {"M00 ALICAT SCIENTIFIC", "M01 www.alicat.com", "M02 Ph   520-290-6060",
                                  "M03 info@alicat.com", "M04 Model Number " + model,
                                  "M05 Serial Number " + fOptions.Serial.toLatin1(), "M06 Date Manufactured 03/02/2025",
                                  "M07 Date Calibrated   03/02/2025", "M08 Calibrated By     BL",
                                  "M09 Software Revision " + version};
    QByteArray reply;
    for (const QByteArray& line : lines)
        reply += (reply.isEmpty() ? QByteArray() : QByteArray("\r")) + id + line;
    return reply;
}

// Describes the status frame's columns. The newer layout follows the current pressure and setpoint
// units, so it changes after DCU or a factory restore. The legacy layout only writes the full
// scale in as the maximum, for example 500 as "+0500.0".
QByteArray ControllerSimulator::FrameDescription() const
{
    const QByteArray id(1, fOptions.UnitID);
    const QByteArray flowLabel = fFirmware.FlowUnit;
    // A unit code of 12, for example, becomes "012 02 " followed by the unit name.
    const QByteArray unit = QString::asprintf("%03d 02 ", fFirmware.FlowUnitCode).toLatin1() + flowLabel;
    const QByteArray setpoint = fSetpointInCounts ? QByteArray("062 02 count") : unit;
    QByteArrayList lines;
    if (fFirmware.LegacyDescription) {
        const QByteArray top = Format("%+07.1f", FullScaleInUnit());
        lines = {"  D00 NAME_______ TYPE_____ MinVal_  MaxVal_  UNITS__",
                 "  D01 Unit ID     char         A         Z         na",
                 "  D02 Pressure    signed    +000.00  +160.00     PSIA",
                 "  D03 Temperature signed    -010.00  +050.00        C",
                 "  D04 Volumetric  signed    +0000.0  " + top + "      CCM",
                 "  D05 Mass        signed    +0000.0  " + top + "     " + flowLabel,
                 "  D06 SetPoint    signed    +0000.0  " + top + "     " + flowLabel,
                 "  D07 Gas         string        Air       D2       na",
                 "  D08 Error       string         na      ADC       na",
                 "  D09 Status      string         na      LCK       na",
                 "  D10 Status      string         na      MOV       na"};
    } else {
        lines = {" D00 ID_ NAME______________________ TYPE_______ WIDTH NOTES___________________",
                 " D01 700 Unit ID                    string          1",
                 " D02 002 Abs Press                  s decimal     7/2 " + QByteArray(fPressureInBarA ? "007 02 barA" : "010 02 PSIA"),
                 " D03 003 Flow Temp                  s decimal     7/2 002 02 `C",
                 " D04 004 Volu Flow                  s decimal     7/2 " + unit,
                 " D05 005 Mass Flow                  s decimal     7/2 " + unit,
                 " D06 037 Mass Flow Setpt            s decimal     7/2 " + setpoint,
                 " D07 703 Gas                        string          6",
                 " D08 701 *Error                     string          3 ADC",
                 " D09 702 *Status                    string          3 HLD",
                 " D10 702 *Status                    string          3 LCK"};
    }
    QByteArray reply;
    for (const QByteArray& line : lines)
        reply += (reply.isEmpty() ? QByteArray() : QByteArray("\r")) + id + line;
    return reply;
}

// Counts rows use the count range itself as their full scale. Other rows scale the options' full
// scale by UnitsPerSccm, so with a UnitsPerSccm of 0.001 a full scale of 500 becomes 0.5.
double ControllerSimulator::FullScaleInUnit() const
{
    return fFirmware.UnitsPerSccm == 0 ? kFullScaleCounts : fOptions.FullScale * fFirmware.UnitsPerSccm;
}

void ControllerSimulator::SetSetpoint(int counts)
{
    // The flow so far is advanced under the old setpoint before the new one is counted or applied.
    AdvanceFlow();
    ++fSetpointCommands;
    if (fFaults.IgnoreSetpoints)
        return;
    // Out-of-range counts are clamped rather than refused: -5 becomes 0 and 70000 becomes 64000.
    fSetpoint = std::clamp(counts, 0, kFullScaleCounts);
}

void ControllerSimulator::AdvanceFlow()
{
    const Clock::time_point now = Clock::now();
    // TimeScale is real time per instrument second, as for the pump simulator; 0 settles at once.
    const double real = std::chrono::duration<double>(now - fLastAdvance).count();
    // With a TimeScale of 0.02, one real second is 50 instrument seconds. A TimeScale of 0 turns
    // the interval into 1e9 seconds, which leaves the flow at its target.
    const double seconds = fOptions.TimeScale > 0 ? real / fOptions.TimeScale : 1e9;
    fLastAdvance = now;
    // The flow heads for what the supply allows; a supply that fails part way through the
    // interval makes two stretches of it.
    const double limited = std::min(double(fSetpoint), SupplyCounts());
    const double from = fElapsedS;
    fElapsedS += seconds;
    if (fFaults.SupplyFailAfterS && fElapsedS > *fFaults.SupplyFailAfterS) {
        // An interval from 10 s to 16 s with a failure at 12 s approaches the limit for 2 s and
        // then 0 for 4 s. If the failure lay before the start, failAt equals the start and the
        // first stretch is empty.
        const double failAt = std::max(from, *fFaults.SupplyFailAfterS);
        Approach(limited, failAt - from);
        Approach(0, fElapsedS - failAt);
    } else {
        Approach(limited, seconds);
    }
}

double ControllerSimulator::SupplyCounts() const
{
    // Once the failure time has passed, no gas gets through, whatever limit is set.
    if (fFaults.SupplyFailAfterS && fElapsedS > *fFaults.SupplyFailAfterS)
        return 0;
    // The limit is a percentage of full scale: 50 % allows 32000 counts.
    return fFaults.SupplyLimitPct / 100 * kFullScaleCounts;
}

void ControllerSimulator::Approach(double target, double seconds)
{
    const double before = fMassFlow;
    // An exponential step toward the target. For one lag second the factor is 1 - e^-1, about
    // 0.63, so a flow of 0 heading for 64000 reaches about 40450.
    fMassFlow += (target - fMassFlow) * (1 - std::exp(-seconds / kFlowLagSeconds));
    // The totalizer adds the mean of the old and new flow, as a share of full scale, times the
    // full scale and the interval in minutes. A steady 32000 counts for 60 s with a full scale of
    // 500 adds 250.
    fTotalizer += (before + fMassFlow) / 2 / kFullScaleCounts * fOptions.FullScale * seconds / 60;
}

QByteArray ControllerSimulator::StatusLine()
{
    AdvanceFlow();
    const auto number = [](double value) { return Format("%+07.2f", value); };
    const double perCount = FullScaleInUnit() / kFullScaleCounts;
    QByteArrayList fields;
    fields << QByteArray(1, fOptions.UnitID) << number(fPressureInBarA ? 1.01 : 14.70) << number(25.0);
    // A short reply stops after the ID, pressure and temperature, and leaves out the flow fields.
    if (fFaults.ShortReply)
        return fields.join(' ');
    // Fields after the temperature: volumetric flow, mass flow, setpoint, an optional totalizer,
    // an optional valve drive, the gas, any fault status codes, and LCK while the display is
    // locked.
    const double setpointCounts = fSetpoint;
    // A counts display still shows the volumetric flow in its engineering unit (SCCM here).
    fields << (fFirmware.UnitsPerSccm == 0 ? number(fMassFlow / kFullScaleCounts * fOptions.FullScale)
                                           : Format(fFirmware.FlowFormat, fMassFlow * perCount))
           << (fFaults.NonNumericFields ? QByteArray("+--.--") : Format(fFirmware.FlowFormat, fMassFlow * perCount))
           << (fSetpointInCounts ? Format("%+06.0f", setpointCounts) : Format(fFirmware.SetpointFormat, setpointCounts * perCount));
    if (fOptions.Layout != ControllerStatusLayout::NoTotalizer)
        fields << number(fTotalizer);
    if (fOptions.Layout == ControllerStatusLayout::ValveDrive)
        // Short of gas, the controller opens its valve fully and still does not reach the setpoint.
        fields << number(fSetpoint > SupplyCounts() ? 100 : kValveDriveAtFullScale * fMassFlow / kFullScaleCounts);
    fields << GasLabel(fGas).toLatin1();
    for (const QString& code : fFaults.StatusCodes)
        fields << code.toLatin1();
    // LCK is added only once, even when the faults already list it.
    if (fLocked && !fFaults.StatusCodes.contains(QStringLiteral("LCK")))
        fields << "LCK";
    QByteArray line = fields.join(' ');
    // With the LongReply fault, the frame is padded with zero fields until it is longer than
    // kLongReplyBytes.
    while (fFaults.LongReply && line.size() <= kLongReplyBytes)
        line += " +000.00";
    return line;
}
