#pragma once
// The device search: every serial port is asked first for a mass flow controller and then
// for a syringe pump; instruments listed in the known-device table replace the device list.
// The ports are probed at the same time, each on a thread of its own with its own transport,
// so a search lasts about as long as its slowest port.
#include "devices/DeviceInfo.h"
#include "instruments/ControllerProfile.h"

#include <QString>
#include <QStringList>

class WindowPort;

// A probe finds the instrument's row in the known-device table. An instrument that answers
// with a serial number no row lists leaves the record alone and describes itself in
// `unlisted`: what it is, its serial number, its full scale, and the entry to add.
bool ProbeMFC(const QString& port, QString& details, TDeviceInfo& device, QString& unlisted);
bool ProbePump(const QString& port, QString& details, TDeviceInfo& device, QString& unlisted);

// What the search learnt about one port.
struct PortProbe {
    QStringList Lines; // the port's message-log lines, in order
    bool Found = false;
    TDeviceInfo Device; // the instrument's row when found
    // A found controller still delivering from before (a crash, another program): how much,
    // e.g. "still flowing at 40 % from before; not changed". Empty at rest.
    QString StillFlowing;
};

// Both probes of one port, as one thread of the search runs them.
PortProbe ProbePort(const QString& port);

// A found controller's status line read as "still flowing at <n> % from before; not changed"
// when its setpoint or mass flow is not zero, empty otherwise. The percent needs a frame in
// counts; a frame in the controller's flow unit is told in that unit ("at 250 SCCM"), one the
// description does not tell as the bare number with "(unit unknown)".
QString StillFlowingText(const QString& statusLine, const FrameDescription& frame);

// The "Search Devices" command. A search after the first one stops every running worker as
// Reset Devices does (with its box naming the devices that did not confirm zero flow) and
// saves the flow log before it searches again; the ports of those devices are left out. Controllers found still
// delivering are left as they are and named in the message log and in one box.
void Searchdevices1Click(WindowPort& window, double shutdownTimeout_s = 20);
