/*
 * Converts gas flows between mass per time and volume per time with the ideal gas law. Convert
 * first checks both sides' units and reference conditions. It then reduces the source to grams and
 * moles per its own time unit and rescales both to the target's time base. For a volumetric target
 * it turns the moles back into litres at the target's temperature and pressure, then into its
 * volume unit. ConversionReport lets that same path either fill a step-by-step text or skip it
 * when no text was passed. The full-scale methods start from the instrument's SCCM figure at
 * 298.15 K and 1.01325 bar.
 */
#include "core/GasFlowUnitConversions.h"

#include "core/DiagnosticLog.h"
#include "core/NumberText.h"

#include <QStringList>
#include <cmath>

namespace {

const DiagnosticLogger& Log()
{
    // Built on the first call, which is when its Initialization line is sent.
    static const DiagnosticLogger log(LogCategory::GasFlowConversions);
    return log;
}

const QString CRLF = QStringLiteral("\r\n");

// Held as 64-bit floats (so -273.15 °C lands on 0 K exactly); the arithmetic is extended.
constexpr double CelsiusToKelvinOffset = 273.15;
constexpr double CelsiusToFahrenheitFactor = 1.8;
constexpr double FahrenheitOffset = 32;
// Equals 1/1.8; conversions from Fahrenheit multiply by it, as those to Fahrenheit multiply by
// 1.8.
constexpr double FahrenheitToCelsiusFactor = 0.5555555555555556;

// -459.67 °F does not convert to 0 K exactly; anything this close to absolute zero is it.
constexpr double AbsoluteZeroMarginK = 1e-6;

// Seconds per time unit; 0 for undefined, which ConvertTimeBase turns into a result of 0.
int SecondsOf(TGasFlowTimeUnit unit)
{
    switch (unit) {
    case gftSecond: return 1;
    case gfMinute: return 60;
    case gftHour: return 3600;
    case gftDay: return 86400;
    case gftUndefined: break;
    }
    return 0;
}

// Litres per volume unit (reading a source) and volume units per litre (writing a target), so
// that both directions multiply: litres x 1000 is not always bit-equal to litres / 0.001.
double LitresPerUnit(TGasFlowVolumeUnit unit)
{
    // CC, SCC, ML and MLN all count as millilitres here. For example, 250 ml × 0.001 = 0.25 L, and
    // back, 0.25 L × 1000 = 250 ml. Undefined gives 0, which Convert never reaches because
    // CheckUnitsDefined refuses it first.
    switch (unit) {
    case gfvuCC:
    case gfvuSCC:
    case gfvuML:
    case gfvuMLN: return 0.001;
    case gfvuL: return 1;
    case gfvuuL: return 0.000001;
    case gfvuUndefined: break;
    }
    return 0;
}

double UnitsPerLitre(TGasFlowVolumeUnit unit)
{
    switch (unit) {
    case gfvuCC:
    case gfvuSCC:
    case gfvuML:
    case gfvuMLN: return 1000;
    case gfvuL: return 1;
    case gfvuuL: return 1000000;
    case gfvuUndefined: break;
    }
    return 0;
}

// The reference temperature of a volumetric record in kelvin, by its own unit.
double KelvinOf(const TGasFlowDetails& unit)
{
    // An undefined unit falls through and is read as °C; the callers check for it before relying
    // on the result.
    switch (unit.TemperatureUnit) {
    case tuF: return ConvertTemperature(tcFtoK, unit.Temperature);
    case tuK: return unit.Temperature;
    case tuC:
    case tuUndefined: break;
    }
    return ConvertTemperature(tcCtoK, unit.Temperature);
}

// The same in °C, for the report: a °C record shows its own figure unchanged.
double CelsiusOf(const TGasFlowDetails& unit)
{
    switch (unit.TemperatureUnit) {
    case tuF: return ConvertTemperature(tcFtoC, unit.Temperature);
    case tuK: return ConvertTemperature(tcKtoC, unit.Temperature);
    case tuC:
    case tuUndefined: break;
    }
    return unit.Temperature;
}

void AddLine(QString& text, const QString& line) { text += line + CRLF; }

void AddValue(QString& text, const char* label, double value)
{
    AddLine(text, QString::fromUtf8(label) + FloatToStr(value));
}

// The unit checks of one side of a conversion ("From" or "To").
void CheckUnitsDefined(const TGasFlowDetails& unit, const QString& side, QString& feedback)
{
    if (unit.GasFlowType == gfuUndefined)
        AddLine(feedback, side + QStringLiteral(" GasFlowType is Undefined"));
    if (unit.GasFlowTimeUnit == gftUndefined)
        AddLine(feedback, side + QStringLiteral(" GasFlowTimeUnit is Undefined"));
    if (unit.GasFlowType == gfuVolumetric) {
        if (unit.TemperatureUnit == tuUndefined)
            AddLine(feedback, side + QStringLiteral(" TemperatureUnit is Undefined"));
        if (unit.GasFlowVolumeUnit == gfvuUndefined)
            AddLine(feedback, side + QStringLiteral(" GasFlowVolumeUnit is Undefined"));
    }
}

// A volumetric side at or below absolute zero, or without pressure, would divide by zero (or
// give a negative flow) in the gas law.
void CheckReferenceConditions(const TGasFlowDetails& unit, const QString& side, QString& feedback)
{
    if (unit.GasFlowType != gfuVolumetric)
        return;
    // Negated comparisons, so a NaN temperature or pressure fails the check as well.
    if (!(KelvinOf(unit) > AbsoluteZeroMarginK))
        AddLine(feedback, side + QStringLiteral(": Absolute zero temperature. Cannot perform math."));
    if (!(unit.Pressure_BarA > 0))
        AddLine(feedback, side + QStringLiteral(": Absolute zero pressure. Cannot perform math."));
}

} // namespace

double ConvertTemperature(TTemperatureConversion Conversion, double Value)
{
    // Each step runs in long double and rounds to double once at the end. For example, tcCtoK of
    // -273.15 gives exactly 0, and tcCtoF of 100 gives 100 × 1.8 + 32 = 212.
    const long double t = Value;
    const long double kOffset = CelsiusToKelvinOffset;
    const long double cToF = CelsiusToFahrenheitFactor;
    const long double fToC = FahrenheitToCelsiusFactor;
    const long double fOffset = FahrenheitOffset;
    long double result = t;
    switch (Conversion) {
    case tcCtoF: result = t * cToF + fOffset; break;
    case tcCtoK: result = t + kOffset; break;
    case tcFtoC: result = (t - fOffset) * fToC; break;
    case tcFtoK: result = (t - fOffset) * fToC + kOffset; break;
    case tcKtoC: result = t - kOffset; break;
    case tcKtoF: result = (t - kOffset) * cToF + fOffset; break;
    }
    return double(result);
}

// Multiplies before dividing. For example, 2 g/min to per hour gives 2 × 3600 / 60 = 120 g/h.
double ConvertTimeBase(TGasFlowTimeUnit FromUnit, TGasFlowTimeUnit ToUnit, double Value)
{
    const int from = SecondsOf(FromUnit);
    const int to = SecondsOf(ToUnit);
    if (from == 0 || to == 0)
        return 0;
    return Value * to / from;
}

double GramsFromVolume(double Litres, double Pressure_BarA, double Kelvin, double MolarMass)
{
    // Moles are P·V/(R·T) and grams are moles × molar mass, with P·V formed in long double. For
    // example, 1 L at 1.01325 bar and 298.15 K is about 0.04087 mol, so about 1.1445 g of a gas of
    // molar mass 28. Kelvin is not checked here.
    return double(MolarMass * ((long double)Pressure_BarA * Litres) / (Kelvin * GasConstantR));
}

double LitresFromMoles(double Moles, double Kelvin, double Pressure_BarA)
{
    // V = n·R·T/P, evaluated in long double because R is one. Convert reaches it only after
    // CheckReferenceConditions has required a pressure above zero.
    return double(Moles * GasConstantR * Kelvin / Pressure_BarA);
}

QString TimeUnitName(TGasFlowTimeUnit Unit)
{
    switch (Unit) {
    case gftSecond: return QStringLiteral("second");
    case gfMinute: return QStringLiteral("minute");
    case gftHour: return QStringLiteral("hour");
    case gftDay: return QStringLiteral("day");
    case gftUndefined: break;
    }
    return QStringLiteral("undefined");
}

// Collects every finding instead of stopping at the first. It clears Feedback and fills it only on
// failure: a header line, the record's name, then one line per finding. A NaN molar mass yields
// two findings, since NaN also fails the above-zero test. Temperature bounds are checked only for
// volumetric records, each in its own unit.
bool TGasFlowDetails::IsValid(QString& Feedback) const
{
    QStringList findings;
    if (Name.isEmpty())
        findings << QStringLiteral("Lacking \"Name\"");
    if (std::isnan(GasFlowValue))
        findings << QStringLiteral("\"GasFlowValue\" is not a valid float");
    if (std::isnan(GasMolarMass))
        findings << QStringLiteral("\"GasMolarMass\" is not a valid float");
    if (!(GasMolarMass > 0))
        findings << QStringLiteral("\"GasMolarMass\" value not above zero");
    if (GasName.isEmpty())
        findings << QStringLiteral("Lacking \"GasName\"");
    if (GasFlowType == gfuUndefined)
        findings << QStringLiteral("\"GasFlowType\" is undefined");
    if (GasFlowType == gfuVolumetric) {
        if (GasFlowVolumeUnit == gfvuUndefined)
            findings << QStringLiteral("\"GasFlowVolumeUnit\" is undefined");
        if (std::isnan(Temperature))
            findings << QStringLiteral("\"Temperature\" is not a valid float\"");
        switch (TemperatureUnit) {
        case tuC:
            if (Temperature < -273.16)
                findings << QStringLiteral("Absolute zero or below \"Temperature\" ºC");
            break;
        case tuF:
            if (Temperature < -459.688)
                findings << QStringLiteral("Absolute zero or below \"Temperature\" ºF");
            break;
        case tuK:
            if (Temperature < 0.1)
                findings << QStringLiteral("Absolute zero or below \"Temperature\" ºK");
            break;
        case tuUndefined:
            findings << QStringLiteral("\"TemperatureUnit\" undefined");
            break;
        }
        if (!(Pressure_BarA > 0))
            findings << QStringLiteral("Absolute zero or below \"Pressure\"");
    }
    if (GasFlowTimeUnit == gftUndefined)
        findings << QStringLiteral("\"GasFlowTimeUnit\" is undefined");

    Feedback.clear();
    if (findings.isEmpty())
        return true;
    AddLine(Feedback, QStringLiteral("Gas flow details failure, cannot proceed to calculations:"));
    AddLine(Feedback, QStringLiteral("Name:") + Name);
    for (const QString& finding : findings)
        AddLine(Feedback, finding);
    return false;
}

// For grams, the SCCM figure over 1000 is litres per minute at the instrument standard, turned
// into g/min. Volumetric example: 100 SCCM in a litre unit at 273.15 K and 1.01325 bar gives 100 ×
// 273.15 / 298.15 ≈ 91.6 ml/min, then × 0.001 × 1 ≈ 0.0916 L/min.
double TGasFlowDetails::GasFlowMax() const
{
    switch (GasFlowType) {
    case gfuGrams:
        return GramsFromVolume(pGasFlowMax / 1000, InstrumentStandardPressure_BarA, InstrumentStandardKelvin,
                               GasMolarMass);
    case gfuVolumetric: {
        const double kelvin = KelvinOf(*this);
        if (TemperatureUnit == tuUndefined || GasFlowVolumeUnit == gfvuUndefined || !(kelvin > AbsoluteZeroMarginK)
            || !(Pressure_BarA > 0))
            return 0;
        // SCCM scaled to this unit's temperature and pressure gives ml/min there.
        const double millilitres = pGasFlowMax * InstrumentStandardPressure_BarA * kelvin
                                   / (InstrumentStandardKelvin * Pressure_BarA);
        return millilitres * (0.001 * UnitsPerLitre(GasFlowVolumeUnit));
    }
    case gfuUndefined: break;
    }
    return 0;
}

double TGasFlowDetails::GasFlowMaxGrams() const
{
    // Each call sends its three inputs through Send, then computes the same grams-per-minute
    // figure that GasFlowMax gives for a gram unit.
    Log().Send(QStringLiteral("pGasFlowMax ") + FloatToStr(pGasFlowMax));
    Log().Send(QStringLiteral("TemperatureConversion ") + FloatToStr(InstrumentStandardKelvin));
    Log().Send(QStringLiteral("GasMolarMass ") + FloatToStr(GasMolarMass));
    return GramsFromVolume(pGasFlowMax / 1000, InstrumentStandardPressure_BarA, InstrumentStandardKelvin,
                           GasMolarMass);
}

namespace {

// The step-by-step account of a conversion, or nothing where no one reads it.
class ConversionReport {
public:
    // Clears a wanted text at construction, so each conversion's account starts empty.
    explicit ConversionReport(QString* text) : fText(text)
    {
        if (fText)
            fText->clear();
    }
    bool Wanted() const { return fText != nullptr; }
    void Line(const QString& line) const
    {
        if (fText)
            AddLine(*fText, line);
    }
    void Value(const char* label, double value) const
    {
        if (fText)
            AddValue(*fText, label, value);
    }
    void Append(const QString& text) const
    {
        if (fText)
            *fText += text;
    }

private:
    QString* fText;
};

bool Convert(const TGasFlowDetails& Source, TGasFlowDetails& Target, QString& Feedback, ConversionReport Report)
{
    // Cleared first, so a refusal reports only this call's reasons.
    Feedback.clear();
    Report.Value("       Volume: ", Source.GasFlowValue);

    CheckUnitsDefined(Source, QStringLiteral("From"), Feedback);
    CheckUnitsDefined(Target, QStringLiteral("To"), Feedback);
    if (!Feedback.isEmpty())
        return false;

    // Runs only when every unit is defined, so KelvinOf never reads an undefined temperature unit
    // here.
    CheckReferenceConditions(Source, QStringLiteral("GasFrom"), Feedback);
    CheckReferenceConditions(Target, QStringLiteral("GasTo"), Feedback);
    if (!Feedback.isEmpty())
        return false;

    Report.Line(QStringLiteral("Gas from details: "));
    Report.Line(QStringLiteral("            Unit: ") + Source.Name);
    Report.Line(QStringLiteral("       Time unit: ") + TimeUnitName(Source.GasFlowTimeUnit));

    double mass = -1;
    if (Source.GasFlowType == gfuGrams) {
        mass = Source.GasFlowValue;
    } else {
        const double litres = Source.GasFlowValue * LitresPerUnit(Source.GasFlowVolumeUnit);
        const double kelvin = KelvinOf(Source);
        mass = GramsFromVolume(litres, Source.Pressure_BarA, kelvin, Source.GasMolarMass);
        Report.Value("       Volume: ", Source.GasFlowValue);
        Report.Value("       Volume, L: ", litres);
        Report.Value("  Pressure, barA: ", Source.Pressure_BarA);
        Report.Value("  Temperature, K: ", kelvin);
    }

    // For a volumetric source the mass already used this molar mass. Here a zero or NaN value
    // refuses before the division, with the reason written to the report rather than to Feedback,
    // and Target still untouched.
    if (!(Source.GasMolarMass > 0)) {
        Report.Append(QStringLiteral(" GasFromMolarMass = 0 "));
        return false;
    }

    double moles = mass / Source.GasMolarMass;
    Report.Value("      Molar mass: ", Source.GasMolarMass);
    Report.Value("         Mass, g: ", mass);
    Report.Value("           Moles: ", moles);
    Report.Line(QString());

    // Mass and moles are both rescaled; per minute to per hour multiplies each by 60.
    mass = ConvertTimeBase(Source.GasFlowTimeUnit, Target.GasFlowTimeUnit, mass);
    moles = ConvertTimeBase(Source.GasFlowTimeUnit, Target.GasFlowTimeUnit, moles);
    // Target is first written here, after every refusal path, which is why a False result leaves
    // it unchanged.
    Target.GasFlowValue = mass;
    Target.GasMolarMass = Source.GasMolarMass;

    Report.Line(QStringLiteral("  Gas to details: "));
    Report.Line(QStringLiteral("            Unit: ") + Target.Name);
    Report.Line(QStringLiteral("       Time unit: ") + TimeUnitName(Target.GasFlowTimeUnit));
    Report.Value("      Molar mass: ", Target.GasMolarMass);
    Report.Value("         Mass, g: ", mass);
    Report.Value("           Moles: ", moles);

    // A gram target keeps the rescaled mass as its value.
    if (Target.GasFlowType == gfuGrams)
        return true;

    const double kelvin = KelvinOf(Target);
    const double litres = LitresFromMoles(moles, kelvin, Target.Pressure_BarA);
    // Example: 0.04087 mol/min at 298.15 K and 1.01325 bar is about 1 L/min, and × 1000 gives
    // about 1000 in a millilitre unit.
    const double volume = litres * UnitsPerLitre(Target.GasFlowVolumeUnit);
    Report.Line(QStringLiteral("Continuing to volumetrics"));
    Report.Value("  Pressure, barA: ", Target.Pressure_BarA);
    Report.Value(" Temperature, ºC: ", CelsiusOf(Target));
    Report.Value(" Temperature, ºK: ", kelvin);
    Report.Value("       Volume, L: ", litres);
    // Only this line builds its text before the call, so it is skipped when no report is wanted.
    if (Report.Wanted())
        Report.Line(QStringLiteral("          Volume: ") + FloatToStr(volume) + QStringLiteral(" ") + Target.Name);
    Target.GasFlowValue = volume;
    return true;
}

} // namespace

bool ConvertGasFlow(const TGasFlowDetails& Source, TGasFlowDetails& Target, QString& Feedback, QString& Report)
{
    return Convert(Source, Target, Feedback, ConversionReport(&Report));
}

bool ConvertGasFlow(const TGasFlowDetails& Source, TGasFlowDetails& Target, QString& Feedback)
{
    // A null report formats no text at any step.
    return Convert(Source, Target, Feedback, ConversionReport(nullptr));
}
