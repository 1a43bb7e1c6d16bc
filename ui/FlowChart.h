#pragma once
// The flow chart: time along the bottom, flow in percent on the right, any number of line
// series (per device a requested "segment" series and an achieved "flow" series) and the
// designer's time highlight.
//
// The points are kept here, in minutes and percent: every one added, until its owner has a
// stretch of them thinned to the extremes of each second. What the chart draws is a reduced view:
// per pixel column of the visible range only the smallest and the largest point, so
// a week of one-second points from five devices redraws as a few thousand. The view is
// rebuilt on a short redraw timer after points arrive, or at once when the view changes;
// adding a point only stores it.
//
// Mouse: drag with the left button to zoom into the rectangle, shift-drag to pan, click beside
// the plot area to step back one zoom level, double-click beside it to reset the zoom. Scroll
// bars appear while zoomed. Moving the mouse over the plot area shows the time and the nearest
// point of each shown series; the right button opens the export menu.
//
// A series is drawn as stretches of line: BreakLine starts a new one, so a stop or a lost
// instrument shows as a gap rather than as a ramp across it. Symbols shrink as points crowd
// and go where columns merge points. A legend above the plot hides and shows series.
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QWidget>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

enum class TPointSymbol { Circle, Square, Star, Triangle, Diamond };

struct TSeriesStyle {
    QColor LineColor = Qt::black;
    double LineWidth = 1;
    TPointSymbol Symbol = TPointSymbol::Circle;
    bool SymbolsVisible = false;
    double SymbolSize = 25;
    QColor SymbolFill = Qt::black;
    QColor SymbolBorderColor = Qt::black;
    double SymbolBorderWidth = 2;
    bool Visible = true;
    // Time values are divided by the chart's time factor before drawing.
    bool TimeTransformed = true;
};

// The achieved-flow series: line 3 wide, symbols shown (size 25, black border 2 wide).
TSeriesStyle FlowSeriesStyle(const QColor& color, TPointSymbol symbol);
// The requested-flow series: line 2 wide, symbols hidden (same look when shown).
TSeriesStyle SegmentSeriesStyle(const QColor& color, TPointSymbol symbol);

// A rectangle in axis units: time in the displayed unit, flow in percent.
struct TChartView {
    double XMin = 0;
    double XMax = 0;
    double YMin = 0;
    double YMax = 0;
};

// Handle of a series; valid for the life of the chart (series are emptied, never deleted).
using SeriesId = int;
inline constexpr SeriesId NoSeries = -1;

// One entry of the legend: a click on it hides or shows all its series.
struct TLegendEntry {
    QColor Color;
    QString Text;
    QString ToolTip;
    std::vector<SeriesId> Series;
};

// A saved file's name chosen by the operator; empty when cancelled. The chart's export menu
// asks through it, so tests and the window can answer differently.
using SaveFileQuestion = std::function<QString(const QString& caption, const QString& filter)>;

class FlowChart : public QWidget {
    Q_OBJECT
public:
    explicit FlowChart(QWidget* parent = nullptr);
    ~FlowChart() override;

    SeriesId AddSeries(const TSeriesStyle& style);
    void SetSeriesStyle(SeriesId series, const TSeriesStyle& style);
    TSeriesStyle SeriesStyle(SeriesId series) const;
    void SetSeriesVisible(SeriesId series, bool visible);
    // The series' name in the cursor readout and the exported data.
    void SetSeriesName(SeriesId series, const QString& name);
    QString SeriesName(SeriesId series) const;
    // The series' next point starts a new stretch of line: nothing joins it to the last one.
    void BreakLine(SeriesId series);
    // The stretches of line drawn now, in displayed coordinates.
    std::vector<QList<QPointF>> DrawnLines(SeriesId series) const;
    // The size the symbols of the series are drawn at now; 0 while they are not drawn.
    double DrawnSymbolSize(SeriesId series) const;

    // The legend's entries, in their order; entries hidden before stay hidden when their text
    // is given again.
    void SetLegend(const std::vector<TLegendEntry>& entries);
    // Hides or shows the series of a legend entry, as a click on it does.
    void SetLegendEntryShown(int entry, bool shown);
    bool LegendEntryShown(int entry) const;

    // The cursor readout for a displayed time: the time and the nearest point of each shown,
    // named series, one per line.
    QString CursorText(double displayedTime) const;

    // The points inside the view's time range as CSV: a header with the time axis's caption
    // and the series' names, then one row per time, a column per named, shown series (empty
    // where it has no point at that time). Times in the displayed unit.
    QString VisibleDataCsv() const;
    // Where the export menu asks for a file name; by default a file dialog.
    void SetSaveFileQuestion(SaveFileQuestion question);
    // What the export menu's entries do, with the file name already chosen; false and a
    // status when the file cannot be written.
    bool ExportPng(const QString& path, QString& status);
    bool ExportCsv(const QString& path, QString& status);
    // Stores the point (time in minutes, flow in percent); drawn at the next redraw. Points that
    // are not finite or beyond ±1e12 are ignored.
    void AddPoint(SeriesId series, double x, double y);
    // Thins the points stored before the second of time x (minutes) to the smallest and the
    // largest of each second (KeepSecondExtremes), each stretch of line apart; points thinned
    // by an earlier call are not looked at again, and only those after them move. The series'
    // bounds stay those of every point added, so the view it follows does not change.
    void ThinToSecondsBefore(SeriesId series, double x);
    void ClearSeries(SeriesId series);
    // The stored points, untransformed.
    const std::vector<QPointF>& Points(SeriesId series) const;
    // With RemoveData, empties every series except the time highlight; otherwise does nothing.
    void ClearGraph(bool RemoveData);

    // Minutes per displayed time unit (1, 60 or 1440). The zoom levels keep showing the same
    // stretch of time.
    void SetTimeFactor(double factor);
    double TimeFactor() const;
    // Displayed time of a time value of a transformed series.
    double RtPointSeriesXValueTransformation(double minutes) const;
    void SetTimeAxisCaption(const QString& caption);
    QString TimeAxisCaption() const;
    // Clock time under the time axis instead of the elapsed time: a time value t (minutes)
    // shows as origin() + t, the origin asked at each redraw. The view, zoom and export keep
    // elapsed time.
    using ClockOrigin = std::function<QDateTime()>;
    void SetClockTime(bool clock, ClockOrigin origin);
    bool ClockTime() const;
    // The clock axis's labels as shown now; none without clock time.
    QStringList ClockLabels() const;

    // The designer's time marker: a wide translucent red vertical line at the time (minutes),
    // from 0 to 100 %.
    void SetTimeHighlight(double minutes);

    // The rectangle shown now.
    TChartView View() const;
    bool IsZoomed() const;
    // Number of zoom steps that ZoomBack can undo.
    int ZoomDepth() const;
    // Shows the rectangle as a new zoom step; a rectangle without area is ignored.
    void ZoomTo(const TChartView& view);
    // Moves the view by dx, dy axis units as a new zoom step.
    void Pan(double dx, double dy);
    void ZoomBack();
    void ResetZoom();

    // Rebuilds the drawn view now (otherwise the redraw timer does it).
    void Redraw();

    static constexpr int RedrawDelayMs = 100;
    // New points are drawn within this: with every reading of several devices on the chart,
    // a redraw for each would cost more than the rest of the window together.
    static constexpr int PointsRedrawMs = 1000;
    // Symbols are not drawn smaller than this (pixels); more crowded points show as a line.
    static constexpr double SmallestSymbol = 5;

signals:
    // An export could not be written: the reason, for the message log.
    void ExportFailed(const QString& status);

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> fImpl;
};

struct TDecimation {
    QList<QPointF> Points; // display coordinates
    bool Merged = false;   // some column inside the range held more than one point
};

// The first smallest and the first largest y of every whole block of BlockSize points, so that
// a column spanning hundreds of points is reduced by looking at its blocks, not at each point
// (a week of points does not fit in the processor's caches). Points are only ever appended to
// a chart's series, or the end of a series is thinned; Extend indexes the blocks completed
// since, Truncate forgets those that reach beyond the points left as they were.
class TPointExtremes {
public:
    static constexpr std::size_t BlockSize = 16;
    struct TBlock {
        double LastX = 0;
        double Lowest = 0;
        double Highest = 0;
        std::uint8_t LowestAt = 0; // offsets into the block
        std::uint8_t HighestAt = 0;
    };

    void Extend(std::span<const QPointF> points);
    void Clear() { std::vector<TBlock>().swap(fBlocks); }
    // Keeps the blocks wholly within the first `points` points.
    void Truncate(std::size_t points) { fBlocks.resize(std::min(fBlocks.size(), points / BlockSize)); }
    std::size_t Blocks() const { return fBlocks.size(); }
    const TBlock& Block(std::size_t index) const { return fBlocks[index]; }

private:
    std::vector<TBlock> fBlocks;
};

// Reduces points to what a line through them shows at the given width: the displayed range
// [xMin, xMax] (displayed x = stored x × xScale) is cut into `columns` equal columns, and of
// each run of consecutive points in one column only the smallest and the largest are kept, in
// their order. Points left and right of the range form runs of their own of which the first
// and the last are kept, so that lines run on to the edges at their true slope. Unsorted input
// is handled; for input sorted by x pass `sorted`, which skips the points beyond the nearest
// one outside each edge. Sorted, finite input may come with the block index of the points it
// is a part of, `offset` being the index of its first point there; the result is the same.
TDecimation DecimateForColumns(std::span<const QPointF> points, bool sorted, double xScale, double xMin, double xMax,
                               int columns, const TPointExtremes* extremes = nullptr, std::size_t offset = 0);
