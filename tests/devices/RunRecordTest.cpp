/*
 * Checks the CSV text helpers and RunRecord, which writes a run's readings and events as CSV rows
 * to a file in a given folder. A RunRecord is built from the folder, a report callback, a third
 * argument given as nullptr and a mark that goes into the file name. Add queues rows,
 * WaitForWrites waits for them to reach the file and tells whether they did, and Path names the
 * file. The tests cover the columns and rows from the first start on, never overwriting a file
 * already under the name, and keeping rows while the folder cannot be written.
 */
#include "CsvReader.h"
#include "ServeUntil.h"

#include "core/CsvText.h"
#include "devices/RunRecord.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Start has milliseconds, so stamps and the seconds column can be checked to the millisecond.
const QString Mark = QStringLiteral("140307-4711");
const QDateTime Start(QDate(2026, 12, 13), QTime(14, 5, 7, 250));

// Readings are stamped relative to Start, so the offset given here decides each row's time and
// seconds.
TReading At(int ms)
{
    TReading reading;
    reading.Time = Start.addMSecs(ms);
    return reading;
}

TReading Event(int ms, const QString& event, const QString& note = {})
{
    TReading reading = At(ms);
    reading.Event = event;
    reading.Note = note;
    return reading;
}

QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A file that does not parse gives no rows, so the size checks fail instead of reading past the
// end.
std::vector<QStringList> ReadRecord(const QString& path)
{
    const auto records = ReadCsv(ReadText(path));
    return records ? *records : std::vector<QStringList>{};
}

TEST(CsvText, QuotesOnlyWhatNeedsQuotingAndNumbersNeverFollowTheLocale)
{
    const struct {
        const char* text;
        const char* field;
    } cases[] = {
        {"plain", "plain"},       {"", ""},
        {"a,b", "\"a,b\""},       {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""}, {" padded", "\" padded\""},
        {"µl/min", "µl/min"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvField(QString::fromUtf8(c.text)), QString::fromUtf8(c.field)) << c.text;
    // A record joins its fields with commas, leaves an empty field empty and ends with CR LF.
    EXPECT_EQ(CsvRecord({QStringLiteral("a"), QStringLiteral("b,c"), {}}), QStringLiteral("a,\"b,c\",\r\n"));
    // A number is written with a point as its decimal mark whatever the locale, and NoValue as an
    // empty field.
    EXPECT_EQ(CsvNumber(1234.5678), QStringLiteral("1234.5678"));
    EXPECT_EQ(CsvNumber(NoValue), QString());
    // A field holding CR LF and quotes survives being written and read back.
    EXPECT_EQ(ReadCsv(CsvRecord({QStringLiteral("x\r\n\"y\""), QStringLiteral("z")})),
              (std::vector<QStringList>{{QStringLiteral("x\r\n\"y\""), QStringLiteral("z")}}));
}

TEST(RunRecord, WritesAHeaderAndOneRowPerReadingOrEventFromTheFirstStartOn)
{
    const QTemporaryDir folder;
    // Neither a report callback nor the third argument is given.
    RunRecord record(folder.path(), {}, nullptr, Mark);
    // The search and the close come before the first start, so they stay out of the record.
    record.Add(Event(0, QStringLiteral("search")));
    record.Add(Event(5, QStringLiteral("close")));
    record.Add(Event(10, QStringLiteral("start")));
    TReading controller = At(510);
    controller.Port = QStringLiteral("/dev/pts/3");
    controller.Serial = QStringLiteral("142002");
    // The name holds a comma and quotes, so it must be quoted in its cell and read back unchanged.
    controller.Name = QStringLiteral("Blendor 1, line \"B\"");
    controller.Type = QStringLiteral("MFC-B");
    controller.Mode = QStringLiteral("segment");
    controller.Setpoint_pct = 25;
    controller.Flow_pct = 24.96;
    controller.UserFlow = 1.248;
    controller.UserUnit = QStringLiteral("SLPM");
    controller.Pressure = 1.013;
    controller.PressureUnit = QStringLiteral("barA");
    controller.StatusCodes = QStringLiteral("MOV TMF");
    record.Add(controller);
    TReading pump = At(1010);
    pump.Pump = true;
    pump.Type = QStringLiteral("Pump");
    pump.Setpoint_pct = 40;
    pump.DoseWanted_ulpm = 125.678;
    pump.DosePlanned_ulpm = 125.5;
    pump.Program = QStringLiteral("gIV6000A24000OV8A0GR");
    pump.PumpStatus = QStringLiteral("Busy, No error");
    record.Add(pump);
    record.Add(Event(2010, QStringLiteral("remark"), QStringLiteral("valve opened,\nby hand")));
    // The file only holds every row once WaitForWrites has returned true.
    ASSERT_TRUE(record.WaitForWrites(3000));

    // The name is built from Start's date, its hour and minute joined by an underscore, and the
    // mark.
    ASSERT_EQ(QFileInfo(record.Path()).fileName(), QStringLiteral("2026-12-13 14_05 run 140307-4711.csv"));
    const std::vector<QStringList> rows = ReadRecord(record.Path());
    // Header, start, controller, pump and remark make 5 rows.
    ASSERT_EQ(rows.size(), 5u) << "a search or a close before the start is no part of the run";
    const QStringList columns = rows[0];
    EXPECT_EQ(columns, RunRecordColumns());
    // Cells are looked up by column name, so the checks do not rest on the order of
    // RunRecordColumns.
    const auto cell = [&](std::size_t row, const char* name) { return rows[row][columns.indexOf(QLatin1String(name))]; };
    for (std::size_t row = 1; row < rows.size(); ++row) {
        ASSERT_EQ(rows[row].size(), columns.size());
        // Every time cell is ISO 8601 with milliseconds and an offset from UTC.
        EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)"))
                        .match(cell(row, "time"))
                        .hasMatch())
            << cell(row, "time").toStdString();
    }
    EXPECT_EQ(QDateTime::fromString(cell(2, "time"), Qt::ISODateWithMs), Start.addMSecs(510));
    EXPECT_EQ(cell(1, "event"), QStringLiteral("start"));
    // Seconds count from the start event at 10 ms: the controller's reading at 510 ms gives 0.500.
    EXPECT_EQ(cell(1, "seconds"), QStringLiteral("0.000"));
    EXPECT_EQ(cell(2, "seconds"), QStringLiteral("0.500"));
    EXPECT_EQ(cell(2, "name"), controller.Name);
    EXPECT_EQ(cell(2, "flow"), QStringLiteral("1.248"));
    EXPECT_EQ(cell(2, "flow_unit"), QStringLiteral("SLPM"));
    EXPECT_EQ(cell(2, "flow_g_min"), QString()) << "not known";
    EXPECT_EQ(cell(2, "status"), QStringLiteral("MOV TMF"));
    EXPECT_EQ(cell(3, "dose_wanted_ul_min"), QStringLiteral("125.678"));
    EXPECT_EQ(cell(3, "pump_program"), pump.Program);
    EXPECT_EQ(cell(3, "status"), pump.PumpStatus);
    EXPECT_EQ(cell(4, "note"), QStringLiteral("valve opened,\nby hand"));
}

TEST(RunRecord, NeverWritesOverAFileThatStandsUnderItsName)
{
    const QTemporaryDir folder;
    // The name the record would take for Start and Mark, already held by another file.
    const QString taken = folder.filePath(RunRecordFileName(Start, Mark));
    {
        QFile file(taken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("another run's record\r\n");
    }
    RunRecord record(folder.path(), {}, nullptr, Mark);
    record.Add(Event(0, QStringLiteral("start")));
    ASSERT_TRUE(record.WaitForWrites(3000));
    // The taken name gets " (2)" before the extension, and the other file keeps its content.
    EXPECT_EQ(QFileInfo(record.Path()).fileName(), QStringLiteral("2026-12-13 14_05 run 140307-4711 (2).csv"));
    EXPECT_EQ(ReadText(taken), QStringLiteral("another run's record\r\n"));
}

TEST(RunRecord, KeepsItsRowsWhileItCannotWriteTellsOnceAndWritesThemWhenItCanAgain)
{
    const QTemporaryDir base;
    // A file where the folder should be: nothing can be written there until it is gone.
    const QString folder = base.filePath(QStringLiteral("Logs"));
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    QStringList reports;
    QStringList problems;
    // Each report line passed to the callback is collected, to count how often the failure is
    // told.
    RunRecord record(folder, [&](const QString& line) { reports << line; }, nullptr, Mark);
    QObject::connect(&record, &RunRecord::SavingProblemChanged, [&](const QString& p) { problems << p; });
    record.Add(Event(0, QStringLiteral("start")));
    record.Add(At(100));
    // While the folder path is blocked the writes fail and WaitForWrites returns false, yet the
    // rows stay queued.
    EXPECT_FALSE(record.WaitForWrites(3000));
    record.Add(At(200));
    EXPECT_FALSE(record.WaitForWrites(3000));
    // The second failed wait is not reported again.
    ASSERT_EQ(reports.size(), 1) << "told once while it keeps failing";
    EXPECT_TRUE(reports[0].startsWith(QStringLiteral("The run record is not being saved in ") + folder));

    ASSERT_TRUE(QFile::remove(folder));
    // Once the blocking file is gone, the next wait writes the header and the three rows kept
    // meanwhile.
    ASSERT_TRUE(record.WaitForWrites(3000));
    EXPECT_EQ(ReadRecord(record.Path()).size(), 4u) << "the header and every row kept meanwhile";
    // SavingProblemChanged fires once with the problem and once more with an empty text when
    // writing works again.
    ASSERT_TRUE(ServeUntil([&] { return problems.size() == 2; }, 3000));
    EXPECT_EQ(problems.back(), QString());
}

} // namespace
