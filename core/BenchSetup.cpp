/*
 * Reads and writes the bench set-up text. ReadLines walks the text line by line and keeps track of
 * the current section. It hands each field of an [instrument] section to an InstrumentReader,
 * which only stores the fields as they come and checks them all together when the next section
 * header or the end of the text finishes it. A finished instrument is refused if its serial number
 * repeats one already read. ReadBenchSetup turns the first fault into the reading's line, field
 * and reason, and BenchSetupText writes the same field names the reader expects.
 */
#include "core/BenchSetup.h"

#include "core/ColorNames.h"
#include "core/GasTable.h"
#include "core/InstrumentEntries.h"
#include "core/SegmentProgram.h"
#include "core/SyringeSizes.h"

#include <QLocale>
#include <cmath>

namespace {

// The kind of instrument a field belongs to: Any for both kinds, otherwise only controllers or
// only pumps. Finish refuses a field of the other kind.
enum class Applies : std::uint8_t { Any, Controller, Pump };

struct FieldRule {
    const char* name;
    Applies applies;
};

// In the order they are written.
constexpr FieldRule InstrumentFields[] = {
    {"serial", Applies::Any},
    {"type", Applies::Any},
    {"name", Applies::Any},
    {"colour", Applies::Any},
    {"gas", Applies::Controller},
    {"unit", Applies::Controller},
    {"unit_type", Applies::Controller},
    {"reference_temperature_c", Applies::Controller},
    {"reference_pressure_bara", Applies::Controller},
    {"fluid", Applies::Pump},
    {"syringe_ul", Applies::Pump},
    {"fluid_temperature_c", Applies::Pump},
    {"direct_setpoint", Applies::Any},
};
const QString SegmentField = QStringLiteral("segment");
const QString RecipeField = QStringLiteral("recipe");
const QString InstrumentSection = QStringLiteral("[instrument]");
const QString MixturesSection = QStringLiteral("[mixtures]");
// The accepted values of "type"; only "Pump" makes an instrument a pump, and every other type is
// read as a controller.
const QStringList Types = {QStringLiteral("MFC-A"), QStringLiteral("MFC-B"), QStringLiteral("MFC-C"),
                           QStringLiteral("MFC-D"), QStringLiteral("MFC"),   QStringLiteral("Pump")};
const QString NoFluid = QStringLiteral("none");
const QString Volume = QStringLiteral("volume");
const QString Mass = QStringLiteral("mass");
// The lower bound for temperatures; Number refuses any value equal to it or below it.
constexpr double AbsoluteZeroC = -273.15;

// The shortest text that reads back as the same double, so written numbers are read back exactly.
QString NumberText(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }

// A refusal: the line it is reported at, the field it concerns, and the reason shown to the
// operator.
struct Fault {
    int Line = 0;
    QString Field;
    QString Reason;
};

struct FieldLine {
    int Line = 0;
    QString Key;
    QString Value;
};

// One "[instrument]" section's lines, checked together once the section ends.
class InstrumentReader {
public:
    explicit InstrumentReader(int header) : fHeader(header) {}

    int Header() const { return fHeader; }

    // Segment lines are checked at once and kept in order, and they may repeat. Any other field
    // must be a known key given only once; it is only stored here, and its value is checked in
    // Finish.
    std::optional<Fault> Add(const FieldLine& field)
    {
        if (field.Key == SegmentField) {
            const TSegmentLineCheck check = CheckSegmentLine(field.Value);
            if (!check.Findings.isEmpty())
                return Fault{field.Line, field.Key,
                             QStringLiteral("\"%1\" is no segment line: %2").arg(field.Value, check.Findings.join(QStringLiteral("; ")))};
            fInstrument.Segments << field.Value;
            return std::nullopt;
        }
        const FieldRule* rule = Rule(field.Key);
        if (!rule)
            return Fault{field.Line, field.Key, QStringLiteral("unknown field of an instrument")};
        for (const FieldLine& seen : fFields)
            if (seen.Key == field.Key)
                return Fault{field.Line, field.Key, QStringLiteral("given twice (first at line %1)").arg(seen.Line)};
        fFields.push_back(field);
        return std::nullopt;
    }

    // Checks the fields in a fixed order and reports only the first fault. Serial and type come
    // first, since the type decides which fields apply. The instrument argument is written only
    // when every check passes, so on a fault it is left as it was.
    std::optional<Fault> Finish(TBenchInstrument& instrument)
    {
        // Works in fInstrument itself, which already holds the segments gathered by Add.
        TBenchInstrument& read = fInstrument;
        if (auto fault = Text(QStringLiteral("serial"), read.Serial))
            return fault;
        // A serial text from which SerialNumberOf gets nothing is refused, since instruments are
        // matched by that number.
        if (SerialNumberOf(read.Serial).isEmpty())
            return Fault{Find(QStringLiteral("serial"))->Line, QStringLiteral("serial"),
                         QStringLiteral("\"%1\" holds no serial number").arg(read.Serial)};
        if (auto fault = Text(QStringLiteral("type"), read.Type))
            return fault;
        if (!Types.contains(read.Type))
            return Fault{Find(QStringLiteral("type"))->Line, QStringLiteral("type"),
                         QStringLiteral("unknown type \"%1\" (the types are %2)").arg(read.Type, Types.join(QStringLiteral(", ")))};
        // Fields of the other kind can only be refused once the type is known; for example, a
        // syringe_ul line in an MFC-B section fails here and is reported at its own line.
        const Applies own = read.IsPump() ? Applies::Pump : Applies::Controller;
        for (const FieldLine& field : fFields)
            if (const Applies applies = Rule(field.Key)->applies; applies != Applies::Any && applies != own)
                return Fault{field.Line, field.Key, QStringLiteral("not a field of a ") + read.Type};
        if (auto fault = Text(QStringLiteral("name"), read.Name))
            return fault;
        QString colour;
        if (auto fault = Text(QStringLiteral("colour"), colour))
            return fault;
        if (!ColorFromText(colour, read.Color))
            return Fault{Find(QStringLiteral("colour"))->Line, QStringLiteral("colour"),
                         QStringLiteral("\"%1\" is no standard colour name and no #RRGGBB").arg(colour)};
        // Controllers name their gas under "gas" and pumps their fluid under "fluid"; both end up
        // in FluidID.
        if (auto fault = Fluid(read.IsPump() ? QStringLiteral("fluid") : QStringLiteral("gas"), read.FluidID))
            return fault;
        if (auto fault = Number(QStringLiteral("direct_setpoint"), read.DirectSetpoint))
            return fault;
        if (read.IsPump()) {
            if (auto fault = Number(QStringLiteral("syringe_ul"), read.Syringe_ul))
                return fault;
            if (!IsValidSyringeSize(read.Syringe_ul))
                return Fault{Find(QStringLiteral("syringe_ul"))->Line, QStringLiteral("syringe_ul"),
                             QStringLiteral("the pump takes no syringe of ") + NumberText(read.Syringe_ul) + QStringLiteral(" µl")};
            if (auto fault = Number(QStringLiteral("fluid_temperature_c"), read.FluidTemperatureC, AbsoluteZeroC))
                return fault;
        } else {
            if (auto fault = Text(QStringLiteral("unit"), read.Unit))
                return fault;
            QString type;
            if (auto fault = Text(QStringLiteral("unit_type"), type))
                return fault;
            // Only these exact lower-case words are accepted, so "Volume" is refused.
            if (type != Volume && type != Mass)
                return Fault{Find(QStringLiteral("unit_type"))->Line, QStringLiteral("unit_type"),
                             QStringLiteral("\"%1\" is a unit the program does not convert (volume or mass)").arg(type)};
            read.UnitInGrams = type == Mass;
            if (auto fault = Number(QStringLiteral("reference_temperature_c"), read.ReferenceTemperatureC, AbsoluteZeroC))
                return fault;
            // An absolute pressure must be above 0 bar, so 0 itself is refused.
            if (auto fault = Number(QStringLiteral("reference_pressure_bara"), read.ReferencePressure_BarA, 0))
                return fault;
        }
        instrument = read;
        return std::nullopt;
    }

private:
    // A linear search of the field table; returns null for a key the table does not list.
    static const FieldRule* Rule(const QString& key)
    {
        for (const FieldRule& rule : InstrumentFields)
            if (key == QLatin1String(rule.name))
                return &rule;
        return nullptr;
    }

    const FieldLine* Find(const QString& key) const
    {
        for (const FieldLine& field : fFields)
            if (field.Key == key)
                return &field;
        return nullptr;
    }

    // A missing field is reported at the section's header line, since it has no line of its own.
    std::optional<Fault> Text(const QString& key, QString& value) const
    {
        const FieldLine* field = Find(key);
        if (!field)
            return Fault{fHeader, key, QStringLiteral("missing in the instrument")};
        value = field->Value;
        return std::nullopt;
    }

    // A finite number, above `above` when given.
    std::optional<Fault> Number(const QString& key, double& value, std::optional<double> above = std::nullopt) const
    {
        QString text;
        if (auto fault = Text(key, text))
            return fault;
        bool read = false;
        const double number = text.toDouble(&read); // with a point, whatever the locale
        // Refuses text that does not read as a number, any infinite or NaN result, and, when a
        // bound is given, any value at or below it. With a bound of 0, "0" fails and "0.001"
        // passes.
        if (!read || !std::isfinite(number) || (above && number <= *above))
            return Fault{Find(key)->Line, key,
                         above ? QStringLiteral("\"%1\" is no number above %2").arg(text, NumberText(*above))
                               : QStringLiteral("\"%1\" is no number").arg(text)};
        value = number;
        return std::nullopt;
    }

    std::optional<Fault> Fluid(const QString& key, int& id) const
    {
        QString name;
        if (auto fault = Text(key, name))
            return fault;
        // The word none gives -1, the FluidID for no fluid. Any other value must be a short name
        // in the gas table, and that gas's table id becomes the id.
        if (name == NoFluid) {
            id = -1;
            return std::nullopt;
        }
        TGasItem gas;
        if (!GetGas_ShortName(name, gas))
            return Fault{Find(key)->Line, key, QStringLiteral("unknown gas or fluid \"%1\"").arg(name)};
        id = gas.AlicatID;
        return std::nullopt;
    }

    int fHeader;
    std::vector<FieldLine> fFields;
    TBenchInstrument fInstrument;
};

// Reads the whole text into setup and stops at the first fault; setup may then be partly filled,
// and ReadBenchSetup drops it.
std::optional<Fault> ReadLines(const QString& text, TBenchSetup& setup)
{
    enum class Section { Top, Instrument, Mixtures } section = Section::Top;
    std::optional<InstrumentReader> instrument;
    // Ends the open instrument section, if there is one: runs its Finish and adds the instrument
    // unless its serial number is already taken. It is called at each section header and at the
    // end of the text.
    const auto finishInstrument = [&]() -> std::optional<Fault> {
        if (!instrument)
            return std::nullopt;
        TBenchInstrument read;
        if (auto fault = instrument->Finish(read))
            return fault;
        const int header = instrument->Header();
        instrument.reset();
        // Instruments are found by their serial number: two entries of one would both apply.
        for (const TBenchInstrument& other : setup.Instruments)
            if (SerialNumberOf(other.Serial) == SerialNumberOf(read.Serial))
                return Fault{header, QStringLiteral("serial"),
                             QStringLiteral("serial number %1 has an instrument already").arg(SerialNumberOf(read.Serial))};
        setup.Instruments.push_back(read);
        return std::nullopt;
    };
    bool versionRead = false;
    bool savedRead = false;
    // Line numbers count from 1 and include blank and comment lines, so a fault points at the line
    // as an editor shows it. Splitting on LF alone also works for CR LF files, since each line is
    // trimmed.
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // A section header that comes before the version line is refused, so only comments and
        // blank lines may come before the version.
        if (line.startsWith(u'[')) {
            if (!versionRead)
                return Fault{number, QStringLiteral("version"), QStringLiteral("the file does not begin with its version")};
            if (auto fault = finishInstrument())
                return fault;
            // [instrument] may repeat, one section per instrument, while [mixtures] is accepted
            // only once.
            if (line == InstrumentSection) {
                section = Section::Instrument;
                instrument.emplace(number);
            } else if (line == MixturesSection && section != Section::Mixtures) {
                section = Section::Mixtures;
            } else {
                return Fault{number, line, QStringLiteral("unknown or repeated section")};
            }
            continue;
        }
        // The key is everything before the first "=", so a value may itself contain "=".
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            return Fault{number, line, QStringLiteral("no \"field = value\" line")};
        const FieldLine field{number, line.left(equals).trimmed(), line.mid(equals + 1).trimmed()};
        switch (section) {
        case Section::Top:
            // The first field must be version, with a value from 1 up to BenchSetupVersion. For
            // example, version = 2 is refused as newer, and version = 0 as no version number.
            if (!versionRead) {
                if (field.Key != QStringLiteral("version"))
                    return Fault{number, field.Key, QStringLiteral("the file does not begin with its version")};
                bool read = false;
                const int version = field.Value.toInt(&read);
                if (!read || version < 1)
                    return Fault{number, field.Key, QStringLiteral("\"%1\" is no version number").arg(field.Value)};
                if (version > BenchSetupVersion)
                    return Fault{number, field.Key,
                                 QStringLiteral("written by a newer program (version %1); this one reads version %2")
                                     .arg(version)
                                     .arg(BenchSetupVersion)};
                versionRead = true;
            } else if (field.Key == QStringLiteral("saved") && !savedRead) {
                setup.Saved = QDateTime::fromString(field.Value, Qt::ISODate);
                if (!setup.Saved.isValid())
                    return Fault{number, field.Key, QStringLiteral("\"%1\" is no date and time").arg(field.Value)};
                savedRead = true;
            } else {
                return Fault{number, field.Key, QStringLiteral("unknown or repeated field before the first section")};
            }
            break;
        case Section::Instrument:
            // instrument is set here, because entering the Instrument section always emplaces a
            // reader.
            if (auto fault = instrument->Add(field))
                return fault;
            break;
        case Section::Mixtures:
            if (field.Key != RecipeField)
                return Fault{number, field.Key, QStringLiteral("unknown field of the mixtures")};
            // Recipe lines are kept as text, in order, and are not checked here.
            setup.Recipe << field.Value;
            break;
        }
    }
    // An empty file, or one holding only comments, has no version and is refused at its last line.
    if (!versionRead)
        return Fault{int(lines.size()), QStringLiteral("version"), QStringLiteral("the file holds no version")};
    // The last instrument section has no header after it, so it is finished here.
    return finishInstrument();
}

// An id for which TryGetGas_ID fails is written as none.
QString FluidText(int id)
{
    TGasItem gas;
    return TryGetGas_ID(id, gas) ? gas.NameShort : NoFluid;
}

} // namespace

// Fills in either Setup or the line, field and reason, never both; the partly read setup of a
// refused file is dropped.
TBenchSetupReading ReadBenchSetup(const QString& text)
{
    TBenchSetupReading reading;
    TBenchSetup setup;
    if (const std::optional<Fault> fault = ReadLines(text, setup)) {
        reading.Line = fault->Line;
        reading.Field = fault->Field;
        reading.Reason = fault->Reason;
        return reading;
    }
    reading.Setup = setup;
    return reading;
}

QString BenchSetupText(const TBenchSetup& setup)
{
    QString text = QStringLiteral("# Tessaly bench set-up: each instrument's configuration by its serial number, and the\n"
                                  "# Mixtures page's recipe. \"File / Load software state\" applies it.\n");
    text += QStringLiteral("version = %1\n").arg(BenchSetupVersion);
    // saved is written only when it is valid, and with milliseconds only when they are not zero.
    if (setup.Saved.isValid())
        text += QStringLiteral("saved = ")
            + setup.Saved.toString(setup.Saved.time().msec() == 0 ? Qt::ISODate : Qt::ISODateWithMs) + u'\n';
    const auto field = [&text](const QString& key, const QString& value) { text += key + QStringLiteral(" = ") + value + u'\n'; };
    for (const TBenchInstrument& instrument : setup.Instruments) {
        // Writes only the fields of the instrument's own kind, which is exactly what Finish
        // accepts.
        text += u'\n' + InstrumentSection + u'\n';
        field(QStringLiteral("serial"), instrument.Serial);
        field(QStringLiteral("type"), instrument.Type);
        field(QStringLiteral("name"), instrument.Name);
        field(QStringLiteral("colour"), ColorText(instrument.Color));
        if (instrument.IsPump()) {
            field(QStringLiteral("fluid"), FluidText(instrument.FluidID));
            field(QStringLiteral("syringe_ul"), NumberText(instrument.Syringe_ul));
            field(QStringLiteral("fluid_temperature_c"), NumberText(instrument.FluidTemperatureC));
        } else {
            field(QStringLiteral("gas"), FluidText(instrument.FluidID));
            field(QStringLiteral("unit"), instrument.Unit);
            field(QStringLiteral("unit_type"), instrument.UnitInGrams ? Mass : Volume);
            field(QStringLiteral("reference_temperature_c"), NumberText(instrument.ReferenceTemperatureC));
            field(QStringLiteral("reference_pressure_bara"), NumberText(instrument.ReferencePressure_BarA));
        }
        field(QStringLiteral("direct_setpoint"), NumberText(instrument.DirectSetpoint));
        // One segment line per line of the program, in order, just as Add collects them.
        for (const QString& segment : instrument.Segments)
            field(SegmentField, segment);
    }
    // The mixtures section is always written, even when there are no recipe lines.
    text += u'\n' + MixturesSection + u'\n';
    for (const QString& line : setup.Recipe)
        field(RecipeField, line);
    return text;
}
