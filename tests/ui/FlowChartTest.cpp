/*
 * Tests the FlowChart widget through its own calls and the Qt Charts objects it builds: styles and
 * symbols, time scaling, automatic axes, the zoom stack, scroll bars, mouse gestures, deferred
 * redraws, legend, line breaks, cursor readout, exports and clock labels. Each test gets a fresh,
 * shown 800 by 300 chart. Its QChartView holds the line series in creation order with the time
 * highlight at index 0, so a SeriesId indexes them. Mouse gestures are QMouseEvents sent straight
 * to the viewport at points given as fractions of the plot area. Checks on drawn lines call Redraw
 * first, since added points reach the lines only then.
 */
#include "ui/FlowChart.h"

#include "ui/DeviceSeries.h"

#include <QApplication>
#include <QChartView>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QLineSeries>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>
#include <gtest/gtest.h>

namespace {

// Processes events until the condition holds or the time is up.
template <typename Condition>
bool WaitFor(Condition condition, int timeoutMs)
{
    // Polls in slices of at most 10 ms. With a condition that is never true, it serves as a plain
    // wait that still runs timers, as the redraw test uses it.
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void Mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Presses, releases and double clicks name the left button as the cause, and moves name none.
    // buttons carries what is held, so a release passes NoButton.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

void Drag(QWidget* target, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Two moves, halfway and at the end, let the chart see the pointer travel before the release.
    // The modifiers go on every event, which is how a shift-drag pans.
    Mouse(target, QEvent::MouseButtonPress, from, Qt::LeftButton, modifiers);
    Mouse(target, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton, modifiers);
    Mouse(target, QEvent::MouseMove, to, Qt::LeftButton, modifiers);
    Mouse(target, QEvent::MouseButtonRelease, to, Qt::NoButton, modifiers);
}

void Click(QWidget* target, QPoint at)
{
    Mouse(target, QEvent::MouseButtonPress, at, Qt::LeftButton);
    Mouse(target, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

void DoubleClick(QWidget* target, QPoint at)
{
    // Follows Qt's order for a double click: a full click, then the double-click press and a
    // second release.
    Click(target, at);
    Mouse(target, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    Mouse(target, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

class FlowChartTest : public ::testing::Test {
protected:
    FlowChartTest()
    {
        // The chart is shown and events are processed so its layout and plot area exist before
        // tests turn plot fractions into pixels.
        chart.resize(800, 300);
        chart.show();
        QApplication::processEvents();
    }

    QChartView* ChartView() const { return chart.findChild<QChartView*>(); }
    // The chart's line for a series: the lines stand in the chart in the order the series were
    // made, the time highlight first.
    QLineSeries* Line(SeriesId id) const { return qobject_cast<QLineSeries*>(ChartView()->chart()->series().at(id)); }
    QList<QPointF> Drawn(SeriesId id) const { return Line(id)->points(); }
    QValueAxis* TimeAxis() const
    {
        // The elapsed-time axis is the first of the two horizontal axes. Its range and caption
        // follow the view and the time caption.
        return qobject_cast<QValueAxis*>(ChartView()->chart()->axes(Qt::Horizontal).first());
    }
    QScrollBar* Bar(Qt::Orientation orientation) const
    {
        // Only the chart's direct-child scroll bars count, and nullptr is returned when none has
        // that orientation.
        for (QScrollBar* bar : chart.findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
            if (bar->orientation() == orientation)
                return bar;
        return nullptr;
    }
    // Viewport position of a point given as fractions of the plot area (may lie outside it).
    QPoint AtPlot(double fx, double fy) const
    {
        QChart* c = ChartView()->chart();
        // The plot area is mapped from chart to scene to viewport coordinates. Fractions outside
        // 0..1 land beside it; (0.5, 1.1), for example, lies a tenth of the plot's height below
        // it.
        const QRectF plot = ChartView()->mapFromScene(c->mapToScene(c->plotArea())).boundingRect();
        return QPointF(plot.left() + fx * plot.width(), plot.top() + fy * plot.height()).toPoint();
    }

    FlowChart chart;
};

// Each of the four bounds is compared within the tolerance, so pixel-rounded mouse results can use
// a wider one.
void ExpectView(const TChartView& actual, const TChartView& expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.XMin, expected.XMin, tolerance);
    EXPECT_NEAR(actual.XMax, expected.XMax, tolerance);
    EXPECT_NEAR(actual.YMin, expected.YMin, tolerance);
    EXPECT_NEAR(actual.YMax, expected.YMax, tolerance);
}

TEST_F(FlowChartTest, SeriesDrawInTheirStyle)
{
    const SeriesId flow = chart.AddSeries(FlowSeriesStyle(QColor(10, 20, 200), TPointSymbol::Square));
    const SeriesId segment = chart.AddSeries(SegmentSeriesStyle(QColor(200, 20, 10, 128), TPointSymbol::Star));
    EXPECT_EQ(Line(flow)->pen().color(), QColor(10, 20, 200));
    EXPECT_EQ(Line(flow)->pen().widthF(), 3);
    EXPECT_EQ(Line(segment)->pen().color(), QColor(200, 20, 10, 128));
    EXPECT_EQ(Line(segment)->pen().widthF(), 2);
    // Flow symbols are 25 by 25 pixels, so pixel 12 is the centre on each axis.
    EXPECT_EQ(Line(flow)->markerSize(), 25);
    const QImage marker = Line(flow)->lightMarker();
    ASSERT_EQ(marker.size(), QSize(25, 25));
    EXPECT_EQ(marker.pixelColor(12, 12), QColor(10, 20, 200)); // filled with the series colour
    EXPECT_EQ(marker.pixelColor(1, 12), QColor(Qt::black));    // inside the 2-wide black border

    for (int i = 0; i < 5; ++i) {
        chart.AddPoint(flow, i * 10, 20 + i);
        chart.AddPoint(segment, i * 10, 30 + i);
    }
    chart.Redraw();
    EXPECT_EQ(Drawn(flow).size(), 5);
    EXPECT_TRUE(Line(flow)->pointsVisible());
    // Program series draw without symbols.
    EXPECT_FALSE(Line(segment)->pointsVisible());
    // Qt stamps a light marker whatever pointsVisible says: hidden symbols have none.
    EXPECT_TRUE(Line(segment)->lightMarker().isNull());
    EXPECT_FALSE(Line(flow)->lightMarker().isNull());

    // Hiding a series turns off both the line's visibility and the style's Visible flag together.
    chart.SetSeriesVisible(segment, false);
    chart.Redraw();
    EXPECT_FALSE(Line(segment)->isVisible());
    EXPECT_FALSE(chart.SeriesStyle(segment).Visible);
    EXPECT_EQ(chart.Points(segment).size(), 5u); // hidden, not forgotten
    chart.SetSeriesVisible(segment, true);
    chart.Redraw();
    EXPECT_TRUE(Line(segment)->isVisible());
    EXPECT_EQ(Drawn(segment).size(), 5);
}

// The widths of the opaque runs, left to right, on one row of a symbol's image.
std::vector<int> OpaqueRuns(const QImage& image, int row)
{
    // A pixel counts as opaque from alpha 128. The loop runs one past the last column so a run
    // touching the right edge is still closed; a full row of a 25-pixel square gives {25}.
    std::vector<int> runs;
    int run = 0;
    for (int x = 0; x <= image.width(); ++x) {
        if (x < image.width() && image.pixelColor(x, row).alpha() >= 128) {
            ++run;
        } else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    return runs;
}

TEST_F(FlowChartTest, EachDeviceTypeGetsItsSymbol)
{
    // The 25-pixel symbols, border included, seen on a row near the top, across the middle and
    // near the bottom: a circle is round at both ends, a square full everywhere, a triangle
    // points up and widens downwards, a diamond points up and down, a star has one point at the
    // top and two at the bottom.
    constexpr int rows[] = {3, 12, 21};
    const struct {
        tDeviceType type;
        const char* symbol;
        std::vector<int> top, middle, bottom; // opaque run widths in pixels, within 2
    } devices[] = {
        {dtMFCA, "circle", {17}, {25}, {17}},
        {dtMFCB, "square", {25}, {25}, {25}},
        {dtMFCC, "star", {3}, {15}, {3, 3}},
        {dtMFCD, "triangle", {5}, {14}, {23}},
        {dtPump, "diamond", {7}, {25}, {7}},
        {dtMFCDemo, "circle (the series' default)", {17}, {25}, {17}},
    };
    std::vector<QImage> markers;
    for (const auto& device : devices) {
        SCOPED_TRACE(device.symbol);
        // Every marker is made with the same flow style and colour, so differences between markers
        // come from the device type's symbol alone.
        const QImage marker =
            Line(chart.AddSeries(FlowSeriesStyle(Qt::red, DeviceSeries::SymbolOf(device.type))))->lightMarker();
        ASSERT_EQ(marker.size(), QSize(25, 25));
        EXPECT_EQ(marker.pixelColor(12, 12), QColor(Qt::red)); // every symbol is filled at its centre
        const std::vector<int>* expected[] = {&device.top, &device.middle, &device.bottom};
        for (int i = 0; i < 3; ++i) {
            const std::vector<int> runs = OpaqueRuns(marker, rows[i]);
            std::string seen;
            for (int run : runs)
                seen += std::to_string(run) + ' ';
            ASSERT_EQ(runs.size(), expected[i]->size()) << "row " << rows[i] << ": " << seen;
            for (std::size_t r = 0; r < runs.size(); ++r)
                EXPECT_NEAR(runs[r], (*expected[i])[r], 2) << "row " << rows[i] << ": " << seen;
        }
        markers.push_back(marker);
    }
    // The controllers' and the pump's five symbols differ from each other; the demo
    // controller's is MFC-A's.
    for (std::size_t a = 0; a < 5; ++a)
        for (std::size_t b = a + 1; b < 5; ++b)
            EXPECT_NE(markers[a], markers[b]) << a << " " << b;
    EXPECT_EQ(markers[5], markers[0]);
}

TEST_F(FlowChartTest, SymbolsHideWhereColumnsMergePoints)
{
    const SeriesId flow = chart.AddSeries(FlowSeriesStyle(Qt::red, TPointSymbol::Circle));
    // 100000 points one second apart, in minutes, span about 1667 minutes, far more than the
    // plot's pixels can separate.
    for (int i = 0; i < 100000; ++i)
        chart.AddPoint(flow, i / 60.0, 50 + std::sin(i / 100.0));
    chart.Redraw();
    EXPECT_FALSE(Line(flow)->pointsVisible());
    EXPECT_TRUE(Line(flow)->lightMarker().isNull());
    // The merging leaves at most two drawn points per pixel column of the 800-pixel-wide chart.
    EXPECT_LE(Drawn(flow).size(), 2 * 800);
    chart.ZoomTo({100, 101, 0, 100}); // 60 points over the plot's width
    EXPECT_TRUE(Line(flow)->pointsVisible());
    EXPECT_FALSE(Line(flow)->lightMarker().isNull());
}

TEST_F(FlowChartTest, AxesScaleToTheShownDataInWholeSteps)
{
    ExpectView(chart.View(), {0, 10, 0, 100}); // nothing to show yet
    const SeriesId a = chart.AddSeries(FlowSeriesStyle(Qt::red, TPointSymbol::Circle));
    const SeriesId b = chart.AddSeries(FlowSeriesStyle(Qt::blue, TPointSymbol::Circle));
    chart.AddPoint(a, 0, 3);
    chart.AddPoint(a, 95, 47);
    chart.AddPoint(b, 500, 220);
    // Worked: the largest values, 500 in time and 220 in flow, round up to the whole steps 500 and
    // 250.
    ExpectView(chart.View(), {0, 500, 0, 250});
    chart.SetSeriesVisible(b, false);
    // The hidden series leaves the scale, so 95 and 47 round up to 100 and 50.
    ExpectView(chart.View(), {0, 100, 0, 50});
    chart.SetTimeFactor(60);
    // At 60 minutes per unit, 95 becomes 1.583 and rounds up to 1.6, while the flow range is
    // unchanged.
    ExpectView(chart.View(), {0, 1.6, 0, 50});
    chart.Redraw();
    // After Redraw the time axis takes the computed view.
    EXPECT_DOUBLE_EQ(TimeAxis()->min(), 0);
    EXPECT_DOUBLE_EQ(TimeAxis()->max(), 1.6);
}

TEST_F(FlowChartTest, TimeFactorDividesTransformedTimesOnly)
{
    const SeriesId flow = chart.AddSeries(FlowSeriesStyle(Qt::red, TPointSymbol::Circle));
    const SeriesId segment = chart.AddSeries(SegmentSeriesStyle(Qt::red, TPointSymbol::Circle));
    TSeriesStyle fixed;
    // With TimeTransformed false, a style keeps raw time values whatever the factor.
    fixed.TimeTransformed = false;
    const SeriesId plain = chart.AddSeries(fixed);
    for (SeriesId id : {flow, segment, plain})
        chart.AddPoint(id, 90, 40);
    chart.SetTimeHighlight(90);

    struct Case {
        double factor;
        double drawnAt;
    };
    // Worked: 90 / 60 = 1.5 and 90 / 1440 = 0.0625, while factor 1 leaves 90.
    for (const Case c : {Case{60, 1.5}, Case{1440, 0.0625}, Case{1, 90}}) {
        chart.SetTimeFactor(c.factor);
        chart.Redraw();
        EXPECT_DOUBLE_EQ(Drawn(flow).at(0).x(), c.drawnAt) << c.factor;
        EXPECT_DOUBLE_EQ(Drawn(segment).at(0).x(), c.drawnAt) << c.factor;
        EXPECT_DOUBLE_EQ(Drawn(0).at(0).x(), c.drawnAt) << c.factor; // the highlight follows the axis
        EXPECT_DOUBLE_EQ(Drawn(plain).at(0).x(), 90) << c.factor;
        EXPECT_DOUBLE_EQ(chart.RtPointSeriesXValueTransformation(90), c.drawnAt);
    }
    EXPECT_EQ(chart.Points(flow).front(), QPointF(90, 40)); // stored in minutes
    // Zero, negative and NaN factors are ignored, so the last valid factor, 1, stays.
    for (double bad : {0.0, -60.0, std::nan("")})
        chart.SetTimeFactor(bad);
    EXPECT_EQ(chart.TimeFactor(), 1);
}

TEST_F(FlowChartTest, TimeHighlightIsAWideTranslucentRedLine)
{
    chart.SetTimeHighlight(12.5);
    // A second SetTimeHighlight moves the highlight rather than adding one, so every drawn point
    // lies at 30.
    chart.SetTimeHighlight(30);
    chart.Redraw();
    // A vertical line at the time from 0 to 100 % (its three points share one pixel column).
    const QList<QPointF> drawn = Drawn(0);
    ASSERT_FALSE(drawn.isEmpty());
    for (const QPointF& p : drawn)
        EXPECT_EQ(p.x(), 30);
    const auto [low, high] = std::minmax_element(drawn.begin(), drawn.end(),
                                                 [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
    EXPECT_EQ(low->y(), 0);
    EXPECT_EQ(high->y(), 100);
    EXPECT_EQ(Line(0)->pen().color(), QColor(255, 0, 0, 30));
    EXPECT_EQ(Line(0)->pen().widthF(), 10);
    EXPECT_FALSE(Line(0)->pointsVisible());
}

TEST_F(FlowChartTest, ZoomLevelsStackAndUndo)
{
    const SeriesId flow = chart.AddSeries(FlowSeriesStyle(Qt::red, TPointSymbol::Circle));
    chart.AddPoint(flow, 0, 0);
    chart.AddPoint(flow, 100, 100);
    const TChartView whole = chart.View();
    EXPECT_FALSE(chart.IsZoomed());

    chart.ZoomTo({10, 50, 20, 80});
    chart.ZoomTo({40, 30, 60, 50}); // corners in any order
    EXPECT_EQ(chart.ZoomDepth(), 2);
    // The view is kept as XMin, XMax, YMin, YMax, so the swapped corners above become 30..40 by
    // 50..60.
    ExpectView(chart.View(), {30, 40, 50, 60});
    EXPECT_DOUBLE_EQ(TimeAxis()->min(), 30);
    EXPECT_DOUBLE_EQ(TimeAxis()->max(), 40);

    chart.ZoomTo({35, 35, 0, 10}); // no area: ignored
    EXPECT_EQ(chart.ZoomDepth(), 2);

    // ZoomBack pops one level at a time, and at depth 0 it does nothing.
    chart.ZoomBack();
    ExpectView(chart.View(), {10, 50, 20, 80});
    chart.ZoomBack();
    EXPECT_FALSE(chart.IsZoomed());
    ExpectView(chart.View(), whole);
    chart.ZoomBack(); // nothing left to undo
    EXPECT_EQ(chart.ZoomDepth(), 0);

    chart.Pan(5, -10); // from the automatic view: one step
    EXPECT_EQ(chart.ZoomDepth(), 1);
    ExpectView(chart.View(), {whole.XMin + 5, whole.XMax + 5, whole.YMin - 10, whole.YMax - 10});
    chart.ZoomTo({10, 20, 10, 20});
    chart.ZoomTo({12, 14, 12, 14});
    // ResetZoom drops every level at once and returns to the automatic view.
    chart.ResetZoom();
    EXPECT_EQ(chart.ZoomDepth(), 0);
    ExpectView(chart.View(), whole);
}

TEST_F(FlowChartTest, ZoomedViewKeepsItsTimeStretchWhenTheUnitChanges)
{
    // Zoom levels are kept in minutes and shown through the time factor. At 60 per unit, 45..60
    // becomes 0.75..1, and after ZoomBack the level below, 30..60, becomes 0.5..1. The flow bounds
    // are not scaled.
    chart.ZoomTo({30, 60, 0, 100});
    chart.ZoomTo({45, 60, 0, 50});
    chart.SetTimeFactor(60);
    ExpectView(chart.View(), {0.75, 1, 0, 50});
    chart.ZoomBack();
    ExpectView(chart.View(), {0.5, 1, 0, 100});
}

TEST_F(FlowChartTest, ScrollBarsShowWhileZoomedAndMoveTheView)
{
    const SeriesId flow = chart.AddSeries(FlowSeriesStyle(Qt::red, TPointSymbol::Circle));
    chart.AddPoint(flow, 0, 0);
    chart.AddPoint(flow, 100, 100);
    QScrollBar* horizontal = Bar(Qt::Horizontal);
    QScrollBar* vertical = Bar(Qt::Vertical);
    ASSERT_TRUE(horizontal && vertical);
    EXPECT_FALSE(horizontal->isVisible());
    // Zooming to the first quarter of the time and the upper half of the flow shows both bars: the
    // horizontal at its left end and the vertical at 0, the top.
    chart.ZoomTo({0, 25, 50, 100});
    EXPECT_TRUE(horizontal->isVisible());
    EXPECT_TRUE(vertical->isVisible());
    EXPECT_EQ(horizontal->value(), 0);
    EXPECT_EQ(vertical->value(), 0); // at the top

    // The bars move the view without resizing it. The horizontal bar at its maximum shows 75..100,
    // and the vertical bar at its maximum shows the lower half, 0..50.
    horizontal->setValue(horizontal->maximum());
    ExpectView(chart.View(), {75, 100, 50, 100}, 1e-6);
    vertical->setValue(vertical->maximum());
    ExpectView(chart.View(), {75, 100, 0, 50}, 1e-6);
    EXPECT_EQ(chart.ZoomDepth(), 1); // scrolling is no zoom step

    chart.ResetZoom();
    EXPECT_FALSE(horizontal->isVisible());
    EXPECT_FALSE(vertical->isVisible());
}

TEST_F(FlowChartTest, MouseZoomsPansAndStepsBack)
{
    const SeriesId flow = chart.AddSeries(FlowSeriesStyle(Qt::red, TPointSymbol::Circle));
    chart.AddPoint(flow, 0, 0);
    chart.AddPoint(flow, 100, 100);
    chart.Redraw();
    QApplication::processEvents();
    QWidget* viewport = ChartView()->viewport();

    // Drag over the middle half of the plot area.
    Drag(viewport, AtPlot(0.25, 0.25), AtPlot(0.75, 0.75));
    EXPECT_EQ(chart.ZoomDepth(), 1);
    // The drag points are rounded to pixels, which allows 1.5 units of slack.
    ExpectView(chart.View(), {25, 75, 25, 75}, 1.5);

    // Shift-drag a quarter of the width to the left: the view moves right by a quarter.
    const TChartView before = chart.View();
    Drag(viewport, AtPlot(0.5, 0.5), AtPlot(0.25, 0.5), Qt::ShiftModifier);
    EXPECT_EQ(chart.ZoomDepth(), 2);
    // Dragging left by a quarter of the plot's width moves the view right by a quarter of its
    // span, and the pan counts as its own zoom level.
    const double quarter = (before.XMax - before.XMin) / 4;
    ExpectView(chart.View(), {before.XMin + quarter, before.XMax + quarter, before.YMin, before.YMax}, 1);

    // A click beside the plot area undoes the pan; a double click there resets.
    Click(viewport, AtPlot(-0.02, 0.5));
    EXPECT_EQ(chart.ZoomDepth(), 1);
    ExpectView(chart.View(), before);
    DoubleClick(viewport, AtPlot(0.5, 1.1));
    EXPECT_FALSE(chart.IsZoomed());

    // A click inside the plot area is no zoom, a shift-click no pan.
    Click(viewport, AtPlot(0.5, 0.5));
    Mouse(viewport, QEvent::MouseButtonPress, AtPlot(0.5, 0.5), Qt::LeftButton, Qt::ShiftModifier);
    Mouse(viewport, QEvent::MouseButtonRelease, AtPlot(0.5, 0.5), Qt::NoButton, Qt::ShiftModifier);
    EXPECT_EQ(chart.ZoomDepth(), 0);
}

TEST_F(FlowChartTest, PointsReachTheLineOnTheRedrawTimerNotOneByOne)
{
    const SeriesId flow = chart.AddSeries(FlowSeriesStyle(Qt::red, TPointSymbol::Circle));
    chart.Redraw();
    chart.AddPoint(flow, 1, 10);
    chart.AddPoint(flow, 2, 20);
    // Points added after a redraw wait for the redraw timer, so none is drawn yet; within 2 s the
    // timer draws both.
    EXPECT_EQ(Drawn(flow).size(), 0);
    EXPECT_TRUE(WaitFor([&] { return Drawn(flow).size() == 2; }, 2000));

    // A hidden chart (a table shown in its place) catches up when shown again.
    chart.hide();
    chart.AddPoint(flow, 3, 30);
    // Waiting two timer periods lets the timer fire, yet the hidden chart still holds only the two
    // older drawn points.
    WaitFor([] { return false; }, 2 * FlowChart::PointsRedrawMs);
    EXPECT_EQ(Drawn(flow).size(), 2);
    // Showing the chart draws the missed point at once, without waiting for the timer.
    chart.show();
    EXPECT_EQ(Drawn(flow).size(), 3);
}

TEST_F(FlowChartTest, ClearGraphEmptiesEverySeriesButTheHighlight)
{
    const SeriesId a = chart.AddSeries(FlowSeriesStyle(Qt::red, TPointSymbol::Circle));
    const SeriesId b = chart.AddSeries(SegmentSeriesStyle(Qt::blue, TPointSymbol::Circle));
    chart.AddPoint(a, 1, 1);
    chart.AddPoint(b, 2, 2);
    chart.SetTimeHighlight(5);
    // ClearGraph(false) leaves the stored points, while ClearGraph(true) empties every series
    // except the highlight at index 0.
    chart.ClearGraph(false);
    EXPECT_EQ(chart.Points(a).size(), 1u);
    chart.ClearGraph(true);
    chart.Redraw();
    EXPECT_TRUE(chart.Points(a).empty());
    EXPECT_TRUE(Drawn(b).isEmpty());
    EXPECT_FALSE(Drawn(0).isEmpty());
    chart.AddPoint(a, 50, 1); // later points keep their own times
    EXPECT_EQ(chart.Points(a).front(), QPointF(50, 1));
}

TEST_F(FlowChartTest, BadInputIsIgnored)
{
    const SeriesId a = chart.AddSeries(FlowSeriesStyle(Qt::red, TPointSymbol::Circle));
    // NaN and infinite values and the time 1e300 are not stored. Unknown ids (99, NoSeries, -5), a
    // NaN highlight and a NaN pan are ignored, so the zoom depth stays 0.
    chart.AddPoint(a, std::nan(""), 1);
    chart.AddPoint(a, 1, std::numeric_limits<double>::infinity());
    chart.AddPoint(a, 1e300, 1);
    chart.AddPoint(99, 1, 1);
    chart.AddPoint(NoSeries, 1, 1);
    chart.ClearSeries(99);
    chart.SetSeriesVisible(-5, false);
    chart.SetTimeHighlight(std::nan(""));
    chart.Pan(std::nan(""), 0);
    EXPECT_TRUE(chart.Points(a).empty());
    EXPECT_TRUE(chart.Points(99).empty());
    EXPECT_EQ(chart.ZoomDepth(), 0);
    chart.Redraw();
}

TEST_F(FlowChartTest, AxisCaptionsFontsColoursAndNoGrid)
{
    // The time caption starts in minutes and can be renamed, while the flow axis stands on the
    // right in percent.
    EXPECT_EQ(chart.TimeAxisCaption(), "Time, m");
    chart.SetTimeAxisCaption("Time, h");
    EXPECT_EQ(TimeAxis()->titleText(), "Time, h");
    const auto vertical = ChartView()->chart()->axes(Qt::Vertical);
    ASSERT_EQ(vertical.size(), 1);
    EXPECT_EQ(vertical.first()->titleText(), "Flow, %");
    EXPECT_EQ(vertical.first()->alignment(), Qt::AlignRight);
    EXPECT_EQ(vertical.first()->titleBrush().color(), QColor(139, 0, 0));

    // Every axis: bold serif captions in dark red, bold sans-serif numbers in dark blue, no
    // grid. Two at the bottom: the elapsed time, shown, and the time of day, hidden until chosen.
    const auto horizontal = ChartView()->chart()->axes(Qt::Horizontal);
    ASSERT_EQ(horizontal.size(), 2);
    // Of the two horizontal axes, exactly one is visible.
    EXPECT_EQ(std::count_if(horizontal.begin(), horizontal.end(), [](const QAbstractAxis* axis) { return axis->isVisible(); }), 1);
    for (const QAbstractAxis* axis : {horizontal.first(), horizontal.last(), vertical.first()}) {
        EXPECT_EQ(axis->alignment(), axis == vertical.first() ? Qt::AlignRight : Qt::AlignBottom);
        SCOPED_TRACE(axis->titleText().toStdString());
        EXPECT_EQ(axis->titleFont().family(), "Times New Roman");
        EXPECT_EQ(axis->titleFont().styleHint(), QFont::Serif);
        EXPECT_TRUE(axis->titleFont().bold());
        EXPECT_EQ(axis->titleBrush().color(), QColor(139, 0, 0));
        EXPECT_EQ(axis->labelsFont().family(), "Arial");
        EXPECT_EQ(axis->labelsFont().styleHint(), QFont::SansSerif);
        EXPECT_TRUE(axis->labelsFont().bold());
        EXPECT_EQ(axis->labelsBrush().color(), QColor(0, 0, 139));
        EXPECT_FALSE(axis->isGridLineVisible());
        EXPECT_FALSE(axis->isMinorGridLineVisible());
    }
    EXPECT_EQ(ChartView()->chart()->backgroundBrush().color(), QColor(Qt::white));
}

} // namespace

TEST_F(FlowChartTest, LegendEntriesHideAndShowTheirSeries)
{
    const SeriesId a = chart.AddSeries(FlowSeriesStyle(Qt::red, TPointSymbol::Circle));
    const SeriesId b = chart.AddSeries(FlowSeriesStyle(Qt::blue, TPointSymbol::Square));
    for (const SeriesId id : {a, b}) {
        chart.AddPoint(id, 0, 10);
        // b's second point is 80 and a's is 20, so only b can widen the flow axis past 50.
        chart.AddPoint(id, 5, 20 + 60 * (id == b));
    }
    // Each legend entry lists the series it toggles, and the entries are QToolButtons inside the
    // widget named ChartLegend.
    chart.SetLegend({{Qt::red, QStringLiteral("MFC-A COM1"), {}, {a}}, {Qt::blue, QStringLiteral("MFC-B COM2"), {}, {b}}});
    chart.Redraw();
    auto* legend = chart.findChild<QWidget*>(QStringLiteral("ChartLegend"));
    ASSERT_NE(legend, nullptr);
    EXPECT_TRUE(legend->isVisible());
    const QList<QToolButton*> entries = legend->findChildren<QToolButton*>();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1]->text(), QStringLiteral("MFC-B COM2"));

    // Clicking the second entry hides b's lines and drops b from the automatic scale.
    entries[1]->click();
    EXPECT_FALSE(chart.LegendEntryShown(1));
    EXPECT_TRUE(chart.DrawnLines(b).empty());
    EXPECT_EQ(chart.DrawnLines(a).size(), 1u);
    EXPECT_LE(chart.View().YMax, 50); // the hidden series no longer widens the axis

    // New entries with the same text keep it hidden; a click shows it again.
    chart.SetLegend({{Qt::red, QStringLiteral("MFC-A COM1"), {}, {a}}, {Qt::blue, QStringLiteral("MFC-B COM2"), {}, {b}}});
    chart.Redraw();
    EXPECT_TRUE(chart.DrawnLines(b).empty());
    legend->findChildren<QToolButton*>()[1]->click();
    EXPECT_EQ(chart.DrawnLines(b).size(), 1u);
}

TEST_F(FlowChartTest, ABreakLeavesAGapInTheLine)
{
    const SeriesId flow = chart.AddSeries(FlowSeriesStyle(Qt::red, TPointSymbol::Circle));
    for (int i = 0; i <= 4; ++i)
        chart.AddPoint(flow, i, 50);
    // BreakLine ends the current stretch, so the points after it start a second drawn line instead
    // of joining 4 to 10.
    chart.BreakLine(flow);
    for (int i = 10; i <= 14; ++i)
        chart.AddPoint(flow, i, 20);
    chart.Redraw();
    const std::vector<QList<QPointF>> lines = chart.DrawnLines(flow);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].last(), QPointF(4, 50));
    EXPECT_EQ(lines[1].first(), QPointF(10, 20));

    // Zoomed onto the second stretch only one line is drawn; cleared, the series starts whole.
    chart.ZoomTo({11, 13, 0, 100});
    EXPECT_EQ(chart.DrawnLines(flow).size(), 1u);
    chart.ResetZoom();
    // ClearSeries also forgets the break.
    chart.ClearSeries(flow);
    chart.AddPoint(flow, 0, 1);
    chart.AddPoint(flow, 1, 2);
    chart.Redraw();
    EXPECT_EQ(chart.DrawnLines(flow).size(), 1u);
}

TEST_F(FlowChartTest, SymbolsShrinkAsPointsCrowd)
{
    const SeriesId flow = chart.AddSeries(FlowSeriesStyle(Qt::red, TPointSymbol::Circle));
    const auto drawnWith = [&](int points) {
        chart.ClearSeries(flow);
        for (int i = 0; i < points; ++i)
            chart.AddPoint(flow, 10.0 * i / points, 50);
        chart.Redraw();
        return chart.DrawnSymbolSize(flow);
    };
    // Three points over ten minutes leave room for the full 25-pixel symbol. Sixty shrink it, but
    // not below SmallestSymbol, and 400 leave only the line.
    EXPECT_EQ(drawnWith(3), 25);
    const double crowded = drawnWith(60);
    EXPECT_GT(crowded, FlowChart::SmallestSymbol - 0.5);
    EXPECT_LT(crowded, 25);
    EXPECT_EQ(drawnWith(400), 0); // a few pixels apart: the line alone
    EXPECT_FALSE(Line(flow)->pointsVisible());

    // Thirty points of the first half minute in a view of ten minutes crowd as closely.
    chart.ClearSeries(flow);
    for (int i = 0; i < 30; ++i)
        chart.AddPoint(flow, i / 60.0, 50);
    // Worked: 30 points a second apart, 1/60 minute, are as close as 600 points over ten minutes,
    // closer than the 400 that already drop the symbols.
    chart.ZoomTo({0, 10, 0, 100});
    EXPECT_EQ(chart.DrawnSymbolSize(flow), 0);
}

TEST_F(FlowChartTest, CursorReadoutNamesTheNearestPointOfEachShownSeries)
{
    const SeriesId a = chart.AddSeries(FlowSeriesStyle(Qt::red, TPointSymbol::Circle));
    const SeriesId b = chart.AddSeries(FlowSeriesStyle(Qt::blue, TPointSymbol::Square));
    chart.AddSeries(FlowSeriesStyle(Qt::green, TPointSymbol::Star)); // unnamed: not read out
    chart.SetSeriesName(a, QStringLiteral("MFC-A COM1 flow"));
    chart.SetSeriesName(b, QStringLiteral("Pump COM2 flow"));
    for (int i = 0; i <= 10; ++i) {
        chart.AddPoint(a, i, i * 10);
        chart.AddPoint(b, i + 0.5, 5);
    }
    chart.Redraw();
    // Worked at time 3.2: a's nearest point is at 3 with value 30. b's points stand at i + 0.5, so
    // its nearest is 3.5 with value 5. The unnamed series adds no line, leaving the time line and
    // two series lines.
    const QStringList lines = chart.CursorText(3.2).split(u'\n');
    ASSERT_EQ(lines.size(), 3) << chart.CursorText(3.2).toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Time, m 3")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("MFC-A COM1 flow: 30"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Pump COM2 flow: 5"))) << lines[2].toStdString();

    // The mouse over the plot shows it; leaving the plot hides it.
    auto* readout = chart.findChild<QLabel*>(QStringLiteral("ChartCursorReadout"));
    ASSERT_NE(readout, nullptr);
    QWidget* viewport = ChartView()->viewport();
    // Moving over the middle of the plot shows the readout, and moving below the plot area hides
    // it.
    Mouse(viewport, QEvent::MouseMove, AtPlot(0.5, 0.5), Qt::NoButton);
    EXPECT_TRUE(readout->isVisible());
    EXPECT_TRUE(readout->text().contains(QStringLiteral("MFC-A COM1 flow: ")));
    Mouse(viewport, QEvent::MouseMove, AtPlot(0.5, 1.2), Qt::NoButton);
    EXPECT_FALSE(readout->isVisible());
}

TEST_F(FlowChartTest, ExportWritesTheVisibleRangeAsCsvAndThePictureAsPng)
{
    const SeriesId a = chart.AddSeries(FlowSeriesStyle(Qt::red, TPointSymbol::Circle));
    const SeriesId b = chart.AddSeries(SegmentSeriesStyle(Qt::red, TPointSymbol::Circle));
    chart.SetSeriesName(a, QStringLiteral("MFC-A, COM1 flow"));
    chart.SetSeriesName(b, QStringLiteral("MFC-A COM1 program"));
    for (int i = 0; i <= 10; ++i)
        chart.AddPoint(a, i, 12.5 * i);
    chart.AddPoint(b, 0, 0);
    chart.AddPoint(b, 4, 50);
    chart.AddPoint(b, 10, 50);
    // The range 3.5..6.5 keeps the times 4, 5 and 6. Within it the program has a point only at 4,
    // so its cells at 5 and 6 are empty.
    chart.ZoomTo({3.5, 6.5, 0, 100});
    // Fields containing a comma are quoted, the program name without one is not, and every line
    // ends in CRLF.
    const QString expected = QStringLiteral("\"Time, m\",\"MFC-A, COM1 flow\",MFC-A COM1 program\r\n"
                                            "4,50,50\r\n"
                                            "5,62.5,\r\n"
                                            "6,75,\r\n");
    EXPECT_EQ(chart.VisibleDataCsv(), expected);

    const QTemporaryDir folder;
    QString status;
    ASSERT_TRUE(chart.ExportCsv(folder.filePath(QStringLiteral("chart.csv")), status)) << status.toStdString();
    QFile csv(folder.filePath(QStringLiteral("chart.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(csv.readAll()), expected);
    ASSERT_TRUE(chart.ExportPng(folder.filePath(QStringLiteral("chart.png")), status));
    // The PNG has the widget's own size.
    EXPECT_EQ(QImage(folder.filePath(QStringLiteral("chart.png"))).size(), chart.size());
    // Writing into a folder that does not exist fails, and the status names the path.
    EXPECT_FALSE(chart.ExportCsv(folder.filePath(QStringLiteral("missing/chart.csv")), status));
    EXPECT_TRUE(status.contains(QStringLiteral("missing/chart.csv")));
}

TEST_F(FlowChartTest, ClockTimeLabelsTheAxisWithTheTimeOfDayOnWholeSteps)
{
    const SeriesId flow = chart.AddSeries(FlowSeriesStyle(Qt::red, TPointSymbol::Circle));
    chart.AddPoint(flow, 0, 10);
    chart.AddPoint(flow, 50, 20);
    // The clock callback gives 13:52:30 as the time of day at elapsed 0. Labels fall on whole
    // five-minute steps: the first at 13:55, 2.5 minutes in, and 14:40 at 47.5 minutes, within the
    // data's 50 minutes.
    chart.SetClockTime(true, [] { return QDateTime(QDate(2026, 3, 4), QTime(13, 52, 30)); });
    EXPECT_TRUE(chart.ClockTime());
    const QStringList labels = chart.ClockLabels();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.first(), "13:55"); // the view starts at 0, 13:52:30; five-minute steps
    EXPECT_TRUE(labels.contains("14:40"));
    // The view and the export keep elapsed time.
    EXPECT_EQ(chart.View().XMin, 0);
    // Switching clock time off drops the labels.
    chart.SetClockTime(false, {});
    EXPECT_TRUE(chart.ClockLabels().isEmpty());
}
