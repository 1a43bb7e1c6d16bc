// The devices' chart series: the requested flow drawn from a segment program, the achieved
// flow point by point with its gaps and its thinned past, one series each for the life of
// the chart.
#include "WindowTestSupport.h"

#include "core/SecondExtremes.h"
#include "ui/DeviceSeries.h"
#include "ui/FlowChart.h"

#include <QToolButton>
#include <algorithm>
#include <map>

namespace {

class DeviceSeriesTest : public ::testing::Test {
protected:
    // Resets the shared device records before and after each test, so one test's edits to
    // DevicesLocal (modes, programs, series pointers) cannot carry into the next.
    void SetUp() override { ResetDevicesLocal(); }
    void TearDown() override { ResetDevicesLocal(); }

    // Sets device 0's program, rebuilds its program series with chart origin 0 and returns that
    // series' points from the chart.
    std::vector<QPointF> Requested(const QString& program)
    {
        TDeviceInfo& device = DevicesLocal[0];
        device.SegmentProgram = program;
        series.SegmentSerie(device, false, 0);
        return chart.Points(DeviceSeries::IdOf(DevicesLocal[0].SerieSegment));
    }

    FlowChart chart;
    DeviceSeries series{chart};
};

TEST_F(DeviceSeriesTest, RequestedFlowDrawsStepsRampsAndTheKeptLastFlow)
{
    struct Case {
        const char* program;
        std::vector<QPointF> points;
    };
    // Worked example for "2 50 Step": the line holds 0 until minute 2, jumps to 50, holds until 5,
    // drops to 20, then one more point at 5.05 keeps the last flow. In every case here that final
    // point sits at 1.01 times the last minute (7 to 7.07, 3 to 3.03, 0 to 0).
    const Case cases[] = {
        {"0 0 Step\r\n4 30 Ramp\r\n7 10 Ramp", {{0, 0}, {0, 0}, {0, 0}, {4, 30}, {7, 10}, {7.07, 10}}},
        {"2 50 Step\r\n5 20 Step", {{0, 0}, {2, 0}, {2, 50}, {5, 50}, {5, 20}, {5.05, 20}}},
        {"3 40 Ramp", {{0, 0}, {3, 40}, {3.03, 40}}},
        {"0 40 Ramp", {{0, 40}, {0, 40}}},
        {"3 0 Ramp", {{3, 0}, {3.03, 0}}},
        {"1 10 Hold\r\n2 20 Ramp", {{2, 20}, {2.02, 20}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const std::vector<QPointF> points = Requested(QString::fromLatin1(c.program));
        // Asserting the size first stops the case before the index loop could read past the
        // shorter vector.
        ASSERT_EQ(points.size(), c.points.size()) << c.program;
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_DOUBLE_EQ(points[i].x(), c.points[i].x()) << c.program << " point " << i;
            EXPECT_DOUBLE_EQ(points[i].y(), c.points[i].y()) << c.program << " point " << i;
        }
    }
}

TEST_F(DeviceSeriesTest, OneSeriesPerDeviceStyledByItsColourAndType)
{
    // SegmentSerie writes the new series pointer into the copy it is given, which is checked next.
    TDeviceInfo copy = DevicesLocal[0];
    series.SegmentSerie(copy, false, 0);
    ASSERT_NE(copy.SerieSegment, nullptr);
    // A copy taken before the series existed still finds it through the stored record.
    TDeviceInfo older = DevicesLocal[0];
    older.SerieSegment = nullptr;
    series.SegmentSerie(older, false, 0);
    EXPECT_EQ(older.SerieSegment, copy.SerieSegment);

    TDeviceInfo& device = DevicesLocal[0];
    // A direct-control device gets a point; the idle case below shows an idle one does not.
    device.ControlMode = dcmDirect;
    series.FlowSerie(device, 1, 10, false);
    const SeriesId flow = DeviceSeries::IdOf(device.SerieFlow);
    TSeriesStyle style = chart.SeriesStyle(flow);
    EXPECT_EQ(style.LineColor, QColor::fromRgba(NamedColor::Purple));
    EXPECT_EQ(style.LineWidth, 3);
    EXPECT_TRUE(style.SymbolsVisible);
    EXPECT_EQ(style.Symbol, TPointSymbol::Circle);
    EXPECT_FALSE(chart.SeriesStyle(DeviceSeries::IdOf(copy.SerieSegment)).SymbolsVisible);

    // Calling FlowSerie again after a colour and type change restyles the same series (same id)
    // and appends a point rather than making a new series.
    device.Color = NamedColor::Blue;
    device.DevType = dtMFCC;
    series.FlowSerie(device, 2, 20, false);
    EXPECT_EQ(DeviceSeries::IdOf(device.SerieFlow), flow);
    style = chart.SeriesStyle(flow);
    EXPECT_EQ(style.LineColor, QColor::fromRgba(NamedColor::Blue));
    EXPECT_EQ(style.Symbol, TPointSymbol::Star);
    EXPECT_EQ(chart.Points(flow).size(), 2u);

    // An idle device gets no point; Clear empties the series.
    device.ControlMode = dcmIdle;
    series.FlowSerie(device, 3, 30, false);
    EXPECT_EQ(chart.Points(flow).size(), 2u);
    device.ControlMode = dcmSegment;
    // Clearing leaves the series empty, even though the device is now in segment mode.
    series.FlowSerie(device, 0, 0, true);
    EXPECT_TRUE(chart.Points(flow).empty());

    // The demo controller shares the circle with dtMFCA.
    const std::pair<tDeviceType, TPointSymbol> symbols[] = {
        {dtMFCA, TPointSymbol::Circle},   {dtMFCB, TPointSymbol::Square}, {dtMFCC, TPointSymbol::Star},
        {dtMFCD, TPointSymbol::Triangle}, {dtPump, TPointSymbol::Diamond}, {dtMFCDemo, TPointSymbol::Circle},
    };
    for (const auto& [type, symbol] : symbols)
        EXPECT_EQ(DeviceSeries::SymbolOf(type), symbol) << type;
}

TEST_F(DeviceSeriesTest, AFieldChangedBeforeFlowSerieIsStoredWithTheSeries)
{
    // FlowSerie is handed a copy, yet its field changes and series pointer must reach the record
    // found by port "COMY".
    TDeviceInfo copy = DevicesLocal[1];
    copy.ControlMode = dcmSegment;
    copy.FlowStartTime = 1234;
    series.FlowSerie(copy, 0, 0, true);
    TDeviceInfo stored;
    ASSERT_TRUE(GetDeviceByPort("COMY", stored));
    EXPECT_EQ(stored.ControlMode, dcmSegment);
    EXPECT_EQ(stored.FlowStartTime, 1234);
    EXPECT_EQ(stored.SerieFlow, copy.SerieFlow);
    ASSERT_NE(copy.SerieFlow, nullptr);
}

// The gap limit is three read intervals with a 3 s floor. At 10/s that gives 3 s, so 2.9 s keeps
// one line and 3.2 s splits it. At every 2 s it gives 6 s, so 5.8 s keeps one line and 6.3 s
// splits it. The pump at 5000 ms still splits at 3.2 s, because its interval is taken as 1 s.
TEST_F(DeviceSeriesTest, AReadingMoreThanThreeReadIntervalsAfterTheLastStartsANewStretchOfLine)
{
    struct Case {
        const char* name;
        tDeviceType type;
        int readPeriodMs;
        double intervalS; // between the readings before and after the pause
        double pauseS;
        std::size_t lines;
    };
    const Case cases[] = {
        // Ten readings a second: a short pause (a gas change) stays within the 3 s floor.
        {"controller at 10/s, paused", dtMFCA, 100, 0.1, 2.9, 1},
        {"controller at 10/s, stopped", dtMFCA, 100, 0.1, 3.2, 2},
        {"controller every 2 s", dtMFCA, 2000, 2, 5.8, 1},
        {"controller every 2 s, stopped", dtMFCA, 2000, 2, 6.3, 2},
        // A pump's status is asked once a second, whatever its record's read period.
        {"pump", dtPump, 100, 1, 2.9, 1},
        {"pump stopped", dtPump, 5000, 1, 3.2, 2},
        {"demo controller", dtMFCDemo, 100, 0.9, 2.9, 1},
    };
    TDeviceInfo& device = DevicesLocal[0];
    device.ControlMode = dcmDirect;
    for (const Case& c : cases) {
        device.DevType = c.type;
        device.ReadPeriodMs = c.readPeriodMs;
        // The same device and series serve every case, so each case starts by clearing the series.
        series.FlowSerie(device, 0, 0, true);
        std::vector<double> times;
        // Two runs of five readings; the only gap larger than the interval is pauseS, between the
        // fifth and sixth reading.
        for (int i = 0; i < 5; ++i)
            times.push_back(i * c.intervalS);
        for (int i = 0; i < 5; ++i)
            times.push_back(4 * c.intervalS + c.pauseS + i * c.intervalS);
        for (const double t : times)
            series.FlowSerie(device, t / 60, 50, false);
        // Stretches are counted from the drawn lines, so the chart is redrawn after the points are
        // added.
        chart.Redraw();
        EXPECT_EQ(chart.DrawnLines(DeviceSeries::IdOf(device.SerieFlow)).size(), c.lines) << c.name;
    }
}

TEST_F(DeviceSeriesTest, ReadingsOlderThanTenMinutesKeepOnlyTheExtremesOfEachSecond)
{
    TDeviceInfo& device = DevicesLocal[0];
    device.ControlMode = dcmDirect;
    // 25 minutes at ten readings a second, the value changing with every reading.
    std::vector<QPointF> readings;
    // 15000 readings at 0.05 s, 0.15 s, and so on, so each second holds ten readings clear of its
    // boundaries. Since 37 is not a multiple of 11, consecutive values differ, so each second's
    // smallest and largest reading are distinct points.
    for (int i = 0; i < 25 * 600; ++i) {
        readings.emplace_back((0.05 + i * 0.1) / 60, 50 + (i * 37) % 11);
        series.FlowSerie(device, readings.back().x(), readings.back().y(), false);
    }
    const std::vector<QPointF>& points = chart.Points(DeviceSeries::IdOf(device.SerieFlow));
    // The last ten minutes whole.
    const double recent = readings.back().x() - RecentMinutes;
    const auto firstRecent = [recent](const std::vector<QPointF>& p) {
        return std::find_if(p.begin(), p.end(), [recent](const QPointF& q) { return q.x() >= recent; });
    };
    // The recent part must match the raw readings point for point, with nothing thinned.
    EXPECT_TRUE(std::equal(firstRecent(points), points.cend(), firstRecent(readings), readings.cend()));
    // Before them, of every second its smallest and largest reading, and only those.
    std::map<std::int64_t, std::pair<double, double>> extremes;
    for (const QPointF& p : readings) {
        // try_emplace seeds a second with its first reading, and the next line widens it to the
        // second's range.
        auto [at, added] = extremes.try_emplace(SecondOf(p.x()), p.y(), p.y());
        at->second = {std::min(at->second.first, p.y()), std::max(at->second.second, p.y())};
    }
    std::map<std::int64_t, std::vector<double>> kept;
    for (auto p = points.begin(); p != firstRecent(points); ++p)
        kept[SecondOf(p->x())].push_back(p->y());
    // 15 of the 25 minutes are older than the recent window, which less one minute of slack still
    // leaves at least 840 thinned seconds.
    EXPECT_GE(kept.size(), std::size_t(14 * 60));
    for (const auto& [second, values] : kept) {
        if (second >= SecondOf(recent) - 60)
            continue; // thinned a minute at a time: the latest minute may still be whole
        const auto [lowest, highest] = extremes[second];
        // Exactly two points per older second, matching the raw minimum and maximum of that
        // second.
        EXPECT_EQ(values.size(), 2u) << second;
        EXPECT_EQ(*std::min_element(values.begin(), values.end()), lowest) << second;
        EXPECT_EQ(*std::max_element(values.begin(), values.end()), highest) << second;
    }
}

TEST_F(DeviceSeriesTest, TheProgramLineStartsAtTheDevicesOwnStart)
{
    TDeviceInfo& device = DevicesLocal[0];
    device.SegmentProgram = QStringLiteral("2 50 Step");
    const double origin = 45000;
    // FlowStartTime counts days, so five minutes are 5 / MinutesPerDay. Points are in minutes from
    // origin, so the program starts at x 5 and its step at minute 2 lands at x 7 (points[2], as in
    // the "2 50 Step" case).
    device.FlowStartTime = origin + 5 / MinutesPerDay; // started five minutes after the first start
    series.SegmentSerie(device, false, origin);
    const std::vector<QPointF>& points = chart.Points(DeviceSeries::IdOf(device.SerieSegment));
    ASSERT_FALSE(points.empty());
    EXPECT_NEAR(points.front().x(), 5, 1e-6);
    EXPECT_NEAR(points[2].x(), 7, 1e-6); // the step at program minute 2
    // Before any start the program stands at the chart's zero.
    device.FlowStartTime = 0;
    series.SegmentSerie(device, false, 0);
    EXPECT_EQ(chart.Points(DeviceSeries::IdOf(device.SerieSegment)).front().x(), 0);
}

TEST_F(DeviceSeriesTest, TheLegendHasAnEntryPerDeviceWithItsNameAndPort)
{
    // Each device gets a flow series, and only device 0 also gets a program series.
    for (TDeviceInfo& device : DevicesLocal) {
        device.ControlMode = dcmDirect;
        series.FlowSerie(device, 0, 10, false);
    }
    series.SegmentSerie(DevicesLocal[0], false, 0);
    chart.Redraw();
    const QList<QToolButton*> entries = chart.findChild<QWidget*>(QStringLiteral("ChartLegend"))->findChildren<QToolButton*>();
    // There is one entry per device, not per series, even though device 0 has two series.
    ASSERT_EQ(entries.size(), qsizetype(DevicesLocal.size()));
    EXPECT_EQ(entries[0]->text(), DevicesLocal[0].NameRole + u' ' + DevicesLocal[0].COMPort);
    // Hiding the first device hides its flow and its program.
    entries[0]->click();
    EXPECT_TRUE(chart.DrawnLines(DeviceSeries::IdOf(DevicesLocal[0].SerieFlow)).empty());
    EXPECT_TRUE(chart.DrawnLines(DeviceSeries::IdOf(DevicesLocal[0].SerieSegment)).empty());
    EXPECT_FALSE(chart.DrawnLines(DeviceSeries::IdOf(DevicesLocal[1].SerieFlow)).empty());
    // The flow series' own name adds " flow" to the legend's name and port.
    EXPECT_EQ(chart.SeriesName(DeviceSeries::IdOf(DevicesLocal[1].SerieFlow)),
              DevicesLocal[1].NameRole + u' ' + DevicesLocal[1].COMPort + QStringLiteral(" flow"));
}

} // namespace
