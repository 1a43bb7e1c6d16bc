/*
 * Builds the fixed-width text lines of the data table and turns them back into CSV. The header and
 * row functions share one layout: a left column 20 characters wide plus " | ", then 15
 * right-aligned characters plus " | " for each device. DataTableCsv depends on that layout,
 * splitting on '|' and dropping lines that begin with "--", so changing the separators in one
 * place means changing them in the other too.
 */
#include "ui/DataTableLines.h"

#include "core/CsvText.h"
#include "core/NumberText.h"
#include "core/TextTables.h"

namespace {
constexpr int CellWidth = 15;
const QString CellEnd = QStringLiteral(" | ");

QString Cell(const QString& text)
{
    return PadLeft(text, CellWidth) + CellEnd;
}

bool HasWorker(const TDeviceInfo& device)
{
    return device.ThreadMFC || device.ThreadPump;
}
}

QStringList DataTableColumns(const std::vector<TDeviceInfo>& devices)
{
    // The rule lines start with "--" so DataTableCsv skips them. Header lines start with "- ", a
    // dash that DataTableCsv strips from the first cell.
    QString rule = QStringLiteral("---------------------+-");
    QString names = QStringLiteral("-             Device | ");
    QString units = QStringLiteral("-               Unit | ");
    QString gases = QStringLiteral("-                Gas | ");
    const QString undefined = QStringLiteral("Undefined");
    for (const TDeviceInfo& device : devices) {
        rule += QStringLiteral("----------------+-");
        names += Cell(DeviceTypeName(device.DevType));
        // A device without an MFC or pump worker shows "Undefined" for both unit and gas.
        units += Cell(HasWorker(device) ? device.FlowUnitUser.Name : undefined);
        gases += Cell(HasWorker(device) ? device.FlowUnitUser.GasName : undefined);
    }
    return {rule, names, units, gases, rule};
}

QString DataRowStamp(const QDateTime& moment)
{
    // The separator the message log's time stamps use ("hh:nn:ss:zzz ").
    const QChar separator = LogTimeStamp().at(2);
    const QString text = moment.toString(QStringLiteral("yyyy-MM-dd hh")) + separator
                         + moment.toString(QStringLiteral("mm")) + separator + moment.toString(QStringLiteral("ss"));
    // "yyyy-MM-dd hh:mm:ss" is 19 characters, so it gets one space of padding on the left.
    return PadLeft(text, 20) + CellEnd;
}

QString DataRowCell(double userFlow)
{
    // Any value below -9999, NoReading (-999999) among them, becomes "?". Otherwise 1.5 gives
    // "1.5" and 2 gives "2.0".
    const QString flow = userFlow >= -9999 ? FormatFloat(QStringLiteral("0.0#####"), userFlow) : QStringLiteral("?");
    return PadLeftNumber(flow, CellWidth) + CellEnd;
}

QString DataTableCsv(const QStringList& lines)
{
    QString csv;
    for (const QString& line : lines) {
        // Lines starting with "--" and empty lines are left out. Header lines start with "- " and
        // so are kept.
        if (line.startsWith(QStringLiteral("--")) || line.trimmed().isEmpty())
            continue;
        QStringList cells = line.split(u'|');
        // Every cell ends with " | ": the last piece is what follows the last one.
        cells.removeLast();
        for (QString& cell : cells) {
            cell = cell.trimmed();
            // A "?" cell, meaning no reading, becomes an empty CSV field.
            if (cell == u'?')
                cell.clear();
        }
        // Take the trimmed header cell "-             Device": mid(2) drops the dash and a space,
        // and trimming leaves "Device".
        if (cells.value(0).startsWith(QStringLiteral("- ")))
            cells[0] = cells[0].mid(2).trimmed();
        csv += CsvRecord(cells);
    }
    return csv;
}
