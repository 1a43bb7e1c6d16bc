/*
 * Plots series of points against time in a Qt chart and keeps the drawing cheap however many
 * points a series holds. Points go into a TSeries through AddPoint and only schedule a redraw on a
 * single-shot timer; Rebuild then takes the current view (a fixed zoomed view, or one fitted to
 * the shown data), sets the axes, and for each series decimates every stretch of line to about two
 * points per pixel column before handing it to a QLineSeries. The zoom and pan gestures of View,
 * the scroll bars and the zoom API all change the shared fView and fZoomStack; BeginViewChange
 * must come before a change so that ZoomBack can undo it. The legend hides series, a time factor
 * rescales the displayed time, a clock axis can stand in for the time axis, and the shown data
 * exports as PNG or CSV.
 */
#include "ui/FlowChart.h"

#include "core/DateTime.h"
#include "core/SecondExtremes.h"
#include "ui/ChartLegend.h"

#include <QChart>
#include <QCategoryAxis>
#include <QChartView>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QRubberBand>
#include <QSaveFile>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QLocale>
#include <QTimer>
#include <QValueAxis>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <utility>

namespace {

const QColor CaptionColor(139, 0, 0);
const QColor TickLabelColor(0, 0, 139);
// The highlight series is drawn as a red line, mostly transparent (alpha 30 of 255),
// HighlightWidth pixels wide.
const QColor HighlightColor(255, 0, 0, 30);
constexpr double HighlightWidth = 10;
// About this many intervals on the time axis; UpdateClockLabels also uses it as the most clock
// steps it aims to show.
constexpr int TimeTicks = 10;
constexpr int FlowTicks = 5;
// Width assumed before the chart has been laid out once.
constexpr int FallbackColumns = 1000;
// Steps of the scroll bars over the whole extent.
constexpr int ScrollSteps = 10000;
// A drag shorter than this (pixels) is a click, not a zoom rectangle.
constexpr int MinimumDrag = 4;
// Points beyond this magnitude are no reading of an instrument and would break the axis steps.
constexpr double MaximumMagnitude = 1e12;

// Starts inverted (+inf minimum, -inf maximum), so the first Add sets all four sides at once and
// Empty holds until then.
struct TBounds {
    double XMin = std::numeric_limits<double>::infinity();
    double XMax = -std::numeric_limits<double>::infinity();
    double YMin = std::numeric_limits<double>::infinity();
    double YMax = -std::numeric_limits<double>::infinity();

    // Only x is checked: Add always sets x and y together, so an empty x range means an empty y
    // range too.
    bool Empty() const { return XMin > XMax; }
    void Add(double x, double y)
    {
        XMin = std::min(XMin, x);
        XMax = std::max(XMax, x);
        YMin = std::min(YMin, y);
        YMax = std::max(YMax, y);
    }
};

// A step of 1, 2 or 5 × 10^n that cuts span into about `ticks` intervals.
double NiceStep(double span, int ticks)
{
    // Needs a positive, finite span; the callers pass one. Example: span 37 with 10 ticks gives
    // raw 3.7, magnitude 1, mantissa 3.7, so step 5; span 0.9 with 5 ticks gives raw 0.18,
    // magnitude 0.1, mantissa 1.8, so step 0.2.
    const double raw = span / ticks;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double mantissa = raw / magnitude;
    // The mantissa lies in [1, 10); one above 5, such as 7, rounds up to 10, which is the next
    // power of ten.
    const double nice = mantissa <= 1 ? 1 : mantissa <= 2 ? 2 : mantissa <= 5 ? 5 : 10;
    return nice * magnitude;
}

// The range widened outward to whole steps; a range without width gets some around it, but
// never below zero when nothing shown is negative (times and flows start there).
std::pair<double, double> NiceRange(double low, double high, int ticks)
{
    // The negated test also catches NaN. Examples: 50..50 pads by max(5, 1) to 45..55; 0..0 pads
    // by 1 to 0..1, not -1..1; -20..-20 pads by 2 to -22..-18.
    if (!(high > low)) {
        const double pad = std::max(std::abs(low) * 0.1, 1.0);
        low = low >= 0 ? std::max(low - pad, 0.0) : low - pad;
        high += pad;
    }
    // Example: 3..47 with 10 ticks gives step 5 (raw 4.4), then floor(3/5)*5 = 0 and ceil(47/5)*5
    // = 50, so the range becomes 0..50.
    const double step = NiceStep(high - low, ticks);
    return {std::floor(low / step) * step, std::ceil(high / step) * step};
}

// An axis lays out an item for every tick at each change of its range or step, so the new
// range under the old step (or the old range under the new step) can briefly mean many
// thousand ticks, as when days turn into minutes. The change that lowers the count goes first.
void SetAxisRange(QValueAxis* axis, double low, double high, int ticks)
{
    // The step follows from the new range alone, so both axes keep about `ticks` intervals at any
    // zoom.
    const double step = NiceStep(high - low, ticks);
    // A larger step (zooming out) goes in before the wider range; a smaller one (zooming in) goes
    // in after the narrower range. Either way no intermediate state pairs a wide range with a
    // small step.
    const bool stepFirst = step > axis->tickInterval();
    if (stepFirst)
        axis->setTickInterval(step);
    axis->setRange(low, high);
    // Ticks start at the first multiple of the step inside the range; a zoomed view from 3 with
    // step 5 gets its first tick at 5.
    axis->setTickAnchor(std::ceil(low / step) * step);
    if (!stepFirst)
        axis->setTickInterval(step);
}

// All four sides must lie within MaximumMagnitude (NaN fails the comparison) and the view needs
// positive width and height; ZoomTo and ShiftView refuse any view that fails this.
bool HasArea(const TChartView& view)
{
    const auto usable = [](double v) { return std::abs(v) <= MaximumMagnitude; };
    return usable(view.XMin) && usable(view.XMax) && usable(view.YMin) && usable(view.YMax) && view.XMax > view.XMin
           && view.YMax > view.YMin;
}

// Fits the outline in box: the triangle has its apex at the top middle, and the diamond touches
// the middle of each side.
QPolygonF SymbolOutline(TPointSymbol symbol, const QRectF& box)
{
    const QPointF c = box.center();
    const double r = box.width() / 2;
    switch (symbol) {
    case TPointSymbol::Triangle:
        return QPolygonF({QPointF(c.x(), box.top()), box.bottomRight(), box.bottomLeft()});
    case TPointSymbol::Diamond:
        return QPolygonF({QPointF(c.x(), box.top()), QPointF(box.right(), c.y()), QPointF(c.x(), box.bottom()),
                          QPointF(box.left(), c.y())});
    case TPointSymbol::Star: {
        QPolygonF star;
        // Ten corners that alternate between the outer radius and 0.4 of it, starting straight up
        // (-π/2) and turning 36° each, make a five-pointed star.
        for (int i = 0; i < 10; ++i) {
            const double radius = i % 2 == 0 ? r : r * 0.4;
            const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
            star << QPointF(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
        }
        return star;
    }
    // Circle is drawn as an ellipse by SymbolImage, so of these two only Square reaches the plain
    // box outline below.
    case TPointSymbol::Circle:
    case TPointSymbol::Square:
        break;
    }
    return QPolygonF(box);
}

// The image the chart stamps on every drawn point, `size` pixels wide.
QImage SymbolImage(const TSeriesStyle& style, double symbolSize)
{
    // The image is never smaller than one pixel, whatever size it is asked for.
    const int size = std::max(1, qRound(symbolSize));
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border shrinks with a shrunken symbol, so a small one is not all border.
    const double border = std::max(0.0, style.SymbolBorderWidth * std::min(1.0, symbolSize / style.SymbolSize));
    painter.setPen(border > 0 ? QPen(style.SymbolBorderColor, border) : QPen(Qt::NoPen));
    painter.setBrush(style.SymbolFill);
    // The pen is centred on the outline, so insetting by half its width keeps the whole stroke
    // inside the image.
    const QRectF box = QRectF(0, 0, size, size).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    if (style.Symbol == TPointSymbol::Circle)
        painter.drawEllipse(box);
    else
        painter.drawPolygon(SymbolOutline(style.Symbol, box));
    return image;
}

// One plotted series. Points stay in stored x units and are scaled for display by Impl::Scale;
// Breaks split them into stretches of line, and each stretch in view gets one QLineSeries.
struct TSeries {
    TSeriesStyle Style;
    QString Name;
    // Set by the legend, apart from Style.Visible; Shown needs both to allow it.
    bool HiddenByLegend = false;
    std::vector<QPointF> Points;
    // Indices of the points that begin a stretch of line (after the first), ascending.
    std::vector<std::size_t> Breaks;
    // Set by BreakLine; AddPoint turns it into a break before the next point, or drops it when the
    // series has no points yet.
    bool BreakBeforeNext = false;
    bool Sorted = true; // x never decreased, so the visible range can be found by bisection
    TBounds Bounds;     // of the points added, thinned away or not
    std::size_t Thinned = 0; // the points before this one are thinned to the extremes of each second
    TPointExtremes Extremes; // of the points while they are sorted
    QImage Marker;      // the symbol at MarkerSize, stamped on the points only while symbols show
    // The size at which Marker was last made; RebuildSeries remakes Marker only when the wanted
    // size differs.
    double MarkerSize = 0;
    // The symbol size used by the last rebuild, 0 when symbols were off or the series was hidden.
    double DrawnSymbolSize = 0;
    // One line per stretch shown, owned by the chart; the first is made with the series, more
    // as more stretches are in view at once.
    std::vector<QLineSeries*> Lines;

    bool Shown() const { return Style.Visible && !HiddenByLegend; }
    // [first, last) point index of each stretch.
    std::vector<std::pair<std::size_t, std::size_t>> Stretches() const
    {
        // Example: 10 points with Breaks {3, 7} give [0,3), [3,7), [7,10); a series with no points
        // gives the single empty stretch [0,0).
        std::vector<std::pair<std::size_t, std::size_t>> stretches;
        std::size_t begin = 0;
        for (const std::size_t next : Breaks) {
            stretches.emplace_back(begin, next);
            begin = next;
        }
        stretches.emplace_back(begin, Points.size());
        return stretches;
    }
};

// Quotes a CSV field where it holds a separator, a quote or a line break.
QString CsvField(const QString& text)
{
    // Example: a"b becomes "a""b", with each quote doubled and the whole field wrapped in quotes.
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Numbers in exported data read back exactly in any locale: C locale, shortest exact form.
QString CsvNumber(double value)
{
    // QString::number ignores the user's locale, so the decimal point is always '.'. With 15
    // significant digits 0.1 prints as 0.1 rather than showing its binary remainder.
    return QString::number(value, 'g', 15);
}

// Points() returns a reference to this for unknown ids, so it never has to hand out a temporary.
const std::vector<QPointF> NoPoints;

} // namespace

// Only line colour, width 3, symbol shape, visible symbols and symbol fill are set; every other
// field keeps the TSeriesStyle default.
TSeriesStyle FlowSeriesStyle(const QColor& color, TPointSymbol symbol)
{
    TSeriesStyle style;
    style.LineColor = color;
    style.LineWidth = 3;
    style.Symbol = symbol;
    style.SymbolsVisible = true;
    style.SymbolFill = color;
    return style;
}

TSeriesStyle SegmentSeriesStyle(const QColor& color, TPointSymbol symbol)
{
    // The same colour and symbol as a flow series, but with a thinner line and symbols off.
    TSeriesStyle style = FlowSeriesStyle(color, symbol);
    style.LineWidth = 2;
    style.SymbolsVisible = false;
    return style;
}

// Adds a summary for each full block of BlockSize points not yet summarized; a partial block at
// the end waits until it fills. The summaries are valid only while the points they cover stay
// unchanged, which is why ThinToSecondsBefore truncates them.
void TPointExtremes::Extend(std::span<const QPointF> points)
{
    // b starts at the number of blocks already made, so repeated calls on a growing series only
    // summarize the new full blocks.
    for (std::size_t b = fBlocks.size(); (b + 1) * BlockSize <= points.size(); ++b) {
        const QPointF* block = points.data() + b * BlockSize;
        TBlock extremes;
        for (std::uint8_t i = 1; i < BlockSize; ++i) {
            // Strict comparisons keep the first of equal values, so ties resolve to the earliest
            // point in the block.
            if (block[i].y() < block[extremes.LowestAt].y())
                extremes.LowestAt = i;
            if (block[i].y() > block[extremes.HighestAt].y())
                extremes.HighestAt = i;
        }
        // The x of the block's last point lets DecimateForColumns tell from one value whether a
        // sorted block ends in the current column.
        extremes.LastX = block[BlockSize - 1].x();
        extremes.Lowest = block[extremes.LowestAt].y();
        extremes.Highest = block[extremes.HighestAt].y();
        fBlocks.push_back(extremes);
    }
}

// Cuts points down to about two per pixel column of the view [xMin, xMax]. Stored x is multiplied
// by xScale into displayed units, and offset is the index of points[0] in the whole series, so
// that block numbers line up with extremes.
TDecimation DecimateForColumns(std::span<const QPointF> points, bool sorted, double xScale, double xMin, double xMax,
                               int columns, const TPointExtremes* extremes, std::size_t offset)
{
    TDecimation result;
    columns = std::max(columns, 1);
    // Columns per displayed unit. Example: 800 columns over 0..40 give 20, so a point at x 12.3
    // falls in column int(12.3 × 20) = 246.
    const double perColumn = columns / (xMax - xMin);
    std::size_t begin = 0;
    std::size_t end = points.size();
    // Bisection needs ascending x, which holds only for sorted points under a positive scale. One
    // point beyond each end is kept as well, so the line enters and leaves the plot edge on its
    // true slope.
    if (sorted && xScale > 0) {
        const auto low = std::lower_bound(points.begin(), points.end(), xMin,
                                          [&](const QPointF& p, double x) { return p.x() * xScale < x; });
        const auto high = std::upper_bound(points.begin(), points.end(), xMax,
                                           [&](double x, const QPointF& p) { return x < p.x() * xScale; });
        begin = std::size_t(low - points.begin());
        end = std::size_t(high - points.begin());
        begin -= begin > 0 ? 1 : 0;
        end += end < points.size() ? 1 : 0;
    }
    // This is reached only with no points at all: with any points, the widening above always
    // leaves at least one.
    if (begin >= end)
        return result;
    // A view with no width or with infinite ends gives no usable column width; the points are then
    // copied scaled and not thinned.
    if (!std::isfinite(perColumn) || perColumn <= 0) {
        for (std::size_t i = begin; i < end; ++i)
            result.Points.append(QPointF(points[i].x() * xScale, points[i].y()));
        return result;
    }
    // At most two points per column, with columns + 2 counting the runs left (-1) and right
    // (columns) of the view.
    result.Points.reserve(qsizetype(std::min<std::size_t>(end - begin, 2 * std::size_t(columns + 2))));
    // Without sorting, a block's last x says nothing about where its other points lie, so the
    // summaries cannot be used.
    if (!sorted)
        extremes = nullptr;

    // Gives -1 left of the view and columns right of it. Inside, the index is clamped to columns -
    // 1, so a point exactly at xMax falls in the last column and not one past it.
    const auto columnOf = [&](double storedX) {
        const double x = storedX * xScale;
        if (x < xMin)
            return -1;
        if (x > xMax)
            return columns;
        return std::min(int((x - xMin) * perColumn), columns - 1);
    };
    const auto keep = [&](std::size_t i) { result.Points.append(QPointF(points[i].x() * xScale, points[i].y())); };
    constexpr std::size_t blockSize = TPointExtremes::BlockSize;
    // Each run of consecutive points in one column yields one or two kept points, so a line that
    // leaves a column and comes back makes a new run.
    for (std::size_t i = begin; i < end;) {
        // One run of consecutive points in one column.
        const int column = columnOf(points[i].x());
        const std::size_t first = i;
        std::size_t lowest = i;
        std::size_t highest = i;
        double lowestY = points[i].y();
        double highestY = lowestY;
        const auto consider = [&](std::size_t low, double lowY, std::size_t high, double highY) {
            if (lowY < lowestY) {
                lowest = low;
                lowestY = lowY;
            }
            if (highY > highestY) {
                highest = high;
                highestY = highY;
            }
        };
        for (++i; i < end;) {
            // Sorted points: a block whose last point is in this column lies wholly in it.
            if (extremes && (offset + i) % blockSize == 0 && i + blockSize <= end) {
                const std::size_t b = (offset + i) / blockSize;
                // Only full blocks have summaries; past them, and when the block ends in another
                // column, points are checked one at a time.
                if (b < extremes->Blocks() && columnOf(extremes->Block(b).LastX) == column) {
                    const TPointExtremes::TBlock& block = extremes->Block(b);
                    // A block stores offsets within the block, so they are added to i, its first
                    // index here.
                    consider(i + block.LowestAt, block.Lowest, i + block.HighestAt, block.Highest);
                    i += blockSize;
                    continue;
                }
            }
            if (columnOf(points[i].x()) != column)
                break;
            consider(i, points[i].y(), i, points[i].y());
            ++i;
        }
        // Example: a run of points 5..9 inside the view with its highest at 6 and lowest at 8
        // keeps 6 and then 8, in index order, so the line still runs forward in time.
        const std::size_t last = i - 1;
        const bool inside = column >= 0 && column < columns;
        // Inside the range the smallest and largest suffice: they span the column's pixels.
        // Outside it the first and last keep the lines into the range on their true slope.
        const std::size_t a = inside ? std::min(lowest, highest) : first;
        const std::size_t b = inside ? std::max(lowest, highest) : last;
        keep(a);
        // When one point is both lowest and highest, for instance all y equal, a single point
        // stands for the run.
        if (b != a)
            keep(b);
        // Merged marks an in-view column that held more than one point; RebuildSeries then draws
        // no symbols for the series.
        if (inside && last > first)
            result.Merged = true;
    }
    return result;
}

// Holds the chart, its axes and widgets, the series and the view state behind FlowChart.
struct FlowChart::Impl {
    class View;

    explicit Impl(FlowChart& owner);

    TSeries* Find(SeriesId id);
    QLineSeries* NewLine();
    static void StyleLine(const TSeries& series, QLineSeries* line);
    // The shown series of each legend entry follow its toggle.
    void LegendToggled(int entry, bool shown);
    // Series with TimeTransformed store x in minutes and show x / fTimeFactor; others are stored
    // in displayed units. With factor 60, a point stored at 120 shows at 2.
    double Scale(const TSeries& series) const { return series.Style.TimeTransformed ? 1.0 / fTimeFactor : 1.0; }
    void ApplyStyle(TSeries& series);
    // A redraw within delayMs, or sooner when one is due sooner.
    void ScheduleRedraw(int delayMs = RedrawDelayMs);
    void RedrawTimerFired();

    TChartView AutoView() const;
    // The fixed view while zoomed; otherwise a view fitted anew to the shown data on each call.
    TChartView CurrentView() const { return fView ? *fView : AutoView(); }
    // Remembers the view as a zoom step and fixes the current view, ready to be changed.
    void BeginViewChange();
    void ShiftView(double dx, double dy);
    void Rebuild();
    void RebuildSeries(TSeries& series, const TChartView& view, int columns);
    int Columns() const;
    void UpdateScrollBars(const TChartView& view);
    // The clock axis's labels for the view: whole clock steps that cut it into a few parts.
    void UpdateClockLabels(const TChartView& view);
    void ScrollBarMoved();
    // Asks for a file name and writes the chart as a picture or its shown data as CSV.
    void Export(bool png);

    FlowChart& fOwner;
    QChart* fChart = nullptr;
    View* fChartView = nullptr;
    QValueAxis* fTimeAxis = nullptr;
    QValueAxis* fFlowAxis = nullptr;
    // Shown instead of the time axis for clock time; while it is, every line is attached to
    // both, so both span the same range.
    QCategoryAxis* fClockAxis = nullptr;
    FlowChart::ClockOrigin fClockOrigin;
    QScrollBar* fHorizontalBar = nullptr;
    QScrollBar* fVerticalBar = nullptr;
    ChartLegend* fLegend = nullptr;
    std::vector<TLegendEntry> fLegendEntries;
    SaveFileQuestion fSaveFileQuestion;
    // Single-shot; ScheduleRedraw brings it forward but never pushes it later, and Rebuild stops
    // it.
    QTimer fRedrawTimer;
    std::vector<TSeries> fSeries;
    SeriesId fHighlight = NoSeries;
    double fTimeFactor = 1;
    std::optional<TChartView> fView; // empty: follow the data
    // Each entry is the fView before a change; an empty entry means the chart followed its data
    // then.
    std::vector<std::optional<TChartView>> fZoomStack;
    TChartView fScrollExtent; // what the scroll bars span: the data and the view together
    // Set when the timer fired while the widget was hidden; showEvent then rebuilds at once.
    bool fRedrawWhenShown = false;
    // True while UpdateScrollBars sets the bars, so their valueChanged signals do not shift the
    // view again.
    bool fUpdatingBars = false;
};

// The chart's view with the zoom and pan gestures.
class FlowChart::Impl::View : public QChartView {
public:
    View(QChart* chart, FlowChart::Impl& impl, QWidget* parent)
        : QChartView(chart, parent)
        , fImpl(impl)
        , fBand(QRubberBand::Rectangle, viewport())
        , fCursor(viewport())
    {
        // The built-in rubber band is off; fBand draws the zoom rectangle, and the release handler
        // decides what it does.
        setRubberBand(QChartView::NoRubberBand);
        // With tracking on, move events arrive with no button pressed, so the readout follows the
        // mouse.
        viewport()->setMouseTracking(true);
        fCursor.setObjectName(QStringLiteral("ChartCursorReadout"));
        fCursor.setStyleSheet(QStringLiteral("QLabel { background: rgba(255, 255, 255, 220); border: 1px solid #808080;"
                                             " padding: 2px; }"));
        // The label ignores the mouse, so move events over it still reach the viewport and the
        // readout keeps following.
        fCursor.setAttribute(Qt::WA_TransparentForMouseEvents);
        fCursor.hide();
    }

    const QLabel& CursorReadout() const { return fCursor; }

protected:
    void leaveEvent(QEvent* event) override
    {
        fCursor.hide();
        QChartView::leaveEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QMenu menu(this);
        // Both entries go through Impl::Export, which first asks for a file name.
        menu.addAction(QStringLiteral("Export chart as PNG…"), this, [this] { fImpl.Export(true); });
        menu.addAction(QStringLiteral("Export chart data as CSV…"), this, [this] { fImpl.Export(false); });
        menu.exec(event->globalPos());
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            QChartView::mousePressEvent(event);
            return;
        }
        // fLast follows the mouse while panning; fPress stays put to size the rubber band and to
        // tell a click from a drag on release.
        fPress = event->position().toPoint();
        fLast = fPress;
        fInside = PlotArea().contains(fPress);
        // A shift-press in the plot pans; BeginViewChange pushes a zoom step and fixes the view,
        // so a chart that was following its data can pan too.
        fPanning = fInside && (event->modifiers() & Qt::ShiftModifier);
        if (fPanning) {
            fImpl.BeginViewChange();
        } else if (fInside) {
            // A plain press in the plot starts an empty rubber band; a press outside the plot
            // starts nothing, and its release zooms back.
            fBand.setGeometry(QRect(fPress, QSize()));
            fBand.show();
        }
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPoint position = event->position().toPoint();
        ShowCursorReadout(position);
        if (!(event->buttons() & Qt::LeftButton)) {
            QChartView::mouseMoveEvent(event);
            return;
        }
        if (fPanning) {
            const QRectF plot = PlotArea();
            const TChartView view = fImpl.CurrentView();
            if (plot.width() > 0 && plot.height() > 0) {
                // Pixels turn into data units by the view span per pixel. Example: a 500-pixel
                // plot showing 0..50 dragged 10 pixels right gives dx = -1, so the content follows
                // the mouse. Screen y grows downward, hence no minus sign for dy.
                const double dx = -(position.x() - fLast.x()) * (view.XMax - view.XMin) / plot.width();
                const double dy = (position.y() - fLast.y()) * (view.YMax - view.YMin) / plot.height();
                fImpl.ShiftView(dx, dy);
            }
            // Each move shifts by the distance since the previous event, not since the press, so
            // shifts never add up twice.
            fLast = position;
        } else if (fBand.isVisible()) {
            fBand.setGeometry(QRect(fPress, position).normalized());
        }
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            QChartView::mouseReleaseEvent(event);
            return;
        }
        const QPoint position = event->position().toPoint();
        if (fPanning) {
            fPanning = false;
            // Returning to the press point pops the step pushed at the press and restores the view
            // from before the pan.
            if (position == fPress) // a shift-click moved nothing: no zoom step to keep
                fOwner().ZoomBack();
        } else if (fBand.isVisible()) {
            fBand.hide();
            const QRect dragged = QRect(fPress, position).normalized();
            // A drag under MinimumDrag pixels in either direction is a click: the band goes away
            // and nothing zooms.
            if (dragged.width() >= MinimumDrag && dragged.height() >= MinimumDrag) {
                const QPointF a = ToValue(dragged.topLeft());
                const QPointF b = ToValue(dragged.bottomRight());
                // Screen y is inverted, so the top-left corner gives the smallest x and largest y,
                // and the bottom-right the largest x and smallest y.
                fOwner().ZoomTo({a.x(), b.x(), b.y(), a.y()});
            }
        } else if (!fInside) {
            fOwner().ZoomBack();
        }
        event->accept();
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // Only a double-click outside the plot area clears every zoom step; inside it the press
        // and release handlers act.
        if (event->button() == Qt::LeftButton && !PlotArea().contains(event->position()))
            fOwner().ResetZoom();
        event->accept();
    }

private:
    FlowChart& fOwner() const { return fImpl.fOwner; }

    // The readout stands beside the mouse, inside the viewport, while the mouse is over the plot.
    void ShowCursorReadout(const QPoint& position)
    {
        const QRectF plot = PlotArea();
        if (!plot.contains(position) || fBand.isVisible() || fPanning) {
            fCursor.hide();
            return;
        }
        fCursor.setText(fOwner().CursorText(ToValue(position).x()));
        fCursor.adjustSize();
        // The readout sits 14 pixels right of and below the mouse. It moves to the left side when
        // it would pass the right edge, and its top is clamped into the viewport.
        QPoint at = position + QPoint(14, 14);
        const QSize room = viewport()->size() - fCursor.size();
        at.setX(at.x() > room.width() ? position.x() - 14 - fCursor.width() : at.x());
        at.setY(std::clamp(at.y(), 0, std::max(0, room.height())));
        fCursor.move(at);
        fCursor.show();
        fCursor.raise();
    }

    // The plot area in viewport pixels.
    QRectF PlotArea() const
    {
        // The plot area is given in chart coordinates; mapping through the scene into the viewport
        // puts it in the mouse's coordinates.
        return mapFromScene(chart()->mapToScene(chart()->plotArea())).boundingRect();
    }

    QPointF ToValue(const QPoint& position) const
    {
        const QRectF plot = PlotArea();
        const TChartView view = fImpl.CurrentView();
        // A linear map from pixels to values. Example: plot left 50 and width 500 over 0..100 puts
        // mouse x 300 at 50; y counts down from YMax because screen y grows downward.
        const double fx = (position.x() - plot.left()) / plot.width();
        const double fy = (position.y() - plot.top()) / plot.height();
        return {view.XMin + fx * (view.XMax - view.XMin), view.YMax - fy * (view.YMax - view.YMin)};
    }

    FlowChart::Impl& fImpl;
    QRubberBand fBand;
    QLabel fCursor;
    QPoint fPress;
    QPoint fLast;
    bool fInside = false;
    bool fPanning = false;
};

FlowChart::Impl::Impl(FlowChart& owner)
    : fOwner(owner)
{
    fChart = new QChart();
    // Qt's own legend stays hidden; the ChartLegend above the chart takes its place.
    fChart->legend()->hide();
    fChart->setBackgroundBrush(Qt::white);
    fChart->setBackgroundRoundness(0);
    fChart->setMargins(QMargins(2, 2, 2, 2));
    fChart->setLocalizeNumbers(true);

    QFont captionFont(QStringLiteral("Times New Roman"));
    captionFont.setStyleHint(QFont::Serif);
    captionFont.setBold(true);
    QFont tickFont(QStringLiteral("Arial"));
    tickFont.setStyleHint(QFont::SansSerif);
    tickFont.setBold(true);
    fTimeAxis = new QValueAxis();
    fFlowAxis = new QValueAxis();
    for (QValueAxis* axis : {fTimeAxis, fFlowAxis}) {
        axis->setTitleFont(captionFont);
        axis->setTitleBrush(CaptionColor);
        axis->setLabelsFont(tickFont);
        axis->setLabelsBrush(TickLabelColor);
        axis->setGridLineVisible(false);
        axis->setMinorGridLineVisible(false);
        // With dynamic ticks, the anchor and interval that SetAxisRange sets decide where the
        // ticks go.
        axis->setTickType(QValueAxis::TicksDynamic);
    }
    fTimeAxis->setTitleText(QStringLiteral("Time, m"));
    fFlowAxis->setTitleText(QStringLiteral("Flow, %"));
    fChart->addAxis(fTimeAxis, Qt::AlignBottom);
    fChart->addAxis(fFlowAxis, Qt::AlignRight);
    fClockAxis = new QCategoryAxis();
    fClockAxis->setTitleFont(captionFont);
    fClockAxis->setTitleBrush(CaptionColor);
    fClockAxis->setTitleText(QStringLiteral("Time of day"));
    fClockAxis->setLabelsFont(tickFont);
    fClockAxis->setLabelsBrush(TickLabelColor);
    fClockAxis->setGridLineVisible(false);
    fClockAxis->setMinorGridLineVisible(false);
    // The clock labels stand at the values given in UpdateClockLabels, not between them.
    fClockAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Hidden until SetClockTime turns it on; NewLine attaches lines to it only while it is
    // visible.
    fClockAxis->setVisible(false);
    fChart->addAxis(fClockAxis, Qt::AlignBottom);

    fChartView = new View(fChart, *this, &owner);
    fHorizontalBar = new QScrollBar(Qt::Horizontal, &owner);
    fVerticalBar = new QScrollBar(Qt::Vertical, &owner);
    fHorizontalBar->hide();
    fVerticalBar->hide();
    fLegend = new ChartLegend(&owner);
    fLegend->setObjectName(QStringLiteral("ChartLegend"));
    auto* layout = new QGridLayout(&owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The legend spans the top row, the chart and the vertical bar share the middle row, and the
    // horizontal bar sits below the chart.
    layout->addWidget(fLegend, 0, 0, 1, 2);
    layout->addWidget(fChartView, 1, 0);
    layout->addWidget(fVerticalBar, 1, 1);
    layout->addWidget(fHorizontalBar, 2, 0);
    QObject::connect(fLegend, &ChartLegend::EntryToggled, &owner,
                     [this](int entry, bool shown) { LegendToggled(entry, shown); });
    // The default question is a file dialog; SetSaveFileQuestion replaces it.
    fSaveFileQuestion = [&owner](const QString& caption, const QString& filter) {
        return QFileDialog::getSaveFileName(&owner, caption, QString(), filter);
    };

    fRedrawTimer.setSingleShot(true);
    QObject::connect(&fRedrawTimer, &QTimer::timeout, &owner, [this] { RedrawTimerFired(); });
    // A new plot size changes the number of columns; labels of a new range may resize the plot.
    QObject::connect(fChart, &QChart::plotAreaChanged, &owner, [this] { ScheduleRedraw(); });
    QObject::connect(fHorizontalBar, &QScrollBar::valueChanged, &owner, [this] { ScrollBarMoved(); });
    QObject::connect(fVerticalBar, &QScrollBar::valueChanged, &owner, [this] { ScrollBarMoved(); });
}

TSeries* FlowChart::Impl::Find(SeriesId id)
{
    // Ids are indices into fSeries, and this code never removes a series, so an id from AddSeries
    // stays valid. Negative or larger ids give null.
    return id >= 0 && std::size_t(id) < fSeries.size() ? &fSeries[std::size_t(id)] : nullptr;
}

QLineSeries* FlowChart::Impl::NewLine()
{
    // addSeries gives the line to the chart, which owns it from then on.
    auto* line = new QLineSeries();
    fChart->addSeries(line);
    line->attachAxis(fTimeAxis);
    // Only while it is shown: every axis a line is attached to takes part in each of its redraws.
    if (fClockAxis->isVisible())
        line->attachAxis(fClockAxis);
    line->attachAxis(fFlowAxis);
    return line;
}

void FlowChart::Impl::LegendToggled(int entry, bool shown)
{
    // Entries outside the current legend are ignored; a valid toggle rebuilds at once rather than
    // through the timer.
    if (entry < 0 || std::size_t(entry) >= fLegendEntries.size())
        return;
    for (const SeriesId id : fLegendEntries[std::size_t(entry)].Series)
        if (TSeries* series = Find(id))
            series->HiddenByLegend = !shown;
    Rebuild();
}

void FlowChart::Impl::StyleLine(const TSeries& series, QLineSeries* line)
{
    const TSeriesStyle& style = series.Style;
    // Negative widths become 0. A flat cap ends the line exactly at its last point, so the wide
    // highlight line does not pass beyond its ends.
    QPen pen(style.LineColor, std::max(0.0, style.LineWidth));
    pen.setCapStyle(Qt::FlatCap);
    line->setPen(pen);
    // At least 1, so a style with no symbol size still gives the line a valid marker size.
    line->setMarkerSize(std::max(1.0, series.MarkerSize));
    // Qt draws a light marker on every point whatever pointsVisible says: the marker is set
    // only while the symbols are to show.
    line->setLightMarker(style.SymbolsVisible ? series.Marker : QImage());
    line->setVisible(series.Shown());
}

void FlowChart::Impl::ApplyStyle(TSeries& series)
{
    // The marker starts at the style's full size; RebuildSeries may make a smaller one where the
    // points crowd.
    series.Marker = SymbolImage(series.Style, series.Style.SymbolSize);
    series.MarkerSize = series.Style.SymbolSize;
    for (QLineSeries* line : series.Lines)
        StyleLine(series, line);
}

void FlowChart::Impl::ScheduleRedraw(int delayMs)
{
    // Example: a redraw due in 300 ms stays when one within 500 is asked for, but is brought
    // forward to 100 when one within 100 is asked for.
    if (!fRedrawTimer.isActive() || fRedrawTimer.remainingTime() > delayMs)
        fRedrawTimer.start(delayMs);
}

void FlowChart::Impl::RedrawTimerFired()
{
    // A hidden chart (the top area shows a table) waits until it is shown again.
    if (fOwner.isVisible())
        Rebuild();
    else
        fRedrawWhenShown = true;
}

TChartView FlowChart::Impl::AutoView() const
{
    TBounds shown;
    // Bounds include points already thinned away, so thinning does not shrink the fitted range.
    for (const TSeries& series : fSeries) {
        if (!series.Shown() || series.Bounds.Empty())
            continue;
        const double scale = Scale(series);
        // Adding the low corner and the high corner covers all four extremes of the series in
        // displayed units.
        shown.Add(series.Bounds.XMin * scale, series.Bounds.YMin);
        shown.Add(series.Bounds.XMax * scale, series.Bounds.YMax);
    }
    if (shown.Empty())
        return {0, 10, 0, 100};
    const auto [xMin, xMax] = NiceRange(shown.XMin, shown.XMax, TimeTicks);
    const auto [yMin, yMax] = NiceRange(shown.YMin, shown.YMax, FlowTicks);
    return {xMin, xMax, yMin, yMax};
}

void FlowChart::Impl::BeginViewChange()
{
    // The old view is pushed as it was (possibly empty) before fView is fixed, so ZoomBack can
    // return to following the data.
    fZoomStack.push_back(fView);
    fView = CurrentView();
}

void FlowChart::Impl::ShiftView(double dx, double dy)
{
    // Without a fixed view there is nothing to shift; every caller calls BeginViewChange first.
    if (!fView)
        return;
    const TChartView shifted{fView->XMin + dx, fView->XMax + dx, fView->YMin + dy, fView->YMax + dy};
    // A shift that would take the view past MaximumMagnitude is dropped, and the view stays where
    // it was.
    if (!HasArea(shifted))
        return;
    fView = shifted;
    Rebuild();
}

int FlowChart::Impl::Columns() const
{
    // Before the first layout the plot width can be 0 or 1; FallbackColumns then stands in for the
    // pixel width.
    const int width = qRound(fChart->plotArea().width());
    return width >= 2 ? width : FallbackColumns;
}

void FlowChart::Impl::Rebuild()
{
    // A direct rebuild makes any pending timed or on-show rebuild needless.
    fRedrawTimer.stop();
    fRedrawWhenShown = false;
    const TChartView view = CurrentView();
    // New labels can change the plot size; plotAreaChanged then schedules another redraw with the
    // new column count.
    SetAxisRange(fTimeAxis, view.XMin, view.XMax, TimeTicks);
    SetAxisRange(fFlowAxis, view.YMin, view.YMax, FlowTicks);

    const int columns = Columns();
    for (TSeries& series : fSeries)
        RebuildSeries(series, view, columns);
    UpdateScrollBars(view);
    if (fClockAxis->isVisible())
        UpdateClockLabels(view);
}

void FlowChart::Impl::UpdateClockLabels(const TChartView& view)
{
    // Steps a clock reader expects, in minutes.
    static constexpr double Steps[] = {1.0 / 60, 5.0 / 60, 15.0 / 60, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 180, 360, 720, 1440,
                                       2880, 10080};
    // The view is in displayed units; multiplying by the time factor gives minutes, which is the
    // unit of Steps.
    const double from = view.XMin * fTimeFactor;
    const double to = view.XMax * fTimeFactor;
    double step = Steps[std::size(Steps) - 1];
    // The smallest step that cuts the view into at most TimeTicks parts wins; when none fits, the
    // week step remains. Example: 90 minutes gives 90/5 = 18 > 10, then 90/10 = 9, so step 10.
    for (const double candidate : Steps)
        if ((to - from) / candidate <= TimeTicks) {
            step = candidate;
            break;
        }
    // A view longer than a day shows the date, and steps under a minute show seconds.
    const QString format = to - from > MinutesPerDay ? QStringLiteral("dd.MM. HH:mm")
                           : step < 1                ? QStringLiteral("HH:mm:ss")
                                                     : QStringLiteral("HH:mm");
    // Every old label is removed before new ones are appended, so labels from an earlier view
    // never remain.
    for (const QString& label : fClockAxis->categoriesLabels())
        fClockAxis->remove(label);
    fClockAxis->setStartValue(view.XMin);
    const QDateTime origin = fClockOrigin ? fClockOrigin() : QDateTime();
    // Without a valid origin there is no clock time to show, so no labels are made.
    if (!origin.isValid())
        return;
    // Steps are counted from the origin's midnight, so that labels fall on whole minutes and hours.
    const double offset = origin.time().msecsSinceStartOfDay() / 60000.0;
    // Example: origin 08:25 gives offset 505; over 0..90 with step 10 the first t is ceil(50.5) ×
    // 10 - 505 = 5, labelled 08:30. The finiteness check ends the loop on overflowing values.
    for (double t = std::ceil((from + offset) / step) * step - offset; t <= to && std::isfinite(t); t += step) {
        const QDateTime at = origin.addMSecs(qint64(std::llround(t * 60000)));
        // Labels use the C locale and the chosen format; the position goes back to displayed units
        // by dividing by the time factor.
        fClockAxis->append(QLocale::c().toString(at, format), t / fTimeFactor);
    }
    fClockAxis->setRange(view.XMin, view.XMax);
}

void FlowChart::Impl::RebuildSeries(TSeries& series, const TChartView& view, int columns)
{
    // Reset first, so a hidden series or one without symbols reports 0.
    series.DrawnSymbolSize = 0;
    std::size_t used = 0;
    if (series.Shown()) {
        const double scale = Scale(series);
        std::vector<TDecimation> drawn;
        std::size_t pointsInView = 0;
        double firstInView = std::numeric_limits<double>::infinity();
        double lastInView = -std::numeric_limits<double>::infinity();
        bool merged = false;
        if (series.Sorted)
            series.Extremes.Extend(series.Points);
        for (const auto& [first, last] : series.Stretches()) {
            const std::span<const QPointF> points(series.Points.data() + first, last - first);
            // A sorted stretch wholly beside the view draws nothing there.
            if (points.empty()
                || (series.Sorted
                    && (points.back().x() * scale < view.XMin || points.front().x() * scale > view.XMax)))
                continue;
            // first is the stretch's start in the whole series, so block numbers match the
            // summaries of the whole series.
            drawn.push_back(DecimateForColumns(points, series.Sorted, scale, view.XMin, view.XMax, columns,
                                               series.Sorted ? &series.Extremes : nullptr, first));
            merged = merged || drawn.back().Merged;
            for (const QPointF& p : drawn.back().Points)
                if (p.x() >= view.XMin && p.x() <= view.XMax) {
                    ++pointsInView;
                    firstInView = std::min(firstInView, p.x());
                    lastInView = std::max(lastInView, p.x());
                }
        }
        // Symbols only where the points stand apart, and no wider than their spacing over the
        // stretch of the plot they take: merged columns or crowded points would show a smear
        // of them that hides the line.
        const double span = pointsInView > 1 ? (lastInView - firstInView) / (view.XMax - view.XMin) * columns : columns;
        const double spacing = span / double(std::max<std::size_t>(pointsInView - (pointsInView > 1 ? 1 : 0), 1));
        const double size = std::min(series.Style.SymbolSize, 0.8 * spacing);
        // Symbols show only when the style wants them, no column merged points, and the size
        // reaches SmallestSymbol.
        const bool symbols = series.Style.SymbolsVisible && !merged && size >= SmallestSymbol;
        if (symbols) {
            series.DrawnSymbolSize = std::round(size);
            // The image is remade only when the rounded size changes, so panning at a steady
            // density reuses it.
            if (series.DrawnSymbolSize != series.MarkerSize) {
                series.Marker = SymbolImage(series.Style, series.DrawnSymbolSize);
                series.MarkerSize = series.DrawnSymbolSize;
            }
        }
        for (TDecimation& stretch : drawn) {
            // Lines are handed out in stretch order; a new one is made and styled only when more
            // stretches are in view than ever before.
            if (used == series.Lines.size()) {
                series.Lines.push_back(NewLine());
                StyleLine(series, series.Lines.back());
            }
            QLineSeries* line = series.Lines[used++];
            line->setVisible(true);
            // Point visibility and marker are set on every pass, because the symbol decision can
            // change with each view.
            line->setPointsVisible(symbols);
            if (symbols) {
                line->setMarkerSize(series.MarkerSize);
                line->setLightMarker(series.Marker);
            } else if (!line->lightMarker().isNull()) {
                line->setLightMarker(QImage());
            }
            // The whole list is replaced in one call rather than point by point.
            line->replace(stretch.Points);
        }
    }
    // Lines of stretches no longer in view stay for later, empty.
    for (std::size_t i = used; i < series.Lines.size(); ++i)
        series.Lines[i]->clear();
}

void FlowChart::Impl::Export(bool png)
{
    const QString path = fSaveFileQuestion(png ? QStringLiteral("Export chart as PNG") : QStringLiteral("Export chart data as CSV"),
                                           png ? QStringLiteral("PNG image (*.png)") : QStringLiteral("CSV file (*.csv)"));
    // An empty path means the question was cancelled; nothing is written and nothing is reported.
    if (path.isEmpty())
        return;
    QString status;
    // Only a failure is reported, through ExportFailed, with the message the export wrote into
    // status.
    if (!(png ? fOwner.ExportPng(path, status) : fOwner.ExportCsv(path, status)))
        emit fOwner.ExportFailed(status);
}

void FlowChart::Impl::UpdateScrollBars(const TChartView& view)
{
    fUpdatingBars = true;
    const bool zoomed = fView.has_value();
    fHorizontalBar->setVisible(zoomed);
    fVerticalBar->setVisible(zoomed);
    if (zoomed) {
        // The extent is the union of the data's fitted view and the current one, so the bars also
        // reach a view panned past the data.
        const TChartView data = AutoView();
        const TChartView extent{std::min(data.XMin, view.XMin), std::max(data.XMax, view.XMax),
                                std::min(data.YMin, view.YMin), std::max(data.YMax, view.YMax)};
        const auto setBar = [](QScrollBar* bar, double extentSize, double viewSize, double offset) {
            // Example: extent 0..100 with view 20..40 gives 100 steps per unit, range 0..8000,
            // page 2000, single step 200 and value 2000.
            const double perUnit = ScrollSteps / extentSize;
            bar->setRange(0, qRound((extentSize - viewSize) * perUnit));
            bar->setPageStep(std::max(1, qRound(viewSize * perUnit)));
            bar->setSingleStep(std::max(1, qRound(viewSize * perUnit / 10)));
            bar->setValue(qRound(offset * perUnit));
        };
        setBar(fHorizontalBar, extent.XMax - extent.XMin, view.XMax - view.XMin, view.XMin - extent.XMin);
        // The vertical bar counts down from the top, so value 0 means the view touches the largest
        // y of the extent.
        setBar(fVerticalBar, extent.YMax - extent.YMin, view.YMax - view.YMin, extent.YMax - view.YMax);
        // Kept so ScrollBarMoved maps values back against the same extent the bars were set from.
        fScrollExtent = extent;
    }
    fUpdatingBars = false;
}

void FlowChart::Impl::ScrollBarMoved()
{
    if (fUpdatingBars || !fView)
        return;
    const TChartView& extent = fScrollExtent;
    // The inverse of setBar. Example: extent 0..100 and horizontal value 3000 give a left edge of
    // 30.
    const double left = extent.XMin + fHorizontalBar->value() * (extent.XMax - extent.XMin) / ScrollSteps;
    const double top = extent.YMax - fVerticalBar->value() * (extent.YMax - extent.YMin) / ScrollSteps;
    // Scrolling shifts the fixed view without pushing a zoom step, so ZoomBack skips over
    // scrolling.
    ShiftView(left - fView->XMin, top - fView->YMax);
}

FlowChart::FlowChart(QWidget* parent)
    : QWidget(parent)
    , fImpl(std::make_unique<Impl>(*this))
{
    // The highlight series is the first one made, is never named, and ClearGraph leaves it alone;
    // it has no points until SetTimeHighlight gives it some.
    TSeriesStyle highlight;
    highlight.LineColor = HighlightColor;
    highlight.LineWidth = HighlightWidth;
    highlight.SymbolsVisible = false;
    fImpl->fHighlight = AddSeries(highlight);
}

FlowChart::~FlowChart()
{
    // The children outlive fImpl by a moment; nothing of theirs may call into it then.
    fImpl->fChart->disconnect(this);
    fImpl->fHorizontalBar->disconnect(this);
    fImpl->fVerticalBar->disconnect(this);
    fImpl->fLegend->disconnect(this);
}

SeriesId FlowChart::AddSeries(const TSeriesStyle& style)
{
    TSeries series;
    series.Style = style;
    // Every series gets its first line at once; the id is its index and stays so.
    series.Lines.push_back(fImpl->NewLine());
    fImpl->ApplyStyle(series);
    fImpl->fSeries.push_back(std::move(series));
    fImpl->ScheduleRedraw();
    return SeriesId(fImpl->fSeries.size() - 1);
}

void FlowChart::SetSeriesStyle(SeriesId id, const TSeriesStyle& style)
{
    if (TSeries* series = fImpl->Find(id)) {
        // The style is replaced whole, and its marker image is made anew from it.
        series->Style = style;
        fImpl->ApplyStyle(*series);
        fImpl->ScheduleRedraw();
    }
}

TSeriesStyle FlowChart::SeriesStyle(SeriesId id) const
{
    const TSeries* series = fImpl->Find(id);
    // An unknown id gives a default style.
    return series ? series->Style : TSeriesStyle{};
}

void FlowChart::SetSeriesVisible(SeriesId id, bool visible)
{
    if (TSeries* series = fImpl->Find(id)) {
        // Going through SetSeriesStyle remakes the marker and schedules the redraw.
        TSeriesStyle style = series->Style;
        style.Visible = visible;
        SetSeriesStyle(id, style);
    }
}

void FlowChart::AddPoint(SeriesId id, double x, double y)
{
    TSeries* series = fImpl->Find(id);
    // Points that are NaN or beyond MaximumMagnitude in either coordinate are dropped without
    // notice.
    if (!series || !(std::abs(x) <= MaximumMagnitude) || !(std::abs(y) <= MaximumMagnitude))
        return;
    // Once a point goes back in x, the series stays unsorted until ClearSeries; bisection and
    // block summaries are then off for it.
    if (!series->Points.empty() && x < series->Points.back().x())
        series->Sorted = false;
    if (series->BreakBeforeNext && !series->Points.empty())
        series->Breaks.push_back(series->Points.size());
    series->BreakBeforeNext = false;
    series->Points.emplace_back(x, y);
    series->Bounds.Add(x, y);
    // Points wait for the shorter PointsRedrawMs delay, so a burst of points is drawn once.
    fImpl->ScheduleRedraw(PointsRedrawMs);
}

void FlowChart::ThinToSecondsBefore(SeriesId id, double x)
{
    TSeries* series = fImpl->Find(id);
    if (!series)
        return;
    std::vector<QPointF>& points = series->Points;
    const std::size_t from = series->Thinned;
    // Every point before `to` whose second (by SecondOf) is earlier than that of x is thinned; the
    // scan starts at Thinned, so no point is thinned twice.
    const std::int64_t before = SecondOf(x);
    std::size_t to = from;
    while (to < points.size() && SecondOf(points[to].x()) < before)
        ++to;
    // Each stretch of line apart, so no second is joined across a break; a break moves to
    // where the first point kept of its stretch lands.
    QPointF* const data = points.data();
    QPointF* out = data + from;
    std::size_t begin = from;
    // Breaks at or before `from` lie in the part already thinned and stay as they are.
    auto next = std::upper_bound(series->Breaks.begin(), series->Breaks.end(), from);
    for (; next != series->Breaks.end() && *next < to; ++next) {
        // KeepSecondExtremes writes the points kept from [begin, end) starting at out and returns
        // the end of what it wrote.
        out = KeepSecondExtremes(data + begin, data + *next, out);
        // Example: from 0, to 10, and a break at 4 whose first four points compact to two: the
        // break becomes 2, and the next stretch is read from the old index 4.
        begin = std::exchange(*next, std::size_t(out - data));
    }
    out = KeepSecondExtremes(data + begin, data + to, out);
    const std::size_t kept = std::size_t(out - data);
    series->Thinned = kept;
    // When nothing was dropped, no point moves, so the summaries and the drawing stay valid.
    if (kept == to)
        return;
    const std::size_t removed = to - kept;
    // The points after `to` slide down over the gap, and every later break moves down by the same
    // count.
    std::move(data + to, data + points.size(), out);
    points.resize(points.size() - removed);
    for (; next != series->Breaks.end(); ++next)
        *next -= removed;
    // Summaries from `from` on describe points that have since moved; Extend makes them anew at
    // the next redraw.
    series->Extremes.Truncate(from);
    fImpl->ScheduleRedraw();
}

void FlowChart::ClearSeries(SeriesId id)
{
    if (TSeries* series = fImpl->Find(id)) {
        // Give the memory back: a week-long series holds tens of megabytes.
        std::vector<QPointF>().swap(series->Points);
        // Every per-point state goes back to its start; style, name, lines and legend state are
        // kept.
        series->Breaks.clear();
        series->BreakBeforeNext = false;
        series->Sorted = true;
        series->Thinned = 0;
        series->Extremes.Clear();
        series->Bounds = TBounds{};
        fImpl->ScheduleRedraw();
    }
}

const std::vector<QPointF>& FlowChart::Points(SeriesId id) const
{
    const TSeries* series = fImpl->Find(id);
    return series ? series->Points : NoPoints;
}

void FlowChart::ClearGraph(bool RemoveData)
{
    // A call with false does nothing; with true it empties every series except the highlight.
    if (!RemoveData)
        return;
    for (SeriesId id = 0; id < SeriesId(fImpl->fSeries.size()); ++id)
        if (id != fImpl->fHighlight)
            ClearSeries(id);
}

void FlowChart::SetTimeFactor(double factor)
{
    // Non-finite, non-positive or unchanged factors are ignored.
    if (!std::isfinite(factor) || factor <= 0 || factor == fImpl->fTimeFactor)
        return;
    // Deliberately not "(upper end + 10) / new factor": the chart follows its data unless
    // zoomed, and a zoomed view rescaled by the old over the new factor keeps showing the same
    // stretch of time, whereas that rule would show another one (from hours back to minutes,
    // a 2.2-hour view would become 12.2 minutes).
    const double rescale = fImpl->fTimeFactor / factor;
    const auto rescaled = [rescale](std::optional<TChartView>& view) {
        if (view) {
            view->XMin *= rescale;
            view->XMax *= rescale;
        }
    };
    rescaled(fImpl->fView);
    // Stored zoom steps are rescaled too, so ZoomBack returns to the same stretch of time under
    // the new factor.
    for (std::optional<TChartView>& view : fImpl->fZoomStack)
        rescaled(view);
    fImpl->fTimeFactor = factor;
    fImpl->Rebuild();
}

double FlowChart::TimeFactor() const
{
    return fImpl->fTimeFactor;
}

double FlowChart::RtPointSeriesXValueTransformation(double minutes) const
{
    // The same conversion Scale applies to TimeTransformed series, from minutes to displayed
    // units.
    return minutes / fImpl->fTimeFactor;
}

void FlowChart::SetTimeAxisCaption(const QString& caption)
{
    fImpl->fTimeAxis->setTitleText(caption);
}

QString FlowChart::TimeAxisCaption() const
{
    return fImpl->fTimeAxis->titleText();
}

void FlowChart::SetTimeHighlight(double minutes)
{
    // A non-finite time leaves the previous highlight in place.
    if (!std::isfinite(minutes))
        return;
    const SeriesId id = fImpl->fHighlight;
    // Three points at one time trace 0 → 100 → 0, a vertical line across the range 0..100.
    ClearSeries(id);
    AddPoint(id, minutes, 0);
    AddPoint(id, minutes, 100);
    AddPoint(id, minutes, 0);
}

TChartView FlowChart::View() const
{
    return fImpl->CurrentView();
}

bool FlowChart::IsZoomed() const
{
    return fImpl->fView.has_value();
}

int FlowChart::ZoomDepth() const
{
    return int(fImpl->fZoomStack.size());
}

void FlowChart::ZoomTo(const TChartView& view)
{
    // The corners may come in any order; they are sorted into min and max before use.
    const TChartView normal{std::min(view.XMin, view.XMax), std::max(view.XMin, view.XMax),
                            std::min(view.YMin, view.YMax), std::max(view.YMin, view.YMax)};
    if (!HasArea(normal))
        return;
    // A valid view pushes the previous one as a zoom step; a view without area changes nothing.
    fImpl->BeginViewChange();
    fImpl->fView = normal;
    fImpl->Rebuild();
}

void FlowChart::Pan(double dx, double dy)
{
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return;
    // Each pan is one zoom step, which ZoomBack undoes.
    fImpl->BeginViewChange();
    fImpl->ShiftView(dx, dy);
}

void FlowChart::ZoomBack()
{
    if (fImpl->fZoomStack.empty())
        return;
    // The popped entry may be empty, in which case the chart follows its data again.
    fImpl->fView = fImpl->fZoomStack.back();
    fImpl->fZoomStack.pop_back();
    fImpl->Rebuild();
}

void FlowChart::ResetZoom()
{
    // Every step and the fixed view go, so the chart follows its data again.
    fImpl->fZoomStack.clear();
    fImpl->fView.reset();
    fImpl->Rebuild();
}

void FlowChart::Redraw()
{
    fImpl->Rebuild();
}

void FlowChart::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The rebuild happens only if a timed redraw came while the chart was hidden.
    if (fImpl->fRedrawWhenShown)
        fImpl->Rebuild();
}

void FlowChart::SetSeriesName(SeriesId id, const QString& name)
{
    // The name puts a series in the cursor readout and the CSV export; an unnamed series is left
    // out of both.
    if (TSeries* series = fImpl->Find(id))
        series->Name = name;
}

QString FlowChart::SeriesName(SeriesId id) const
{
    const TSeries* series = fImpl->Find(id);
    return series ? series->Name : QString();
}

void FlowChart::BreakLine(SeriesId id)
{
    // The break takes effect at the next AddPoint to this series.
    if (TSeries* series = fImpl->Find(id))
        series->BreakBeforeNext = true;
}

std::vector<QList<QPointF>> FlowChart::DrawnLines(SeriesId id) const
{
    std::vector<QList<QPointF>> lines;
    // Only non-empty lines are listed, so stretches out of view do not appear; the points are the
    // decimated ones in displayed units.
    if (const TSeries* series = fImpl->Find(id))
        for (const QLineSeries* line : series->Lines)
            if (line->count() > 0)
                lines.push_back(line->points());
    return lines;
}

double FlowChart::DrawnSymbolSize(SeriesId id) const
{
    const TSeries* series = fImpl->Find(id);
    return series ? series->DrawnSymbolSize : 0;
}

void FlowChart::SetLegend(const std::vector<TLegendEntry>& entries)
{
    std::vector<ChartLegend::TEntry> shown;
    for (const TLegendEntry& entry : entries) {
        // An entry's toggle state carries over from an old entry with the same text; with
        // duplicate texts the last match wins, and new texts start shown.
        bool wasShown = true;
        for (std::size_t i = 0; i < fImpl->fLegendEntries.size(); ++i)
            if (fImpl->fLegendEntries[i].Text == entry.Text)
                wasShown = fImpl->fLegend->Shown(int(i));
        shown.push_back({entry.Color, entry.Text, entry.ToolTip, wasShown});
    }
    fImpl->fLegendEntries = entries;
    // Signals are blocked so that SetEntries does not run LegendToggled while the entries are
    // being set.
    const QSignalBlocker quiet(fImpl->fLegend);
    fImpl->fLegend->SetEntries(shown);
    // Series named by no entry end up shown; a series named by several entries takes the state of
    // the last one.
    for (TSeries& series : fImpl->fSeries)
        series.HiddenByLegend = false;
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (const SeriesId id : entries[i].Series)
            if (TSeries* series = fImpl->Find(id))
                series->HiddenByLegend = !shown[i].Shown;
    fImpl->ScheduleRedraw();
}

void FlowChart::SetLegendEntryShown(int entry, bool shown)
{
    fImpl->fLegend->SetShown(entry, shown);
}

bool FlowChart::LegendEntryShown(int entry) const
{
    return fImpl->fLegend->Shown(entry);
}

QString FlowChart::CursorText(double displayedTime) const
{
    // The first line is the time caption and the time with two decimals, in the user's locale.
    QStringList lines{TimeAxisCaption() + u' ' + QLocale().toString(displayedTime, 'f', 2)};
    for (const TSeries& series : fImpl->fSeries) {
        // Unnamed series, including the highlight, hidden series and empty series are left out.
        if (series.Name.isEmpty() || !series.Shown() || series.Points.empty())
            continue;
        const double scale = fImpl->Scale(series);
        const auto distance = [&](const QPointF& p) { return std::abs(p.x() * scale - displayedTime); };
        const QPointF* nearest = nullptr;
        if (series.Sorted) {
            // The first point at or after the time is compared with the one before it. Example:
            // points at 1, 2, 3 and time 2.4 give 3 first, then 2 wins since 0.4 < 0.6.
            const auto at = std::lower_bound(series.Points.begin(), series.Points.end(), displayedTime,
                                             [&](const QPointF& p, double x) { return p.x() * scale < x; });
            nearest = at == series.Points.end() ? &series.Points.back() : &*at;
            if (at != series.Points.begin() && distance(*(at - 1)) < distance(*nearest))
                nearest = &*(at - 1);
        } else {
            // An unsorted series is scanned whole for the smallest distance.
            nearest = &*std::min_element(series.Points.begin(), series.Points.end(),
                                         [&](const QPointF& a, const QPointF& b) { return distance(a) < distance(b); });
        }
        lines << series.Name + QStringLiteral(": ") + QLocale().toString(nearest->y(), 'f', 2) + QStringLiteral(" %");
    }
    return lines.join(u'\n');
}

QString FlowChart::VisibleDataCsv() const
{
    const TChartView view = View();
    // Time → one cell per exported series; a series without a point at that time leaves it empty.
    std::map<double, std::vector<std::optional<double>>> rows;
    QStringList header{CsvField(TimeAxisCaption())};
    std::size_t column = 0;
    std::size_t columns = 0;
    for (const TSeries& series : fImpl->fSeries)
        columns += !series.Name.isEmpty() && series.Shown() ? 1 : 0;
    for (const TSeries& series : fImpl->fSeries) {
        if (series.Name.isEmpty() || !series.Shown())
            continue;
        header << CsvField(series.Name);
        const double scale = fImpl->Scale(series);
        // The stored points in view are written, not the decimated ones, though points already
        // thinned are gone.
        for (const QPointF& p : series.Points) {
            const double x = p.x() * scale;
            if (x < view.XMin || x > view.XMax)
                continue;
            auto& row = rows[x];
            row.resize(columns);
            // A second point of one series at the same time replaces the first in that cell.
            row[column] = p.y();
        }
        ++column;
    }
    // Lines end in CR LF. Example: series A at times 1 and 2 and series B at time 2 give the rows
    // "1,a," and "2,a,b" with their values.
    QString csv = header.join(u',') + QStringLiteral("\r\n");
    for (const auto& [time, cells] : rows) {
        csv += CsvNumber(time);
        for (const std::optional<double>& cell : cells)
            csv += u',' + (cell ? CsvNumber(*cell) : QString());
        csv += QStringLiteral("\r\n");
    }
    return csv;
}

void FlowChart::SetSaveFileQuestion(SaveFileQuestion question)
{
    fImpl->fSaveFileQuestion = std::move(question);
}

bool FlowChart::ExportPng(const QString& path, QString& status)
{
    // Redrawing first puts any pending change into the picture; grab takes the whole widget,
    // legend and scroll bars included.
    Redraw();
    if (grab().save(path, "PNG"))
        return true;
    status = QStringLiteral("The chart could not be written to ") + path;
    return false;
}

bool FlowChart::ExportCsv(const QString& path, QString& status)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves an existing file untouched.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(VisibleDataCsv().toUtf8()) >= 0 && file.commit())
        return true;
    status = QStringLiteral("The chart data could not be written to ") + path + QStringLiteral(": ") + file.errorString();
    return false;
}

void FlowChart::SetClockTime(bool clock, ClockOrigin origin)
{
    // The origin is replaced on every call, even when the mode does not change.
    fImpl->fClockOrigin = std::move(origin);
    // Lines are attached or detached only when the mode actually changes, so no line is attached
    // to the clock axis twice.
    if (clock != fImpl->fClockAxis->isVisible())
        for (TSeries& series : fImpl->fSeries)
            for (QLineSeries* line : series.Lines)
                clock ? line->attachAxis(fImpl->fClockAxis) : line->detachAxis(fImpl->fClockAxis);
    fImpl->fClockAxis->setVisible(clock);
    fImpl->fTimeAxis->setVisible(!clock);
    // The rebuild sets the range of the newly shown axis and, in clock mode, its labels.
    fImpl->Rebuild();
}

bool FlowChart::ClockTime() const
{
    return fImpl->fClockAxis->isVisible();
}

QStringList FlowChart::ClockLabels() const
{
    // Outside clock mode the list is empty, even if old labels remain on the hidden axis.
    return ClockTime() ? fImpl->fClockAxis->categoriesLabels() : QStringList();
}
