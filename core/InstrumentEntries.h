#pragma once
// The lab's instrument file as text: one "[instrument]" section per instrument, one
// "field = value" line per field, "#" or ";" starting a comment line. A plain INI dialect
// read line by line, so that every error can name its line and field, and so that the
// example written on first run can explain itself in comments. The reader is a pure
// function of the text; the simulators link it without the device runtime.
//
//   [instrument]
//   serial = 142003
//   type = MFC-A              MFC-A, MFC-B, MFC-C, MFC-D or Pump
//   name = Blendor 1          name or role (the instrument set it belongs to)
//   colour = Red              a standard colour name or #RRGGBB
//   full_scale_sccm = 5000    controllers: full scale in standard cm³/min
//   baud = 115200             controllers, optional: 19200 or 115200 (the rate found)
//   syringe_ul = 12.5         pumps: syringe volume in µl
//   fluid_temperature_c = 21  pumps, optional (21)
//   max_flow_ulpm = 1000      pumps, optional (1000): full-scale dose rate in µl/min
//   max_speed = 5800          pumps, optional (6000): the highest plunger speed V it takes
//   segment = 0.5 20 Ramp     optional, once per line of the device's segment program
//   alarm_enabled = yes       optional (yes): whether the instrument's alarms are watched
//   alarm_action = none       optional (none): none, zero or stop_all when an alarm is raised
//   alarm_delay_s = 10        optional (10): how long a deviation (or a pump's idleness) lasts
//   alarm_tolerance_fs_pct = 2, alarm_tolerance_setpoint_pct = 5, alarm_settling_s = 5
//                             controllers, optional: the flow deviation rule's limits
#include "core/AlarmSettings.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// The highest plunger speed (V) a dispensing program uses unless the instrument file says less.
inline constexpr int DefaultPumpMaxSpeed = 6000;
// The line rates a controller can run at.
inline constexpr int ControllerBauds[] = {19200, 115200};

enum class InstrumentKind : std::uint8_t { MFCA, MFCB, MFCC, MFCD, Pump };

struct InstrumentEntry {
    int Line = 0; // of its "[instrument]" header; 0 for an entry that was not read from a file
    QString Serial;
    InstrumentKind Kind = InstrumentKind::MFCA;
    QString Name;
    std::uint32_t Color = 0; // ARGB
    double FullScale_sccm = 0;
    double Syringe_ul = 0;
    double FluidTemperatureC = 21;
    double MaxFlow_ulpm = 1000;
    int Baud = 0;           // controllers: the line rate; 0 = the rate the device search found
    int MaxSpeed = DefaultPumpMaxSpeed; // pumps: the highest speed code a program may use
    QStringList Segments; // the segment program, one line each
    TAlarmSettings Alarm;

    bool IsPump() const { return Kind == InstrumentKind::Pump; }
};

struct InstrumentFileError {
    int Line = 0;
    QString Field; // the field name, or the text of a line that is no field at all
    QString Reason;
};

struct InstrumentFileContent {
    std::vector<InstrumentEntry> Entries;
    std::vector<InstrumentFileError> Errors; // in line order; the entries are unusable when any
};

InstrumentFileContent ParseInstrumentFile(const QString& text);

// The whole file: an explanatory comment, then every entry. Reads back as the same entries.
QString InstrumentFileText(const std::vector<InstrumentEntry>& entries);
// One entry's section, as it stands in the file.
QString InstrumentEntryText(const InstrumentEntry& entry);

// "MFC-A" … "MFC-D", "Pump": the type field's values.
QString InstrumentKindName(InstrumentKind kind);

// The serial number proper: the last run of digits in a serial text ("PSD4 23011001" gives
// "23011001"), empty when it holds none. Instruments are told apart by it.
QString SerialNumberOf(const QString& serial);
// Whether the serial number of `serial` stands in `text` as a whole number, neither preceded
// nor followed by another digit ("A M05 Serial Number 142001" holds 142001, "1420019" does not).
bool SerialNumberIn(const QString& serial, const QString& text);
