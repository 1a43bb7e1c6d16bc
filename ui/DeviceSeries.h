#pragma once
// The chart series of the devices: per device a requested-flow series (its segment program)
// and an achieved-flow series (a point per reading the device's worker publishes). The device
// record refers to them through devices' TChartSeries; here each is the chart's series id,
// owned by this object for the life of the chart. Series are created on first use and only
// ever emptied. The chart's legend has an entry per device of the list that has series: its
// colour, name and port.
#include "devices/DeviceInfo.h"
#include "devices/ReadingStream.h"
#include "ui/FlowChart.h"

#include <QStringList>
#include <limits>
#include <memory>
#include <vector>

class DeviceChartSeries : public TChartSeries {
public:
    explicit DeviceChartSeries(SeriesId id) : Id(id) {}

    const SeriesId Id;
    // The device look last applied, so a tick re-styles the series only when it changed.
    QRgb Color = 0;
    TPointSymbol Symbol = TPointSymbol::Circle;
    QString Label;
    // Time (minutes) of the last point; NaN before the first.
    double LastX = std::numeric_limits<double>::quiet_NaN();
    // The points before this time (minutes) are thinned; NaN before the first.
    double ThinnedBefore = std::numeric_limits<double>::quiet_NaN();
};

// A reading more than three of its device's reading intervals after the one before starts a
// new stretch of line: the instrument was stopped or lost in between. Never within
// MinimumGapS, so that a controller read ten times a second keeps its line through a gas
// change or a command lent to the Tools page.
inline constexpr double ReadIntervalsBeforeGap = 3;
inline constexpr double MinimumGapS = 3;
// The readings of the last RecentMinutes stay whole, so that a step response can be zoomed
// into; older ones keep only the smallest and largest of each second, thinned a minute's
// worth at a time: a week of ten readings a second takes some 22 MB a device instead of 110.
inline constexpr double RecentMinutes = 10;
inline constexpr double ThinningStepMinutes = 1;

class DeviceSeries {
public:
    explicit DeviceSeries(FlowChart& chart);

    // Adds (X minutes, Y percent) to the device's achieved-flow series, or empties it with
    // Clear; nothing for an idle device. The series is created when the device has none, and
    // the device is written back whole (SetDeviceByPort); aDevice gets the series too, so a
    // caller that writes its copy back later keeps it.
    void FlowSerie(TDeviceInfo& aDevice, double X, double Y, bool Clear);
    // A published reading onto its device's achieved-flow series, at the reading's own time
    // (minutes since TimeOrigin, days): a controller's flow in % of full scale where it is
    // known, the dose a pump last took. Events and readings without that value add nothing.
    void AddReading(const TReading& reading, double TimeOrigin);
    // The time (s) from one reading of the device to the next: a controller's read period, a
    // pump's status query.
    static double ReadIntervalS(const TDeviceInfo& device);
    // Redraws the device's requested-flow series from its segment program: steps as a level
    // line and a jump, ramps as straight lines, and a last stretch when the program keeps its
    // last flow. The program's time 0 stands at the device's own start, counted from the
    // chart's time origin (days; 0 before the first start), so that it lines up with the
    // achieved flow. Written back like FlowSerie. Clear has no effect.
    void SegmentSerie(TDeviceInfo& aDevice, bool Clear, double TimeOrigin);

    // Empties a series of a device record (nothing for none).
    void ClearSeries(const TChartSeries* series);
    // With RemoveData, empties both series of every device of the given ports.
    void ClearGraph(bool RemoveData, const QStringList& ports);

    void SetSegmentSeriesVisible(bool visible);
    void SetFlowSeriesVisible(bool visible);

    // Gives the chart's legend an entry for each device of the list that has series.
    void UpdateLegend();

    // The chart's id of a device record's series; NoSeries for none.
    static SeriesId IdOf(const TChartSeries* series);

    // The symbol of a device type: circle, square, star, triangle for MFC-A to MFC-D, diamond
    // for the pump, the series' default (circle) for the demo controller.
    static TPointSymbol SymbolOf(tDeviceType type);

private:
    enum class TKind { Segment, Flow };

    // The device's series of the kind, created when neither the copy nor the stored record
    // has one, and styled with the device's colour and symbol.
    DeviceChartSeries& SeriesFor(TDeviceInfo& device, TKind kind);
    void Empty(DeviceChartSeries& series);
    void UpdateLegendIfChanged();

    FlowChart& fChart;
    std::vector<std::unique_ptr<DeviceChartSeries>> fSegmentSeries;
    std::vector<std::unique_ptr<DeviceChartSeries>> fFlowSeries;
    bool fLegendChanged = false;
};
