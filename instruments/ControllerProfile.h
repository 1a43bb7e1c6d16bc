#pragma once
// What a mass flow controller told us about itself at initialisation: its firmware, serial
// number and model, the layout of its data frame with the unit of each field, the full scale
// and the standard conditions its standard units refer to. Built by the pure parsers below
// from the replies to VE, ??M*, ??D*, DCU and FPF; the driver reads every data frame through
// it, so a flow is a number only when its unit is known.
#include <QString>
#include <QStringList>
#include <limits>
#include <vector>

// "10v20.0-R24" reads as 10, 20. Firmware generations take different commands (see
// FirmwareTakes in AlicatMFC.cpp).
struct ControllerFirmware {
    int Major = 0;
    int Minor = 0;
    QString Text; // as the controller wrote it; empty when unknown

    bool Known() const { return Major > 0; }
    bool AtLeast(int major, int minor) const { return Known() && (Major > major || (Major == major && Minor >= minor)); }
};

// The first word of the form <digits>v<two digits> in a VE reply or a ??M* line, with what
// follows it ("A   10v20.0-R24 Jan  9 2025,15:04:07" -> 10v20.0-R24).
ControllerFirmware ParseFirmwareVersion(const QString& reply);

// The ??M* reply, lines M00 to M09: "A  M04 Model Number MC-500SCCM-D", "A  M05 Serial Number
// 521641", "A  M09 Software Revision 10v20.0-R24". Found wherever they are in the reply.
struct ManufacturerInfo {
    QString Model;
    QString Serial;
    ControllerFirmware Software;
};
ManufacturerInfo ParseManufacturerInfo(const QString& reply);

enum class FlowUnitKind {
    Unknown,
    FullScaleFraction, // counts (64000 = full scale) or percent of full scale
    StandardVolume,    // at the controller's standard conditions (SCCM, SLPM, ...)
    NormalVolume,      // at its normal conditions (NCCM, NLPM, ...)
    Mass,              // grams per minute and the like
};

struct FlowUnit {
    FlowUnitKind Kind = FlowUnitKind::Unknown;
    // Per unit: full-scale fraction, standard or normal litres per minute, grams per minute.
    double Factor = 0;
    QString Label;

    bool Known() const { return Kind != FlowUnitKind::Unknown; }
};

// The unit a label names (as the controller writes it in ??D*, DCU and FPF replies), or an
// unknown unit that keeps the label.
FlowUnit FlowUnitFromLabel(const QString& label);

// The statistics of the data frame the driver reads (Alicat statistic numbers).
inline constexpr int StatisticAbsolutePressure = 2;
inline constexpr int StatisticMassFlow = 5;
inline constexpr int StatisticMassFlowSetpoint = 37;

struct FrameField {
    int Statistic = -1; // -1 when the description names none we know
    QString Name;
    QString UnitLabel; // empty when the field has no unit
    // The field's largest value (the legacy description's MaxVal column), NaN elsewhere.
    double Maximum = std::numeric_limits<double>::quiet_NaN();
};

// The ??D* reply: one line per field of the data frame, D01 (the unit id) first. Two dialects:
//   current (6v21 and later): "A D05 005 Mass Flow   s decimal   7/2 012 02 SCCM"
//   legacy (5v12):            "A  D05 Mass   signed   +0000.0  +0500.0   SCCM"
// Status-code rows (statistics 701 and 702, or the legacy "Error" and "Status" rows) are not
// fields of their own: the codes follow the gas label when set.
struct FrameDescription {
    enum class Dialect { Unread, Current, Legacy };
    Dialect Kind = Dialect::Unread;
    std::vector<FrameField> Fields; // Fields[0] is the unit id
    QString Problem;                // why it is Unread

    // The field's position in the data frame (0 = unit id), or -1.
    int PositionOf(int statistic) const;
};
FrameDescription ParseFrameDescription(const QString& reply);

// A unit answer "A 12 SCCM" (DCU) or a full-scale answer "A +500.00 12 SCCM" (FPF).
struct UnitReply {
    bool Read = false;
    double Value = 0; // the full scale; 0 for DCU
    int Code = 0;
    QString Label;
};
UnitReply ParseUnitReply(const QString& reply);
UnitReply ParseFullScaleReply(const QString& reply);

// Standard (or normal) conditions of a controller's volumetric units.
struct ReferenceConditions {
    double Kelvin = 298.15;
    double Pressure_BarA = 1.01325;
};

// The row states of a controller whose profile gives no flow.
inline const QString FlowUnitUnknownCondition = QStringLiteral("flow unit unknown");
inline const QString FullScaleUnknownCondition = QStringLiteral("full scale unknown");

struct ControllerProfile {
    ControllerFirmware Firmware;
    QString Serial;
    QString Model;
    FrameDescription Frame;
    // Where the data frame holds the mass flow and its setpoint (0 = unit id).
    int MassFlowPosition = 4;
    int SetpointPosition = 5;
    FlowUnit MassFlowUnit;
    FlowUnit SetpointUnit;
    QString PressureUnit; // as the data frame description gives it ("PSIA", "barA")
    double FullScale = 0; // in FullScaleUnit; 0 when unknown
    FlowUnit FullScaleUnit;
    // Alicat's defaults, 25 °C and 14.696 psia for standard units, 0 °C and 14.696 psia for
    // normal units (the operating manuals; a unit can be set otherwise from its front panel).
    ReferenceConditions Standard;
    ReferenceConditions Normal{273.15, 1.01325};

    // A full scale in counts or percent says nothing about the flow.
    bool FullScaleKnown() const;
    // Grams per minute of value in unit for a gas of molarMass; false when it cannot tell.
    bool GramsPerMinute(double value, const FlowUnit& unit, double molarMass, double& gpm) const;
    // The value's fraction of the full scale; false when it cannot tell.
    bool FractionOfFullScale(double value, const FlowUnit& unit, double molarMass, double& fraction) const;
    // What keeps the profile from giving flows (FlowUnitUnknownCondition or
    // FullScaleUnknownCondition), or empty when it can.
    QString FlowCondition() const;
    // One line that says what was learnt, for the message log.
    QString Summary() const;
};
