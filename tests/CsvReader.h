#pragma once
// Reads comma-separated text as RFC 4180 has it, strictly: a test reads the program's CSV
// files as a spreadsheet or pandas would, and fails on what they would refuse.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The records; nullopt for text that is not RFC 4180 (a quote inside an unquoted field,
// text after a closing quote, an unterminated quote, a record not ended by CR LF).
inline std::optional<std::vector<QStringList>> ReadCsv(const QString& text)
{
    std::vector<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c != u'"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == u'"') {
            if (!field.isEmpty() || wasQuoted)
                return std::nullopt;
            quoted = wasQuoted = true;
        } else if (c == u',') {
            record << std::exchange(field, {});
            wasQuoted = false;
        } else if (c == u'\r') {
            if (i + 1 >= text.size() || text[i + 1] != u'\n')
                return std::nullopt;
            ++i;
            record << std::exchange(field, {});
            records.push_back(std::exchange(record, {}));
            wasQuoted = false;
        } else {
            if (wasQuoted || c == u'\n')
                return std::nullopt;
            field += c;
        }
    }
    if (quoted || !field.isEmpty() || !record.isEmpty())
        return std::nullopt;
    return records;
}
