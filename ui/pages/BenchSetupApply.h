#pragma once
// The bench set-up of the window's devices, and a saved one put back. Putting back configures
// each found device whose serial number the set-up holds exactly as the configuration page's
// Apply would, then gives it its segment program; it never starts a program or a direct
// setpoint. Devices are matched by their serial number (InstrumentEntries' SerialNumberOf).
#include "core/BenchSetup.h"
#include "ui/pages/DevicePagesWindow.h"

#include <QDateTime>
#include <QStringList>
#include <vector>

// Every device with a serial number, as it is configured now.
TBenchSetup CurrentBenchSetup(const std::vector<TDeviceInfo>& devices, const QStringList& recipe, const QDateTime& saved);

// Whether the set-up holds an instrument of any of the devices.
bool HoldsAnyOf(const TBenchSetup& setup, const std::vector<TDeviceInfo>& devices);

// What putting a set-up back did, as lines for the message log: the devices configured, the
// instruments of the set-up that were not found, the found devices the set-up does not hold.
struct TBenchSetupApplied {
    QStringList Applied;
    QStringList NotFound;
    QStringList NotInSetUp;
    QStringList Ports; // of the devices configured

    QStringList Lines() const;
};

// Configures DevicesLocal from the set-up (the window shows each device as it is applied).
TBenchSetupApplied ApplyBenchSetup(const TBenchSetup& setup, TDevicePagesWindow& window);
