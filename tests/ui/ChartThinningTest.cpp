// A series thinned to the extremes of each second: what it keeps, where its line breaks, and
// what the chart draws of it. The charts are never shown, so each reduces its view for the
// same number of pixel columns.
#include "ui/FlowChart.h"

#include "core/SecondExtremes.h"

#include <QApplication>
#include <cmath>
#include <gtest/gtest.h>
#include <map>

namespace {

// Twenty minutes of ten readings a second, none on a whole second, with a stop of ten seconds
// after the fifth minute: times in minutes.
struct Readings {
    std::vector<QPointF> Points;
    std::size_t Break = 0; // the first point after the stop

    Readings()
    {
        for (int i = 0; i < 20 * 600; ++i) {
            const double s = 0.05 + i * 0.1;
            if (s > 300 && s < 310)
                continue;
            if (s > 310 && Break == 0)
                Break = Points.size();
            Points.emplace_back(s / 60, 50 + 20 * std::sin(s / 40) + (i * 7919 % 13) * 0.7);
        }
    }

    void AddTo(FlowChart& chart, SeriesId series, const std::vector<QPointF>& points, std::size_t breakAt) const
    {
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (i == breakAt)
                chart.BreakLine(series);
            chart.AddPoint(series, points[i].x(), points[i].y());
        }
    }
};

class ChartThinningTest : public ::testing::Test {
protected:
    SeriesId Add(FlowChart& chart) { return chart.AddSeries(FlowSeriesStyle(Qt::red, TPointSymbol::Circle)); }

    std::vector<QList<QPointF>> Drawn(FlowChart& chart, SeriesId series, const TChartView& view)
    {
        chart.ZoomTo(view);
        return chart.DrawnLines(series);
    }

    Readings readings;
};

TEST_F(ChartThinningTest, OlderSecondsKeepTheirExtremesInOrderAndTheRestStaysWhole)
{
    FlowChart chart;
    const SeriesId series = Add(chart);
    readings.AddTo(chart, series, readings.Points, readings.Break);
    // In steps, as a running series is thinned, the drawing index built in between.
    for (const double before : {2.0, 4.9, 7.5, 10.0}) {
        chart.Redraw();
        chart.ThinToSecondsBefore(series, before);
    }
    // Expected: per second before minute 10 its first smallest and first largest reading, in
    // their order; from there on every reading.
    std::map<std::int64_t, std::pair<std::size_t, std::size_t>> extremes; // second -> indices
    const std::vector<QPointF>& all = readings.Points;
    for (std::size_t i = 0; i < all.size(); ++i) {
        auto [at, added] = extremes.try_emplace(SecondOf(all[i].x()), i, i);
        if (all[i].y() < all[at->second.first].y())
            at->second.first = i;
        if (all[i].y() > all[at->second.second].y())
            at->second.second = i;
    }
    std::vector<QPointF> expected;
    std::size_t expectedBreak = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::int64_t second = SecondOf(all[i].x());
        const auto [lowest, highest] = extremes[second];
        if (i == readings.Break)
            expectedBreak = expected.size();
        if (second >= 600 || i == lowest || i == highest)
            expected.push_back(all[i]);
    }
    EXPECT_EQ(chart.Points(series), expected);

    // Drawn as a series made of the kept points from the start: the line breaks where it did
    // and the drawing index holds no block of the points before thinning.
    FlowChart fresh;
    const SeriesId same = Add(fresh);
    readings.AddTo(fresh, same, expected, expectedBreak);
    for (const TChartView& view : {TChartView{0, 20, 0, 100}, TChartView{4.9, 5.3, 0, 100}, TChartView{9.5, 10.5, 0, 100},
                                   TChartView{9.9, 9.95, 0, 100}}) {
        const std::vector<QList<QPointF>> lines = Drawn(chart, series, view);
        EXPECT_EQ(lines, Drawn(fresh, same, view)) << view.XMin;
        EXPECT_FALSE(lines.empty());
    }
    EXPECT_EQ(Drawn(chart, series, {0, 20, 0, 100}).size(), 2u);
}

TEST_F(ChartThinningTest, ACoarseViewLooksAsWithEveryReading)
{
    FlowChart thinned;
    FlowChart whole;
    const SeriesId a = Add(thinned);
    const SeriesId b = Add(whole);
    readings.AddTo(thinned, a, readings.Points, readings.Break);
    readings.AddTo(whole, b, readings.Points, readings.Break);
    thinned.ThinToSecondsBefore(a, 20);
    ASSERT_LT(thinned.Points(a).size(), readings.Points.size() / 4);
    // Three and six seconds a column (a never-shown chart reduces for 1000 columns): each
    // column's extremes are those of its seconds.
    for (const TChartView& view : {TChartView{0, 50, 0, 100}, TChartView{0, 100, 0, 100}}) {
        const std::vector<QList<QPointF>> lines = Drawn(thinned, a, view);
        EXPECT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines, Drawn(whole, b, view)) << view.XMax;
    }
    // The view that follows the data is the same too: the bounds are those of every reading.
    thinned.ResetZoom();
    whole.ResetZoom();
    const TChartView shown = thinned.View();
    EXPECT_EQ(shown.XMax, whole.View().XMax);
    EXPECT_EQ(shown.YMin, whole.View().YMin);
}

} // namespace
