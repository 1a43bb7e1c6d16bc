/*
 * Builds CSV text: each field is quoted only when it has to be, fields are joined with commas, and
 * numbers are written as plain text.
 */
#include "core/CsvText.h"

#include <cmath>

QString CsvField(const QString& text)
{
    // Blanks at either end also force quotes, so a trailing space is kept; for example, a"b
    // becomes "a""b".
    const bool quoted = text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r')
        || (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
    if (!quoted)
        return text;
    QString doubled = text;
    doubled.replace(u'"', QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

QString CsvRecord(const QStringList& fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString& field : fields)
        quoted << CsvField(field);
    return quoted.join(u',') + QStringLiteral("\r\n");
}

QString CsvNumber(double value)
{
    if (!std::isfinite(value))
        return {};
    // Ten significant digits, so 1/3 is written as 0.3333333333.
    return QString::number(value, 'g', 10);
}
