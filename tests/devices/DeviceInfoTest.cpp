/*
 * Checks the global device list and the records it holds: the two demo controllers it starts with,
 * the standard flow units and one conversion between them, lookup and write-back by port, sorting,
 * elapsed run time, type and fluid names, and the known-instrument table with its serial matching.
 * Tests that touch DevicesLocal use a fixture that resets it before and after, since several of
 * them replace or rewrite its records. The time-dependent tests install fixed clock sources
 * through file-scope functions and restore the previous sources before they end.
 */
#include "core/Clock.h"
#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/SegmentProgram.h"
#include "core/UserMessages.h"
#include "devices/DeviceInfo.h"
#include "devices/KnownDevices.h"
#include "core/QStringPrinter.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

class DeviceListTest : public ::testing::Test {
protected:
    void SetUp() override { ResetDevicesLocal(); }
    void TearDown() override { ResetDevicesLocal(); }
};

// Collects the ports in list order, so one comparison checks both content and order.
std::vector<QString> Ports()
{
    std::vector<QString> ports;
    for (const TDeviceInfo& device : DevicesLocal)
        ports.push_back(device.COMPort);
    return ports;
}

TEST_F(DeviceListTest, StartsWithTheTwoDemoControllers)
{
    ASSERT_EQ(Ports(), (std::vector<QString>{"COMX", "COMY"}));
    struct Expected {
        const char* serial;
        QRgb color;
        double fullScale;
        double duration;
    };
    // For each index: serial, color, full scale in ml/min, and the duration SegmentProgramDuration
    // gives for the six-segment demo program.
    const Expected expected[] = {{"123456", NamedColor::Purple, 50, 24}, {"1234567", NamedColor::Green, 500, 8}};
    // Captures user messages for the loop; reading the demo records must produce none.
    MessageCapture messages;
    for (std::size_t i = 0; i < 2; ++i) {
        const TDeviceInfo& device = DevicesLocal[i];
        EXPECT_EQ(device.DevType, dtMFCDemo);
        EXPECT_EQ(device.Serial, expected[i].serial);
        EXPECT_EQ(device.NameRole, "Virtual Demo");
        EXPECT_EQ(device.Color, expected[i].color);
        EXPECT_EQ(device.ControlMode, dcmDirect);
        EXPECT_EQ(device.FluidID, -1);
        EXPECT_EQ(device.Setpoint_pct, 0);
        EXPECT_EQ(device.FlowUnitDevice.Name, "ml/min");
        EXPECT_EQ(device.FlowUnitDevice.GasName, "Air");
        EXPECT_DOUBLE_EQ(device.FlowUnitDevice.GasFlowMax(), expected[i].fullScale);
        EXPECT_DOUBLE_EQ(device.FlowUnitUser.GasFlowMax(), expected[i].fullScale);
        EXPECT_EQ(device.FlowUnitUser.Temperature, 25);
        EXPECT_EQ(SegmentCount(device.SegmentProgram), 6);
        EXPECT_FALSE(device.SegmentProgram.endsWith(u'\n'));
        EXPECT_DOUBLE_EQ(SegmentProgramDuration(device.SegmentProgram), expected[i].duration);
        // A fresh demo record has none of its thread, LED or series pointers set, and holds no
        // data.
        EXPECT_FALSE(device.ThreadMFC || device.ThreadPump || device.Led || device.SerieFlow || device.SerieSegment);
        EXPECT_TRUE(device.Data.empty());
    }
    EXPECT_TRUE(messages.Texts().isEmpty());
    TSegment second;
    // ReadSegment with index 1 fills `second` from the demo program; the segment's note keeps its
    // underscores.
    ASSERT_TRUE(ReadSegment(1, DevicesLocal[0].SegmentProgram, second));
    EXPECT_EQ(second.Note, "Some_random_comment");
}

TEST_F(DeviceListTest, StandardUnits)
{
    EXPECT_EQ(DefaultUnitGmin.Name, "g/min");
    EXPECT_EQ(DefaultUnitGmin.GasFlowType, gfuGrams);
    EXPECT_EQ(DefaultUnitGmin.GasFlowVolumeUnit, gfvuUndefined);
    EXPECT_EQ(DefaultUnitGmin.Temperature, 0);
    // The mass unit has molar mass 1.0 and no volume unit, while the ml/min unit holds 28.9647.
    EXPECT_EQ(DefaultUnitGmin.GasMolarMass, 1.0);

    EXPECT_EQ(DefaultUnitMlmin.Name, "ml/min");
    EXPECT_EQ(DefaultUnitMlmin.GasFlowType, gfuVolumetric);
    EXPECT_EQ(DefaultUnitMlmin.GasFlowVolumeUnit, gfvuMLN);
    EXPECT_EQ(DefaultUnitMlmin.Temperature, 25);
    EXPECT_EQ(DefaultUnitMlmin.GasMolarMass, 28.9647);

    EXPECT_EQ(DefaultUnitUlmin.Name, QString::fromUtf8("\xC2\xB5l/min"));
    EXPECT_EQ(DefaultUnitUlmin.Temperature, 20);
    EXPECT_EQ(DefaultUnitUlmin.GasName, "");

    // All three units share minutes as time base, degrees Celsius and 1.01325 bar absolute.
    for (const TGasFlowDetails* unit : {&DefaultUnitGmin, &DefaultUnitMlmin, &DefaultUnitUlmin}) {
        EXPECT_EQ(unit->GasFlowTimeUnit, gfMinute);
        EXPECT_EQ(unit->TemperatureUnit, tuC);
        EXPECT_EQ(unit->Pressure_BarA, 1.01325);
    }

    // The engine tick's use: a reading in g/min into a controller's ml/min.
    DefaultUnitGmin.GasFlowValue = 1;
    DefaultUnitGmin.GasMolarMass = 28.9647;
    // A copy, so the demo record in the list keeps its own value while ConvertGasFlow writes into
    // this one.
    TGasFlowDetails user = DevicesLocal[0].FlowUnitUser;
    QString feedback;
    QString report;
    // Worked number: 1 g ÷ 28.9647 g/mol ≈ 0.034525 mol. At 25 °C and 1.01325 bar a mole fills
    // about 24.465 l, so this is ≈ 0.8447 l, that is 844.7 ml/min.
    ASSERT_TRUE(ConvertGasFlow(DefaultUnitGmin, user, feedback, report)) << feedback.toStdString();
    EXPECT_NEAR(user.GasFlowValue, 844.7, 0.05);
}

TEST_F(DeviceListTest, PortLookupTrimsButKeepsLetterCase)
{
    TDeviceInfo found;
    // Leading and trailing spaces, tabs and line ends are trimmed before the port is compared.
    for (const char* port : {"COMX", "  COMX ", "\tCOMX\r\n"}) {
        EXPECT_TRUE(GetDeviceByPort(QString::fromLatin1(port), found)) << port;
        EXPECT_EQ(found.Serial, "123456");
        EXPECT_EQ(IndexOfDevicePort(QString::fromLatin1(port)), 0);
    }
    EXPECT_EQ(IndexOfDevicePort("COMY"), 1);

    TDeviceInfo untouched;
    untouched.NameRole = QStringLiteral("marker");
    // After trimming, the match is exact. Another letter case, a prefix or a longer name finds
    // nothing, and a failed lookup leaves the output record untouched.
    for (const char* port : {"comx", "COM", "COMXY", ""}) {
        EXPECT_FALSE(GetDeviceByPort(QString::fromLatin1(port), untouched)) << port;
        EXPECT_EQ(untouched.NameRole, "marker");
        EXPECT_EQ(IndexOfDevicePort(QString::fromLatin1(port)), -1);
    }
}

TEST_F(DeviceListTest, WriteBackReplacesTheWholeRecordOfItsPort)
{
    TDeviceInfo device;
    ASSERT_TRUE(GetDeviceByPort("COMY", device));
    device.NameRole = QStringLiteral("Renamed");
    device.FluidID = 5;
    device.SegmentProgram.clear();
    // The port is given padded with spaces; the write-back trims it and still finds index 1.
    device.COMPort = QStringLiteral(" COMY ");
    // The whole record is replaced, the cleared program included, and the other entry is left as
    // it was.
    EXPECT_TRUE(SetDeviceByPort(device));
    EXPECT_EQ(DevicesLocal[1].NameRole, "Renamed");
    EXPECT_EQ(DevicesLocal[1].FluidID, 5);
    EXPECT_TRUE(DevicesLocal[1].SegmentProgram.isEmpty());
    EXPECT_EQ(DevicesLocal[0].NameRole, "Virtual Demo");

    const std::vector<TDeviceInfo> before = DevicesLocal;
    device.COMPort = QStringLiteral("COM7");
    device.NameRole = QStringLiteral("Elsewhere");
    // A port not in the list returns false; no record is added and none is changed.
    EXPECT_FALSE(SetDeviceByPort(device));
    ASSERT_EQ(DevicesLocal.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(DevicesLocal[i].COMPort, before[i].COMPort);
        EXPECT_EQ(DevicesLocal[i].NameRole, before[i].NameRole);
    }
}

TEST_F(DeviceListTest, SortByRoleIgnoringCaseThenByType)
{
    const auto entry = [](const char* port, const char* role, tDeviceType type) {
        TDeviceInfo device;
        device.COMPort = QString::fromLatin1(port);
        device.NameRole = QString::fromLatin1(role);
        device.DevType = type;
        return device;
    };
    // "A" and "a" tie when case is ignored, so type decides: dtMFCA on COM3 comes before dtMFCB on
    // COM2, and "b" comes last.
    DevicesLocal = {entry("COM1", "b", dtPump), entry("COM2", "A", dtMFCB), entry("COM3", "a", dtMFCA)};
    SortDevicesLocalArray();
    EXPECT_EQ(Ports(), (std::vector<QString>{"COM3", "COM2", "COM1"}));

    // Letters fold to capitals, so an underscore sorts after every letter.
    DevicesLocal = {entry("COM1", "Blendor 2", dtMFCA), entry("COM2", "blendor 1", dtMFCD),
                    entry("COM3", "Blendor_1", dtMFCA), entry("COM4", "BLENDOR 1", dtMFCA),
                    entry("COM5", "blendorx", dtPump)};
    // COM4 and COM2 tie on role ignoring case and sort by type, dtMFCA before dtMFCD. Then '1'
    // sorts before '2', and a space before 'X'. Folded to capitals, '_' (0x5F) sorts after 'X'
    // (0x58), so COM3 comes last; folded to lower case it would have come before 'x' (0x78).
    SortDevicesLocalArray();
    EXPECT_EQ(Ports(), (std::vector<QString>{"COM4", "COM2", "COM1", "COM5", "COM3"}));
}

// Fake wall clock for SetClockSource; the tests move it by hand.
QDateTime gNow;
QDateTime FixedNow() { return gNow; }

TEST_F(DeviceListTest, ElapsedMinutesFollowTheClock)
{
    gNow = QDateTime(QDate(2024, 6, 1), QTime(12, 0, 30));
    const ClockSource previous = SetClockSource(&FixedNow);
    TDeviceInfo device;
    // MarkFlowStart stores the current time in DateTimeToDays form, and Elapsed_min measures from
    // it: 90 s later gives 1.5 min, and 3600 s more gives 61.5 min.
    device.MarkFlowStart();
    EXPECT_EQ(device.FlowStartTime, DateTimeToDays(gNow));
    gNow = gNow.addSecs(90);
    EXPECT_NEAR(device.Elapsed_min(), 1.5, 1e-9);
    gNow = gNow.addSecs(3600);
    EXPECT_NEAR(device.Elapsed_min(), 61.5, 1e-9);
    SetClockSource(previous);
}

// Fake steady clock, in milliseconds, for SetSteadySource.
qint64 gSteadyMs = 0;
qint64 FixedSteady() { return gSteadyMs; }

// The local clock set back an hour (by hand, or the autumn change) while the steady clock
// runs on: a program that starts with a ramp must not be evaluated before its start.
TEST_F(DeviceListTest, ElapsedMinutesRunOnWhenTheLocalClockIsSetBack)
{
    gNow = QDateTime(QDate(2024, 10, 27), QTime(2, 50));
    gSteadyMs = 5'000'000;
    const ClockSource previous = SetClockSource(&FixedNow);
    const SteadySource previousSteady = SetSteadySource(&FixedSteady);
    TDeviceInfo device;
    device.MarkFlowStart();
    const double shownStart = device.FlowStartTime;

    // The wall clock now reads 59 minutes before the start while the steady clock has run 60 000
    // ms. Elapsed time follows the steady clock, giving 1 min rather than −59.
    gNow = gNow.addSecs(-3600 + 60);
    gSteadyMs += 60'000;
    EXPECT_DOUBLE_EQ(device.Elapsed_min(), 1);
    EXPECT_EQ(device.FlowStartTime, shownStart) << "the local start time stays for display and logs";
    // At one elapsed minute SegmentAt gives 10 for this program; a negative elapsed time would
    // fall before the program's start.
    EXPECT_DOUBLE_EQ(SegmentAt(QStringLiteral("0 0 Step\r\n10 100 Ramp"), device.Elapsed_min()).Setpoint, 10);

    // The sources are restored in reverse order of setting.
    SetSteadySource(previousSteady);
    SetClockSource(previous);
}

TEST(DeviceRecord, FluidNameByTypeAndGas)
{
    TDeviceInfo pump;
    pump.DevType = dtPump;
    // A pump's fluid name is "Pump" whatever its FluidID.
    for (int id : {-1, 0, 1001, 123456}) {
        pump.FluidID = id;
        EXPECT_EQ(pump.Fluidname(), "Pump");
    }

    struct Case {
        tDeviceType type;
        int gas;
        const char* name;
    };
    // For controllers, -1 gives "Unconfigured", 0 gives "Mixture" and 1 gives its gas name. 301
    // yields "Unknown", while 4242 below throws.
    const Case cases[] = {
        {dtMFCA, -1, "Unconfigured"}, {dtMFCDemo, -1, "Unconfigured"}, {dtMFCC, 1, "Ar"},
        {dtMFCD, 0, "Mixture"},       {dtMFCB, 301, "Unknown"},
    };
    for (const Case& c : cases) {
        TDeviceInfo controller;
        controller.DevType = c.type;
        controller.FluidID = c.gas;
        EXPECT_EQ(controller.Fluidname(), c.name) << c.gas;
    }
    // DevType is left at its default here.
    TDeviceInfo unknownGas;
    unknownGas.FluidID = 4242;
    EXPECT_THROW(unknownGas.Fluidname(), TessalyError);
}

TEST(DeviceRecord, TypeTexts)
{
    // The array is indexed by the enum value, so the loop relies on dtMFCA through dtMFCDemo being
    // 0 to 5 in this order.
    const std::pair<const char*, const char*> texts[] = {{"MFC-A", "Blendor"}, {"MFC-B", "Blendor"},
                                                         {"MFC-C", "Blendor"}, {"MFC-D", "Blendor"},
                                                         {"Pump", "Dampor"},   {"MFC", "Simulated"}};
    for (int type = dtMFCA; type <= dtMFCDemo; ++type) {
        EXPECT_EQ(DeviceTypeName(tDeviceType(type)), texts[type].first);
        EXPECT_EQ(DeviceInstrumentName(tDeviceType(type)), texts[type].second);
    }
    // Values outside the enum give empty texts, and so does control mode 3.
    EXPECT_EQ(DeviceTypeName(tDeviceType(6)), "");
    EXPECT_EQ(DeviceInstrumentName(tDeviceType(200)), "");
    EXPECT_EQ(ControlModeName(dcmSegment), "segment");
    EXPECT_EQ(ControlModeName(dcmDirect), "direct");
    EXPECT_EQ(ControlModeName(dcmIdle), "idle");
    EXPECT_EQ(ControlModeName(tDeviceControlMode(3)), "");
}

TEST(KnownDeviceTable, RowsOfTheInstallation)
{
    const std::vector<TDeviceInfo>& rows = KnownDevices();
    // 25 rows: 18 controllers and 7 pumps with distinct serials. All are in direct mode at
    // setpoint 0, with no fluid and an empty port, which the search fills in when it finds the
    // instrument.
    ASSERT_EQ(rows.size(), 25u);
    int controllers = 0;
    int pumps = 0;
    int prototypePumps = 0;
    QSet<QString> serials;
    // No user message may appear while the rows are read.
    MessageCapture messages;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TDeviceInfo& row = rows[i];
        EXPECT_EQ(row.FluidID, -1);
        EXPECT_EQ(row.ControlMode, dcmDirect);
        EXPECT_EQ(row.Setpoint_pct, 0);
        EXPECT_TRUE(row.COMPort.isEmpty());
        EXPECT_FALSE(row.NameRole.isEmpty());
        serials.insert(row.Serial);
        // The first three rows (prototype controller pair and pump) carry a valid program.
        EXPECT_EQ(!row.SegmentProgram.isEmpty(), i < 3) << i;
        EXPECT_TRUE(ValidateSegmentProgram(row.SegmentProgram));
        if (row.DevType == dtPump) {
            ++pumps;
            EXPECT_TRUE(row.Serial.startsWith("PSD4 2301100"));
            EXPECT_TRUE(row.SyringeSizeuL == 12.5 || row.SyringeSizeuL == 25);
            EXPECT_EQ(row.FlowUnitUser.Name, DefaultUnitUlmin.Name);
            // The one pump at 20 °C is the prototype. Its maximum flow is 25 times its syringe
            // size, e.g. 25 × 12.5 = 312.5 µl/min for row 2; the other pumps sit at 21 °C with
            // 1000.
            if (row.FluidTemperatureC == 20) {
                ++prototypePumps;
                EXPECT_DOUBLE_EQ(row.MaxFlow_ulpm, 25 * row.SyringeSizeuL);
            } else {
                EXPECT_EQ(row.FluidTemperatureC, 21);
                EXPECT_EQ(row.MaxFlow_ulpm, 1000);
            }
        } else {
            ++controllers;
            EXPECT_LE(row.DevType, dtMFCD);
            // A controller must be a type up to dtMFCD, with equal device and user full scales of
            // 50, 500 or 5000 ml/min.
            const double fullScale = row.FlowUnitDevice.GasFlowMax();
            EXPECT_TRUE(fullScale == 50 || fullScale == 500 || fullScale == 5000) << fullScale;
            EXPECT_DOUBLE_EQ(row.FlowUnitUser.GasFlowMax(), fullScale);
            EXPECT_EQ(row.FlowUnitDevice.Name, "ml/min");
        }
    }
    EXPECT_EQ(controllers, 18);
    EXPECT_EQ(pumps, 7);
    EXPECT_EQ(prototypePumps, 1);
    EXPECT_EQ(serials.size(), 25);
    EXPECT_TRUE(messages.Texts().isEmpty());
    EXPECT_EQ(rows[0].Serial, "142001");
    EXPECT_EQ(rows[1].Serial, "142002");
    EXPECT_EQ(rows[2].Serial, "PSD4 23011001");
    EXPECT_EQ(rows[2].FluidTemperatureC, 20);
    EXPECT_DOUBLE_EQ(rows[2].MaxFlow_ulpm, 312.5);
}

TEST(KnownDeviceTable, EveryInstrumentFindsItsOwnRow)
{
    // What the search passes: a controller's whole identification answer, a pump's number.
    for (const TDeviceInfo& row : KnownDevices()) {
        // A pump is searched by its serial from the sixth character on, so "PSD4 23011001" gives
        // "23011001". A controller is searched by its serial set inside a longer reply line.
        const QString searchText = row.DevType == dtPump ? row.Serial.mid(5)
                                                         : QStringLiteral("A 12.345 ") + row.Serial + QStringLiteral(" 7.02R");
        TDeviceInfo found;
        ASSERT_TRUE(GetKnownDevice(searchText, found)) << searchText.toStdString();
        EXPECT_EQ(found.Serial, row.Serial);
        EXPECT_EQ(found.DevType, row.DevType);
    }
}

// A serial number matches only as a whole number: a fragment of one, or one inside a longer
// number, selects no row.
TEST(KnownDeviceTable, SerialNumbersMatchAsWholeNumbers)
{
    // A serial matches as a whole token anywhere in the text, and the pump prefix matches in lower
    // case too. In "A 1420011 142005" the longer number is passed over and 142005 selects its row.
    const std::pair<const char*, const char*> found[] = {
        {"A M05 Serial Number 142001", "142001"},
        {"142002", "142002"},
        {"23011001", "PSD4 23011001"},
        {"psd4 23011001", "PSD4 23011001"},
        {"A 1420011 142005", "142005"},
    };
    for (const auto& [text, serial] : found) {
        TDeviceInfo device;
        ASSERT_TRUE(GetKnownDevice(QString::fromLatin1(text), device)) << text;
        EXPECT_EQ(device.Serial, QString::fromLatin1(serial)) << text;
    }
    TDeviceInfo untouched;
    untouched.NameRole = QStringLiteral("marker");
    // Fragments, numbers that contain a serial, unknown numbers and an unknown pump serial select
    // nothing, and the output record keeps its marker.
    for (const char* text : {"", "1", "4", "1420", "14200", "1420011", "9142001", "2301100", "230110011", "999999",
                             "142019", "PSD4 23011009"})
        EXPECT_FALSE(GetKnownDevice(QString::fromLatin1(text), untouched)) << text;
    EXPECT_EQ(untouched.NameRole, "marker");
}

} // namespace
