// The run record of a run with both simulated instruments, read back as a spreadsheet would
// read it; the operator's remark and the data table's export.
#include "CsvReader.h"
#include "OperatorWindowTest.h"
#include "SimulatedInstruments.h"

#include "core/UserMessages.h"
#include "devices/ReadingStream.h"
#include "devices/RunRecord.h"
#include "ui/DataTable.h"
#include "ui/DataTableLines.h"
#include "ui/OperatorInput.h"
#include "ui/pages/DirectControlPage.h"

#include <QFile>
#include <QMenu>
#include <cmath>
#include <set>

namespace {

// Answers the window's questions for text and file names while it lives.
class InputAnswers {
public:
    // Puts this object's handler in place of the window's input handler for as long as the object
    // lives. Every request is recorded, and every request gets the same answer; an empty answer
    // behaves like the operator cancelling.
    explicit InputAnswers(std::optional<QString> answer)
        : fPrevious(SetInputHandler([this, answer](const TInputRequest& request) {
            Requests.push_back(request);
            return answer;
        }))
    {
    }
    // Restores the handler that was in place before, so the next test sees the handler it expects.
    ~InputAnswers() { SetInputHandler(fPrevious); }
    // Copying is deleted because the installed handler captures this object's address, and a copy
    // would restore the previous handler a second time.
    InputAnswers(const InputAnswers&) = delete;
    InputAnswers& operator=(const InputAnswers&) = delete;

    std::vector<TInputRequest> Requests;

private:
    InputHandler fPrevious;
};

// An unreadable file or text that does not parse as CSV gives no rows at all. The callers' size
// assertions then fail instead of indexing into nothing.
std::vector<QStringList> ReadCsvFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto records = ReadCsv(QString::fromUtf8(file.readAll()));
    return records ? *records : std::vector<QStringList>{};
}

using RunRecordWindow = OperatorWindowTest;

TEST_F(RunRecordWindow, ARunWithAControllerOnItsProgramAndADosingPumpIsRecordedReadingByReading)
{
    FastInstruments fast;
    JumpingClock clock;
    const SimulatedControllerAndPump instruments;
    ASSERT_TRUE(instruments.IsOpen());
    const QString controllerPort = instruments.ControllerHost.PortPath();
    const QString pumpPort = instruments.PumpHost.PortPath();
    const SearchOnly search({controllerPort, pumpPort});
    int published = 0;
    std::set<QString> publishedEvents;
    // Counts every reading the stream publishes and collects its event names, so the record can be
    // compared with what was published.
    QObject::connect(&Readings(), &ReadingStream::Published, window.get(), [&](const TReading& reading) {
        ++published;
        if (!reading.Event.isEmpty())
            publishedEvents.insert(reading.Event);
    });

    window->MenuEntry(QStringLiteral("Search Devices"))->trigger();
    window->TimerEngine().stop();
    ASSERT_TRUE(Focus(controllerPort));
    ChooseGas("N2");
    window->Configure().ButtonApplyConfiguration->click();
    DeleteAllSegments();
    EnterSegment(0, 25, QStringLiteral("Step"));
    EnterSegment(5, 75, QStringLiteral("Ramp"));
    EnterSegment(10, 75, QStringLiteral("Step"));
    ASSERT_TRUE(Focus(pumpPort));
    window->Configure().ComboBoxDeviceFluidPump->setCurrentIndex(1);
    window->Configure().EditSyringeSize->SetValue(250);
    window->Configure().ButtonApplyConfiguration->click();
    window->DirectControl().RtDoubleEditDirectControlDesiredFlow->SetValue(40);
    window->DirectControl().ButtonApplyFlow->click();
    ASSERT_TRUE(Focus(controllerPort));
    window->SegmentEditor().ButtonSegmentProgramStart->click();

    // Ten minutes of the program, twenty seconds at a time.
    for (int step = 0; step < 30; ++step) {
        clock.AdvanceMs(20 * 1000);
        const int before = published;
        // Each step waits for at least four more published readings before the clock moves again,
        // so both devices are read during every step.
        ASSERT_TRUE(RunUntil([&] { return published >= before + 4; }));
    }
    {
        // The remark holds a comma and quotes, so reading it back checks that the record's CSV
        // quoting survives a round trip. The braces remove the answers before closing, so the
        // close question goes to QuestionCapture instead.
        InputAnswers remark(QStringLiteral("dew point reached, \"stable\""));
        window->MenuEntry(QStringLiteral("Add remark…"))->trigger();
    }
    EXPECT_TRUE(Logged(QStringLiteral("Remark: dew point reached, \"stable\"")));
    {
        // Closed while both run: the operator confirms stopping them.
        const QuestionCapture stop(true);
        EXPECT_TRUE(window->close());
    }

    const std::vector<QStringList> rows = ReadCsvFile(window->Record().Path());
    ASSERT_GT(rows.size(), 1u);
    const QStringList& columns = rows[0];
    ASSERT_EQ(columns, RunRecordColumns());
    // Cells are looked up by column name, so the checks hold whatever the order of
    // RunRecordColumns.
    const auto cell = [&](const QStringList& row, const char* name) { return row[columns.indexOf(QLatin1String(name))]; };
    // The record begins with the first apply, after the search.
    EXPECT_EQ(int(rows.size()) - 1, published - 1) << "every reading and event after the search";
    std::set<QString> events;
    int controllerRows = 0;
    int pumpRows = 0;
    double lastSeconds = -1;
    QDateTime lastTime;
    bool dosing = false;
    double highestSetpoint = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const QStringList& row = rows[i];
        ASSERT_EQ(row.size(), columns.size()) << i;
        const QDateTime time = QDateTime::fromString(cell(row, "time"), Qt::ISODateWithMs);
        ASSERT_TRUE(time.isValid()) << cell(row, "time").toStdString();
        bool number = false;
        const double seconds = cell(row, "seconds").toDouble(&number);
        ASSERT_TRUE(number);
        if (i > 1) {
            EXPECT_GT(time, lastTime) << "row " << i;
            EXPECT_GT(seconds, lastSeconds) << "row " << i;
        }
        lastTime = time;
        lastSeconds = seconds;
        if (!cell(row, "event").isEmpty()) {
            events.insert(cell(row, "event"));
        } else if (cell(row, "port") == pumpPort) {
            ++pumpRows;
            EXPECT_EQ(cell(row, "type"), QStringLiteral("Pump"));
            EXPECT_FALSE(cell(row, "dose_wanted_ul_min").isEmpty()) << "row " << i;
            EXPECT_FALSE(cell(row, "dose_planned_ul_min").isEmpty()) << "row " << i;
            // 40 % of the syringe's 6250 µl/min is 2500, the dose that the direct-control apply
            // asked for.
            if (cell(row, "dose_wanted_ul_min").toDouble() == 2500) {
                dosing = true;
                EXPECT_EQ(cell(row, "mode"), QStringLiteral("direct"));
                EXPECT_FALSE(cell(row, "pump_program").isEmpty());
            }
        } else {
            ASSERT_EQ(cell(row, "port"), controllerPort);
            ++controllerRows;
            EXPECT_EQ(cell(row, "type"), QStringLiteral("MFC-A"));
            EXPECT_FALSE(cell(row, "flow_g_min").isEmpty());
            EXPECT_FALSE(cell(row, "pressure").isEmpty());
            EXPECT_EQ(cell(row, "flow_unit"), QStringLiteral("ml/min"));
            highestSetpoint = std::max(highestSetpoint, cell(row, "setpoint_pct").toDouble());
        }
    }
    EXPECT_GT(controllerRows, 30);
    EXPECT_GT(pumpRows, 4);
    EXPECT_TRUE(dosing) << "40 % of the 250 µl syringe's 6250 µl/min";
    // The ramp takes the setpoint from 25 % to 75 % by minute 5, so over ten minutes the highest
    // recorded setpoint is 75.
    EXPECT_NEAR(highestSetpoint, 75, 0.1);
    for (const char* event : {"apply", "start", "remark", "close"})
        EXPECT_TRUE(events.count(QString::fromLatin1(event))) << event;
    EXPECT_TRUE(publishedEvents.count(QStringLiteral("search")));
    // The search event is published before the record starts, which is why the row count above
    // expects one fewer than the number published.
    EXPECT_FALSE(events.count(QStringLiteral("search"))) << "nothing ran yet";
}

TEST_F(RunRecordWindow, TheDataTableIsExportedAsCsvWithItsRowsAndWithoutItsRules)
{
    for (const QString& line : DataTableColumns(DevicesLocal))
        window->MemoData().AppendLine(line);
    window->MemoData().AppendLine(DataRowStamp(QDateTime(QDate(2026, 12, 13), QTime(14, 5, 7))) + DataRowCell(12.5)
                                  + DataRowCell(NoReading));
    // Lines that were appended are read back from the exported file: the rule lines are left out,
    // and the header lines and the one data row make four rows.
    const QString path = Folder() + QStringLiteral("/table.csv");
    {
        InputAnswers where(path);
        window->MenuEntry(QStringLiteral("Export data table as CSV…"))->trigger();
        ASSERT_EQ(where.Requests.size(), 1u);
        EXPECT_EQ(where.Requests[0].Type, TInputRequest::SaveFile);
    }
    const std::vector<QStringList> rows = ReadCsvFile(path);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], QStringList({"Device", "MFC", "MFC"}));
    // The cell with no reading is exported as an empty field.
    EXPECT_EQ(rows[3], QStringList({"2026-12-13 14:05:07", "12.5", ""}));
    EXPECT_TRUE(Logged(QStringLiteral("Data table exported to ")));
    {
        // An empty answer stands for a cancelled remark dialog. The test checks that cancelling
        // logs no remark.
        InputAnswers cancelled(std::nullopt);
        window->MenuEntry(QStringLiteral("Add remark…"))->trigger();
    }
    EXPECT_FALSE(Logged(QStringLiteral("Remark:")));
}

} // namespace
