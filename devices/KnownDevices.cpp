/*
 * Keeps one process-wide table of known instruments, which starts as the built-in entries.
 * SetKnownDevices replaces it with new rows and the file they came from, and ResetKnownDevices
 * goes back to the built-in rows with no file. GetKnownDevice looks up a serial number in
 * whichever rows are current.
 */
#include "devices/KnownDevices.h"

namespace {

std::vector<TDeviceInfo> BuiltInDevices()
{
    std::vector<TDeviceInfo> devices;
    for (const InstrumentEntry& entry : BuiltInInstruments())
        devices.push_back(KnownDeviceFromEntry(entry));
    return devices;
}

struct KnownTable {
    std::vector<TDeviceInfo> rows = BuiltInDevices();
    QString file;
};

KnownTable& Table()
{
    // Built on first use, so the built-in rows are present even before any SetKnownDevices call.
    static KnownTable table;
    return table;
}

} // namespace

TDeviceInfo KnownDeviceFromEntry(const InstrumentEntry& entry)
{
    const auto type = tDeviceType(entry.Kind); // the same order: four positions, then the pump
    TDeviceInfo device;
    if (entry.IsPump()) {
        device.DevType = dtPump;
        device.Serial = entry.Serial;
        device.NameRole = entry.Name;
        device.Color = entry.Color;
        device.FluidID = -1;
        device.ControlMode = dcmDirect;
        device.SyringeSizeuL = entry.Syringe_ul;
        device.FluidTemperatureC = entry.FluidTemperatureC;
        device.MaxFlow_ulpm = entry.MaxFlow_ulpm;
        device.MaxSpeed = entry.MaxSpeed;
        device.FlowUnitUser = DefaultUnitUlmin;
    } else {
        device = MakeControllerRecord(type, entry.Serial, entry.Name, entry.Color, entry.FullScale_sccm);
        device.Baud = entry.Baud;
    }
    // The segment lines are stored as one text, separated by CR LF.
    device.SegmentProgram = entry.Segments.join(QStringLiteral("\r\n"));
    device.Alarm = entry.Alarm;
    return device;
}

const std::vector<TDeviceInfo>& KnownDevices() { return Table().rows; }

QString KnownDevicesFile() { return Table().file; }

void SetKnownDevices(std::vector<TDeviceInfo> rows, const QString& file)
{
    Table().rows = std::move(rows);
    Table().file = file;
}

void ResetKnownDevices() { SetKnownDevices(BuiltInDevices(), QString()); }

bool GetKnownDevice(const QString& SerialText, TDeviceInfo& Device)
{
    for (const TDeviceInfo& row : KnownDevices()) {
        // The first matching row wins, so when two rows match the same serial text, their order
        // decides which is returned.
        if (SerialNumberIn(row.Serial, SerialText)) {
            Device = row;
            return true;
        }
    }
    return false;
}
