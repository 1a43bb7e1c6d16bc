// The flow chart over a week-long run: five devices, one point a second each (about three
// million points). Measures a rebuild of the reduced view of the whole week, a full redraw
// (rebuild and paint) of the week and of a zoomed hour, and the cost of adding points at the
// end of the run. The counter bytes_per_point_rss is the resident memory the stored points took.
// Also: the same week with a gap every hour, the update of the live readouts, a reading of a
// controller read ten times a second onto its series, and what a week of such readings keeps.
#include "core/DateTime.h"
#include "core/SecondExtremes.h"
#include "devices/DeviceInfo.h"
#include "devices/ReadingStream.h"
#include "ui/DeviceSeries.h"
#include "ui/FlowChart.h"
#include "ui/Readouts.h"

#include <QApplication>
#include <QChartView>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Devices = 5;
constexpr int PointsPerDevice = 7 * 24 * 3600;

// Resident memory of the process in bytes.
double ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * 4096;
}

struct WeekChart {
    FlowChart chart;
    SeriesId series[Devices];
    double bytesPerPoint = 0;

    // gapEvery: a stop every so many points (0: none).
    explicit WeekChart(int gapEvery = 0)
    {
        chart.resize(1600, 300);
        chart.show();
        QApplication::processEvents();
        const QColor colors[Devices] = {Qt::red, Qt::blue, Qt::darkGreen, Qt::magenta, Qt::darkCyan};
        const double before = ResidentBytes();
        for (int d = 0; d < Devices; ++d) {
            series[d] = chart.AddSeries(FlowSeriesStyle(colors[d], TPointSymbol(d)));
            for (int i = 0; i < PointsPerDevice; ++i) {
                if (gapEvery > 0 && i % gapEvery == 0)
                    chart.BreakLine(series[d]);
                const double minutes = i / 60.0;
                const double flow = 20 + 10 * d + 5 * std::sin(minutes / 30 + d) + (i % 7) * 0.3;
                chart.AddPoint(series[d], minutes, flow);
            }
        }
        // The first redraw indexes the points for drawing: part of what they cost.
        chart.Redraw();
        QApplication::processEvents();
        bytesPerPoint = (ResidentBytes() - before) / (double(Devices) * PointsPerDevice);
    }

    // Paints the chart as the window would after a rebuild.
    void Paint(QImage& target)
    {
        QPainter painter(&target);
        chart.findChild<QChartView*>()->render(&painter);
    }
};

// The chart is freed with the application's end, not after it: a widget must not outlive it.
WeekChart& Week()
{
    static std::unique_ptr<WeekChart> week;
    if (!week) {
        week = std::make_unique<WeekChart>();
        qAddPostRoutine([] { week.reset(); });
    }
    return *week;
}

void BM_RebuildWeek(benchmark::State& state)
{
    WeekChart& week = Week();
    week.chart.ResetZoom();
    for (auto _ : state)
        week.chart.Redraw();
    state.counters["points"] = double(Devices) * PointsPerDevice;
    state.counters["bytes_per_point_rss"] = week.bytesPerPoint;
}
BENCHMARK(BM_RebuildWeek)->Unit(benchmark::kMillisecond);

void BM_RedrawWeek(benchmark::State& state)
{
    WeekChart& week = Week();
    week.chart.ResetZoom();
    QImage target(week.chart.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        week.chart.Redraw();
        week.Paint(target);
    }
}
BENCHMARK(BM_RedrawWeek)->Unit(benchmark::kMillisecond);

void BM_RedrawZoomedHour(benchmark::State& state)
{
    WeekChart& week = Week();
    week.chart.ResetZoom();
    const double middle = PointsPerDevice / 120.0;
    week.chart.ZoomTo({middle, middle + 60, 0, 100});
    QImage target(week.chart.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        week.chart.Redraw();
        week.Paint(target);
    }
    week.chart.ResetZoom();
}
BENCHMARK(BM_RedrawZoomedHour)->Unit(benchmark::kMillisecond);

// A week with a stop every hour: 168 stretches of line per device.
void BM_RebuildWeekWithHourlyGaps(benchmark::State& state)
{
    WeekChart week(3600);
    for (auto _ : state)
        week.chart.Redraw();
}
BENCHMARK(BM_RebuildWeekWithHourlyGaps)->Unit(benchmark::kMillisecond);

// One reading shown on the tile of each of five devices, the figures changing each time, and
// the tiles repainted.
void BM_ReadoutUpdate(benchmark::State& state)
{
    ReadoutStrip strip;
    std::vector<TReadout> devices;
    for (int d = 0; d < Devices; ++d) {
        TReadout device;
        device.Port = QStringLiteral("/dev/ttyUSB%1").arg(d);
        device.Color = Qt::red;
        device.Title = QStringLiteral("MFC ") + device.Port;
        devices.push_back(device);
    }
    strip.SetDevices(devices);
    strip.resize(1000, 90);
    strip.show();
    QApplication::processEvents();
    int n = 0;
    for (auto _ : state) {
        for (TReadout& device : devices) {
            device.Flow = QString::number(100 + (n++ % 1000) * 0.001, 'f', 3);
            device.Lines = QStringLiteral("%1 % of full scale\nSetpoint 50 %").arg(n % 100);
            strip.Update(device);
        }
        // The tiles repaint as the window's event loop gets to them.
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * Devices);
}
BENCHMARK(BM_ReadoutUpdate)->Unit(benchmark::kMicrosecond);

// Points added to a device's series at the end of a week-long run, an hour (3600 points) per
// iteration; the series is refilled to a week, untimed, once it has grown by a day.
void BM_AddPointAtWeekEnd(benchmark::State& state)
{
    FlowChart chart;
    const SeriesId series = chart.AddSeries(FlowSeriesStyle(Qt::red, TPointSymbol::Circle));
    constexpr int Hour = 3600;
    const auto refill = [&] {
        chart.ClearSeries(series);
        for (int i = 0; i < PointsPerDevice; ++i)
            chart.AddPoint(series, i / 60.0, 50);
    };
    refill();
    int added = 0;
    for (auto _ : state) {
        if (added >= 24 * Hour) {
            state.PauseTiming();
            refill();
            added = 0;
            state.ResumeTiming();
        }
        const double start = (PointsPerDevice + added) / 60.0;
        for (int i = 0; i < Hour; ++i)
            chart.AddPoint(series, start + i / 60.0, 50);
        added += Hour;
    }
    state.SetItemsProcessed(state.iterations() * Hour);
}
BENCHMARK(BM_AddPointAtWeekEnd)->Unit(benchmark::kMicrosecond);

// A controller's flow as read ten times a second: a slow wave with the reading's own noise,
// so that no second's readings are all equal.
double TenASecondFlow(long long n)
{
    return 50 + 10 * std::sin(double(n) / 6000) + double(n * 37 % 11) * 0.1;
}

// One reading of a controller read ten times a second onto its device's series, as the window
// hands it on from the reading stream: the device looked up, the point added and, once a
// minute, the minute ten minutes back thinned to the extremes of each second.
void BM_ReadingIntoChart(benchmark::State& state)
{
    ResetDevicesLocal();
    DevicesLocal[0].ControlMode = dcmDirect;
    FlowChart chart;
    DeviceSeries series(chart);
    const QDateTime start(QDate(2026, 1, 5), QTime(8, 0));
    const double origin = DateTimeToDays(start);
    TReading reading;
    reading.Port = DevicesLocal[0].COMPort;
    long long n = 0;
    for (auto _ : state) {
        reading.Time = start.addMSecs(100 * n);
        reading.Flow_pct = TenASecondFlow(n++);
        series.AddReading(reading, origin);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["points_kept_per_reading"] =
        double(chart.Points(DeviceSeries::IdOf(DevicesLocal[0].SerieFlow)).size()) / double(std::max(n, 1LL));
    ResetDevicesLocal();
}
BENCHMARK(BM_ReadingIntoChart)->Unit(benchmark::kNanosecond);

// The memory a device's series takes for a week at ten readings a second, computed from the
// points an hour of them keeps: the last ten minutes whole, before them so many points a
// second. Each point is 16 bytes and its drawing index 2 more (a block of 32 per 16 points);
// the vector that holds them may reserve up to as much again.
void BM_WeekOfReadingsMemory(benchmark::State& state)
{
    constexpr int PerSecond = 10;
    constexpr double Hour = 3600;
    constexpr double Week = 7 * 86400;
    constexpr double BytesPerPoint = sizeof(QPointF) + double(sizeof(TPointExtremes::TBlock)) / TPointExtremes::BlockSize;
    double weekPoints = 0;
    for (auto _ : state) {
        ResetDevicesLocal();
        DevicesLocal[0].ControlMode = dcmDirect;
        FlowChart chart;
        DeviceSeries series(chart);
        TDeviceInfo& device = DevicesLocal[0];
        for (long long n = 0; n < Hour * PerSecond; ++n)
            series.FlowSerie(device, (double(n) + 0.5) / PerSecond / 60, TenASecondFlow(n), false);
        // Seconds surely thinned: before the last RecentMinutes and the step not yet thinned.
        const std::vector<QPointF>& points = chart.Points(DeviceSeries::IdOf(device.SerieFlow));
        const double whole = (RecentMinutes + ThinningStepMinutes) * 60;
        const std::int64_t thinnedSeconds = std::int64_t(Hour - whole);
        const auto thinned = std::count_if(points.begin(), points.end(),
                                           [&](const QPointF& p) { return SecondOf(p.x()) < thinnedSeconds; });
        weekPoints = double(thinned) / double(thinnedSeconds) * (Week - whole) + whole * PerSecond;
        ResetDevicesLocal();
    }
    state.counters["week_points"] = weekPoints;
    state.counters["week_MB"] = weekPoints * BytesPerPoint / 1e6;
    state.counters["week_MB_with_reserve"] = 2 * weekPoints * BytesPerPoint / 1e6;
    state.counters["week_MB_unthinned"] = Week * PerSecond * BytesPerPoint / 1e6;
}
BENCHMARK(BM_WeekOfReadingsMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
