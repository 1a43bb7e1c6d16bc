/*
 * Splits a controller's reply into fields and reads them as a status line, or recognises the short
 * "?" answer a controller gives to a command it rejects. A status line is parsed in this order:
 * five fixed numbers, then any numbers after them, then a gas label, then the names of status
 * codes.
 */
#include "instruments/AlicatReplies.h"

#include "core/NumberText.h"
#include "instruments/ControllerStatusCodes.h"

// Every character at or below U+0020 (blanks and controls) separates fields, and runs of them make
// no empty field, so "A  +1\r" gives two.
QStringList AlicatFields(const QString& reply)
{
    QStringList fields;
    QString field;
    for (QChar c : reply) {
        if (c.unicode() <= 0x20) {
            if (!field.isEmpty())
                fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.isEmpty())
        fields << field;
    return fields;
}

AlicatStatusLine ParseAlicatStatusLine(const QString& reply)
{
    constexpr qsizetype kFixedNumbers = 5;
    AlicatStatusLine line;
    const QStringList fields = AlicatFields(reply);
    line.FieldCount = int(fields.size());
    // With fewer than seven fields, only FieldCount is set on the result.
    if (fields.size() < 7)
        return line;

    // fields[0] is skipped; fields 1 to 5 must all read as numbers, and the first that does not
    // makes the line Malformed.
    for (qsizetype i = 0; i < kFixedNumbers; ++i) {
        if (!TryStrToFloatDot(fields[i + 1], line.Numbers[std::size_t(i)])) {
            line.kind = AlicatStatusLine::Kind::Malformed;
            line.BadField = fields[i + 1];
            return line;
        }
    }
    line.kind = AlicatStatusLine::Kind::Reading;
    qsizetype next = kFixedNumbers + 1;
    double number = 0;
    // Every further number is consumed, but only the first is kept as the totalizer: in "… 5 6
    // Air", 6 is dropped.
    for (; next < fields.size() && TryStrToFloatDot(fields[next], number); ++next) {
        if (!line.HasTotalizer) {
            line.Numbers[kFixedNumbers] = number;
            line.HasTotalizer = true;
        }
    }
    if (next >= fields.size())
        return line;
    line.GasLabel = fields[next];
    // Fields after the gas label set HasStatusFields even when none of them names a known code.
    if (next + 1 < fields.size()) {
        line.HasStatusFields = true;
        for (qsizetype i = next + 1; i < fields.size(); ++i) {
            TAlicatError code;
            if (TryAlicatErrorFromName(fields[i], code))
                line.ErrorFlags.Include(code);
        }
    }
    return line;
}

bool IsAlicatErrorReply(const QString& reply)
{
    const QStringList fields = AlicatFields(reply);
    // For example "?" or "A ?".
    return !fields.isEmpty() && fields.size() <= 2 && fields.last() == QStringLiteral("?");
}
