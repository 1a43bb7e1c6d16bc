/*
 * Builds the standard flow units and the device list at start-up and provides the record helpers
 * that work on that list. The three standard units are built before DevicesLocal because every
 * demo record copies DefaultUnitMlmin through MakeControllerRecord, and ResetDevicesLocal repeats
 * that order. GetDeviceByPort and SetDeviceByPort both locate records through IndexOfDevicePort,
 * so they match ports the same way. The type and instrument names come from one table indexed by
 * the enum value.
 */
#include "devices/DeviceInfo.h"

#include "core/Clock.h"
#include "core/DateTime.h"
#include "core/DiagnosticLog.h"
#include "core/GasTable.h"
#include "core/TextTables.h"

#include <algorithm>
#include <exception>

namespace {

// Every standard unit counts per minute, in °C, at InstrumentStandardPressure_BarA; the callers
// differ only in name, volume unit, flow type and temperature.
TGasFlowDetails StandardUnit(const QString& name, TGasFlowVolumeUnit volumeUnit, TGasFlowType flowType,
                             double temperatureC)
{
    TGasFlowDetails unit;
    unit.Name = name;
    unit.GasFlowVolumeUnit = volumeUnit;
    unit.GasFlowType = flowType;
    unit.GasFlowTimeUnit = gfMinute;
    unit.Temperature = temperatureC;
    unit.TemperatureUnit = tuC;
    unit.Pressure_BarA = InstrumentStandardPressure_BarA;
    return unit;
}

TGasFlowDetails StandardUnitGmin() { return StandardUnit(QStringLiteral("g/min"), gfvuUndefined, gfuGrams, 0); }

TGasFlowDetails StandardUnitMlmin()
{
    // Only this unit gets air as its gas and a molar mass; the µl/min unit leaves both as
    // StandardUnit sets them.
    TGasFlowDetails unit = StandardUnit(QStringLiteral("ml/min"), gfvuMLN, gfuVolumetric, 25);
    unit.GasName = QStringLiteral("Air");
    unit.GasMolarMass = 28.9647;
    return unit;
}

TGasFlowDetails StandardUnitUlmin()
{
    return StandardUnit(QStringLiteral("\u00B5l/min"), gfvuMLN, gfuVolumetric, 20);
}

const QString DemoProgram1 = QStringLiteral("10 100 Ramp\r\n"
                                            "12 100 Step Some_random_comment\r\n"
                                            "12.5 30 Ramp\r\n"
                                            "15 50 Step\r\n"
                                            "20 30 Step\r\n"
                                            "24 0 Ramp");
const QString DemoProgram2 = QStringLiteral("1.5 100 Ramp\r\n"
                                            "2.5 100 Step Some_random_comment\r\n"
                                            "3.5 30 Ramp\r\n"
                                            "4 50 Step\r\n"
                                            "4.5 30 Step\r\n"
                                            "8 0 Ramp");

std::vector<TDeviceInfo> DemoDevices()
{
    struct Demo {
        const char* port;
        const char* serial;
        QRgb color;
        double fullScale_sccm;
        // A reference is enough because DemoProgram1 and DemoProgram2 are defined above in this
        // file, so they are initialized before DevicesLocal needs them.
        const QString& program;
    };
    const Demo demos[] = {
        {"COMX", "123456", NamedColor::Purple, 50, DemoProgram1},
        {"COMY", "1234567", NamedColor::Green, 500, DemoProgram2},
    };
    std::vector<TDeviceInfo> devices;
    for (const Demo& demo : demos) {
        // MakeControllerRecord sets neither port nor program, so both are filled in afterwards;
        // each demo record is a dtMFCDemo with its own full scale.
        TDeviceInfo device = MakeControllerRecord(dtMFCDemo, QString::fromLatin1(demo.serial),
                                                  QStringLiteral("Virtual Demo"), demo.color, demo.fullScale_sccm);
        device.COMPort = QString::fromLatin1(demo.port);
        device.SegmentProgram = demo.program;
        devices.push_back(device);
    }
    return devices;
}

// Names compare by their upper-cased ASCII letters, code unit by code unit.
QString AsciiUpper(const QString& text)
{
    QString upper = text;
    for (QChar& c : upper)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return upper;
}

struct TypeTexts {
    const char* typeName;
    const char* instrumentName;
};

// Indexed by tDeviceType.
constexpr TypeTexts DeviceTypeTexts[] = {
    {"MFC-A", "Blendor"}, {"MFC-B", "Blendor"}, {"MFC-C", "Blendor"},
    {"MFC-D", "Blendor"}, {"Pump", "Dampor"},   {"MFC", "Simulated"},
};

} // namespace

// Defined in this order: the demo devices are built after the standard units.
TGasFlowDetails DefaultUnitGmin = StandardUnitGmin();
TGasFlowDetails DefaultUnitMlmin = StandardUnitMlmin();
TGasFlowDetails DefaultUnitUlmin = StandardUnitUlmin();
// DemoDevices reads DefaultUnitMlmin, so this definition must stay below it; dynamic
// initialization in one file follows definition order.
std::vector<TDeviceInfo> DevicesLocal = DemoDevices();

void ResetDevicesLocal()
{
    DefaultUnitGmin = StandardUnitGmin();
    DefaultUnitMlmin = StandardUnitMlmin();
    DefaultUnitUlmin = StandardUnitUlmin();
    // Same order as at start-up, so the demo records copy the freshly rebuilt ml/min unit.
    DevicesLocal = DemoDevices();
}

const DiagnosticLogger& DeviceInfoLog()
{
    // A function-local static is built once, on the first call.
    static const DiagnosticLogger log(LogCategory::DeviceInfo);
    return log;
}

TDeviceInfo MakeControllerRecord(tDeviceType type, const QString& serial, const QString& nameRole, QRgb color,
                                 double fullScale_sccm)
{
    TDeviceInfo device;
    device.DevType = type;
    device.Serial = serial;
    device.NameRole = nameRole;
    device.Color = color;
    device.FluidID = -1;
    device.ControlMode = dcmDirect;
    device.Setpoint_pct = 0;
    device.FlowUnitDevice = DefaultUnitMlmin;
    // The full scale is set before the copy, so the operator's unit starts with the same full
    // scale.
    device.FlowUnitDevice.SetGasFlowMax(fullScale_sccm);
    device.FlowUnitUser = device.FlowUnitDevice;
    return device;
}

void TDeviceInfo::MarkFlowStart()
{
    FlowStartTime = NowDays();
    FlowStartSteadyMs = SteadyNowMs();
}

double TDeviceInfo::Elapsed_min() const
{
    // Clamped at zero; for example, 90000 ms since the mark gives 1.5 minutes.
    return double(std::max<qint64>(0, SteadyNowMs() - FlowStartSteadyMs)) / 60000;
}

QString TDeviceInfo::Fluidname() const
{
    if (DevType == dtPump)
        return QStringLiteral("Pump");
    if (!IsControllerType(DevType))
        return QStringLiteral("Unknown");
    TGasItem gas;
    GetGas_ID(FluidID, gas);
    switch (gas.GasType()) {
    case tElemental:
        return gas.NameShort;
    case tMixture:
        return QStringLiteral("Mixture");
    default:
        return QStringLiteral("Unknown");
    }
}

int IndexOfDevicePort(const QString& Port)
{
    // Trimming both sides lets " COM3\r" match "COM3"; the first match wins and -1 means none.
    const QString wanted = TrimBlanksAndControls(Port);
    for (std::size_t i = 0; i < DevicesLocal.size(); ++i)
        if (TrimBlanksAndControls(DevicesLocal[i].COMPort) == wanted)
            return int(i);
    return -1;
}

bool GetDeviceByPort(const QString& Port, TDeviceInfo& Device)
{
    const int index = IndexOfDevicePort(Port);
    if (index < 0)
        return false;
    // A copy: changes reach the list only through SetDeviceByPort.
    Device = DevicesLocal[std::size_t(index)];
    return true;
}

bool SetDeviceByPort(const TDeviceInfo& Device)
{
    const int index = IndexOfDevicePort(Device.COMPort);
    if (index < 0)
        return false;
    try {
        // Copying the record's strings and vectors can throw; that is reported as false.
        DevicesLocal[std::size_t(index)] = Device;
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void SortDevicesLocalArray()
{
    std::sort(DevicesLocal.begin(), DevicesLocal.end(), [](const TDeviceInfo& a, const TDeviceInfo& b) {
        // Comparing upper-cased copies case-sensitively ignores ASCII case, so "blendor" and
        // "Blendor" tie and DevType decides, putting dtMFCA before dtPump; std::sort does not keep
        // the order of equal entries.
        const int byName = QString::compare(AsciiUpper(a.NameRole), AsciiUpper(b.NameRole), Qt::CaseSensitive);
        return byName != 0 ? byName < 0 : a.DevType < b.DevType;
    });
}

QString DeviceTypeName(tDeviceType type)
{
    // The bounds check turns a value past dtMFCDemo into an empty name; the table rows must follow
    // the enum's order.
    return type < std::size(DeviceTypeTexts) ? QString::fromLatin1(DeviceTypeTexts[type].typeName) : QString();
}

QString DeviceInstrumentName(tDeviceType type)
{
    return type < std::size(DeviceTypeTexts) ? QString::fromLatin1(DeviceTypeTexts[type].instrumentName) : QString();
}

QString ControlModeName(tDeviceControlMode mode)
{
    switch (mode) {
    case dcmSegment: return QStringLiteral("segment");
    case dcmDirect: return QStringLiteral("direct");
    case dcmIdle: return QStringLiteral("idle");
    }
    // Reached only for a value outside the three named modes.
    return {};
}
