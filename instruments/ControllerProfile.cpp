/*
 * Turns the controller's text replies to its identification, frame description, unit and
 * full-scale queries into plain values, then converts flows between units using the profile's full
 * scale and reference conditions. Each parser splits the reply into lines (ReplyLines) and
 * whitespace fields (AlicatFields). On unexpected text it returns a default result, or one with
 * Problem set, rather than failing. ParseFrameDescription learns the dialect from the D00 header
 * and reads each later row with ReadCurrentRow or ReadLegacyRow, keeping only rows numbered in
 * sequence. FlowUnitFromLabel gives each label a kind and factor from kUnits, which GramsPerMinute
 * and FractionOfFullScale then combine, going through grams only when the kinds differ.
 */
#include "instruments/ControllerProfile.h"

#include "core/GasFlowUnitConversions.h"
#include "core/NumberText.h"
#include "instruments/AlicatReplies.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// Splits at any run of CR and LF, so CRLF endings, bare CRs and blank lines give no empty entries.
QStringList ReplyLines(const QString& reply)
{
    return reply.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
}

// Flow unit labels as the controllers write them. Standard and normal volumes in litres per
// minute, masses in grams per minute. Labels seen in captures of real units (SCCM, SLPM;
// GraysonBellamy/alicatlib tests/fixtures/responses/dataframe_format_*.txt, full_scale_mc.txt)
// and the unit names of the Alicat Serial Primer (Rev. 2), Appendix "Units"; "count" is the
// label a 10v20 answers to DCU 37 62 (count setpoint).
struct UnitRow {
    const char* label;
    FlowUnitKind kind;
    // Multiplies a value in this unit to give the kind's base: a fraction of full scale, litres
    // per minute, or grams per minute; 500 SCCM × 1/1000 = 0.5 litres per minute.
    double factor;
};
// SCFM rows scale by this directly; SCFS multiplies it by 60 and SCFH divides it by 60.
constexpr double kCubicFootLitres = 28.316846592;
// FlowUnitFromLabel searches this in order and takes the first case-insensitive match; with the
// "count" row, 32000 counts × 1/64000 = 0.5 of full scale.
const UnitRow kUnits[] = {
    {"count", FlowUnitKind::FullScaleFraction, 1.0 / 64000},
    {"%", FlowUnitKind::FullScaleFraction, 1.0 / 100},
    {"SCCS", FlowUnitKind::StandardVolume, 60.0 / 1000},
    {"SCCM", FlowUnitKind::StandardVolume, 1.0 / 1000},
    {"SCCH", FlowUnitKind::StandardVolume, 1.0 / 60000},
    {"SmL/s", FlowUnitKind::StandardVolume, 60.0 / 1000},
    {"SmL/m", FlowUnitKind::StandardVolume, 1.0 / 1000},
    {"SLPS", FlowUnitKind::StandardVolume, 60},
    {"SLPM", FlowUnitKind::StandardVolume, 1},
    {"SLPH", FlowUnitKind::StandardVolume, 1.0 / 60},
    {"SCFS", FlowUnitKind::StandardVolume, kCubicFootLitres * 60},
    {"SCFM", FlowUnitKind::StandardVolume, kCubicFootLitres},
    {"SCFH", FlowUnitKind::StandardVolume, kCubicFootLitres / 60},
    {"NCCS", FlowUnitKind::NormalVolume, 60.0 / 1000},
    {"NCCM", FlowUnitKind::NormalVolume, 1.0 / 1000},
    {"NLPS", FlowUnitKind::NormalVolume, 60},
    {"NLPM", FlowUnitKind::NormalVolume, 1},
    {"NLPH", FlowUnitKind::NormalVolume, 1.0 / 60},
    {"mg/s", FlowUnitKind::Mass, 60.0 / 1000},
    {"mg/m", FlowUnitKind::Mass, 1.0 / 1000},
    {"mg/h", FlowUnitKind::Mass, 1.0 / 60000},
    {"g/s", FlowUnitKind::Mass, 60},
    {"g/m", FlowUnitKind::Mass, 1},
    {"g/h", FlowUnitKind::Mass, 1.0 / 60},
    {"kg/m", FlowUnitKind::Mass, 1000},
    {"kg/h", FlowUnitKind::Mass, 1000.0 / 60},
};

// The statistics of the legacy description's field names (5v12 capture, alicatlib
// tests/fixtures/responses/dataframe_format_v1_v7.txt).
struct LegacyName {
    const char* name;
    int statistic;
};
// Compared exactly with the joined name words of a legacy row; a name not listed leaves the
// field's Statistic at -1.
const LegacyName kLegacyNames[] = {
    {"Unit ID", 700}, {"Pressure", StatisticAbsolutePressure}, {"Temperature", 3}, {"Volumetric", 4},
    {"Mass", StatisticMassFlow}, {"SetPoint", StatisticMassFlowSetpoint}, {"Gas", 703},
};

// The legacy "Error" and "Status" rows are given this number; ParseFrameDescription drops rows
// with it or the next number.
constexpr int kFirstStatusStatistic = 701;

// True only when text has exactly count characters, each a digit by QChar::isDigit; an empty text
// with count 0 passes, which is why callers that pass the text's own size also check isEmpty.
bool IsDigits(const QString& text, qsizetype count)
{
    if (text.size() != count)
        return false;
    for (QChar c : text)
        if (!c.isDigit())
            return false;
    return true;
}

// The fields of one description line from its D<NN> word on; false when it has none.
bool DescriptionWords(const QString& line, QStringList& words)
{
    // Matches a whole field of "D" and two digits, so leading words such as the unit id are
    // skipped; the first such field starts words.
    static const QRegularExpression kRow(QStringLiteral("^D\\d\\d$"));
    const QStringList fields = AlicatFields(line);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (kRow.match(fields[i]).hasMatch()) {
            words = fields.mid(i);
            return true;
        }
    }
    return false;
}

// A current-dialect row: D<NN> <statistic> <name...> <type...> <width> [<code> <2 digits> <unit>].
bool ReadCurrentRow(const QStringList& words, FrameField& field)
{
    // Needs the D word, a statistic of exactly three digits ("005" reads 5), a name and at least
    // one more word.
    if (words.size() < 4 || !IsDigits(words[1], 3))
        return false;
    field.Statistic = words[1].toInt();
    // Only the first name word is kept: "Mass Flow" gives "Mass".
    field.Name = words[2];
    const qsizetype n = words.size();
    // The unit tail is recognised only as three digits, two digits, label at the end: "... 012 02
    // SCCM" gives SCCM; a row without it keeps UnitLabel empty.
    if (n >= 6 && IsDigits(words[n - 3], 3) && IsDigits(words[n - 2], 2))
        field.UnitLabel = words[n - 1];
    return true;
}

// A legacy row: D<NN> <name...> <type> <MinVal> <MaxVal> <units>, "na" for no unit.
bool ReadLegacyRow(const QStringList& words, FrameField& field)
{
    const qsizetype n = words.size();
    if (n < 6)
        return false;
    // The name spans words 1 to n-5: "D05 Mass signed +0000.0 +0500.0 SCCM" has n = 6, so the name
    // is "Mass"; "Unit ID" joins back with one space.
    field.Name = words.mid(1, n - 5).join(u' ');
    for (const LegacyName& known : kLegacyNames)
        if (field.Name == QLatin1String(known.name))
            field.Statistic = known.statistic;
    if (field.Name == QLatin1String("Error") || field.Name == QLatin1String("Status"))
        field.Statistic = kFirstStatusStatistic;
    double maximum = 0;
    // "+0500.0" gives 500; text that does not read leaves Maximum as NaN.
    if (TryStrToFloatDot(words[n - 2], maximum))
        field.Maximum = maximum;
    if (words[n - 1] != QLatin1String("na"))
        field.UnitLabel = words[n - 1];
    return true;
}

// Grams of a volume at the given reference pressure and temperature, passed to GramsFromVolume.
double LitresToGrams(double litres, const ReferenceConditions& at, double molarMass)
{
    return GramsFromVolume(litres, at.Pressure_BarA, at.Kelvin, molarMass);
}

} // namespace

// Anchored only at the word's start, so "10v20.0-R24" matches with its suffix kept in Text; the
// first matching word wins, and with none Major stays 0 and Known() is false.
ControllerFirmware ParseFirmwareVersion(const QString& reply)
{
    // No generation is numbered 0: a word such as 0v20 is no version.
    static const QRegularExpression kVersion(QStringLiteral("^([1-9]\\d?)v(\\d\\d)"));
    ControllerFirmware firmware;
    for (const QString& word : AlicatFields(reply)) {
        const QRegularExpressionMatch match = kVersion.match(word);
        if (match.hasMatch()) {
            firmware.Major = match.captured(1).toInt();
            firmware.Minor = match.captured(2).toInt();
            firmware.Text = word;
            break;
        }
    }
    return firmware;
}

ManufacturerInfo ParseManufacturerInfo(const QString& reply)
{
    ManufacturerInfo info;
    // Each line is read on its own, so the M lines can come in any order; a later line with the
    // same code overwrites an earlier one.
    for (const QString& line : ReplyLines(reply)) {
        const QStringList words = AlicatFields(line);
        const qsizetype m = words.indexOf(QRegularExpression(QStringLiteral("^M\\d\\d$")));
        // A line needs an M<NN> word with at least one word after it; other lines are skipped.
        if (m < 0 || m + 1 >= words.size())
            continue;
        const QString code = words[m];
        if (code == QLatin1String("M04"))
            info.Model = words.last();
        else if (code == QLatin1String("M05"))
            info.Serial = words.last();
        else if (code == QLatin1String("M09"))
            info.Software = ParseFirmwareVersion(words.mid(m + 1).join(u' '));
    }
    return info;
}

FlowUnit FlowUnitFromLabel(const QString& label)
{
    // The 8v17 and 10v20 captures write degrees Celsius as "`C": labels are compared exactly,
    // but flow labels are matched without regard to case ("SCCM", "sccm").
    for (const UnitRow& row : kUnits)
        if (label.compare(QLatin1String(row.label), Qt::CaseInsensitive) == 0)
            return {row.kind, row.factor, label};
    // Factor 0 with the label kept, so Summary can still show what the controller wrote.
    return {FlowUnitKind::Unknown, 0, label};
}

int FrameDescription::PositionOf(int statistic) const
{
    // Returns the first field with the statistic.
    for (std::size_t i = 0; i < Fields.size(); ++i)
        if (Fields[i].Statistic == statistic)
            return int(i);
    return -1;
}

FrameDescription ParseFrameDescription(const QString& reply)
{
    FrameDescription frame;
    // Stays Unread until a D00 header names a dialect.
    FrameDescription::Dialect dialect = FrameDescription::Dialect::Unread;
    for (const QString& line : ReplyLines(reply)) {
        QStringList words;
        if (!DescriptionWords(line, words))
            continue;
        if (words[0] == QLatin1String("D00")) {
            // A D00 line starting with neither prefix leaves the dialect as it was.
            if (words.size() > 1 && words[1].startsWith(QLatin1String("ID_")))
                dialect = FrameDescription::Dialect::Current;
            else if (words.size() > 1 && words[1].startsWith(QLatin1String("NAME")))
                dialect = FrameDescription::Dialect::Legacy;
            continue;
        }
        // A row before any recognised header ends reading; the result then reports "no description
        // header".
        if (dialect == FrameDescription::Dialect::Unread)
            break;
        FrameField field;
        const bool read = dialect == FrameDescription::Dialect::Current ? ReadCurrentRow(words, field)
                                                                         : ReadLegacyRow(words, field);
        // A row too short for its dialect ends the parse with Problem set, Kind left Unread and
        // Fields holding the rows kept so far.
        if (!read) {
            frame.Problem = QStringLiteral("unreadable line \"%1\"").arg(line.trimmed());
            return frame;
        }
        // Conditional fields ("*Error", "*Status") and status-code rows follow the gas label
        // only when set: they are not positions of the frame.
        if (field.Statistic == kFirstStatusStatistic || field.Statistic == kFirstStatusStatistic + 1)
            continue;
        if (field.Name.startsWith(u'*'))
            continue;
        // Kept rows must be numbered D01, D02, … with no gaps; skipped status and starred rows do
        // not count, so after four kept fields the next must be "D05".
        if (words[0] != QStringLiteral("D%1").arg(frame.Fields.size() + 1, 2, 10, QLatin1Char('0'))) {
            frame.Problem = QStringLiteral("line out of order \"%1\"").arg(line.trimmed());
            return frame;
        }
        frame.Fields.push_back(field);
    }
    if (dialect == FrameDescription::Dialect::Unread)
        frame.Problem = QStringLiteral("no description header");
    else if (frame.Fields.empty())
        frame.Problem = QStringLiteral("no fields");
    else
        frame.Kind = dialect;
    return frame;
}

UnitReply ParseUnitReply(const QString& reply)
{
    UnitReply unit;
    const QStringList fields = AlicatFields(reply);
    // Exactly unit id, a non-empty all-digit code and a label: "A 12 SCCM" gives Code 12, Label
    // SCCM.
    if (fields.size() != 3 || !IsDigits(fields[1], fields[1].size()) || fields[1].isEmpty())
        return unit;
    unit.Code = fields[1].toInt();
    unit.Label = fields[2];
    unit.Read = true;
    return unit;
}

UnitReply ParseFullScaleReply(const QString& reply)
{
    UnitReply unit;
    const QStringList fields = AlicatFields(reply);
    // Exactly four fields: "A +500.00 12 SCCM" gives Value 500, Code 12, Label SCCM; non-finite
    // values are refused.
    if (fields.size() != 4 || fields[2].isEmpty() || !IsDigits(fields[2], fields[2].size())
        || !TryStrToFloatDot(fields[1], unit.Value) || !std::isfinite(unit.Value))
        return {};
    unit.Code = fields[2].toInt();
    unit.Label = fields[3];
    unit.Read = true;
    return unit;
}

bool ControllerProfile::FullScaleKnown() const
{
    // Excluding the fraction kind also keeps GramsPerMinute from calling itself more than one
    // level deep.
    return FullScale > 0 && FullScaleUnit.Known() && FullScaleUnit.Kind != FlowUnitKind::FullScaleFraction;
}

bool ControllerProfile::GramsPerMinute(double value, const FlowUnit& unit, double molarMass, double& gpm) const
{
    switch (unit.Kind) {
    case FlowUnitKind::Mass:
        gpm = value * unit.Factor;
        return true;
    case FlowUnitKind::StandardVolume:
    case FlowUnitKind::NormalVolume:
        // The negated test also refuses a NaN molar mass.
        if (!(molarMass > 0))
            return false;
        // SLPM and SCCM use the Standard conditions, NLPM and NCCM the Normal ones, after scaling
        // to litres per minute.
        gpm = LitresToGrams(value * unit.Factor, unit.Kind == FlowUnitKind::StandardVolume ? Standard : Normal, molarMass);
        return true;
    case FlowUnitKind::FullScaleFraction: {
        double fullScale = 0;
        // The full scale is turned into grams first: 50 % of a 500 SCCM full scale is 50 × 1/100 ×
        // the grams per minute of 500 SCCM.
        if (!FullScaleKnown() || !GramsPerMinute(FullScale, FullScaleUnit, molarMass, fullScale))
            return false;
        gpm = value * unit.Factor * fullScale;
        return true;
    }
    case FlowUnitKind::Unknown:
        break;
    }
    return false;
}

bool ControllerProfile::FractionOfFullScale(double value, const FlowUnit& unit, double molarMass, double& fraction) const
{
    if (unit.Kind == FlowUnitKind::FullScaleFraction) {
        fraction = value * unit.Factor;
        return true;
    }
    if (!unit.Known() || !FullScaleKnown())
        return false;
    // Same kind needs no molar mass: 250 SCCM of a 0.5 SLPM full scale is 250 × 0.001 / (0.5 × 1)
    // = 0.5.
    if (unit.Kind == FullScaleUnit.Kind) {
        fraction = value * unit.Factor / (FullScale * FullScaleUnit.Factor);
        return true;
    }
    double grams = 0;
    double fullScale = 0;
    // Different kinds go through grams, which needs a molar mass when either side is a volume; the
    // positive check guards the division.
    if (!GramsPerMinute(value, unit, molarMass, grams) || !GramsPerMinute(FullScale, FullScaleUnit, molarMass, fullScale)
        || !(fullScale > 0))
        return false;
    fraction = grams / fullScale;
    return true;
}

QString ControllerProfile::FlowCondition() const
{
    // An unknown mass flow unit is reported before an unknown full scale.
    if (!MassFlowUnit.Known())
        return FlowUnitUnknownCondition;
    if (!FullScaleKnown())
        return FullScaleUnknownCondition;
    return {};
}

QString ControllerProfile::Summary() const
{
    const auto orUnknown = [](const QString& text) { return text.isEmpty() ? QStringLiteral("unknown") : text; };
    QString text = QStringLiteral("firmware %1, serial number %2, model %3, mass flow in %4, setpoint in %5, full scale %6")
                       .arg(orUnknown(Firmware.Text), orUnknown(Serial), orUnknown(Model),
                            orUnknown(MassFlowUnit.Label), orUnknown(SetpointUnit.Label),
                            FullScaleKnown() ? FloatToStr(FullScale) + u' ' + FullScaleUnit.Label : QStringLiteral("unknown"));
    // Standard temperature is shown in degrees Celsius: 298.15 K gives 25.
    return text + QStringLiteral(", standard conditions %1 °C and %2 barA")
                      .arg(FloatToStr(Standard.Kelvin - 273.15), FloatToStr(Standard.Pressure_BarA));
}
