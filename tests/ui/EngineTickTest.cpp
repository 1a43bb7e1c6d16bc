// The engine tick: what it hands the workers through their exchange records, what it takes
// back into the operator's unit and the data table, and its pace (the chart takes its points
// from the reading stream). Workers are
// stand-ins that are never started (the tick only touches their records), except in the last
// tests, which run the demo controllers' workers.
#include "OperatorWindowTest.h"

#include "core/NumberText.h"
#include "core/SegmentProgram.h"
#include "devices/MFCThread.h"
#include "devices/PumpThread.h"
#include "devices/Shutdown.h"
#include "instruments/PumpDispense.h"
#include "ui/DataTable.h"
#include "ui/DataTableLines.h"
#include "ui/DeviceListView.h"
#include "ui/DeviceSeries.h"
#include "ui/FlowChart.h"
#include "ui/control/ControlCommands.h"
#include "ui/LedStrip.h"
#include "ui/MessageLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace {

// Segment program for controllers and pumps: 0 % at minute 0, then a ramp that reaches 100 % at
// minute 10. It asks for 10 % per minute, so 50 % five minutes in and 37.5 % at 3.75 minutes.
const QString Program = QStringLiteral("0 0 Step\r\n10 100 Ramp");

// Fixture over WindowTest that hooks unstarted workers to DevicesLocal entries and owns them in
// fControllers and fPumps. Each test writes a worker's GUIIn record, calls Tick(), and reads back
// what the tick wrote to GUIOut, the device, the data table and the log.
class EngineTickTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // From here the fake clock drives NowDays(). TimeOrigin is in days like NowDays(), so 2 /
        // MinutesPerDay puts it two minutes before the fake now.
        clock = std::make_unique<FakeClock>(QDateTime(QDate(2025, 6, 13), QTime(12, 0)));
        window->TimeOrigin = NowDays() - 2 / MinutesPerDay;
    }

    void TearDown() override
    {
        // The device pointers are cleared first because the vectors cleared next own the workers
        // they point at. The base teardown then finds no device holding a freed worker.
        for (TDeviceInfo& device : DevicesLocal) {
            device.ThreadMFC = nullptr;
            device.ThreadPump = nullptr;
        }
        fControllers.clear();
        fPumps.clear();
        clock.reset();
        WindowTest::TearDown();
    }

    // Gives DevicesLocal[index] a controller worker (not started), its LED and a gram unit.
    TMFCThread& AttachController(std::size_t index)
    {
        // The worker is held through unique_ptr, so the returned reference stays valid when later
        // attachments grow the vector. A second call for the same index replaces the device's
        // worker, which the mode test does once per case.
        fControllers.push_back(std::make_unique<TMFCThread>());
        TDeviceInfo& device = DevicesLocal[index];
        device.ThreadMFC = fControllers.back().get();
        device.Led = window->AddLedForThread();
        // FluidID 7 is the gas id the tests expect in GUIOut.DeviceStatus.GasID. The gram unit and
        // molar mass are what the tick converts a reading into, so 32000 counts of a 2 g/min full
        // scale read 1.0.
        device.FlowUnitUser = DefaultUnitGmin;
        device.FlowUnitDevice.GasMolarMass = 28;
        device.FluidID = 7;
        return *fControllers.back();
    }

    // Turns DevicesLocal[index] into a pump with a worker (not started).
    TPSD4Thread& AttachPump(std::size_t index)
    {
        fPumps.push_back(std::make_unique<TPSD4Thread>());
        TDeviceInfo& device = DevicesLocal[index];
        device.DevType = dtPump;
        device.ThreadPump = fPumps.back().get();
        // These are the 250 µL and 6250 µl/min that the tests repeat when they compute the
        // expected command with PumpCommandForDispense. For example, 20 % asks 0.2 × 6250 = 1250
        // µl/min.
        device.SyringeSizeuL = 250;
        device.MaxFlow_ulpm = 6250;
        device.SegmentProgram = Program;
        return *fPumps.back();
    }

    // Starts the device's flow the given minutes ago.
    static void StartedMinutesAgo(TDeviceInfo& device, double minutes)
    {
        device.MarkFlowStart();
        // Both start stamps move back together: the wall-clock one in days and the steady one in
        // milliseconds. Five minutes is 5 / MinutesPerDay days and 300000 ms, and llround keeps
        // fractional minutes such as 4.00002 at whole milliseconds.
        device.FlowStartTime -= minutes / MinutesPerDay;
        device.FlowStartSteadyMs -= std::llround(minutes * 60000);
    }

    // Publishes a reading stamped with the fake now, so it counts as new until a tick copies its
    // DataTime into LastHandled. Counts are read against maxFlowgpm: 32000 with 2 gives 1.0 g/min,
    // and 64000 gives 2.0.
    static void NewReading(TMFCThread& worker, double counts, double maxFlowgpm)
    {
        worker.GUIIn.DeviceStatus.DataTime = NowDays();
        worker.GUIIn.DeviceStatus.FlowRate_mass = counts;
        worker.GUIIn.DeviceStatus.MaxFlowgpm = maxFlowgpm;
    }

    // The cells of the last data row, without its time stamp.
    QStringList LastRowCells() const
    {
        const DataTable& table = window->MemoData();
        // A row is pieces joined by " | ". The first piece is the time stamp and the last is
        // dropped too, leaving one trimmed cell per device, e.g. {"1.0", "?"} when only the first
        // of two devices has a reading.
        QStringList cells = table.Line(table.LineCount() - 1).split(QStringLiteral(" | "));
        cells.removeFirst();
        cells.removeLast();
        for (QString& cell : cells)
            cell = cell.trimmed();
        return cells;
    }

    const std::vector<QPointF>& Points(const TChartSeries* series) const
    {
        // Chart points are kept per series id, so the device's series pointer is turned into its
        // id first.
        return window->Chart().Points(DeviceSeries::IdOf(series));
    }

    std::unique_ptr<FakeClock> clock;

private:
    std::vector<std::unique_ptr<TMFCThread>> fControllers;
    std::vector<std::unique_ptr<TPSD4Thread>> fPumps;
};

TEST_F(EngineTickTest, LostCommunicationShowsOnTheRowOnceInTheLogAndAsAQuestionMark)
{
    TMFCThread& worker = AttachController(0);
    TDeviceInfo& device = DevicesLocal[0];
    device.ControlMode = dcmDirect;
    // With no header due, the last line is always a data row. tickWithRow also zeroes
    // LastDataRowTime, so every tick writes a row whatever the three-second pace.
    window->DataTableHeaderDue = false;
    const auto state = [&] { return window->ListViewDevices().RowOfPort(device.COMPort)->text(DeviceListView::ColState); };
    const auto tickWithRow = [&] {
        clock->AdvanceMs(1000);
        window->Engine().LastDataRowTime = 0;
        Tick();
    };

    // The worker reports a port in use. Across the two ticks below, the row must show it and the
    // data cell must read "?" although a reading waits, while the log gets it only once.
    worker.GUIIn.Communication = {LinkState::PortInUse, 3, QStringLiteral("Failed to setup Com port, port in use"), 0, {}};
    NewReading(worker, 32000, 2); // a reading from before the failures, not yet handled
    tickWithRow();
    tickWithRow();
    EXPECT_EQ(state(), QStringLiteral("Port in use"));
    EXPECT_EQ(LastRowCells().value(0), QStringLiteral("?"));
    const QStringList lost = window->MemoMain().Text().split(u'\n').filter(QStringLiteral("Port in use"));
    ASSERT_EQ(lost.size(), 1) << window->MemoMain().Text().toStdString();
    EXPECT_TRUE(lost[0].contains(device.COMPort) && lost[0].contains(QStringLiteral("Failed to setup Com port")))
        << lost[0].toStdString();

    // Contact is back after 41 failed exchanges. The next tick shows the mode again, converts the
    // reading to 1.0, and logs both the restore and the re-initialisation text.
    worker.GUIIn.Communication = {LinkState::Ok, 41, QString(), 1, QStringLiteral("communication returned")};
    NewReading(worker, 32000, 2);
    tickWithRow();
    EXPECT_EQ(state(), QStringLiteral("Direct"));
    EXPECT_EQ(LastRowCells().value(0), QStringLiteral("1.0"));
    const QString log = window->MemoMain().Text();
    EXPECT_TRUE(log.contains(QStringLiteral("communication restored after 41 failed exchanges"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("controller initialised again (communication returned)"))) << log.toStdString();
}

TEST_F(EngineTickTest, ControllerGetsGasAndSetpointByModeAndItsReadingIsConverted)
{
    struct Case {
        tDeviceControlMode mode;
        double setpoint; // what the worker is told; -1: left alone
    };
    // Five minutes into "0 0 Step", "10 100 Ramp" the program asks for 50 %.
    const Case cases[] = {{dcmDirect, 40}, {dcmSegment, 50}, {dcmIdle, -1}};
    for (const Case& c : cases) {
        // Each case attaches a fresh worker to the same device. Moving the clock makes each case's
        // reading newer than the LastHandled the previous case left.
        clock->AdvanceMs(1000);
        TMFCThread& worker = AttachController(0);
        TDeviceInfo& device = DevicesLocal[0];
        device.ControlMode = c.mode;
        device.Setpoint_pct = 40;
        device.SegmentProgram = Program;
        StartedMinutesAgo(device, 5);
        worker.GUIOut.DeviceStatus.Setpoint_pct = -1;
        NewReading(worker, 32000, 2); // half of 2 g/min
        std::vector<bool> ledsLitDuringPause;
        // The hook records both LEDs only during the LED pause. The tick lights the device's LED
        // and the engine LED for that pause and turns both off afterwards, as the checks below
        // show.
        window->Engine().SetSleep([&](int ms) {
            if (ms == EngineTick::LedPauseMs)
                ledsLitDuringPause = {dynamic_cast<DeviceLed*>(DevicesLocal[0].Led)->IsOn(), window->EngineLed->IsOn()};
        });
        window->DataTableHeaderDue = false;
        window->Engine().LastDataRowTime = 0;

        Tick();

        EXPECT_EQ(worker.GUIOut.DeviceStatus.GasID, 7) << c.mode;
        EXPECT_NEAR(worker.GUIOut.DeviceStatus.Setpoint_pct, c.setpoint, 1e-6) << c.mode;
        EXPECT_EQ(DevicesLocal[0].LastHandled, worker.GUIIn.DeviceStatus.DataTime) << c.mode;
        EXPECT_DOUBLE_EQ(DevicesLocal[0].FlowUnitUser.GasFlowValue, 1.0) << c.mode;
        EXPECT_EQ(LastRowCells(), QStringList({"1.0", "?"})) << c.mode;
        EXPECT_EQ(ledsLitDuringPause, std::vector<bool>({true, true})) << c.mode;
        EXPECT_FALSE(dynamic_cast<DeviceLed*>(DevicesLocal[0].Led)->IsOn());
        EXPECT_FALSE(window->EngineLed->IsOn());
        // Whatever the mode, the tick itself adds no point to the device's flow series.
        EXPECT_TRUE(Points(DevicesLocal[0].SerieFlow).empty()) << c.mode;
    }
}

// A script's reading is the one the window shows: the worker's newer reading waits for its tick.
TEST_F(EngineTickTest, AControllersReadingForScriptsIsTheOneTheTickProcessed)
{
    TMFCThread& worker = AttachController(0);
    DevicesLocal[0].ControlMode = dcmDirect;
    NewReading(worker, 32000, 2); // 1 g/min
    worker.GUIIn.DeviceStatus.ErrorFlags.Include(TAlicatError::HLD);
    Tick();
    const QJsonObject ticked = ControlCommands::Reading(DevicesLocal[0]);

    clock->AdvanceMs(1000);
    // The worker now holds a newer reading of 2.0 g/min with no flags. Until the next tick, the
    // reading a script sees must stay the ticked one: 1.0 with HLD.
    NewReading(worker, 64000, 2);
    worker.GUIIn.DeviceStatus.ErrorFlags = {};
    const QJsonObject reading = ControlCommands::Reading(DevicesLocal[0]);
    EXPECT_EQ(reading, ticked);
    EXPECT_EQ(reading.value("flow"), 1.0);
    EXPECT_EQ(reading.value("flow_gpm"), 1.0);
    EXPECT_EQ(reading.value("status"), QJsonArray({"HLD"}));

    // After this tick the script reading follows the worker: 64000 of 2 g/min is 2.0, and the flag
    // list is empty.
    Tick();
    EXPECT_EQ(ControlCommands::Reading(DevicesLocal[0]).value("flow_gpm"), 2.0);
    EXPECT_EQ(ControlCommands::Reading(DevicesLocal[0]).value("status"), QJsonArray());
}

TEST_F(EngineTickTest, ControllerWithoutNewReadingOrStoppedGetsOnlyItsGas)
{
    TMFCThread& worker = AttachController(0);
    DevicesLocal[0].ControlMode = dcmDirect;
    DevicesLocal[0].Setpoint_pct = 40;
    NewReading(worker, 32000, 2);
    // With the reading marked as handled the tick has nothing new. It still sends the gas, but it
    // sends no setpoint, creates no flow series and writes "?".
    DevicesLocal[0].LastHandled = worker.GUIIn.DeviceStatus.DataTime; // already handled
    worker.GUIOut.DeviceStatus.Setpoint_pct = -1;
    Tick();
    EXPECT_EQ(worker.GUIOut.DeviceStatus.GasID, 7);
    EXPECT_EQ(worker.GUIOut.DeviceStatus.Setpoint_pct, -1);
    EXPECT_EQ(DevicesLocal[0].SerieFlow, nullptr);
    EXPECT_EQ(LastRowCells(), QStringList({"?", "?"}));

    clock->AdvanceMs(5000);
    NewReading(worker, 32000, 2);
    // A new reading from a terminated worker is not used. The changed FluidID 8 still reaches
    // GUIOut, so the gas is sent in both cases.
    worker.GUIIn.IsTerminated = true;
    DevicesLocal[0].FluidID = 8;
    Tick();
    EXPECT_EQ(worker.GUIOut.DeviceStatus.GasID, 8);
    EXPECT_EQ(worker.GUIOut.DeviceStatus.Setpoint_pct, -1);
    EXPECT_EQ(LastRowCells(), QStringList({"?", "?"}));
}

TEST_F(EngineTickTest, ControllerWithoutFullScaleShowsNoFlowAndItsRowAndLogSayWhy)
{
    TMFCThread& worker = AttachController(0);
    TDeviceInfo& device = DevicesLocal[0];
    device.ControlMode = dcmDirect;
    device.Setpoint_pct = 40;
    device.FlowUnitUser.GasFlowValue = 0.5; // the last reading it had
    // The worker reports no full scale: FlowUnknown is set, a condition is given for the row and
    // one notice for the log, and the reading's maximum flow is 0.
    worker.GUIIn.FlowUnknown = true;
    worker.GUIIn.Report.Condition = FullScaleUnknownCondition;
    worker.GUIIn.Report.Notices = {QStringLiteral("full scale unknown (reply: \"A ?\"); its flows are left out")};
    NewReading(worker, 32000, 0);
    const auto stateOfRow = [&] {
        return window->ListViewDevices().RowOfPort(device.COMPort)->text(DeviceListView::ColState);
    };
    window->Engine().LastDataRowTime = 0;
    window->MemoMain().Clear();
    Tick();

    EXPECT_DOUBLE_EQ(worker.GUIOut.DeviceStatus.Setpoint_pct, 40); // still driven in percent
    EXPECT_EQ(LastRowCells(), QStringList({"?", "?"}));
    EXPECT_EQ(device.SerieFlow, nullptr);
    EXPECT_EQ(device.FlowUnitUser.GasFlowValue, 0.5); // no false 0
    EXPECT_EQ(stateOfRow(), QStringLiteral("full scale unknown"));
    const QString log = window->MemoMain().Text();
    EXPECT_TRUE(log.contains(device.NameRole + QStringLiteral(" (COMX): full scale unknown (reply: \"A ?\")"))) << log.toStdString();
    // After logging the notice the tick empties the worker's notice list, which is how each notice
    // is logged only once.
    EXPECT_TRUE(worker.GUIIn.Report.Notices.isEmpty());

    // Each notice is logged once; when the full scale arrives the row shows the mode again.
    clock->AdvanceMs(4000);
    worker.GUIIn.FlowUnknown = false;
    worker.GUIIn.Report.Condition.clear();
    NewReading(worker, 32000, 2);
    window->MemoMain().Clear();
    Tick();
    EXPECT_EQ(LastRowCells(), QStringList({"1.0", "?"}));
    EXPECT_EQ(stateOfRow(), QStringLiteral("Direct"));
    // Nothing is logged when the condition clears, because the notice list is already empty.
    EXPECT_TRUE(window->MemoMain().Text().isEmpty());
}

TEST_F(EngineTickTest, PumpInSegmentModeIsDosedByTheMiddleOfTheHalfMinute)
{
    struct Case {
        double elapsed;
        double probe;
    };
    // Elapsed times are whole milliseconds: 4.00002 is one past four minutes.
    const Case cases[] = {{3.9, 3.75}, {4.00002, 4.25}, {4.4, 4.25}};
    TPSD4Thread& worker = AttachPump(1);
    worker.GUIIn.Setpoint = 0.3;
    for (const Case& c : cases) {
        DevicesLocal[1].ControlMode = dcmSegment;
        StartedMinutesAgo(DevicesLocal[1], c.elapsed);
        window->MemoMain().Clear();
        Tick();

        const double fraction = c.probe * 10 / 100; // the ramp to 100 % at 10 minutes
        TPumpSpeedDetails plan;
        plan.Init();
        plan.SyringeVolume_ul = 250;
        // Worked: probe 3.75 gives 0.375, and 6250 × 0.375 = 2343.75 µl/min, which the plan takes
        // multiplied by 1000.
        plan.DesiredDispense_ugpm = 6250 * fraction * 1000;
        PumpCommandForDispense(plan);
        // GUIOut.Setpoint is a fraction of full scale: 0.375, not 37.5.
        EXPECT_DOUBLE_EQ(worker.GUIOut.Setpoint, fraction) << c.elapsed;
        EXPECT_EQ(worker.GUIOut.Command, plan.Command) << c.elapsed;

        QStringList lines = window->MemoMain().Text().split(u'\n');
        for (QString& line : lines)
            line = line.mid(13); // the time stamps
        // In segment mode the tick logs these nine lines in this order. Floor time is the start of
        // the half minute, and Floor time+offset is the probe.
        QStringList expected = {
            " Pump segment program",
            "     Elapsed time, m : " + FloatToStr(DevicesLocal[1].Elapsed_min()),
            "       Floor time, m : " + FloatToStr(c.probe - 0.25),
            "Floor time+offset, m : " + FloatToStr(c.probe),
            "  Device max flow, µL: 6250",
            "         Setpoint, % : " + FloatToStr(fraction),
            " Desired dispense, µg: " + FloatToStr(plan.DesiredDispense_ugpm),
            " Achieveddispense, µg: " + FloatToStr(plan.AchievedDispense_ugpm),
            "              Command: " + plan.Command,
        };
        // 37.5 % and 42.5 % are both past the fastest speed code: one program, told once.
        if (c.elapsed == 3.9)
            expected << "Pump COMY: 37.5 % asks 2343.75 µl/min, more than its 250 µL syringe can dose; it doses "
                        "1955.693 µl/min (31.29 %), its fastest.";
        EXPECT_EQ(lines, expected) << c.elapsed;
    }
    // Its data column stays "?".
    EXPECT_EQ(LastRowCells(), QStringList({"?", "?"}));
}

TEST_F(EngineTickTest, PumpInDirectModeAndIdle)
{
    TPSD4Thread& worker = AttachPump(0);
    DevicesLocal[0].ControlMode = dcmDirect;
    DevicesLocal[0].Setpoint_pct = 20;
    // Direct mode sends the device's setpoint as a fraction: 20 % becomes 0.2, i.e. 1250 µl/min.
    // It logs nothing.
    Tick();
    TPumpSpeedDetails plan;
    plan.Init();
    plan.SyringeVolume_ul = 250;
    plan.DesiredDispense_ugpm = 0.2 * 6250 * 1000;
    PumpCommandForDispense(plan);
    EXPECT_EQ(worker.GUIOut.Command, plan.Command);
    EXPECT_DOUBLE_EQ(worker.GUIOut.Setpoint, 0.2);
    EXPECT_TRUE(window->MemoMain().Text().isEmpty()); // the nine lines are for segment mode

    DevicesLocal[0].ControlMode = dcmIdle;
    // The sentinel command shows that the tick leaves an idle pump's command untouched.
    worker.GUIOut.Command = "unchanged";
    Tick();
    EXPECT_EQ(worker.GUIOut.Command, "unchanged");
}

TEST_F(EngineTickTest, ASetpointBeyondWhatTheSyringeCanDoseIsToldOnceForEachNewProgram)
{
    TPSD4Thread& worker = AttachPump(0);
    DevicesLocal[0].ControlMode = dcmDirect;
    const QString note = QStringLiteral("Pump COMX: 50 % asks 3125 µl/min, more than its 250 µL syringe can dose; "
                                        "it doses 1955.693 µl/min (31.29 %), its fastest.");
    // The note is told for the first 50 % but not for the repeat, and none comes for 20 %. It is
    // told again for the 50 % after it, since that counts as a new program, giving two notes. 50 %
    // of 6250 is 3125 µl/min, past the syringe's fastest.
    for (double setpoint : {50.0, 50.0, 20.0, 50.0}) {
        DevicesLocal[0].Setpoint_pct = setpoint;
        Tick();
    }
    // The command left is the one sent for the final 50 %.
    EXPECT_EQ(worker.GUIOut.Command, QStringLiteral("gIV6000A24000OV1000A0GR"));
    EXPECT_EQ(window->MemoMain().Text().count(note), 2);
    EXPECT_EQ(window->MemoMain().Text().count(QStringLiteral("syringe can dose")), 2); // none for 20 %
}

TEST_F(EngineTickTest, APumpSetpointOutsideTheRangeIsDosedAtItsNearestEndAndLogged)
{
    TPSD4Thread& worker = AttachPump(0);
    struct Case {
        tDeviceControlMode mode;
        double setpoint; // direct setpoint, or the program's only point
        double sent;
    };
    // Each case sets both the direct setpoint and a program whose value up to minute 100 is that
    // same setpoint, so the clamping is checked in both modes. 150 and 250 are sent as 100; -40
    // and -5 are sent as 0.
    for (const Case c : {Case{dcmDirect, 150, 100}, Case{dcmDirect, -40, 0}, Case{dcmSegment, 250, 100},
                         Case{dcmSegment, -5, 0}}) {
        SCOPED_TRACE(c.setpoint);
        window->MemoMain().Clear();
        DevicesLocal[0].ControlMode = c.mode;
        DevicesLocal[0].Setpoint_pct = c.setpoint;
        DevicesLocal[0].SegmentProgram = QStringLiteral("0 %1 Step\r\n100 0 Step").arg(c.setpoint);
        StartedMinutesAgo(DevicesLocal[0], 1);
        Tick();
        TPumpSpeedDetails plan;
        plan.SyringeVolume_ul = 250;
        plan.DesiredDispense_ugpm = c.sent / 100 * 6250 * 1000;
        PumpCommandForDispense(plan);
        EXPECT_EQ(worker.GUIOut.Command, plan.Command);
        EXPECT_DOUBLE_EQ(worker.GUIOut.Setpoint, c.sent / 100);
        // The log names both the value asked and the value sent.
        EXPECT_TRUE(window->MemoMain().Text().contains(QStringLiteral("Setpoint %1% is outside 0 … 100 %, sending %2%")
                                                           .arg(c.setpoint)
                                                           .arg(c.sent)));
    }
}

TEST_F(EngineTickTest, DataRowsEveryThreeSecondsWithTheHeaderBefore)
{
    window->MenuEntry("Auto-scroll to last line")->trigger(); // off: nothing else changes
    // The first tick writes the five header lines from DataTableColumns, then one row stamped with
    // the fake now. Both cells are NoReading because no worker is attached.
    Tick();
    const DataTable& table = window->MemoData();
    ASSERT_EQ(table.LineCount(), 6);
    const QStringList header = DataTableColumns(DevicesLocal);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(table.Line(i), header[i]);
    EXPECT_EQ(table.Line(5), DataRowStamp(ClockNow()) + DataRowCell(NoReading) + DataRowCell(NoReading));
    EXPECT_FALSE(window->DataTableHeaderDue);

    struct Step {
        int advanceMs;
        qsizetype lines;
    };
    // More than three seconds after the last row.
    const Step steps[] = {{1000, 6}, {1900, 6}, {600, 7}, {2900, 7}, {200, 8}};
    for (const Step& s : steps) {
        clock->AdvanceMs(s.advanceMs);
        Tick();
        EXPECT_EQ(table.LineCount(), s.lines) << s.advanceMs;
    }

    window->SetDataTableHeaderDue();
    clock->AdvanceMs(3500);
    Tick();
    ASSERT_EQ(table.LineCount(), 14);
    EXPECT_EQ(table.Line(8), header[0]);
    EXPECT_TRUE(table.Line(13).startsWith(DataRowStamp(ClockNow())));
}

TEST_F(EngineTickTest, DataTableFollowsItsLastLineOnlyWhileAutoScrollIsTicked)
{
    // The window is shown at a real size so the table view holds fewer lines than the table and
    // has a scroll range to test.
    window->resize(900, 700);
    window->show();
    window->MenuEntry("Show Data Table")->trigger();
    QCoreApplication::processEvents();
    DataTable& table = window->MemoData();
    const QScrollBar& scroll = *table.verticalScrollBar();
    const auto addRows = [&](int rows) {
        for (int i = 0; i < rows; ++i) {
            clock->AdvanceMs(3500);
            Tick();
        }
    };

    ASSERT_TRUE(window->MenuEntry("Auto-scroll to last line")->isChecked());
    // Rows come 3.5 s apart, so every tick writes one: 5 header lines plus 80 rows make 85.
    addRows(80);
    ASSERT_EQ(table.LineCount(), 85);
    ASSERT_GT(scroll.maximum(), 0) << "the view must hold fewer lines than the table";
    EXPECT_EQ(scroll.value(), scroll.maximum());
    EXPECT_GT(table.FirstVisibleLine(), 0);

    // Unticked, the view stays where the operator put it while rows arrive below.
    window->MenuEntry("Auto-scroll to last line")->trigger();
    ASSERT_FALSE(window->IsAutoScroll());
    table.verticalScrollBar()->setValue(7);
    const int maximumBefore = scroll.maximum();
    addRows(20);
    EXPECT_EQ(table.LineCount(), 105);
    EXPECT_EQ(scroll.value(), 7);
    EXPECT_EQ(table.FirstVisibleLine(), 7);
    // The range grows by one step per added line, 20 here, while the value the operator set stays.
    EXPECT_EQ(scroll.maximum(), maximumBefore + 20);

    // Ticked again, the next row brings the last line back into view.
    window->MenuEntry("Auto-scroll to last line")->trigger();
    addRows(1);
    EXPECT_EQ(scroll.value(), scroll.maximum());
}

TEST_F(EngineTickTest, NoDevicesNoRows)
{
    // With no devices there are no columns, so the tick writes neither header nor row.
    DevicesLocal.clear();
    Tick();
    EXPECT_EQ(window->MemoData().LineCount(), 0);
}

TEST_F(EngineTickTest, AShortTickLastsAtLeastThirtyMilliseconds)
{
    QElapsedTimer first;
    first.start();
    // The fixture collects requested sleeps in sleeps. A tick that finishes within ShortTickMs
    // must have asked for a single sleep of ShortTickMs.
    Tick();
    // A busy machine can stretch the tick itself past the short tick; then no pause is due.
    if (first.elapsed() < EngineTick::ShortTickMs)
        EXPECT_EQ(sleeps, std::vector<int>({EngineTick::ShortTickMs}));
    else
        EXPECT_LE(sleeps.size(), 1u);
    // With a real sleep hook, the measured tick lasts at least ShortTickMs.
    window->Engine().SetSleep([](int ms) { QThread::msleep(ms); });
    QElapsedTimer timer;
    timer.start();
    Tick();
    EXPECT_GE(timer.elapsed(), EngineTick::ShortTickMs);
}

TEST_F(WindowTest, TickServesARunningDemoController)
{
    window->Engine().SetSleep([](int) {});
    // This test uses the plain WindowTest fixture, so DevicesLocal[0] is the demo controller and
    // its worker really runs.
    window->TimeOrigin = NowDays();
    TDeviceInfo& comx = DevicesLocal[0];
    ASSERT_TRUE(comx.StartThread());
    comx.Led = window->AddLedForThread();
    ASSERT_EQ(comx.ControlMode, dcmDirect);
    // 123 is set so the check below shows that the tick overwrote it.
    DevicesLocal[0].FlowUnitUser.GasFlowValue = 123;
    // Waits up to 5000 ms for the worker's first reading, then copies it so the checks compare
    // against what the tick handled.
    ASSERT_TRUE(ServeUntil([] { return DevicesLocal[0].ThreadMFC->GUIIn.DeviceStatus.DataTime > 0; }, 5000));
    const TAlicatData reading = DevicesLocal[0].ThreadMFC->GUIIn.DeviceStatus;

    Tick();

    EXPECT_EQ(DevicesLocal[0].LastHandled, reading.DataTime);
    // The demo reports a few counts of an unknown full scale: zero in the operator's unit.
    EXPECT_EQ(DevicesLocal[0].FlowUnitUser.GasFlowValue, 0);
    const QString row = window->MemoData().Line(window->MemoData().LineCount() - 1);
    // mid(23) drops the row's time stamp. The demo's cell reads 0, and the second device has no
    // reading.
    EXPECT_EQ(row.mid(23), DataRowCell(0) + DataRowCell(NoReading)) << row.toStdString();
    // The reading reached the chart on the reading stream, before the worker handed it to the
    // tick; on a slow machine earlier ones of the demo's may be there too.
    const std::vector<QPointF>& points = window->Chart().Points(DeviceSeries::IdOf(DevicesLocal[0].SerieFlow));
    EXPECT_TRUE(std::any_of(points.begin(), points.end(),
                            [&](const QPointF& point) { return std::abs(point.y() - reading.FlowRate_mass / 640) < 1e-9; }));
    EXPECT_EQ(DevicesLocal[0].ThreadMFC->GUIOut.DeviceStatus.Setpoint_pct, DevicesLocal[0].Setpoint_pct);

    // Stopping the threads clears the worker pointer, and no message text was shown.
    TerminateThreads(*window, 5);
    EXPECT_EQ(DevicesLocal[0].ThreadMFC, nullptr);
    EXPECT_TRUE(messages.Texts().isEmpty());
}

// A program with a line that cannot be read is told once, not at every tick, and while the
// message is open the ticks go on serving every device.
using EngineTickWindow = OperatorWindowTest;

TEST_F(EngineTickWindow, AnUnreadableProgramIsToldOnceAndTheTicksGoOnWhileTheMessageIsOpen)
{
    window->Engine().SetSleep([](int) {});
    window->TimeOrigin = NowDays();
    for (TDeviceInfo& device : DevicesLocal) {
        ASSERT_TRUE(device.StartThread());
        device.Led = window->AddLedForThread();
    }
    // Device 0 gets a program whose first line has no readable time, started now, so the ticks
    // that serve it cannot read it.
    DevicesLocal[0].ControlMode = dcmSegment;
    DevicesLocal[0].FlowStartTime = NowDays();
    DevicesLocal[0].SegmentProgram = "soon 10 Step\r\n5 20 Step";
    DevicesLocal[1].ControlMode = dcmDirect;
    const auto otherHandled = [] { return DevicesLocal[1].LastHandled; };

    // The message box runs the event loop until it is confirmed, and the engine timer's ticks
    // with it (as RunUntil runs them).
    QStringList shown;
    bool servedWhileOpen = false;
    // The handler runs the event loop, as an open message box would, until device 1's LastHandled
    // grows. That shows the engine timer still serves other devices while the message is open.
    const MessageHandler previous = SetMessageHandler([&](const QString& text) {
        shown << text;
        const double before = otherHandled();
        servedWhileOpen = RunUntil([&] { return otherHandled() > before; });
    });
    EXPECT_TRUE(RunUntil([&] { return !shown.isEmpty(); }));
    EXPECT_TRUE(servedWhileOpen);
    const int ticksBefore = ticksRun;
    // Ten more ticks must not show the same message again.
    EXPECT_TRUE(RunUntil([&] { return ticksRun >= ticksBefore + 10; }));
    EXPECT_EQ(shown, QStringList{"Failed to read segment"});

    // Another unreadable program is told again; a readable one is not.
    DevicesLocal[0].SegmentProgram = "0 10 Step\r\nlater 20 Step";
    DevicesLocal[0].FlowStartTime = NowDays() - 1 / MinutesPerDay;
    EXPECT_TRUE(RunUntil([&] { return shown.size() == 2; }));
    DevicesLocal[0].SegmentProgram = "0 10 Step";
    const int ticksReadable = ticksRun;
    EXPECT_TRUE(RunUntil([&] { return ticksRun >= ticksReadable + 10; }));
    EXPECT_EQ(shown.size(), 2);

    SetMessageHandler(previous);
    TerminateThreads(*window, 5);
    EXPECT_TRUE(messages.Texts().isEmpty());
}

} // namespace
