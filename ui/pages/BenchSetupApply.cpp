/*
 * Builds a bench set-up from the devices as they are configured now, and puts a saved set-up back
 * onto DevicesLocal. Devices and instruments are paired by the serial number that SerialNumberOf
 * gives, and the first instrument with that number wins. Putting back runs ApplyConfiguration with
 * the values the configuration page would hold, reads the device again by its port, gives it the
 * segment program and shows it. Last, it lists the set-up's instruments that no device matched.
 */
#include "ui/pages/BenchSetupApply.h"

#include "core/InstrumentEntries.h"
#include "core/SegmentProgram.h"
#include "ui/pages/DeviceConfiguration.h"
#include "ui/pages/ReferenceConditions.h"

namespace {

// Gives "Pump A (serial 123, COM3)" with a port, or "Pump A (serial 123)" without one; the serial
// is shown as given, not as SerialNumberOf reduces it.
QString Described(const QString& name, const QString& serial, const QString& port = {})
{
    return name + QStringLiteral(" (serial ") + serial + (port.isEmpty() ? QString() : QStringLiteral(", ") + port) + u')';
}

// Returns null for a device without a serial number, so such a device never matches, not even an
// instrument whose serial is also empty.
const TBenchInstrument* InstrumentOf(const TBenchSetup& setup, const TDeviceInfo& device)
{
    const QString serial = SerialNumberOf(device.Serial);
    if (serial.isEmpty())
        return nullptr;
    for (const TBenchInstrument& instrument : setup.Instruments)
        if (SerialNumberOf(instrument.Serial) == serial)
            return &instrument;
    return nullptr;
}

// The configuration page's controls as they would be set to put the instrument back.
TConfigureValues ValuesFor(const TDeviceInfo& device, const TBenchInstrument& instrument)
{
    // Starts from the device's present values, so every field the set-up does not hold keeps what
    // ConfigureValuesOf gives.
    TConfigureValues values = ConfigureValuesOf(device);
    values.Name = instrument.Name;
    values.Color = instrument.Color;
    values.DirectSetpoint = instrument.DirectSetpoint;
    // Only the fields of the device's kind are set: a pump takes fluid, syringe and fluid
    // temperature, and a controller takes gas, unit and reference conditions.
    if (device.DevType == dtPump) {
        values.PumpFluidID = instrument.FluidID;
        values.SyringeSize_uL = instrument.Syringe_ul;
        values.FluidTemperatureC = instrument.FluidTemperatureC;
    } else {
        values.GasID = instrument.FluidID;
        values.UnitName = instrument.Unit;
        values.Temperature = instrument.ReferenceTemperatureC;
        values.Pressure_BarA = instrument.ReferencePressure_BarA;
        values.PredefinedLine = instrument.UnitInGrams ? ReferenceConditionGramsLine : 0;
    }
    return values;
}

} // namespace

TBenchSetup CurrentBenchSetup(const std::vector<TDeviceInfo>& devices, const QStringList& recipe, const QDateTime& saved)
{
    TBenchSetup setup;
    setup.Saved = saved;
    setup.Recipe = recipe;
    for (const TDeviceInfo& device : devices) {
        // A device without a serial number is left out, since it could never be matched when the
        // set-up is put back.
        if (SerialNumberOf(device.Serial).isEmpty())
            continue;
        TBenchInstrument instrument;
        instrument.Serial = device.Serial;
        instrument.Type = DeviceTypeName(device.DevType);
        instrument.Name = device.NameRole;
        // The colour is stored fully opaque whatever alpha the device holds, so 0x12345678 becomes
        // 0xFF345678.
        instrument.Color = device.Color | 0xFF000000u;
        // A pump's 0 is "no fluid yet", as its fluid list has it.
        instrument.FluidID = device.DevType == dtPump && device.FluidID == 0 ? -1 : device.FluidID;
        instrument.Unit = device.FlowUnitUser.Name;
        instrument.UnitInGrams = device.FlowUnitUser.GasFlowType == gfuGrams;
        instrument.ReferenceTemperatureC = device.FlowUnitUser.Temperature;
        instrument.ReferencePressure_BarA = device.FlowUnitUser.Pressure_BarA;
        instrument.Syringe_ul = device.SyringeSizeuL;
        instrument.FluidTemperatureC = device.FluidTemperatureC;
        instrument.DirectSetpoint = device.Setpoint_gui;
        instrument.Segments = SegmentProgramLines(device.SegmentProgram);
        setup.Instruments.push_back(instrument);
    }
    return setup;
}

bool HoldsAnyOf(const TBenchSetup& setup, const std::vector<TDeviceInfo>& devices)
{
    // The pointer converts to true on a match; unlike ApplyBenchSetup, this does not compare
    // whether the device and the instrument are both pumps.
    return std::any_of(devices.begin(), devices.end(), [&](const TDeviceInfo& device) { return InstrumentOf(setup, device); });
}

// Gives one line for each list that is not empty, in the order applied, not found, not held; an
// empty result means the set-up matched nothing and left nothing over.
QStringList TBenchSetupApplied::Lines() const
{
    QStringList lines;
    const auto add = [&lines](const QString& title, const QStringList& names) {
        if (!names.isEmpty())
            lines << title + names.join(QStringLiteral(", "));
    };
    add(QStringLiteral("Bench set-up applied to: "), Applied);
    add(QStringLiteral("Instruments of the bench set-up not found: "), NotFound);
    add(QStringLiteral("Devices the bench set-up does not hold: "), NotInSetUp);
    return lines;
}

TBenchSetupApplied ApplyBenchSetup(const TBenchSetup& setup, TDevicePagesWindow& window)
{
    TBenchSetupApplied applied;
    QStringList found;
    // By index: the configuration shows messages, which let the window's events run.
    for (std::size_t i = 0; i < DevicesLocal.size(); ++i) {
        // This is a copy, because the configuration below may change DevicesLocal while the
        // window's events run; the size is read again on each pass for the same reason.
        const TDeviceInfo device = DevicesLocal[i];
        const TBenchInstrument* instrument = InstrumentOf(setup, device);
        // When the kinds differ (a pump's serial on a controller, or the other way round), the
        // device counts as not held, and its serial never reaches found, so that instrument is
        // also listed as not found.
        if (!instrument || instrument->IsPump() != (device.DevType == dtPump)) {
            applied.NotInSetUp << Described(device.NameRole, device.Serial, device.COMPort);
            continue;
        }
        // The serial is recorded before configuring, so an instrument whose device later drops out
        // at the port lookup is not listed as not found.
        found << SerialNumberOf(instrument->Serial);
        // An instrument set up without a gas or fluid has nothing to apply: Apply would refuse it.
        if (instrument->FluidID >= 0)
            ApplyConfiguration(device, ValuesFor(device, *instrument), window);
        TDeviceInfo configured;
        // Reading the device again by port picks up the state Apply left; a device whose port is
        // no longer known is left out of Applied and Ports.
        if (!GetDeviceByPort(device.COMPort, configured))
            continue;
        // The segments are joined with CR LF and only stored on the device; nothing here starts
        // the program.
        configured.SegmentProgram = instrument->Segments.join(QStringLiteral("\r\n"));
        SetDeviceByPort(configured);
        window.ShowDeviceDetails(configured);
        applied.Applied << Described(configured.NameRole, configured.Serial, configured.COMPort);
        applied.Ports << configured.COMPort;
    }
    // Each serial missing from found marks an instrument of the set-up that no device matched or
    // whose kind differed.
    for (const TBenchInstrument& instrument : setup.Instruments)
        if (!found.contains(SerialNumberOf(instrument.Serial)))
            applied.NotFound << Described(instrument.Name, instrument.Serial);
    return applied;
}
