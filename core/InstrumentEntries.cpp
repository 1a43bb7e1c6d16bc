/*
 * Reads and writes the lab's instrument file. ParseInstrumentFile splits the text into lines and
 * hands each field line of an "[instrument]" section to a SectionReader. When the next header or
 * the end arrives, it asks the reader to Finish, which either builds an InstrumentEntry from the
 * collected fields or adds errors to the shared list. A finished entry is then refused when its
 * serial number proper repeats an earlier entry's. The Fields table is the one list of accepted
 * names and the kinds each applies to, and AlarmNumbers lets reading and writing share the alarm
 * limits. InstrumentEntryText writes an entry back, leaving out max_speed, baud and alarm fields
 * that hold their defaults.
 */
#include "core/InstrumentEntries.h"

#include "core/ColorNames.h"
#include "core/SegmentProgram.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The serial number proper (the last run of digits, from SerialNumberOf) must have at least this
// many digits: "MFC 142003" passes with six, "X 123" fails with three.
constexpr int MinimumSerialDigits = 4;

// Every kind, in the order the type list of error messages names them; KindFromText looks names up
// only in this array, so a kind left out here could never be read.
constexpr InstrumentKind Kinds[] = {InstrumentKind::MFCA, InstrumentKind::MFCB, InstrumentKind::MFCC,
                                    InstrumentKind::MFCD, InstrumentKind::Pump};

// The colour an entry gets when it names none: the mixer positions' usual ones.
std::uint32_t DefaultColor(InstrumentKind kind)
{
    switch (kind) {
    case InstrumentKind::MFCA: return 0xFFFF0000;
    case InstrumentKind::MFCB: return 0xFF0000FF;
    case InstrumentKind::MFCC: return 0xFF008000;
    case InstrumentKind::MFCD: return 0xFFA52A2A;
    case InstrumentKind::Pump: return 0xFF800080;
    }
    return 0xFF000000;
}

// Which instruments a field belongs to: every kind, the four controllers, or the pump.
enum class Applies : std::uint8_t { Any, Controller, Pump };

struct FieldRule {
    const char* name;
    Applies applies;
};

// The accepted field names, in the order the "unknown field" message lists them; FindField,
// Applicable and the reader's kind check all rely on this table, so a new field must be entered
// here or Add refuses it.
constexpr FieldRule Fields[] = {
    {"serial", Applies::Any},          {"type", Applies::Any},           {"name", Applies::Any},
    {"colour", Applies::Any},          {"full_scale_sccm", Applies::Controller}, {"syringe_ul", Applies::Pump},
    {"fluid_temperature_c", Applies::Pump}, {"max_flow_ulpm", Applies::Pump}, {"segment", Applies::Any},
    {"baud", Applies::Controller},     {"max_speed", Applies::Pump},
    {"alarm_enabled", Applies::Any},   {"alarm_action", Applies::Any},   {"alarm_delay_s", Applies::Any},
    {"alarm_tolerance_fs_pct", Applies::Controller}, {"alarm_tolerance_setpoint_pct", Applies::Controller},
    {"alarm_settling_s", Applies::Controller},
};

// The alarm limits as fields: any number of 0 or more, written only when not the default.
struct AlarmNumberField {
    const char* name;
    // The member of TAlarmLimits the field is read into and written from, applied as
    // alarm.Limits.*member.
    double TAlarmLimits::*member;
};

// Shared by ReadAlarm and InstrumentEntryText so both treat the same four limits; each name must
// also stand in Fields, as Applicable looks it up there.
constexpr AlarmNumberField AlarmNumbers[] = {
    {"alarm_tolerance_fs_pct", &TAlarmLimits::TolerancePctOfFullScale},
    {"alarm_tolerance_setpoint_pct", &TAlarmLimits::TolerancePctOfSetpoint},
    {"alarm_delay_s", &TAlarmLimits::DelayS},
    {"alarm_settling_s", &TAlarmLimits::SettlingS},
};

// What ReadNumber accepts: above 0, 0 or above, or any finite number.
enum class NumberRange : std::uint8_t { Positive, NotNegative, Any };

// Linear search by exact, case-sensitive name; ParseInstrumentFile lowers keys before they reach
// Add. Null for an unknown name.
const FieldRule* FindField(const QString& name)
{
    for (const FieldRule& field : Fields)
        if (name == QLatin1String(field.name))
            return &field;
    return nullptr;
}

QString FieldList()
{
    QStringList names;
    for (const FieldRule& field : Fields)
        names << QString::fromLatin1(field.name);
    return names.join(QStringLiteral(", "));
}

QString KindList()
{
    QStringList names;
    for (InstrumentKind kind : Kinds)
        names << InstrumentKindName(kind);
    return names.join(QStringLiteral(", "));
}

QString AlarmActionList()
{
    QStringList names;
    for (TAlarmAction action : AllAlarmActions)
        names << AlarmActionName(action);
    return names.join(QStringLiteral(", "));
}

// Precondition: name must be in Fields, since the lookup's result is dereferenced unchecked. True
// when the field belongs to every kind or to own.
bool Applicable(const char* name, Applies own)
{
    const Applies applies = FindField(QString::fromLatin1(name))->applies;
    return applies == Applies::Any || applies == own;
}

// Case-insensitive, so "pump" and "mfc-b" read as Pump and MFCB; empty when no kind name matches.
std::optional<InstrumentKind> KindFromText(const QString& text)
{
    for (InstrumentKind kind : Kinds)
        if (text.compare(InstrumentKindName(kind), Qt::CaseInsensitive) == 0)
            return kind;
    return std::nullopt;
}

// The shortest text that reads back as the same number.
QString NumberText(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }

// One field line as read, kept until the section ends and its type is known.
struct FieldLine {
    // The 1-based file line the field stood on, for its errors.
    int line = 0;
    QString value;
};

// Collects one section's fields, then checks them together.
class SectionReader {
public:
    // errors is the parse's shared list, held by reference, so the reader must not outlive it;
    // headerLine is the line of "[instrument]", where missing fields are reported.
    SectionReader(int headerLine, std::vector<InstrumentFileError>& errors)
        : fHeader(headerLine), fErrors(errors)
    {
    }

    // Files one field line; nothing here depends on the type, which may come later in the section.
    // Errors found here count as faults of the section.
    void Add(int line, const QString& key, const QString& value)
    {
        const FieldRule* rule = FindField(key);
        if (!rule) {
            Error(line, key, QStringLiteral("unknown field (the fields are ") + FieldList() + u')');
            return;
        }
        // Segment lines may repeat and are kept in order, one per program line; an empty value is
        // skipped without error.
        if (key == QLatin1String("segment")) {
            if (value.isEmpty())
                return;
            // Checked as the segment editor checks a program line, so a device never starts
            // with a program it would refuse.
            const TSegmentLineCheck check = CheckSegmentLine(value);
            if (!check.Findings.isEmpty())
                Error(line, key, QStringLiteral("\"%1\" is no segment line: %2").arg(value, check.Findings.join(QStringLiteral("; "))));
            else
                fSegments << value;
            return;
        }
        // Any other field may appear only once; the first occurrence is kept and the repeat is
        // reported at its own line.
        if (const auto seen = fFields.constFind(key); seen != fFields.constEnd()) {
            Error(line, key, QStringLiteral("given twice (first at line %1)").arg(seen->line));
            return;
        }
        fFields.insert(key, {line, value});
    }

    // The line a duplicate serial number is reported at: the serial field's line, or the header
    // when the section has none.
    int SerialLine() const
    {
        const FieldLine* serial = Optional(QStringLiteral("serial"));
        return serial ? serial->line : fHeader;
    }

    // The entry when its fields make one; otherwise the errors say why.
    std::optional<InstrumentEntry> Finish()
    {
        InstrumentEntry entry;
        entry.Line = fHeader;
        entry.Segments = fSegments;

        // Serial and type are both checked before any return, so a section missing both reports
        // two errors at its header.
        const FieldLine* serial = Required(QStringLiteral("serial"));
        if (serial) {
            entry.Serial = serial->value;
            // Example: "ABC12" has the serial number "12", two digits, and is reported although
            // its text is five characters long.
            if (SerialNumberOf(entry.Serial).size() < MinimumSerialDigits)
                Error(serial->line, QStringLiteral("serial"),
                      QStringLiteral("\"%1\" holds no serial number of at least %2 digits").arg(entry.Serial).arg(MinimumSerialDigits));
        }
        const FieldLine* type = Required(QStringLiteral("type"));
        std::optional<InstrumentKind> kind;
        if (type) {
            kind = KindFromText(type->value);
            if (!kind)
                Error(type->line, QStringLiteral("type"), QStringLiteral("unknown type \"%1\" (the types are %2)").arg(type->value, KindList()));
        }
        if (const FieldLine* name = Optional(QStringLiteral("name")))
            entry.Name = name->value;
        // Without a kind the per-kind fields cannot be judged, so the remaining checks are
        // skipped; errors already reported stand.
        if (!kind)
            return std::nullopt;
        entry.Kind = *kind;

        entry.Color = DefaultColor(entry.Kind);
        if (const FieldLine* colour = Optional(QStringLiteral("colour")); colour && !ColorFromText(colour->value, entry.Color))
            Error(colour->line, QStringLiteral("colour"), QStringLiteral("\"%1\" is no standard colour name and no #RRGGBB").arg(colour->value));

        const Applies own = entry.IsPump() ? Applies::Pump : Applies::Controller;
        // Every stored key passed FindField in Add, so rule is never null here; a field of the
        // other family, such as baud on a pump, is reported at its line.
        for (auto field = fFields.constBegin(); field != fFields.constEnd(); ++field) {
            if (const FieldRule* rule = FindField(field.key()); rule->applies != Applies::Any && rule->applies != own)
                Error(field->line, field.key(), QStringLiteral("not a field of a %1 (%2)").arg(entry.IsPump() ? QStringLiteral("pump") : QStringLiteral("controller"), InstrumentKindName(entry.Kind)));
        }
        if (entry.IsPump()) {
            // syringe_ul and full_scale_sccm are required and must be above 0; the other numbers
            // keep the InstrumentEntry defaults when absent.
            ReadNumber(QStringLiteral("syringe_ul"), true, NumberRange::Positive, entry.Syringe_ul);
            ReadNumber(QStringLiteral("fluid_temperature_c"), false, NumberRange::Any, entry.FluidTemperatureC);
            ReadNumber(QStringLiteral("max_flow_ulpm"), false, NumberRange::Positive, entry.MaxFlow_ulpm);
            // An empty list selects the speed code range 1000 to DefaultPumpMaxSpeed instead of a
            // list of choices.
            ReadWhole(QStringLiteral("max_speed"), {}, entry.MaxSpeed);
        } else {
            ReadNumber(QStringLiteral("full_scale_sccm"), true, NumberRange::Positive, entry.FullScale_sccm);
            // Baud must be one of ControllerBauds; absent, it stays 0.
            ReadWhole(QStringLiteral("baud"), {std::begin(ControllerBauds), std::end(ControllerBauds)}, entry.Baud);
        }
        // Alarm limits that do not apply to own were already reported by the loop above and are
        // not read.
        ReadAlarm(own, entry.Alarm);
        // A faulty line of the section, found as it was read or here, leaves it without an entry.
        if (fFaults != 0)
            return std::nullopt;
        return entry;
    }

private:
    // Appends to the shared list and counts the fault, which Finish uses to drop the entry.
    void Error(int line, const QString& field, const QString& reason)
    {
        fErrors.push_back({line, field, reason});
        ++fFaults;
    }

    const FieldLine* Optional(const QString& key) const
    {
        const auto found = fFields.constFind(key);
        return found == fFields.constEnd() ? nullptr : &*found;
    }

    // A missing required field is reported at the section header, as it has no line of its own.
    const FieldLine* Required(const QString& key)
    {
        const FieldLine* field = Optional(key);
        if (!field)
            Error(fHeader, key, QStringLiteral("missing in the entry"));
        return field;
    }

    // A finite number in range; required ones must be there.
    void ReadNumber(const QString& key, bool required, NumberRange range, double& value)
    {
        const FieldLine* field = required ? Required(key) : Optional(key);
        if (!field)
            return;
        bool read = false;
        const double number = field->value.toDouble(&read); // always with a point, whatever the locale
        // Example: under Positive, "0" fails while NotNegative takes it, and "-3" passes only
        // under Any. NaN and infinity are refused by the isfinite test below even under Any.
        const bool inRange = range == NumberRange::Any || number > 0 || (range == NumberRange::NotNegative && number == 0);
        if (!read || !std::isfinite(number) || !inRange) {
            const QString kind = range == NumberRange::Positive      ? QStringLiteral("a positive number")
                                 : range == NumberRange::NotNegative ? QStringLiteral("a number of 0 or more")
                                                                     : QStringLiteral("a number");
            Error(field->line, key, QStringLiteral("\"%1\" is not %2").arg(field->value, kind));
            return;
        }
        // The target is written only on success, so a refused value leaves the default in place.
        value = number;
    }

    // The alarm fields that apply to the instrument's kind (the others were refused above).
    void ReadAlarm(Applies own, TAlarmSettings& alarm)
    {
        // Accepts only yes or no, letter case aside; when absent, the TAlarmSettings default
        // stays.
        if (const FieldLine* enabled = Optional(QStringLiteral("alarm_enabled"))) {
            if (enabled->value.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
                alarm.Enabled = true;
            else if (enabled->value.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
                alarm.Enabled = false;
            else
                Error(enabled->line, QStringLiteral("alarm_enabled"), QStringLiteral("\"%1\" is not yes or no").arg(enabled->value));
        }
        if (const FieldLine* action = Optional(QStringLiteral("alarm_action"))) {
            // AlarmActionFromName decides which names are accepted; on failure the message lists
            // every action of AllAlarmActions.
            if (const std::optional<TAlarmAction> named = AlarmActionFromName(action->value))
                alarm.Action = *named;
            else
                Error(action->line, QStringLiteral("alarm_action"), QStringLiteral("\"%1\" is not %2").arg(action->value, AlarmActionList()));
        }
        // Each applicable limit is optional and must be 0 or more.
        for (const AlarmNumberField& number : AlarmNumbers)
            if (Applicable(number.name, own))
                ReadNumber(QString::fromLatin1(number.name), false, NumberRange::NotNegative, alarm.Limits.*number.member);
    }

    // An optional whole number: one of allowed, or (allowed empty) a fill speed code from the
    // fastest dispensing code, 1000, to 6000.
    void ReadWhole(const QString& key, const std::vector<int>& allowed, int& value)
    {
        const FieldLine* field = Optional(key);
        if (!field)
            return;
        bool read = false;
        const int number = field->value.toInt(&read);
        // Example: max_speed "5800" fits, "999" and "6001" do not; baud "9600" is refused as it is
        // not in ControllerBauds. Text toInt cannot read fails whatever number it returns.
        const bool fits = allowed.empty() ? number >= 1000 && number <= DefaultPumpMaxSpeed
                                          : std::find(allowed.begin(), allowed.end(), number) != allowed.end();
        if (!read || !fits) {
            QStringList choices;
            for (int choice : allowed)
                choices << QString::number(choice);
            // Names the choices joined by "or", such as "19200 or 115200", or else the speed code
            // range.
            Error(field->line, key, QStringLiteral("\"%1\" is not %2").arg(field->value, allowed.empty() ? QStringLiteral("a whole number from 1000 to %1").arg(DefaultPumpMaxSpeed) : choices.join(QStringLiteral(" or "))));
            return;
        }
        value = number;
    }

    int fHeader;
    std::vector<InstrumentFileError>& fErrors;
    // Counts errors from Add as well as from Finish, so a bad line anywhere in the section drops
    // its entry, independent of errors other sections left in the shared list.
    std::size_t fFaults = 0; // errors of this section's own fields
    // Keyed by the lowered field name; segment lines are kept apart in fSegments.
    QHash<QString, FieldLine> fFields;
    QStringList fSegments;
};

} // namespace

// These texts are both the accepted type values and what the writer puts out, so changing one
// changes what the file must say.
QString InstrumentKindName(InstrumentKind kind)
{
    switch (kind) {
    case InstrumentKind::MFCA: return QStringLiteral("MFC-A");
    case InstrumentKind::MFCB: return QStringLiteral("MFC-B");
    case InstrumentKind::MFCC: return QStringLiteral("MFC-C");
    case InstrumentKind::MFCD: return QStringLiteral("MFC-D");
    case InstrumentKind::Pump: return QStringLiteral("Pump");
    }
    return {};
}

// Skips trailing non-digits, then walks back over the digits before them. Example: "PSD4
// 23011001X" stops at the X and returns "23011001"; "ABC" gives empty. isDigit also takes
// non-ASCII digits.
QString SerialNumberOf(const QString& serial)
{
    qsizetype end = serial.size();
    while (end > 0 && !serial[end - 1].isDigit())
        --end;
    qsizetype begin = end;
    while (begin > 0 && serial[begin - 1].isDigit())
        --begin;
    return serial.mid(begin, end - begin);
}

bool SerialNumberIn(const QString& serial, const QString& text)
{
    const QString number = SerialNumberOf(serial);
    if (number.isEmpty())
        return false;
    // Tries every occurrence, overlapping ones included, as each new search starts one character
    // on.
    for (qsizetype at = text.indexOf(number); at >= 0; at = text.indexOf(number, at + 1)) {
        const qsizetype after = at + number.size();
        // Example: for 142001, in "1420019" the match at 0 is followed by the digit 9 and fails;
        // in "Serial 142001" it follows a blank and ends the text, so it holds.
        if ((at == 0 || !text[at - 1].isDigit()) && (after == text.size() || !text[after].isDigit()))
            return true;
    }
    return false;
}

InstrumentFileContent ParseInstrumentFile(const QString& text)
{
    InstrumentFileContent content;
    std::vector<InstrumentFileError>& errors = content.Errors;
    // The section being read; empty before the first header and after an unknown one, which is how
    // stray field lines are caught.
    std::optional<SectionReader> section;
    QHash<QString, int> serialLines; // serial number -> line of the entry that holds it first

    // Finishes the open section, if any: its entry is kept only when it has no fault and its
    // serial number proper is new. Numbers alone are compared, so "A 142001" and "B 142001" clash.
    const auto finishSection = [&] {
        if (!section)
            return;
        std::optional<InstrumentEntry> entry = section->Finish();
        // Taken before reset, which destroys the reader that knows it.
        const int serialLine = section->SerialLine();
        section.reset();
        if (!entry)
            return;
        const QString number = SerialNumberOf(entry->Serial);
        if (const auto first = serialLines.constFind(number); first != serialLines.constEnd()) {
            // The duplicate is reported at its own serial line, naming the first entry's header
            // line, and is left out.
            errors.push_back({serialLine, QStringLiteral("serial"),
                              QStringLiteral("serial number %1 is already that of the entry at line %2").arg(number).arg(*first)});
            return;
        }
        serialLines.insert(number, entry->Line);
        content.Entries.push_back(*entry);
    };

    // Split on LF only; trimmed then drops a CR, so CR LF files read alike. Line numbers are
    // 1-based.
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNumber = int(i) + 1;
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        // Any bracketed line ends the current section, even an unknown one, whose following field
        // lines then get the "before the first" error.
        if (line.startsWith(u'[')) {
            finishSection();
            if (line.compare(QLatin1String("[instrument]"), Qt::CaseInsensitive) != 0)
                errors.push_back({lineNumber, line, QStringLiteral("unknown section (each entry starts with [instrument])")});
            else
                section.emplace(lineNumber, errors);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            errors.push_back({lineNumber, line, QStringLiteral("not a \"field = value\" line")});
            continue;
        }
        // Keys are lowered so "Serial" matches; values keep their case, lose surrounding blanks,
        // and may contain further '='.
        const QString key = line.left(equals).trimmed().toLower();
        if (!section) {
            errors.push_back({lineNumber, key, QStringLiteral("stands before the first [instrument] line")});
            continue;
        }
        section->Add(lineNumber, key, line.mid(equals + 1).trimmed());
    }
    // The last section has no header after it to close it.
    finishSection();
    // Finish reports its header-line errors after Add has reported later lines of the section, so
    // sorting restores line order; being stable, it keeps one line's errors in the order found.
    std::stable_sort(errors.begin(), errors.end(), [](const InstrumentFileError& a, const InstrumentFileError& b) { return a.Line < b.Line; });
    return content;
}

QString InstrumentEntryText(const InstrumentEntry& entry)
{
    QString text = QStringLiteral("[instrument]\n");
    // Appends "name = value" and a line break; the value is written as is, with no quoting.
    const auto field = [&text](const char* name, const QString& value) {
        text += QLatin1String(name) + QStringLiteral(" = ") + value + u'\n';
    };
    // The four common fields are always written, an empty name too, which reads back as empty.
    field("serial", entry.Serial);
    field("type", InstrumentKindName(entry.Kind));
    field("name", entry.Name);
    field("colour", ColorText(entry.Color));
    if (entry.IsPump()) {
        // Shortest round-trip text, so 12.5 is written "12.5" and reads back as the same double.
        field("syringe_ul", NumberText(entry.Syringe_ul));
        field("fluid_temperature_c", NumberText(entry.FluidTemperatureC));
        field("max_flow_ulpm", NumberText(entry.MaxFlow_ulpm));
        // Left out at its default; reading fills it back in from the InstrumentEntry default.
        if (entry.MaxSpeed != DefaultPumpMaxSpeed)
            field("max_speed", QString::number(entry.MaxSpeed));
    } else {
        field("full_scale_sccm", NumberText(entry.FullScale_sccm));
        // 0 means no fixed rate, which is also what the reader leaves when the field is absent.
        if (entry.Baud != 0)
            field("baud", QString::number(entry.Baud));
    }
    // A default-constructed TAlarmSettings holds what an entry's alarm keeps when its fields are
    // absent, since ReadAlarm sets only the fields given, so only differences need writing.
    const TAlarmSettings defaults;
    if (!entry.Alarm.Enabled)
        field("alarm_enabled", QStringLiteral("no"));
    if (entry.Alarm.Action != defaults.Action)
        field("alarm_action", AlarmActionName(entry.Alarm.Action));
    // Only limits that apply to the entry's kind and differ from the default are written; reading
    // takes only applicable ones too.
    for (const AlarmNumberField& number : AlarmNumbers)
        if (Applicable(number.name, entry.IsPump() ? Applies::Pump : Applies::Controller)
            && entry.Alarm.Limits.*number.member != defaults.Limits.*number.member)
            field(number.name, NumberText(entry.Alarm.Limits.*number.member));
    // Segments come last, one line each and in order, as Add keeps them.
    for (const QString& segment : entry.Segments)
        field("segment", segment);
    return text;
}

QString InstrumentFileText(const std::vector<InstrumentEntry>& entries)
{
    // The header is all comment lines, which the reader skips, so it never disturbs the entries.
    QString text = QStringLiteral(
        "# The instruments of this laboratory, one [instrument] section each. The device search\n"
        "# configures every instrument it finds from its entry here; an instrument that is not\n"
        "# listed is named in the message log with the entry to add. Edit this file as the lab's\n"
        "# instruments change: the program reads it at start and never writes it again.\n"
        "#\n"
        "#   serial               the serial number the instrument reports (at least four digits;\n"
        "#                        text around the number, such as a model name, is allowed)\n"
        "#   type                 MFC-A, MFC-B, MFC-C, MFC-D (the controller's position in its\n"
        "#                        gas mixer) or Pump (the syringe pump of a humidifier)\n"
        "#   name                 name or role: the instrument set the device belongs to\n"
        "#   colour               a standard colour name (Black, Maroon, Green, Olive, Navy, Purple,\n"
        "#                        Teal, Gray, Silver, Red, Lime, Yellow, Blue, Fuchsia, Aqua, White)\n"
        "#                        or #RRGGBB; optional\n"
        "#   full_scale_sccm      controllers: full scale in standard cm3/min\n"
        "#   baud                 controllers, optional: 19200 or 115200; without it the device\n"
        "#                        search tries 19200, then 115200\n"
        "#   syringe_ul           pumps: syringe volume in microlitres\n"
        "#   fluid_temperature_c  pumps, optional (21): temperature of the dosed fluid\n"
        "#   max_flow_ulpm        pumps, optional (1000): full-scale dose rate in microlitres/min\n"
        "#   max_speed            pumps, optional (6000): the highest plunger speed code (V) the\n"
        "#                        pump takes; dispensing programs stay at or below it\n"
        "#   segment              optional, one line per point of the device's segment program\n"
        "#                        (minutes, percent of full scale, Step or Ramp)\n"
        "#   alarm_enabled        optional (yes): yes or no, whether the instrument's alarms are\n"
        "#                        watched\n"
        "#   alarm_action         optional (none): what is done once when one of its alarms is\n"
        "#                        raised: none, zero (this device to zero) or stop_all (every\n"
        "#                        device to zero)\n"
        "#   alarm_tolerance_fs_pct, alarm_tolerance_setpoint_pct\n"
        "#                        controllers, optional (2 and 5): the flow deviates when it is\n"
        "#                        further from the setpoint than these shares of full scale and\n"
        "#                        of the setpoint together\n"
        "#   alarm_delay_s        optional (10): how long a deviation lasts before its alarm (for\n"
        "#                        a pump: how long it may be idle while it should dose)\n"
        "#   alarm_settling_s     controllers, optional (5): after a step of the setpoint,\n"
        "#                        deviations count only from this time on\n"
        "#\n"
        "# Numbers are written with a point. Lines that start with # or ; are comments.\n");
    // A blank line before each section; blank lines are skipped on reading.
    for (const InstrumentEntry& entry : entries)
        text += u'\n' + InstrumentEntryText(entry);
    return text;
}
