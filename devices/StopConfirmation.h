#pragma once
// Whether the instruments given a Stop came to rest. A Stop only tells the workers; each
// instrument confirms it with its own next answer: a controller whose setpoint reads zero, a
// pump that took its stop. The devices that give no such answer within the bound (the one the
// shut-down keeps) are named once, for the operator and for the script that sent the Stop; their
// workers keep trying meanwhile, as they do for any unanswered exchange.
#include "devices/ReadingStream.h"

#include <QObject>
#include <QStringList>
#include <map>

// Whether the reading shows its instrument at rest after a stop: a controller whose own setpoint
// reads zero (or, for one whose frame gives no setpoint, that answered while asked zero), a pump
// whose last program taken doses nothing (its stop, or none yet), any reading of a demo device.
// Events show nothing.
bool ReadingShowsRest(const TReading& reading);

class StopConfirmation : public QObject {
    Q_OBJECT
public:
    explicit StopConfirmation(QObject* parent = nullptr);

    void Follow(const ReadingStream& stream);
    // Watches the devices of ports that drive an instrument (those without a worker and demo
    // devices have nothing to confirm) for Bound_s from now. A device already watched keeps its
    // first deadline.
    void Watch(const QStringList& ports, double Bound_s);
    // Whether any of ports is still waiting for its instrument's confirmation.
    bool Waiting(const QStringList& ports) const;

signals:
    // The devices whose time passed without a confirmation, named in notice for the operator.
    void NotConfirmed(const QString& notice);
    // A watched device confirmed, or was given up.
    void Settled();

private:
    struct TWatch {
        qint64 Since = 0;    // ms since the epoch: only a later reading confirms
        qint64 Deadline = 0; // ms since the epoch
        double Bound_s = 0;
    };
    void Take(const TReading& reading);
    void Expire();
    // Drops the watches of devices that were started again or lost their worker, and every
    // watch while a shut-down runs (a reset, a search or closing names its own unconfirmed
    // devices, and no box may hold it up).
    void DropLeft();

    std::map<QString, TWatch> fWatches; // by port
};
