#pragma once
// The bench set-up file: what an operator configured on the bench, to be put back after a
// restart. One "[instrument]" section per instrument, known by its serial number, with its
// configuration, segment program and direct setpoint, then a "[mixtures]" section with the
// Mixtures page's recipe; "field = value" lines, "#" starting a comment line. The first field
// is the version of the format, so that an older program refuses a newer file rather than
// read it wrongly.
//
//   version = 1
//   saved = 2026-12-13T14:05:07+01:00
//
//   [instrument]
//   serial = 142002
//   type = MFC-B                         MFC-A ... MFC-D, MFC (simulated) or Pump
//   name = Blendor 1
//   colour = Red                         a standard colour name or #RRGGBB
//   gas = N2                             controllers: the gas's short name, or none
//   unit = ml/min                        controllers: the flow unit's name
//   unit_type = volume                   controllers: volume or mass
//   reference_temperature_c = 0          controllers
//   reference_pressure_bara = 1.01325    controllers
//   fluid = H2O                          pumps: the fluid's short name, or none
//   syringe_ul = 250                     pumps: one of the pump's syringes
//   fluid_temperature_c = 21             pumps
//   direct_setpoint = 40                 the direct control page's setpoint
//   segment = 0 25 Step                  once per line of the segment program
//
//   [mixtures]
//   recipe = COM6 50                     once per line of the recipe
//
// Reading is all or nothing: the first fault refuses the whole file, naming its line and
// field. A set-up written here reads back as the same set-up. Pure text work.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

inline constexpr int BenchSetupVersion = 1;

struct TBenchInstrument {
    QString Serial;
    QString Type; // "MFC-A" ... "MFC-D", "MFC", "Pump"
    QString Name;
    std::uint32_t Color = 0; // ARGB
    int FluidID = -1;        // the gas or fluid's number in the gas table; -1 none
    // Controllers.
    QString Unit;
    bool UnitInGrams = false;
    double ReferenceTemperatureC = 0;
    double ReferencePressure_BarA = 0;
    // Pumps.
    double Syringe_ul = 0;
    double FluidTemperatureC = 0;
    double DirectSetpoint = 0;
    QStringList Segments; // the segment program, one line each

    bool IsPump() const { return Type == QStringLiteral("Pump"); }
    bool operator==(const TBenchInstrument&) const = default;
};

struct TBenchSetup {
    QDateTime Saved;
    std::vector<TBenchInstrument> Instruments;
    QStringList Recipe; // the Mixtures page's recipe, one line each

    bool operator==(const TBenchSetup&) const = default;
};

struct TBenchSetupReading {
    std::optional<TBenchSetup> Setup; // none: refused
    int Line = 0;
    QString Field;
    QString Reason;
};

TBenchSetupReading ReadBenchSetup(const QString& text);
QString BenchSetupText(const TBenchSetup& setup);
