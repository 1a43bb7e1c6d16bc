/*
 * Checks the parsers that turn a controller's identification, firmware, data-frame description,
 * unit and full-scale replies into profile data, and the flow conversions a ControllerProfile then
 * performs. Recorded multi-line replies are rebuilt with the Lines helper and fed to
 * ParseFirmwareVersion, ParseManufacturerInfo and ParseFrameDescription; broken replies must give
 * no fields and a Problem text naming the cause. The last test fills a profile's full scale and
 * units through FlowUnitFromLabel. It requires FractionOfFullScale and GramsPerMinute to agree
 * across counts, volumetric, mass, percent and normal-condition units, and to refuse when the
 * unit, the full scale or the molar mass is missing.
 */
#include "instruments/ControllerProfile.h"

#include "core/GasFlowUnitConversions.h"

#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Recorded replies of real units, from GraysonBellamy/alicatlib tests/fixtures/responses/
// (captured 2026-04-17), joined with the CR each line ends with.
QString Lines(std::initializer_list<const char*> lines)
{
    QStringList joined;
    for (const char* line : lines)
        joined << QString::fromLatin1(line);
    // A bare CR goes between lines and none after the last, so each fixture ends at its final row.
    return joined.join(u'\r');
}

// dataframe_format_mc.txt: MC-500SCCM-D, 10v20.0-R24 (status rows shortened).
const QString kFrame10v20 = Lines({
    "A D00 ID_ NAME______________________ TYPE_______ WIDTH NOTES___________________",
    "A D01 700 Unit ID                    string          1",
    "A D02 002 Abs Press                  s decimal     7/2 010 02 PSIA",
    "A D03 003 Flow Temp                  s decimal     7/2 002 02 `C",
    "A D04 004 Volu Flow                  s decimal     7/2 012 02 CCM",
    "A D05 005 Mass Flow                  s decimal     7/2 012 02 SCCM",
    "A D06 037 Mass Flow Setpt            s decimal     7/2 012 02 SCCM",
    "A D07 703 Gas                        string          6",
    "A D08 701 *Error                     string          3 ADC",
    "A D09 702 *Status                    string          3 OPL",
    "A D21 702 *Status                    string          3 LCK",
});

// dataframe_format_v8.txt: MCR-200SLPM-D, 8v17.0-R23, unit id B.
const QString kFrame8v17 = Lines({
    "B D00 ID_ NAME______________________ TYPE_______ WIDTH NOTES___________________",
    "B D01 700 Unit ID                    string          1",
    "B D02 002 Abs Press                  s decimal     7/2 010 02 PSIA",
    "B D03 003 Flow Temp                  s decimal     7/2 002 02 `C",
    "B D04 004 Volu Flow                  s decimal     7/2 007 02 LPM",
    "B D05 005 Mass Flow                  s decimal     7/2 007 02 SLPM",
    "B D06 037 Mass Flow Setpt            s decimal     7/2 007 02 SLPM",
    "B D07 703 Gas                        string          6",
    "B D08 701 *Error                     string          3 ADC",
    "B D19 702 *Status                    string          3 LCK",
});

// dataframe_format_6v.txt: MCR-775SLPM-D, 6v21.0-R22 (the setpoint column unsigned).
const QString kFrame6v21 = Lines({
    "A D00 ID_ NAME______________________ TYPE_______ WIDTH NOTES___________________",
    "A D01 700 Unit ID                    string          1",
    "A D02 002 Abs Press                  s decimal     7/2 010 02 PSIA",
    "A D03 003 Flow Temp                  s decimal     7/2 002 02 `C",
    "A D04 004 Volu Flow                  s decimal     7/1 007 02 LPM",
    "A D05 005 Mass Flow                  s decimal     7/1 007 02 SLPM",
    "A D06 037 Mass Flow Setpt            decimal       6/1 007 02 SLPM",
    "A D07 703 Gas                        string          7",
    "A D08 701 *Error                     string          3 ADC",
});

// dataframe_format_v1_v7.txt: MC-500SCCM-D, 5v12.0-R22, the legacy table form.
const QString kFrame5v12 = Lines({
    "A  D00 NAME_______ TYPE_____ MinVal_  MaxVal_  UNITS__",
    "A  D01 Unit ID     char         A         Z         na",
    "A  D02 Pressure    signed    +000.00  +160.00     PSIA",
    "A  D03 Temperature signed    -010.00  +050.00        C",
    "A  D04 Volumetric  signed    +0000.0  +0500.0      CCM",
    "A  D05 Mass        signed    +0000.0  +0500.0     SCCM",
    "A  D06 SetPoint    signed    +0000.0  +0500.0     SCCM",
    "A  D07 Gas         string        Air       D2       na",
    "A  D08 Error       string         na      ADC       na",
    "A  D09 Status      string         na      LCK       na",
});

} // namespace

TEST(ControllerProfileTest, FirmwareVersionFromVEAndTheSoftwareRevision)
{
    const struct {
        const char* reply;
        int major;
        int minor;
        // In the rows without a readable version, major and minor are 0. The loop also expects
        // Text to be empty there, since Known must follow whether Text is set.
        const char* source;
    } cases[] = {
        {"A   10v20.0-R24 Jan  9 2025,15:04:07", 10, 20, "ve_v10.txt"},
        {"B   8v17.0-R23 Nov 27 2019,15:28:45", 8, 17, "ve_v8.txt"},
        {"A  M09 Software Revision 5v12.0-R22", 5, 12, "manufacturing_info_v1_v7.txt"},
        {"A ?", 0, 0, "refused"},
        {"A GP07R100", 0, 0, "GP family (device_matrix.yaml): no numeric version"},
        {"", 0, 0, "no reply"},
        {"A 0v20.0-R24 6v21", 6, 21, "no firmware 0: the next word that reads as a version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // The version may follow the unit id directly or close a longer manufacturing row; a first
        // word reading 0vNN is passed over for the next one, as the last case shows.
        const ControllerFirmware firmware = ParseFirmwareVersion(QString::fromLatin1(c.reply));
        EXPECT_EQ(firmware.Major, c.major);
        EXPECT_EQ(firmware.Minor, c.minor);
        EXPECT_EQ(firmware.Known(), !firmware.Text.isEmpty());
    }
    // AtLeast compares the major first, then the minor: 10v05 meets 10.5, 10v04 falls short on the
    // minor, and 9v99 falls short on the major however large its minor is.
    const ControllerFirmware tenV05 = ParseFirmwareVersion(QStringLiteral("A 10v05"));
    EXPECT_TRUE(tenV05.AtLeast(10, 5));
    EXPECT_FALSE(ParseFirmwareVersion(QStringLiteral("A 10v04")).AtLeast(10, 5));
    EXPECT_FALSE(ParseFirmwareVersion(QStringLiteral("A 9v99")).AtLeast(10, 5));
    EXPECT_TRUE(ParseFirmwareVersion(QStringLiteral("A 6v00")).AtLeast(6, 0));
    // A default firmware is unknown, and an unknown version meets no bound, not even 0.0.
    EXPECT_FALSE(ControllerFirmware{}.AtLeast(0, 0));
}

TEST(ControllerProfileTest, ManufacturerInfoFindsModelSerialAndSoftwareAnywhere)
{
    // manufacturing_info_mc.txt (10v20) and manufacturing_info_v1_v7.txt (5v12).
    const QString tenV20 = Lines({"A  M00 ALICAT SCIENTIFIC", "A  M01 www.alicat.com", "A  M02 Ph   520-290-6060",
                                  "A  M03 info@alicat.com", "A  M04 Model Number MC-500SCCM-D",
                                  "A  M05 Serial Number 521641", "A  M06 Date Manufactured 03/02/2025",
                                  "A  M07 Date Calibrated   03/02/2025", "A  M08 Calibrated By     BL",
                                  "A  M09 Software Revision 10v20.0-R24"});
    // The fields are taken from the text after Model Number, Serial Number and Software Revision,
    // whatever the rows before them hold.
    ManufacturerInfo info = ParseManufacturerInfo(tenV20);
    EXPECT_EQ(info.Model, QStringLiteral("MC-500SCCM-D"));
    EXPECT_EQ(info.Serial, QStringLiteral("521641"));
    EXPECT_EQ(info.Software.Text, QStringLiteral("10v20.0-R24"));

    // Two blanks after Model Number still parse. Software holds a parsed firmware, so its Major
    // can be checked directly: 5 from 5v12.0-R22.
    info = ParseManufacturerInfo(Lines({"A  M04 Model Number  MC-500SCCM-D", "A  M05 Serial Number 122161",
                                        "A  M09 Software Revision 5v12.0-R22"}));
    EXPECT_EQ(info.Serial, QStringLiteral("122161"));
    EXPECT_EQ(info.Software.Major, 5);

    // The single line of the older identification query, and lines in any order.
    EXPECT_EQ(ParseManufacturerInfo(QStringLiteral("A M05 Serial Number 142001")).Serial, QStringLiteral("142001"));
    EXPECT_EQ(ParseManufacturerInfo(Lines({"A  M09 Software Revision 8v17.0-R23", "A  M05 Serial Number 7"})).Serial,
              QStringLiteral("7"));
    // A refusal and a serial row with no value both leave Serial empty instead of failing.
    EXPECT_TRUE(ParseManufacturerInfo(QStringLiteral("A ?")).Serial.isEmpty());
    EXPECT_TRUE(ParseManufacturerInfo(QStringLiteral("A  M05")).Serial.isEmpty());
}

TEST(ControllerProfileTest, DataFrameDescriptionsOfEveryGeneration)
{
    using Dialect = FrameDescription::Dialect;
    const struct {
        const char* name;
        QString reply;
        // Current tables carry ID, NAME, TYPE, WIDTH and NOTES columns; legacy ones carry NAME,
        // TYPE, MinVal, MaxVal and UNITS, and only they give a maximum.
        Dialect dialect;
        const char* massUnit;
        const char* setpointUnit;
        double maximum; // NaN: the description gives none
    } cases[] = {
        {"10v20", kFrame10v20, Dialect::Current, "SCCM", "SCCM", NAN},
        {"8v17", kFrame8v17, Dialect::Current, "SLPM", "SLPM", NAN},
        {"6v21", kFrame6v21, Dialect::Current, "SLPM", "SLPM", NAN},
        {"5v12", kFrame5v12, Dialect::Legacy, "SCCM", "SCCM", 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameDescription frame = ParseFrameDescription(c.reply);
        // On a wrong dialect the Problem text is printed, so a failed parse shows its reason.
        ASSERT_EQ(frame.Kind, c.dialect) << frame.Problem.toStdString();
        EXPECT_EQ(frame.Fields.size(), 7u) << "unit id to gas; the status rows are no positions";
        // Positions count from 0 at the unit id: pressure 1, temperature 2, volumetric 3, mass
        // flow 4, setpoint 5, gas 6. This holds for unit B and for the unsigned 6v21 setpoint row
        // too.
        EXPECT_EQ(frame.PositionOf(StatisticMassFlow), 4);
        EXPECT_EQ(frame.PositionOf(StatisticMassFlowSetpoint), 5);
        const FrameField& mass = frame.Fields[4];
        EXPECT_EQ(mass.UnitLabel, QLatin1String(c.massUnit));
        EXPECT_EQ(frame.Fields[5].UnitLabel, QLatin1String(c.setpointUnit));
        // The current tables give no range, so Maximum stays NaN; the legacy row's MaxVal of
        // +0500.0 gives 500.
        if (std::isnan(c.maximum))
            EXPECT_TRUE(std::isnan(mass.Maximum));
        else
            EXPECT_DOUBLE_EQ(mass.Maximum, c.maximum);
    }

    // Replies that describe nothing readable say why, and give no fields.
    const struct {
        const char* name;
        QString reply;
        // Matched in full; for row faults it quotes the offending row exactly as received.
        const char* problem;
    } broken[] = {
        {"refused", QStringLiteral("A ?"), "no description header"},
        {"no reply", QString(), "no description header"},
        {"header only", Lines({"A D00 ID_ NAME TYPE WIDTH NOTES"}), "no fields"},
        {"statistic not a number", Lines({"A D00 ID_ NAME", "A D01 7x0 Unit ID string 1"}),
         "unreadable line \"A D01 7x0 Unit ID string 1\""},
        {"a line missing", Lines({"A D00 ID_ NAME", "A D01 700 Unit ID string 1", "A D03 003 Flow Temp s decimal 7/2"}),
         "line out of order \"A D03 003 Flow Temp s decimal 7/2\""},
        {"legacy row cut short", Lines({"A  D00 NAME_ TYPE_", "A  D01 Unit ID char"}), "unreadable line \"A  D01 Unit ID char\""},
    };
    for (const auto& b : broken) {
        SCOPED_TRACE(b.name);
        const FrameDescription frame = ParseFrameDescription(b.reply);
        // Rows must run D01, D02 and on: the jump to D03 in the missing-line case is refused,
        // while the fixtures' jumps among the starred status rows pass in the test above.
        EXPECT_EQ(frame.Kind, Dialect::Unread);
        EXPECT_EQ(frame.Problem, QLatin1String(b.problem));
    }
}

TEST(ControllerProfileTest, UnitAndFullScaleReplies)
{
    // Each reply goes to both parsers. A unit reply must be an integer code and a label. A
    // full-scale reply must be a finite value, a code and a label. So "A 12 SCCM" reads only as a
    // unit and "A +500.00 12 SCCM" only as a full scale.
    const struct {
        const char* reply;
        bool unitRead;
        bool fullScaleRead;
        double value;
        const char* label;
        const char* source;
    } cases[] = {
        {"A 12 SCCM", true, false, 0, "SCCM", "engineering_units_mc.txt (DCU 5 on 10v20)"},
        {"A 7 SLPM", true, false, 0, "SLPM", "engineering_units_mc.txt (DCU 5 7)"},
        {"A 62 count", true, false, 0, "count", "DCU 37 62"},
        {"A +500.00 12 SCCM", false, true, 500, "SCCM", "full_scale_mc.txt (FPF 5 on 10v20)"},
        {"A  50.00  12 SCCM", false, true, 50, "SCCM", "blanks in a row"},
        {"A ?", false, false, 0, "", "refused (5v12, device_matrix.yaml)"},
        {"A +032768", false, false, 0, "", "ADC counts of DCU before 10v05"},
        {"A 5O.00 12 SCCM", false, false, 0, "", "garbled number"},
        {"A +50.00 1x SCCM", false, false, 0, "", "garbled unit code"},
        {"A inf 12 SCCM", false, false, 0, "", "not finite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const UnitReply unit = ParseUnitReply(QString::fromLatin1(c.reply));
        const UnitReply fullScale = ParseFullScaleReply(QString::fromLatin1(c.reply));
        EXPECT_EQ(unit.Read, c.unitRead);
        EXPECT_EQ(fullScale.Read, c.fullScaleRead);
        // Labels and values are checked only where the parse should succeed; for failures, Read
        // alone is asserted.
        if (c.unitRead) {
            EXPECT_EQ(unit.Label, QLatin1String(c.label));
        }
        if (c.fullScaleRead) {
            EXPECT_DOUBLE_EQ(fullScale.Value, c.value);
            EXPECT_EQ(fullScale.Label, QLatin1String(c.label));
        }
    }
}

TEST(ControllerProfileTest, FlowsThroughTheProfileInEveryUnitKind)
{
    // Nitrogen (28.0134 g/mol) at 50 % of a 500 SCCM and a 200 SLPM controller; Alicat's
    // standard conditions 25 °C, 1.01325 bar.
    const double nitrogen = 28.0134;
    // Grams in one standard litre of nitrogen at 1.01325 bar and 298.15 K. Every expected rate
    // below scales from it; for example, 250 SCCM is 0.25 SLPM, so 0.25 times this per minute.
    const double gramsPerSlpm = GramsFromVolume(1, 1.01325, 298.15, nitrogen);
    // Only full scale and the two unit labels are set; the FlowCondition check below requires
    // these to be enough.
    const auto profileOf = [](double fullScale, const char* fullScaleUnit, const char* massUnit) {
        ControllerProfile profile;
        profile.FullScale = fullScale;
        profile.FullScaleUnit = FlowUnitFromLabel(QLatin1String(fullScaleUnit));
        profile.MassFlowUnit = FlowUnitFromLabel(QLatin1String(massUnit));
        return profile;
    };
    const struct {
        const char* name;
        ControllerProfile profile;
        double reading; // in the mass flow unit
        double fraction;
        // 32000 counts of a 500 SCCM unit is half scale, 250 SCCM. The NLPM case writes 100 SLPM
        // as 100 × 273.15 / 298.15 ≈ 91.6 NLPM, the same mass measured at 0 °C.
        double gpm;
    } cases[] = {
        {"counts of a 500 SCCM", profileOf(500, "SCCM", "count"), 32000, 0.5, 0.25 * gramsPerSlpm},
        {"SCCM of a 500 SCCM", profileOf(500, "SCCM", "SCCM"), 250, 0.5, 0.25 * gramsPerSlpm},
        {"SLPM of a 200 SLPM", profileOf(200, "SLPM", "SLPM"), 100, 0.5, 100 * gramsPerSlpm},
        {"SCCM of a full scale in SLPM", profileOf(0.5, "SLPM", "SCCM"), 250, 0.5, 0.25 * gramsPerSlpm},
        {"g/m of a full scale in SCCM", profileOf(500, "SCCM", "g/m"), 0.25 * gramsPerSlpm, 0.5, 0.25 * gramsPerSlpm},
        {"percent", profileOf(500, "SCCM", "%"), 50, 0.5, 0.25 * gramsPerSlpm},
        {"NLPM at 0 °C", profileOf(200, "SLPM", "NLPM"), 100 * 273.15 / 298.15, 0.5, 100 * gramsPerSlpm},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty FlowCondition means the profile knows enough to convert.
        EXPECT_TRUE(c.profile.FlowCondition().isEmpty());
        double fraction = 0;
        double gpm = 0;
        // The reading's unit is passed apart from the profile, here its own mass-flow unit, along
        // with the molar mass that links volume and mass.
        ASSERT_TRUE(c.profile.FractionOfFullScale(c.reading, c.profile.MassFlowUnit, nitrogen, fraction));
        ASSERT_TRUE(c.profile.GramsPerMinute(c.reading, c.profile.MassFlowUnit, nitrogen, gpm));
        EXPECT_NEAR(fraction, c.fraction, 1e-9);
        // Compared as a ratio, so the tolerance is relative across rates from 0.25 to 100 litres a
        // minute.
        EXPECT_NEAR(gpm / c.gpm, 1, 1e-9);
    }

    // What the profile cannot tell gives no number.
    const ControllerProfile unknownUnit = profileOf(500, "SCCM", "furlong/fortnight");
    double value = 0;
    EXPECT_EQ(unknownUnit.FlowCondition(), FlowUnitUnknownCondition);
    EXPECT_FALSE(unknownUnit.FractionOfFullScale(1, unknownUnit.MassFlowUnit, nitrogen, value));
    // A zero full scale counts as unknown, and no fraction is given.
    const ControllerProfile noFullScale = profileOf(0, "SCCM", "SCCM");
    EXPECT_EQ(noFullScale.FlowCondition(), FullScaleUnknownCondition);
    EXPECT_FALSE(noFullScale.FractionOfFullScale(1, noFullScale.MassFlowUnit, nitrogen, value));
    // A full scale given in counts is reported as unknown as well.
    EXPECT_EQ(profileOf(64000, "count", "count").FlowCondition(), FullScaleUnknownCondition);
    const ControllerProfile sccm = profileOf(500, "SCCM", "g/m");
    // With molar mass 0, a g/m reading cannot be set against the SCCM full scale, so no fraction
    // results.
    EXPECT_FALSE(sccm.FractionOfFullScale(1, sccm.MassFlowUnit, 0, value)) << "a volume needs the gas";
}
