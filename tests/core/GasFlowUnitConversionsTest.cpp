/*
 * Tests the gas flow conversions between mass and volumetric units. ConvertGasFlow takes a source
 * record, writes the converted value and molar mass into a target record, fills a feedback text
 * with reasons on failure and can also write a step-by-step report. GramsPerMinute and
 * MillilitresPerMinute build air records of the two unit types, and Converted runs each conversion
 * with and without the report to show that both paths give the same numbers. Further tests cover
 * the time-base, temperature and ideal-gas helpers, and the validity check and full-scale values
 * of TGasFlowDetails, with report texts checked in both point and comma locales.
 */
#include "core/GasFlowUnitConversions.h"

#include "core/NumberText.h"

#include "LogCapture.h"
#include "QStringPrinter.h"
#include "PointAndCommaLocales.h"

#include <cmath>
#include <limits>

namespace {

// Molar mass of air in g/mol, given to both records so that mass and moles convert through the
// same value.
constexpr double AirMolarMass = 28.9647;

// A mass-flow record. Only the name, gas, type, time unit, molar mass and value are set, which
// leaves the temperature and volume units undefined, as a fresh record's are.
TGasFlowDetails GramsPerMinute(double value = 0)
{
    TGasFlowDetails unit;
    unit.Name = "g/min";
    unit.GasName = "Air";
    unit.GasFlowType = gfuGrams;
    unit.GasFlowTimeUnit = gfMinute;
    unit.GasMolarMass = AirMolarMass;
    unit.GasFlowValue = value;
    return unit;
}

// A volumetric record in millilitres at the given reference conditions, 25 °C and one standard
// atmosphere in bar by default. Its value stays 0 until a test sets it, which is enough for a
// target.
TGasFlowDetails MillilitresPerMinute(double temperatureC = 25, double pressure = 1.01325)
{
    TGasFlowDetails unit;
    unit.Name = "ml/min";
    unit.GasName = "Air";
    unit.GasFlowType = gfuVolumetric;
    unit.GasFlowVolumeUnit = gfvuMLN;
    unit.GasFlowTimeUnit = gfMinute;
    unit.Temperature = temperatureC;
    unit.TemperatureUnit = tuC;
    unit.Pressure_BarA = pressure;
    unit.GasMolarMass = AirMolarMass;
    return unit;
}

// Converts and expects success, with and without the report alike; answers the target's value.
double Converted(const TGasFlowDetails& source, TGasFlowDetails target)
{
    QString feedback;
    QString report;
    // A copy taken before the first call, so the call without a report starts from the same target
    // as the call with one.
    TGasFlowDetails unreported = target;
    EXPECT_TRUE(ConvertGasFlow(source, target, feedback, report)) << feedback.toStdString();
    EXPECT_TRUE(feedback.isEmpty());
    EXPECT_TRUE(ConvertGasFlow(source, unreported, feedback));
    // Exact equality: writing the report must not change the numbers.
    EXPECT_EQ(unreported.GasFlowValue, target.GasFlowValue);
    EXPECT_EQ(unreported.GasMolarMass, target.GasMolarMass);
    return target.GasFlowValue;
}

// 1 g of air is 1 / 28.9647 mol. By the ideal gas law with R = 0.08314462618153272 L·bar/(mol·K)
// at 298.15 K and 1.01325 bar, that is about 0.84466 L, and ×1000 gives about 844.66 ml.
const double Expected844 = 1 / AirMolarMass * 0.08314462618153272 * 298.15 / 1.01325 * 1000;

TEST(ConvertGasFlow, OneGramOfAirIsAbout844MillilitresAtInstrumentConditions)
{
    TGasFlowDetails target = MillilitresPerMinute();
    target.GasMolarMass = 99; // overwritten by the source's
    QString feedback;
    QString report;
    ASSERT_TRUE(ConvertGasFlow(GramsPerMinute(1), target, feedback, report));
    EXPECT_NEAR(target.GasFlowValue, 844.66, 0.01);
    // The tight tolerance ties the result to the ideal gas law with this exact constant; the loose
    // check above gives the readable figure.
    EXPECT_NEAR(target.GasFlowValue, Expected844, 1e-9);
    EXPECT_EQ(target.GasMolarMass, AirMolarMass);
}

TEST(ConvertGasFlow, VolumetricToGramsAndBackReturnsTheInput)
{
    // Small and large flows too, so the round trip is checked across many orders of magnitude.
    const double inputs[] = {123.4, 0.001, 5e6};
    for (double input : inputs) {
        TGasFlowDetails source = MillilitresPerMinute(20, 1.5);
        source.GasFlowValue = input;
        TGasFlowDetails grams = GramsPerMinute();
        grams.GasFlowValue = Converted(source, grams);
        grams.GasMolarMass = AirMolarMass;
        // The tolerance is relative to the input: for 5e6 ml it allows an error of 5e-7 ml.
        EXPECT_NEAR(Converted(grams, MillilitresPerMinute(20, 1.5)), input, input * 1e-13);
    }
}

TEST(ConvertGasFlow, EveryMillilitreTypeVolumeUnitGivesTheSameResult)
{
    const double reference = Converted(GramsPerMinute(2.5), MillilitresPerMinute());
    TGasFlowDetails mlnSource = MillilitresPerMinute();
    mlnSource.GasFlowValue = 100;
    const double referenceGrams = Converted(mlnSource, GramsPerMinute());
    // cc, scc, ml and mln are all treated as the same millilitre unit, so each result must equal
    // the mln result exactly, both as a target and as a source.
    for (TGasFlowVolumeUnit unit : {gfvuCC, gfvuSCC, gfvuML, gfvuMLN}) {
        TGasFlowDetails target = MillilitresPerMinute();
        target.GasFlowVolumeUnit = unit;
        EXPECT_EQ(Converted(GramsPerMinute(2.5), target), reference) << int(unit);

        TGasFlowDetails source = MillilitresPerMinute();
        source.GasFlowVolumeUnit = unit;
        source.GasFlowValue = 100;
        EXPECT_EQ(Converted(source, GramsPerMinute()), referenceGrams) << int(unit);
    }
}

// Units the window never builds are converted by their own unit, not read as ml and °C.
TEST(ConvertGasFlow, TargetsInLitresMicrolitresFahrenheitAndKelvinUseTheirUnits)
{
    struct Case {
        const char* what;
        TGasFlowVolumeUnit volume;
        TTemperatureUnit temperatureUnit;
        double temperature;
        double factor; // result / ml at 25 °C
    };
    // Litres give a thousandth and microlitres a thousand times the millilitres. 77 °F and 298.15
    // K are both 25 °C, so their factor is 1. 32 °F is 0 °C, which shrinks the volume by 273.15 /
    // 298.15, because the ideal gas law scales volume with absolute temperature.
    const Case cases[] = {
        {"litres", gfvuL, tuC, 25, 0.001},
        {"microlitres", gfvuuL, tuC, 25, 1000},
        {"77 °F", gfvuMLN, tuF, 77, 1},
        {"298.15 K", gfvuMLN, tuK, 298.15, 1},
        {"32 °F is 0 °C", gfvuMLN, tuF, 32, 273.15 / 298.15},
    };
    for (const Case& c : cases) {
        TGasFlowDetails target = MillilitresPerMinute();
        target.GasFlowVolumeUnit = c.volume;
        target.TemperatureUnit = c.temperatureUnit;
        target.Temperature = c.temperature;
        EXPECT_NEAR(Converted(GramsPerMinute(1), target), Expected844 * c.factor, Expected844 * c.factor * 1e-12)
            << c.what;
    }

    TGasFlowDetails microlitres = MillilitresPerMinute();
    microlitres.GasFlowVolumeUnit = gfvuuL;
    // 844662.768716 µl is 844.662768716 ml, within 1e-9 of Expected844's grams, so it converts
    // back to 1 g.
    microlitres.GasFlowValue = 844662.768716;
    EXPECT_NEAR(Converted(microlitres, GramsPerMinute()), 1, 1e-9);

    // A source given in kelvin must be read as kelvin: 298.15 K is the 25 °C of the reference, so
    // Expected844 ml returns 1 g.
    TGasFlowDetails kelvinSource = MillilitresPerMinute();
    kelvinSource.TemperatureUnit = tuK;
    kelvinSource.Temperature = 298.15;
    kelvinSource.GasFlowValue = Expected844;
    EXPECT_NEAR(Converted(kelvinSource, GramsPerMinute()), 1, 1e-12);
}

TEST(ConvertGasFlow, TimeBasesRescaleMassAndMoles)
{
    TGasFlowDetails perHour = GramsPerMinute();
    perHour.GasFlowTimeUnit = gftHour;
    QString feedback;
    QString report;
    ASSERT_TRUE(ConvertGasFlow(GramsPerMinute(1), perHour, feedback, report));
    // 1 g per minute is 60 g per hour.
    EXPECT_DOUBLE_EQ(perHour.GasFlowValue, 60);
    // The report's last line gives moles in the target's time base: 60 / 28.9647 mol per hour,
    // formatted as FloatToStr formats it.
    const QString molesPerHour = QStringLiteral("           Moles: ") + FloatToStr(60 / AirMolarMass) + "\r\n";
    EXPECT_TRUE(report.endsWith(molesPerHour)) << report.toStdString();

    TGasFlowDetails perSecondSource = GramsPerMinute(1);
    perSecondSource.GasFlowTimeUnit = gftSecond;
    TGasFlowDetails perDay = MillilitresPerMinute();
    perDay.GasFlowTimeUnit = gftDay;
    // 1 g per second is 60 g per minute, and a day has 1440 minutes, so the result is Expected844
    // × 60 × 1440 = Expected844 × 86400 ml per day.
    EXPECT_NEAR(Converted(perSecondSource, perDay), Expected844 * 86400, 1e-6);
}

TEST(ConvertTimeBase, ScalesByTheLengthsOfTheUnits)
{
    struct Case {
        TGasFlowTimeUnit from, to;
        double value, expected;
    };
    // An undefined unit on either side gives 0 instead of an unscaled value.
    const Case cases[] = {
        {gfMinute, gftHour, 1, 60},     {gftHour, gfMinute, 60, 1},   {gftSecond, gftDay, 1, 86400},
        {gftDay, gftSecond, 86400, 1},  {gfMinute, gfMinute, 7, 7},   {gftUndefined, gfMinute, 5, 0},
        {gfMinute, gftUndefined, 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ConvertTimeBase(c.from, c.to, c.value), c.expected) << int(c.from) << "->" << int(c.to);
}

TEST(ConvertGasFlow, UndefinedUnitsAreListedInOrderAndNothingIsConverted)
{
    TGasFlowDetails source = GramsPerMinute(2);
    source.GasFlowType = gfuUndefined;
    TGasFlowDetails target = MillilitresPerMinute();
    target.GasFlowTimeUnit = gftUndefined;
    target.GasFlowValue = 17;
    // Both texts start stale, to show that ConvertGasFlow replaces them instead of appending to
    // them.
    QString feedback = "stale";
    QString report = "stale";
    // Every undefined unit is listed before the call fails, the source's first and then the
    // target's. The report keeps only its first line, and the target's value stays 17.
    EXPECT_FALSE(ConvertGasFlow(source, target, feedback, report));
    EXPECT_EQ(feedback, "From GasFlowType is Undefined\r\nTo GasFlowTimeUnit is Undefined\r\n");
    EXPECT_EQ(report, "       Volume: 2\r\n");
    EXPECT_EQ(target.GasFlowValue, 17);

    TGasFlowDetails fresh;
    // A fresh record on both sides gives four gaps: From type, From time unit, To type, To time
    // unit. The target is reset to a fresh record inside the argument list.
    EXPECT_FALSE(ConvertGasFlow(fresh, target = TGasFlowDetails(), feedback, report));
    EXPECT_EQ(feedback, "From GasFlowType is Undefined\r\nFrom GasFlowTimeUnit is Undefined\r\n"
                        "To GasFlowType is Undefined\r\nTo GasFlowTimeUnit is Undefined\r\n");

    TGasFlowDetails volumetric = MillilitresPerMinute();
    volumetric.TemperatureUnit = tuUndefined;
    volumetric.GasFlowVolumeUnit = gfvuUndefined;
    // One volumetric record serves as both source and target. For each side, the temperature unit
    // is listed before the volume unit.
    EXPECT_FALSE(ConvertGasFlow(volumetric, volumetric, feedback, report));
    EXPECT_EQ(feedback, "From TemperatureUnit is Undefined\r\nFrom GasFlowVolumeUnit is Undefined\r\n"
                        "To TemperatureUnit is Undefined\r\nTo GasFlowVolumeUnit is Undefined\r\n");
}

TEST(ConvertGasFlow, TemperatureAndVolumeUnitMatterOnlyForVolumetricRecords)
{
    TGasFlowDetails source = GramsPerMinute(3);
    source.TemperatureUnit = tuUndefined;
    source.GasFlowVolumeUnit = gfvuUndefined;
    // Zero pressure would be refused on a volumetric record; on a mass record it is ignored, along
    // with the undefined temperature and volume units.
    source.Pressure_BarA = 0;
    TGasFlowDetails target = GramsPerMinute();
    target.TemperatureUnit = tuUndefined;
    EXPECT_DOUBLE_EQ(Converted(source, target), 3);
}

TEST(ConvertGasFlow, ReferenceConditionsThatWouldDivideByZeroAreRefused)
{
    struct Case {
        const char* what;
        bool onSource;
        TTemperatureUnit temperatureUnit;
        double temperature;
        double pressure;
        const char* feedback;
    };
    // Each case puts impossible conditions on one side only. The source's messages begin
    // "GasFrom:" and the target's "GasTo:". A record at 0 K and 0 bar reports temperature before
    // pressure, and values below absolute zero or below 0 bar get the same messages as zero.
    const Case cases[] = {
        {"source -273.15 °C", true, tuC, -273.15, 1, "GasFrom: Absolute zero temperature. Cannot perform math.\r\n"},
        {"source 0 bar", true, tuC, 25, 0, "GasFrom: Absolute zero pressure. Cannot perform math.\r\n"},
        {"source -459.67 °F", true, tuF, -459.67, 1, "GasFrom: Absolute zero temperature. Cannot perform math.\r\n"},
        {"source 0 K, 0 bar", true, tuK, 0, 0,
         "GasFrom: Absolute zero temperature. Cannot perform math.\r\n"
         "GasFrom: Absolute zero pressure. Cannot perform math.\r\n"},
        {"source below absolute zero", true, tuC, -300, 1,
         "GasFrom: Absolute zero temperature. Cannot perform math.\r\n"},
        {"target 0 bar", false, tuC, 25, 0, "GasTo: Absolute zero pressure. Cannot perform math.\r\n"},
        {"target negative pressure", false, tuC, 25, -1, "GasTo: Absolute zero pressure. Cannot perform math.\r\n"},
        {"target -273.15 °C", false, tuC, -273.15, 1, "GasTo: Absolute zero temperature. Cannot perform math.\r\n"},
        {"target 0 K", false, tuK, 0, 1, "GasTo: Absolute zero temperature. Cannot perform math.\r\n"},
        {"target -459.67 °F", false, tuF, -459.67, 1, "GasTo: Absolute zero temperature. Cannot perform math.\r\n"},
    };
    for (const Case& c : cases) {
        TGasFlowDetails volumetric = MillilitresPerMinute();
        volumetric.TemperatureUnit = c.temperatureUnit;
        volumetric.Temperature = c.temperature;
        volumetric.Pressure_BarA = c.pressure;
        volumetric.GasFlowValue = 10;
        TGasFlowDetails grams = GramsPerMinute(1);
        // The impossible volumetric record plays the source or the target; the other side is a
        // plain 1 g/min record.
        const TGasFlowDetails& source = c.onSource ? volumetric : grams;
        TGasFlowDetails target = c.onSource ? grams : volumetric;
        // Markers that must survive the failed call, showing that neither the target's value nor
        // its molar mass is written.
        target.GasFlowValue = 42;
        target.GasMolarMass = 7;
        QString feedback;
        QString report;
        EXPECT_FALSE(ConvertGasFlow(source, target, feedback, report)) << c.what;
        EXPECT_EQ(feedback, c.feedback) << c.what;
        EXPECT_EQ(target.GasFlowValue, 42) << c.what;
        EXPECT_EQ(target.GasMolarMass, 7) << c.what;
    }
}

TEST(ConvertGasFlow, SourceWithoutMolarMassFailsWithEmptyFeedback)
{
    // Zero and negative molar masses both fail with no feedback; the only trace is the end of the
    // report, which the test expects to be the same for both values.
    for (double molarMass : {0.0, -4.0}) {
        TGasFlowDetails source = GramsPerMinute(1);
        source.GasMolarMass = molarMass;
        TGasFlowDetails target = MillilitresPerMinute();
        target.GasFlowValue = 42;
        QString feedback;
        QString report;
        EXPECT_FALSE(ConvertGasFlow(source, target, feedback, report));
        EXPECT_TRUE(feedback.isEmpty());
        EXPECT_TRUE(report.endsWith("minute\r\n GasFromMolarMass = 0 ")) << report.toStdString();
        EXPECT_EQ(target.GasFlowValue, 42);
    }
}

// Runs each report test once per locale from PointAndCommaLocales. The expected texts write the
// decimal separator as "@" and pass through Local.
class ConvertGasFlowReport : public PointAndCommaLocales {};

TEST_P(ConvertGasFlowReport, AccountsForEveryStep)
{
    TGasFlowDetails target = MillilitresPerMinute();
    QString feedback;
    QString report;
    ASSERT_TRUE(ConvertGasFlow(GramsPerMinute(1), target, feedback, report));
    // Built with FloatToStr in the test's locale, because the number has too many digits to write
    // out.
    const QString moles = FloatToStr(1 / AirMolarMass);
    // The expected report: the source's details with mass and moles, a blank line, the target's
    // details, then the volumetric steps with pressure, °C and kelvin, and the volume in litres
    // and in the target's unit.
    const QString expected = Local("       Volume: 1\r\n"
                                   "Gas from details: \r\n"
                                   "            Unit: g/min\r\n"
                                   "       Time unit: minute\r\n"
                                   "      Molar mass: 28@9647\r\n"
                                   "         Mass, g: 1\r\n")
                             + "           Moles: " + moles + "\r\n\r\n"
                             + Local("  Gas to details: \r\n"
                                     "            Unit: ml/min\r\n"
                                     "       Time unit: minute\r\n"
                                     "      Molar mass: 28@9647\r\n"
                                     "         Mass, g: 1\r\n")
                             + "           Moles: " + moles + "\r\n"
                             + Local("Continuing to volumetrics\r\n"
                                     "  Pressure, barA: 1@01325\r\n"
                                     " Temperature, ºC: 25\r\n"
                                     " Temperature, ºK: 298@15\r\n")
                             + "       Volume, L: " + FloatToStr(target.GasFlowValue / 1000) + "\r\n"
                             + "          Volume: " + FloatToStr(target.GasFlowValue) + " ml/min\r\n";
    EXPECT_EQ(report, expected);
    // The result as the report prints it begins with 844.66 in the locale's form.
    EXPECT_TRUE(FloatToStr(target.GasFlowValue).startsWith(Local("844@66")));
}

TEST_P(ConvertGasFlowReport, VolumetricSourceReportsLitresPressureAndKelvin)
{
    // A source at 2 bar and 212 °F, which is 373.15 K. The report lists the source's litres,
    // pressure and kelvin, and with a mass target it has no "Continuing to volumetrics" step.
    TGasFlowDetails source = MillilitresPerMinute(20, 2);
    source.TemperatureUnit = tuF;
    source.Temperature = 212;
    source.GasFlowValue = 250;
    TGasFlowDetails target = GramsPerMinute();
    QString feedback;
    QString report;
    ASSERT_TRUE(ConvertGasFlow(source, target, feedback, report));
    EXPECT_TRUE(report.startsWith(Local("       Volume: 250\r\n"
                                        "Gas from details: \r\n"
                                        "            Unit: ml/min\r\n"
                                        "       Time unit: minute\r\n"
                                        "       Volume: 250\r\n"
                                        "       Volume, L: 0@25\r\n"
                                        "  Pressure, barA: 2\r\n"
                                        "  Temperature, K: 373@15\r\n")))
        << report.toStdString();
    EXPECT_FALSE(report.contains("Continuing to volumetrics"));
}

INSTANTIATE_POINT_AND_COMMA_LOCALES(ConvertGasFlowReport);

TEST(ConvertTemperature, CoversEverySelector)
{
    struct Case {
        TTemperatureConversion conversion;
        double value, expected;
    };
    // -40 is the same in °C and °F, and -273.15 °C is 0 K, so these cases check the offsets as
    // well as the scale factors.
    const Case cases[] = {
        {tcCtoF, 100, 212},   {tcCtoK, 0, 273.15},  {tcFtoC, 212, 100},
        {tcFtoK, 32, 273.15}, {tcKtoC, 273.15, 0},  {tcKtoF, 373.15, 212},
        {tcCtoF, -40, -40},   {tcFtoC, -40, -40},   {tcCtoK, -273.15, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ConvertTemperature(c.conversion, c.value), c.expected, 1e-12) << int(c.conversion);
}

TEST(IdealGasLaw, OneMoleAtNormalConditionsIs22Point4Litres)
{
    // 1 mol at 273.15 K and 1.01325 bar fills about 22.414 L by the ideal gas law.
    const double litres = LitresFromMoles(1, 273.15, 1.01325);
    EXPECT_NEAR(litres, 22.41397, 1e-5);
    // GramsFromVolume inverts it: the molar volume of a gas with molar mass 39.95 weighs 39.95 g.
    EXPECT_NEAR(GramsFromVolume(litres, 1.01325, 273.15, 39.95), 39.95, 1e-12);
    // Double the volume at double the pressure holds four times the moles; with molar mass 4 that
    // is 16 g.
    EXPECT_NEAR(GramsFromVolume(2 * litres, 2 * 1.01325, 273.15, 4), 16, 1e-12);
}

TEST(TimeUnitName, NamesEveryUnit)
{
    EXPECT_EQ(TimeUnitName(gftSecond), "second");
    EXPECT_EQ(TimeUnitName(gfMinute), "minute");
    EXPECT_EQ(TimeUnitName(gftHour), "hour");
    EXPECT_EQ(TimeUnitName(gftDay), "day");
    EXPECT_EQ(TimeUnitName(gftUndefined), "undefined");
}

TEST(GasFlowDetails, FreshRecordIsUndefinedAndListsItsThreeGaps)
{
    const TGasFlowDetails fresh;
    EXPECT_EQ(fresh.Name, "Undefined");
    EXPECT_EQ(fresh.GasMolarMass, 1.0);
    EXPECT_EQ(fresh.GasFlowValue, 0);
    EXPECT_TRUE(fresh.GasName.isEmpty());
    EXPECT_EQ(fresh.GasFlowType, gfuUndefined);
    EXPECT_EQ(fresh.GasFlowTimeUnit, gftUndefined);
    EXPECT_EQ(fresh.GasFlowVolumeUnit, gfvuUndefined);
    EXPECT_EQ(fresh.TemperatureUnit, tuUndefined);
    // With an undefined type, the full scale is 0, as in the undefined-type case of the full-scale
    // test.
    EXPECT_EQ(fresh.GasFlowMax(), 0);

    QString feedback;
    // Only three gaps are listed: the name and molar mass have usable defaults, and the volume and
    // temperature units of a non-volumetric record are not checked.
    EXPECT_FALSE(fresh.IsValid(feedback));
    EXPECT_EQ(feedback, "Gas flow details failure, cannot proceed to calculations:\r\n"
                        "Name:Undefined\r\n"
                        "Lacking \"GasName\"\r\n"
                        "\"GasFlowType\" is undefined\r\n"
                        "\"GasFlowTimeUnit\" is undefined\r\n");
}

TEST(GasFlowDetails, IsValidNamesEachFault)
{
    struct Case {
        const char* what;
        void (*spoil)(TGasFlowDetails&);
        const char* messages;
    };
    // Each case spoils one field of a valid ml/min record, so its messages are the only ones after
    // the heading and the name line. A NaN molar mass gives two messages, because NaN is also not
    // above zero.
    const Case cases[] = {
        {"no name", [](TGasFlowDetails& u) { u.Name.clear(); }, "Lacking \"Name\"\r\n"},
        {"value NaN", [](TGasFlowDetails& u) { u.GasFlowValue = std::numeric_limits<double>::quiet_NaN(); }, "\"GasFlowValue\" is not a valid float\r\n"},
        {"molar mass NaN", [](TGasFlowDetails& u) { u.GasMolarMass = std::numeric_limits<double>::quiet_NaN(); },
         "\"GasMolarMass\" is not a valid float\r\n\"GasMolarMass\" value not above zero\r\n"},
        {"molar mass 0", [](TGasFlowDetails& u) { u.GasMolarMass = 0; }, "\"GasMolarMass\" value not above zero\r\n"},
        {"no gas", [](TGasFlowDetails& u) { u.GasName.clear(); }, "Lacking \"GasName\"\r\n"},
        {"no type", [](TGasFlowDetails& u) { u.GasFlowType = gfuUndefined; }, "\"GasFlowType\" is undefined\r\n"},
        {"no volume unit", [](TGasFlowDetails& u) { u.GasFlowVolumeUnit = gfvuUndefined; },
         "\"GasFlowVolumeUnit\" is undefined\r\n"},
        {"temperature NaN", [](TGasFlowDetails& u) { u.Temperature = std::numeric_limits<double>::quiet_NaN(); },
         "\"Temperature\" is not a valid float\"\r\n"},
        {"below -273.16 °C", [](TGasFlowDetails& u) { u.Temperature = -273.17; },
         "Absolute zero or below \"Temperature\" ºC\r\n"},
        {"below -459.688 °F",
         [](TGasFlowDetails& u) {
             // -459.7 °F lies just below the -459.688 °F that the case's name gives as the bound.
             u.TemperatureUnit = tuF;
             u.Temperature = -459.7;
         },
         "Absolute zero or below \"Temperature\" ºF\r\n"},
        {"below 0.1 K",
         [](TGasFlowDetails& u) {
             // 0.05 K lies below the 0.1 K that IsValid still accepts in the next test.
             u.TemperatureUnit = tuK;
             u.Temperature = 0.05;
         },
         "Absolute zero or below \"Temperature\" ºK\r\n"},
        {"no temperature unit", [](TGasFlowDetails& u) { u.TemperatureUnit = tuUndefined; },
         "\"TemperatureUnit\" undefined\r\n"},
        {"no pressure", [](TGasFlowDetails& u) { u.Pressure_BarA = 0; }, "Absolute zero or below \"Pressure\"\r\n"},
        {"no time unit", [](TGasFlowDetails& u) { u.GasFlowTimeUnit = gftUndefined; },
         "\"GasFlowTimeUnit\" is undefined\r\n"},
    };
    for (const Case& c : cases) {
        TGasFlowDetails unit = MillilitresPerMinute();
        c.spoil(unit);
        QString feedback;
        EXPECT_FALSE(unit.IsValid(feedback)) << c.what;
        // The expected text is the heading, the name line with the name as it is after spoiling,
        // and then the case's messages; for "no name" the name line is empty.
        EXPECT_EQ(feedback, "Gas flow details failure, cannot proceed to calculations:\r\nName:" + unit.Name + "\r\n"
                                + c.messages)
            << c.what;
    }
}

TEST(GasFlowDetails, IsValidAcceptsLimitsAndIgnoresVolumetricFieldsOfGramUnits)
{
    QString feedback = "stale";
    // -273.16 °C is still accepted, and a valid record leaves the feedback empty, clearing the
    // stale text.
    EXPECT_TRUE(MillilitresPerMinute(-273.16).IsValid(feedback));
    EXPECT_TRUE(feedback.isEmpty());

    TGasFlowDetails kelvin = MillilitresPerMinute();
    kelvin.TemperatureUnit = tuK;
    kelvin.Temperature = 0.1;
    EXPECT_TRUE(kelvin.IsValid(feedback));

    // A mass record passes with an undefined temperature unit, an impossible temperature and no
    // pressure, because those fields are checked only for volumetric records.
    TGasFlowDetails grams = GramsPerMinute();
    grams.TemperatureUnit = tuUndefined;
    grams.Temperature = -1000;
    grams.Pressure_BarA = 0;
    EXPECT_TRUE(grams.IsValid(feedback)) << feedback.toStdString();
}

TEST(GasFlowDetails, FullScaleInTheUnitsOwnTerms)
{
    struct Case {
        const char* what;
        TGasFlowDetails unit;
        double expected;
    };
    TGasFlowDetails at0C = MillilitresPerMinute(0);
    TGasFlowDetails at2Bar = MillilitresPerMinute(25, 2.0265);
    TGasFlowDetails litres = MillilitresPerMinute();
    litres.GasFlowVolumeUnit = gfvuL;
    TGasFlowDetails microlitres = MillilitresPerMinute();
    microlitres.GasFlowVolumeUnit = gfvuuL;
    TGasFlowDetails fahrenheit = MillilitresPerMinute(77);
    fahrenheit.TemperatureUnit = tuF;
    TGasFlowDetails noPressure = MillilitresPerMinute(25, 0);
    TGasFlowDetails undefinedType = MillilitresPerMinute();
    undefinedType.GasFlowType = gfuUndefined;
    // SetGasFlowMax(500) acts as 500 ml at 25 °C and 1.01325 bar, and GasFlowMax answers it in the
    // record's own unit. At 0 °C the same gas fills 500 × 273.15 / 298.15 ml; at 2 atm it fills
    // half the volume; in litres it is 0.5, in µl 500000, and for g/min it is the grams that 0.5 L
    // of air weighs. No pressure or an undefined type gives 0.
    const Case cases[] = {
        {"ml/min at 25 °C", MillilitresPerMinute(), 500},
        {"ml/min at 0 °C", at0C, 500 * 273.15 / 298.15},
        {"ml/min at 2 atm", at2Bar, 250},
        {"l/min", litres, 0.5},
        {"µl/min", microlitres, 500000},
        {"77 °F", fahrenheit, 500},
        {"g/min", GramsPerMinute(), GramsFromVolume(0.5, 1.01325, 298.15, AirMolarMass)},
        {"no pressure", noPressure, 0},
        {"undefined type", undefinedType, 0},
    };
    for (Case c : cases) {
        c.unit.SetGasFlowMax(500);
        EXPECT_NEAR(c.unit.GasFlowMax(), c.expected, c.expected * 1e-14) << c.what;
        // Clone must carry the full scale over exactly.
        EXPECT_EQ(c.unit.Clone().GasFlowMax(), c.unit.GasFlowMax()) << c.what;
    }
}

TEST(GasFlowDetails, FullScaleInGramsWhateverTheUnitAndLogged)
{
    // Captures the lines logged under this category, so the test can check the steps
    // GasFlowMaxGrams records.
    LogCapture log("GasFlow conversions");
    TGasFlowDetails unit = MillilitresPerMinute(0, 3);
    unit.SetGasFlowMax(50);
    const double grams = unit.GasFlowMaxGrams();
    // The record is at 0 °C and 3 bar, yet the grams are those of 50 ml at 298.15 K and 1.01325
    // bar: 0.05 × 1.01325 / (298.15 × R) ≈ 0.002044 mol, and × 28.9647 ≈ 0.0592 g.
    EXPECT_NEAR(grams, 50.0 / 1000 * 1.01325 / (298.15 * 0.08314462618153272) * AirMolarMass, 1e-15);
    EXPECT_NEAR(grams, 0.0592, 1e-4);
    // Three log lines: the stored full scale, the temperature used and the molar mass.
    EXPECT_EQ(log.Lines(), QStringList({"pGasFlowMax 50", "TemperatureConversion " + FloatToStr(298.15),
                                        "GasMolarMass " + FloatToStr(AirMolarMass)}));
}

} // namespace
