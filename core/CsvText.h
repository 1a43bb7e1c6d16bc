#pragma once
// Comma-separated text as RFC 4180 has it, which spreadsheets and pandas read as they stand:
// records end with CR LF; a field holding a comma, a double quote, a line end or blanks at
// either end is put in double quotes, with its double quotes doubled.
#include <QString>
#include <QStringList>

QString CsvField(const QString& text);
// The fields as one record, its CR LF included.
QString CsvRecord(const QStringList& fields);
// A number with a point and up to ten significant digits; empty for NaN or an infinity.
QString CsvNumber(double value);
