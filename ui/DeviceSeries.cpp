/*
 * Keeps two chart series per device, achieved flow and programmed flow, on the FlowChart, owning
 * them in the two vectors while the device record only points at them. FlowSerie and SegmentSerie
 * both go through SeriesFor, which finds or creates the series and restyles or renames it when the
 * device's colour, symbol or label changed, setting the legend flag. Each then writes the device
 * back with SetDeviceByPort before UpdateLegendIfChanged, because the legend is built from
 * DevicesLocal. AddReading turns published readings into FlowSerie points.
 */
#include "ui/DeviceSeries.h"

#include "core/DateTime.h"
#include "devices/PumpThread.h"
#include "ui/SegmentSerie.h"

#include <QColor>
#include <algorithm>
#include <cmath>
#include <utility>

DeviceSeries::DeviceSeries(FlowChart& chart)
    : fChart(chart)
{
}

TPointSymbol DeviceSeries::SymbolOf(tDeviceType type)
{
    return SegmentSerieSymbol(type).value_or(TPointSymbol::Circle);
}

SeriesId DeviceSeries::IdOf(const TChartSeries* series)
{
    const auto* own = dynamic_cast<const DeviceChartSeries*>(series);
    return own ? own->Id : NoSeries;
}

DeviceChartSeries& DeviceSeries::SeriesFor(TDeviceInfo& device, TKind kind)
{
    // A reference into the copy's own field, so assigning slot below also gives the copy the
    // series.
    TChartSeries*& slot = kind == TKind::Flow ? device.SerieFlow : device.SerieSegment;
    // A caller's copy may predate the series' creation; the stored record of the same port is
    // asked before a new series is made.
    if (!dynamic_cast<DeviceChartSeries*>(slot)) {
        TDeviceInfo stored;
        const bool found = GetDeviceByPort(device.COMPort, stored);
        slot = found ? (kind == TKind::Flow ? stored.SerieFlow : stored.SerieSegment) : nullptr;
    }
    auto* series = dynamic_cast<DeviceChartSeries*>(slot);
    const QColor color = QColor::fromRgba(device.Color);
    const TPointSymbol symbol = SymbolOf(device.DevType);
    const QString label = device.NameRole + u' ' + device.COMPort;
    const auto style = [&] {
        return kind == TKind::Flow ? FlowSeriesStyle(color, symbol) : SegmentSeriesStyle(color, symbol);
    };
    if (!series) {
        auto& list = kind == TKind::Flow ? fFlowSeries : fSegmentSeries;
        list.push_back(std::make_unique<DeviceChartSeries>(fChart.AddSeries(style())));
        series = list.back().get();
        slot = series;
    } else if (series->Color != device.Color || series->Symbol != symbol) {
        TSeriesStyle restyled = style();
        restyled.Visible = fChart.SeriesStyle(series->Id).Visible;
        fChart.SetSeriesStyle(series->Id, restyled);
    } else if (series->Label == label) {
        return *series;
    }
    series->Color = device.Color;
    series->Symbol = symbol;
    series->Label = label;
    fChart.SetSeriesName(series->Id, label + (kind == TKind::Flow ? QStringLiteral(" flow") : QStringLiteral(" program")));
    // The legend follows once the caller has written the record back.
    fLegendChanged = true;
    return *series;
}

void DeviceSeries::FlowSerie(TDeviceInfo& aDevice, double X, double Y, bool Clear)
{
    // An idle device is left alone even when Clear is asked.
    if (aDevice.ControlMode == dcmIdle)
        return;
    TDeviceInfo device = aDevice;
    DeviceChartSeries& series = SeriesFor(device, TKind::Flow);
    if (Clear) {
        Empty(series);
    } else {
        // E.g. a 100 ms read period gives max(0.3 s, 3 s) = 3 s, i.e. 0.05 min. With LastX still
        // NaN the comparison is false, so the first point never breaks the line.
        if (X - series.LastX > std::max(ReadIntervalsBeforeGap * ReadIntervalS(device), MinimumGapS) / 60)
            fChart.BreakLine(series.Id);
        fChart.AddPoint(series.Id, X, Y);
        series.LastX = X;
        // Written as a negation so that a NaN ThinnedBefore also thins. First point at X = 100
        // sets the cutoff to 90; the next thinning comes at X ≥ 101, moving it to 91, so the work
        // runs once a minute.
        if (!(X - series.ThinnedBefore < RecentMinutes + ThinningStepMinutes)) {
            series.ThinnedBefore = X - RecentMinutes;
            fChart.ThinToSecondsBefore(series.Id, series.ThinnedBefore);
        }
    }
    // The caller's record gets the series pointer, which the copy may just have received.
    aDevice.SerieFlow = device.SerieFlow;
    SetDeviceByPort(device);
    UpdateLegendIfChanged();
}

void DeviceSeries::AddReading(const TReading& reading, double TimeOrigin)
{
    if (!reading.Event.isEmpty())
        return;
    // A pump is charted by its setpoint, a controller by its flow.
    const double y = reading.Pump ? reading.Setpoint_pct : reading.Flow_pct;
    TDeviceInfo device;
    if (std::isnan(y) || !GetDeviceByPort(reading.Port, device))
        return;
    FlowSerie(device, (DateTimeToDays(reading.Time) - TimeOrigin) * MinutesPerDay, y, false);
}

double DeviceSeries::ReadIntervalS(const TDeviceInfo& device)
{
    return (device.DevType == dtPump ? TPSD4Thread::StatusPollMs : device.ReadPeriodMs) / 1000.0;
}

void DeviceSeries::Empty(DeviceChartSeries& series)
{
    fChart.ClearSeries(series.Id);
    series.LastX = std::numeric_limits<double>::quiet_NaN();
    series.ThinnedBefore = std::numeric_limits<double>::quiet_NaN();
}

void DeviceSeries::SegmentSerie(TDeviceInfo& aDevice, bool, double TimeOrigin)
{
    TDeviceInfo device = aDevice;
    const SeriesId id = SeriesFor(device, TKind::Segment).Id;
    fChart.ClearSeries(id);
    // E.g. a start 0.5/24 days after the origin puts program time 0 at 30 min; with either value 0
    // the program starts at chart time 0.
    const double start =
        TimeOrigin > 0 && device.FlowStartTime > 0 ? (device.FlowStartTime - TimeOrigin) * MinutesPerDay : 0;
    for (const QPointF& point : SegmentSeriePoints(device.SegmentProgram, device.SegmentProgramTermination))
        fChart.AddPoint(id, start + point.x(), point.y());
    aDevice.SerieSegment = device.SerieSegment;
    SetDeviceByPort(device);
    UpdateLegendIfChanged();
}

void DeviceSeries::ClearSeries(const TChartSeries* series)
{
    // Found among ours, so that its next point starts afresh: no gap, no thinning carried over.
    const SeriesId id = IdOf(series);
    for (auto* list : {&fFlowSeries, &fSegmentSeries})
        for (const auto& own : *list)
            if (own->Id == id)
                Empty(*own);
}

void DeviceSeries::ClearGraph(bool RemoveData, const QStringList& ports)
{
    if (!RemoveData)
        return;
    for (const QString& port : ports) {
        TDeviceInfo device;
        if (!GetDeviceByPort(port, device))
            continue;
        ClearSeries(device.SerieSegment);
        ClearSeries(device.SerieFlow);
    }
}

void DeviceSeries::SetSegmentSeriesVisible(bool visible)
{
    for (const auto& series : fSegmentSeries)
        fChart.SetSeriesVisible(series->Id, visible);
}

void DeviceSeries::SetFlowSeriesVisible(bool visible)
{
    for (const auto& series : fFlowSeries)
        fChart.SetSeriesVisible(series->Id, visible);
}

void DeviceSeries::UpdateLegendIfChanged()
{
    // The flag is cleared before the legend is rebuilt.
    if (std::exchange(fLegendChanged, false))
        UpdateLegend();
}

void DeviceSeries::UpdateLegend()
{
    std::vector<TLegendEntry> entries;
    for (const TDeviceInfo& device : DevicesLocal) {
        TLegendEntry entry;
        // One entry covers both series, so a legend click affects flow and program together; its
        // colour and text come from the last of the two found.
        for (const TChartSeries* series : {device.SerieFlow, device.SerieSegment})
            if (const auto* own = dynamic_cast<const DeviceChartSeries*>(series)) {
                entry.Series.push_back(own->Id);
                entry.Color = QColor::fromRgba(own->Color);
                entry.Text = own->Label;
            }
        if (entry.Series.empty())
            continue;
        entry.ToolTip = DeviceTypeName(device.DevType) + QStringLiteral(": click to hide or show its flow and program");
        entries.push_back(std::move(entry));
    }
    fChart.SetLegend(entries);
}
