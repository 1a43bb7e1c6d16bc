/*
 * Turns device readings into readout tiles in a strip. ReadoutOf formats a reading into the texts
 * of a TReadout. ReadoutStrip keeps one tile per port, in the order SetDevices gives, and holds
 * the newest Update per port in fWaiting; its timer shows those readings at most once each
 * ShowIntervalMs. Each tile compares a new readout with the one it shows, and sets label texts or
 * its style sheet only where they differ. A tile click emits its port, which the strip passes on
 * through DeviceClicked.
 */
#include "ui/Readouts.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A figure for the eye: about five significant digits without an exponent; "?" for none.
QString Figure(double value)
{
    // NaN or infinity gives "?".
    if (!std::isfinite(value))
        return QStringLiteral("?");
    const double magnitude = std::abs(value);
    // Fewer decimals for larger values: 1234.567 gives "1,234.6" in an English locale, 12.3456
    // gives "12.346", and 0.5 gives "0.500".
    const int decimals = magnitude >= 1000 ? 1 : magnitude >= 100 ? 2 : 3;
    return QLocale().toString(value, 'f', decimals);
}

void SetIfChanged(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

} // namespace

TReadout ReadoutOf(const TReading& reading, const QColor& color)
{
    TReadout readout;
    readout.Port = reading.Port;
    readout.Color = color;
    // Without a name, the device type stands in, followed by a space and the port.
    readout.Title = (reading.Name.isEmpty() ? reading.Type : reading.Name) + u' ' + reading.Port;
    readout.Pump = reading.Pump;
    QStringList lines;
    QStringList state;
    if (!reading.Mode.isEmpty())
        state << reading.Mode;
    // A pump shows its planned dose as the large figure; any other device shows its flow in the
    // user's unit.
    if (reading.Pump) {
        readout.Flow = Figure(reading.DosePlanned_ulpm);
        readout.Unit = QStringLiteral("µl/min planned");
        lines << QStringLiteral("Setpoint ") + Figure(reading.Setpoint_pct) + QStringLiteral(" %")
              << QStringLiteral("Wanted ") + Figure(reading.DoseWanted_ulpm) + QStringLiteral(" µl/min");
        if (!reading.PumpStatus.isEmpty())
            state << reading.PumpStatus;
    } else {
        readout.Flow = Figure(reading.UserFlow);
        readout.Unit = reading.UserUnit;
        lines << Figure(reading.Flow_pct) + QStringLiteral(" % of full scale, setpoint ") + Figure(reading.Setpoint_pct)
                     + QStringLiteral(" %")
              << Figure(reading.Pressure) + u' ' + reading.PressureUnit + QStringLiteral(", ")
                     + Figure(reading.Temperature_C) + QStringLiteral(" °C");
        if (!reading.StatusCodes.isEmpty())
            state << reading.StatusCodes;
    }
    readout.Lines = lines.join(u'\n');
    // Mode and status texts are joined by a middle dot; either one may be absent.
    readout.State = state.join(QStringLiteral(" · "));
    return readout;
}

ReadoutTile::ReadoutTile(QWidget* parent)
    : QWidget(parent)
{
    // A style sheet paints a plain widget's background only with this set.
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Click to show this device in the list"));
    fTitle = new QLabel(this);
    fFlow = new QLabel(this);
    fUnit = new QLabel(this);
    fLines = new QLabel(this);
    fState = new QLabel(this);
    QFont large = fFlow->font();
    large.setPointSizeF(large.pointSizeF() * 2.2);
    large.setBold(true);
    fFlow->setFont(large);
    fFlow->setObjectName(QStringLiteral("ReadoutFlow"));
    fTitle->setObjectName(QStringLiteral("ReadoutTitle"));
    fLines->setObjectName(QStringLiteral("ReadoutLines"));
    fState->setObjectName(QStringLiteral("ReadoutState"));
    QFont bold = fTitle->font();
    bold.setBold(true);
    fTitle->setFont(bold);
    fState->setWordWrap(true);
    auto* figure = new QHBoxLayout;
    figure->setSpacing(4);
    figure->addWidget(fFlow);
    figure->addWidget(fUnit, 0, Qt::AlignBottom);
    figure->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 3, 6, 3);
    layout->setSpacing(0);
    layout->addWidget(fTitle);
    layout->addLayout(figure);
    layout->addWidget(fLines);
    layout->addWidget(fState);
    layout->addStretch(1);
    setMinimumWidth(150);
}

void ReadoutTile::Show(const TReadout& readout)
{
    // A readout equal to the one shown changes nothing.
    if (readout == fShown)
        return;
    // The style sheet is rebuilt only when the colour changes, or on the first Show, while
    // fShown.Port is still empty; otherwise only the state text is updated.
    const bool restyle = readout.Color != fShown.Color || fShown.Port.isEmpty();
    fShown = readout;
    SetIfChanged(fTitle, readout.Title);
    SetIfChanged(fFlow, readout.Flow);
    SetIfChanged(fUnit, readout.Unit);
    SetIfChanged(fLines, readout.Lines);
    if (restyle)
        ShowState();
    else
        SetIfChanged(fState, StateText());
    // An empty state label is hidden so it takes no room.
    fState->setVisible(!fState->text().isEmpty());
}

QString ReadoutTile::StateText() const
{
    QStringList lines;
    if (!fShown.State.isEmpty())
        lines << fShown.State;
    // The alarm goes on its own line below the state.
    if (!fAlarm.isEmpty())
        lines << QStringLiteral("Alarm: ") + fAlarm;
    return lines.join(u'\n');
}

void ReadoutTile::SetAlarm(const QString& text)
{
    if (text == fAlarm)
        return;
    fAlarm = text;
    ShowState();
}

void ReadoutTile::ShowState()
{
    // The device's colour as the tile's left edge; a tile in alarm turns red.
    setStyleSheet(QStringLiteral("ReadoutTile { background: %1; border-left: 6px solid %2; }")
                      .arg(fAlarm.isEmpty() ? QStringLiteral("#F4F4F4") : QStringLiteral("#FFD0D0"), fShown.Color.name()));
    SetIfChanged(fState, StateText());
    fState->setVisible(!fState->text().isEmpty());
}

void ReadoutTile::mousePressEvent(QMouseEvent* event)
{
    // Emits the shown port, and then passes the event to QWidget as well.
    if (event->button() == Qt::LeftButton)
        emit Clicked(fShown.Port);
    QWidget::mousePressEvent(event);
}

ReadoutStrip::ReadoutStrip(QWidget* parent)
    : QWidget(parent)
{
    fLayout = new QHBoxLayout(this);
    fLayout->setContentsMargins(2, 2, 2, 2);
    fLayout->setSpacing(4);
    fLayout->addStretch(1);
    // The strip stays hidden until SetDevices gives it at least one device.
    hide();
    // Each new text lays out and repaints the strip; a figure read ten times a second cannot be
    // read at that pace anyway.
    fShowTimer.setInterval(ShowIntervalMs);
    connect(&fShowTimer, &QTimer::timeout, this, &ReadoutStrip::ShowWaiting);
}

void ReadoutStrip::SetDevices(const std::vector<TReadout>& devices)
{
    std::vector<ReadoutTile*> kept;
    for (const TReadout& device : devices) {
        ReadoutTile* tile = Tile(device.Port);
        // A kept tile shows its last figures with the new colour and title. A waiting reading gets
        // them too, so the next tick does not bring back the old look.
        if (tile) {
            // A tile kept shows its last reading under the device's look of now, as does a
            // reading still waiting.
            TReadout shown = tile->Shown();
            shown.Color = device.Color;
            shown.Title = device.Title;
            tile->Show(shown);
            if (const auto waiting = fWaiting.find(device.Port); waiting != fWaiting.end()) {
                waiting->second.Color = device.Color;
                waiting->second.Title = device.Title;
            }
        } else {
            tile = new ReadoutTile(this);
            tile->setObjectName(QStringLiteral("Readout ") + device.Port);
            connect(tile, &ReadoutTile::Clicked, this, &ReadoutStrip::DeviceClicked);
            tile->Show(device);
        }
        // Taking a tile out and inserting it at kept.size() puts the tiles in the order of the
        // devices, ahead of the trailing stretch.
        fLayout->removeWidget(tile);
        fLayout->insertWidget(int(kept.size()), tile);
        kept.push_back(tile);
    }
    // Tiles whose ports are no longer listed are deleted, together with any reading waiting for
    // them.
    for (ReadoutTile* tile : fTiles)
        if (std::find(kept.begin(), kept.end(), tile) == kept.end()) {
            fWaiting.erase(tile->Shown().Port);
            delete tile;
        }
    fTiles = std::move(kept);
    setVisible(!fTiles.empty());
}

void ReadoutStrip::Update(const TReadout& readout)
{
    // Readings for ports without a tile are ignored.
    if (!Tile(readout.Port))
        return;
    // Only the newest reading per port waits; a later one in the same interval replaces it.
    fWaiting[readout.Port] = readout;
    // With the timer idle, the reading is shown at once and the timer starts; readings that arrive
    // faster are then shown at most once each interval.
    if (!fShowTimer.isActive()) {
        ShowWaiting();
        fShowTimer.start();
    }
}

void ReadoutStrip::ShowWaiting()
{
    // An interval without readings ends the pacing: the next one is shown at once.
    if (fWaiting.empty()) {
        fShowTimer.stop();
        return;
    }
    // The map is emptied before the readings are shown, so readings that come meanwhile wait for
    // the next tick; a port whose tile is gone is skipped.
    for (const auto& [port, readout] : std::exchange(fWaiting, {}))
        if (ReadoutTile* tile = Tile(port))
            tile->Show(readout);
}

void ReadoutStrip::SetAlarms(const std::map<QString, QString>& alarms)
{
    for (ReadoutTile* tile : fTiles) {
        const auto alarm = alarms.find(tile->Shown().Port);
        // A port missing from the map has its alarm cleared.
        tile->SetAlarm(alarm == alarms.end() ? QString() : alarm->second);
    }
}

ReadoutTile* ReadoutStrip::Tile(const QString& port) const
{
    for (ReadoutTile* tile : fTiles)
        if (tile->Shown().Port == port)
            return tile;
    return nullptr;
}
