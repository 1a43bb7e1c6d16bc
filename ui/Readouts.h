#pragma once
// The live readouts: one tile per configured device in a strip above the chart, each showing
// the device's newest reading. A controller's tile: colour, name and port, the flow in the
// operator's unit in large type, % of full scale, setpoint, pressure, temperature, status
// codes and alarm state. A pump's tile: setpoint, planned dose and state. A click on a tile
// asks for its device to be focused in the list.
#include "devices/ReadingStream.h"

#include <QColor>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

class QLabel;
class QHBoxLayout;

// What one tile shows, as text; a value that cannot be told is "?".
struct TReadout {
    QString Port; // the device's key
    QColor Color;
    QString Title; // name or role, and port
    bool Pump = false;
    QString Flow;  // the large figure: flow in the operator's unit, or the pump's planned dose
    QString Unit;  // its unit
    QString Lines; // the smaller lines below it, one per line
    QString State; // state, status codes or alarm; empty when all is well

    bool operator==(const TReadout&) const = default;
};

// A reading as its tile shows it: the device's colour from its record; values the reading
// does not hold as "?", never as a number of another unit.
TReadout ReadoutOf(const TReading& reading, const QColor& color);

class ReadoutTile : public QWidget {
    Q_OBJECT
public:
    explicit ReadoutTile(QWidget* parent = nullptr);

    // Changes only the texts that differ from those shown.
    void Show(const TReadout& readout);
    const TReadout& Shown() const { return fShown; }
    // The device's active alarm, shown under its reading until cleared (empty).
    void SetAlarm(const QString& text);
    QString Alarm() const { return fAlarm; }

signals:
    void Clicked(const QString& port);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void ShowState();
    QString StateText() const;

    TReadout fShown;
    QString fAlarm;
    QLabel* fTitle = nullptr;
    QLabel* fFlow = nullptr;
    QLabel* fUnit = nullptr;
    QLabel* fLines = nullptr;
    QLabel* fState = nullptr;
};

class ReadoutStrip : public QWidget {
    Q_OBJECT
public:
    explicit ReadoutStrip(QWidget* parent = nullptr);

    // The devices shown, in their order: a device's tile keeps its last reading and takes the
    // colour and title given; tiles of devices not given go; new ones show what is given.
    void SetDevices(const std::vector<TReadout>& devices);
    // The device's newest reading; nothing for a device without a tile. The strip shows new
    // readings at most every ShowIntervalMs, all tiles together: the first at once, the newest
    // of those that came meanwhile when the interval is over.
    void Update(const TReadout& readout);
    static constexpr int ShowIntervalMs = 500;
    ReadoutTile* Tile(const QString& port) const;
    // The alarm of each device's tile: port → text of its newest active alarm.
    void SetAlarms(const std::map<QString, QString>& alarms);
    int Count() const { return int(fTiles.size()); }

signals:
    void DeviceClicked(const QString& port);

private:
    void ShowWaiting();

    QHBoxLayout* fLayout = nullptr;
    std::vector<ReadoutTile*> fTiles; // owned by this widget, in order
    // Readings that came within the interval, newest per port, and the interval's timer.
    std::map<QString, TReadout> fWaiting;
    QTimer fShowTimer;
};
