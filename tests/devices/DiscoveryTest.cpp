/*
 * Runs the device search against simulated controllers and pumps that SimulatorHost serves on
 * pseudo ports. The fixture leaves out the system's ports, so each Serve call starts a host and
 * also adds its port to the search, and the hosts live in the fixture until the test ends.
 * Teardown clears those ports, includes system ports again, and resets the device list and the
 * known-instrument table that searches and instrument files change. Searchdevices1Click reports
 * into a RecordingWindow, whose log, rows, progress and saves the tests read afterwards. The last
 * tests cover a controller found still flowing and one that does not answer its stop.
 */
#include "RecordingWindow.h"
#include "RuntimeTestSupport.h"

#include "devices/Discovery.h"
#include "devices/InstrumentFile.h"
#include "devices/KnownDevices.h"
#include "devices/MFCThread.h"
#include "devices/PortList.h"
#include "devices/Shutdown.h"
#include "core/UserMessages.h"
#include "instruments/AlicatMFC.h"
#include "tools/ControllerSimulator.h"
#include "tools/PumpSimulator.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A port on which nothing answers.
class SilentProtocol : public LineProtocol {
public:
    // Answering no line makes every probe on this port time out, which the log reports as "Failed
    // to communicate".
    std::optional<SimulatorReply> Answer(const QByteArray&) override { return std::nullopt; }
};

// The simulated controller runs at time scale 0.05, with full scale 50 unless one is given.
std::shared_ptr<ControllerSimulator> Controller(const QString& serial, double fullScale = 50)
{
    ControllerSimulatorOptions options;
    options.Serial = serial;
    options.FullScale = fullScale;
    options.TimeScale = 0.05;
    return std::make_shared<ControllerSimulator>(options);
}

std::shared_ptr<PumpSimulator> Pump(const QByteArray& serial)
{
    PumpSimulatorOptions options;
    options.Serial = serial;
    options.TimeScale = 0.002;
    return std::make_shared<PumpSimulator>(options);
}

class DiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetDevicesLocal();
        // Only ports added through Serve are searched.
        SetSystemPortsIncluded(false);
    }
    void TearDown() override
    {
        ClearAddedSearchPorts();
        SetSystemPortsIncluded(true);
        ResetDevicesLocal();
        ResetKnownDevices();
    }
    QString Serve(std::shared_ptr<LineProtocol> protocol, int baud = 0)
    {
        // The host is kept in `hosts` so its port exists for the rest of the test; its path is
        // added to the search and returned.
        hosts.push_back(std::make_unique<SimulatorHost>(std::move(protocol), baud));
        AddSearchPort(hosts.back()->PortPath());
        return hosts.back()->PortPath();
    }

    FastInstruments fast;
    RecordingWindow window;
    std::vector<std::unique_ptr<SimulatorHost>> hosts;
};

TEST_F(DiscoveryTest, FindsKnownInstrumentsAndExplainsEveryOtherPort)
{
    const QString controller = Serve(Controller(QStringLiteral("142003")));
    const QString pump = Serve(Pump("23011002"));
    const QString stranger = Serve(Controller(QStringLiteral("999999")));
    const QString silent = Serve(std::make_shared<SilentProtocol>());
    // A demo device the operator applied: its worker must be stopped before its record goes.
    ASSERT_TRUE(DevicesLocal[0].StartThread());

    Searchdevices1Click(window);

    // Of four ports two are added. The stranger's serial 999999 is in no row, and the silent port
    // never answers.
    ASSERT_EQ(DevicesLocal.size(), 2u);
    TDeviceInfo device;
    ASSERT_TRUE(GetDeviceByPort(controller, device));
    EXPECT_EQ(device.Serial, QStringLiteral("142003"));
    ASSERT_TRUE(GetDeviceByPort(pump, device));
    EXPECT_EQ(device.DevType, dtPump);
    EXPECT_EQ(window.rows.size(), 2);

    const QString log = window.log.join(u'\n');
    // The ports are listed comma-separated in the order they were served.
    EXPECT_TRUE(log.contains(QStringLiteral("Found ports: ") + QStringList{controller, pump, stranger, silent}.join(u',')));
    EXPECT_EQ(window.log.count(QStringLiteral("Valid MFC found!!!")), 1);
    EXPECT_EQ(window.log.count(QStringLiteral("Pump found!!!")), 1);
    // The stranger and the silent port are the two that fail.
    EXPECT_EQ(window.log.count(QStringLiteral("No valid MFC or Pump on port")), 2);
    EXPECT_TRUE(log.contains(QStringLiteral("    => Invalid serial number for MFC")));
    EXPECT_TRUE(log.contains(QStringLiteral("    => Failed to communicate")));
    EXPECT_TRUE(log.contains(QStringLiteral("    => No pump on port")));
    EXPECT_TRUE(window.messageLog.contains(QStringLiteral("Finished searching devices")));
    EXPECT_TRUE(window.headerDue);
    EXPECT_TRUE(window.engineTimer);
    EXPECT_EQ(window.saves.first(), QStringLiteral("force SearchDevicesClick"));
    EXPECT_EQ(window.progress.last(), QStringLiteral("Search finished 4/4"));
}

TEST_F(DiscoveryTest, AControllerAt115200BaudIsFoundAndRunsAtThatRate)
{
    const QString fast115200 = Serve(Controller(QStringLiteral("142003")), 115200);
    const QString slow = Serve(Controller(QStringLiteral("142004")), 19200);

    Searchdevices1Click(window);

    TDeviceInfo device;
    ASSERT_TRUE(GetDeviceByPort(fast115200, device)) << window.log.join(u'\n').toStdString();
    EXPECT_EQ(device.Baud, 115200);
    ASSERT_TRUE(GetDeviceByPort(slow, device));
    EXPECT_EQ(device.Baud, 19200);

    // Its worker talks to it at the rate it was found at.
    TDeviceInfo& found = DevicesLocal[DevicesLocal[0].COMPort == fast115200 ? 0 : 1];
    ASSERT_TRUE(found.StartThread());
    // Waiting for data shows the worker has really talked to the instrument at that rate.
    ASSERT_TRUE(ServeUntil([&] { return found.ThreadMFC->GUIIn.DeviceStatus.DataTime > 0; }, 5000));
    EXPECT_EQ(found.ThreadMFC->MFC->COM().BaudRate(), 115200);
    TerminateThreads(window, 5);
}

TEST_F(DiscoveryTest, APumpWithAnUnknownSerialIsNotAdded)
{
    // Serial 87654321 is in no row, so the pump is reported with its serial but not added.
    Serve(Pump("87654321"));
    Searchdevices1Click(window);
    EXPECT_TRUE(DevicesLocal.empty());
    const QString log = window.log.join(u'\n');
    EXPECT_TRUE(log.contains(QStringLiteral("    => Pump found but wrong serial")));
    EXPECT_TRUE(log.contains(QStringLiteral("    => Pump serial:87654321")));
}

TEST_F(DiscoveryTest, NoPortsGiveAnEmptyListAndTheClosingLines)
{
    Searchdevices1Click(window);
    // The "Found ports" line is written even with an empty list.
    EXPECT_TRUE(window.log.contains(QStringLiteral("Found ports: ")));
    EXPECT_TRUE(window.rows.isEmpty());
    EXPECT_TRUE(window.messageLog.contains(QStringLiteral("Click found devices to configure them")));
}

// The ports are probed at the same time, yet the log tells each port's story in one piece and
// in the order of the port list, the slow silent port first.
TEST_F(DiscoveryTest, EachPortsLinesStayTogetherInThePortListsOrder)
{
    const QStringList ports{Serve(std::make_shared<SilentProtocol>()), Serve(Controller(QStringLiteral("142003"))),
                            Serve(Controller(QStringLiteral("999999"))), Serve(Pump("23011002"))};
    Searchdevices1Click(window);

    // Probing runs concurrently, yet the Scanning lines come in port-list order, one per port.
    const QStringList scanned = window.log.filter(QStringLiteral("Scanning port: "));
    ASSERT_EQ(scanned.size(), 4);
    for (qsizetype i = 0; i < ports.size(); ++i) {
        EXPECT_EQ(scanned[i], QStringLiteral("Scanning port: ") + ports[i]);
        const qsizetype begin = window.log.indexOf(scanned[i]);
        // A port's block runs from its Scanning line to the next port's, or to the end of the log.
        // No line inside it may hold another port's path followed by '\r'.
        const qsizetype end = i + 1 < ports.size() ? window.log.indexOf(scanned[i + 1]) : window.log.size();
        for (qsizetype line = begin; line < end; ++line) {
            for (qsizetype other = 0; other < ports.size(); ++other) {
                if (other != i) {
                    EXPECT_FALSE(window.log[line].contains(ports[other] + u'\r')) << window.log[line].toStdString();
                }
            }
        }
    }
    // The controller's verdict comes two lines after its Scanning line and the pump's three, so
    // each verdict lands in its own block.
    EXPECT_EQ(window.log.indexOf(QStringLiteral("Valid MFC found!!!")), window.log.indexOf(scanned[1]) + 2);
    EXPECT_EQ(window.log.indexOf(QStringLiteral("Pump found!!!")), window.log.indexOf(scanned[3]) + 3);
    EXPECT_EQ(DevicesLocal.size(), 2u);
    // Progress names the port the log waits for and counts the ports done of all ports.
    EXPECT_EQ(window.progress.first(), QStringLiteral("Scanning ports, waiting for ") + ports[0] + QStringLiteral(" 0/4"));
    EXPECT_EQ(window.progress.last(), QStringLiteral("Search finished 4/4"));
    int done = 0;
    for (const QString& shown : window.progress) {
        // Takes the last space-separated word, e.g. "3/4", and its part before '/', here 3; the
        // done count must never go down.
        const int now = shown.section(u' ', -1).section(u'/', 0, 0).toInt();
        EXPECT_GE(now, done) << shown.toStdString();
        done = now;
    }
}

// A search after the first brings the applied instruments to zero, stops their workers and
// saves the flow log, then finds the instruments again.
TEST_F(DiscoveryTest, ASecondSearchStopsTheWorkersAndSearchesAgain)
{
    const auto controller = Controller(QStringLiteral("142003"));
    const QString port = Serve(controller);
    Serve(Pump("23011002"));
    Searchdevices1Click(window);
    ASSERT_EQ(DevicesLocal.size(), 2u);
    const int index = IndexOfDevicePort(port);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(DevicesLocal[std::size_t(index)].StartThread());
    TMFCThread& worker = *DevicesLocal[std::size_t(index)].ThreadMFC;
    worker.GUIOut.DeviceStatus.GasID = 8;
    worker.GUIOut.DeviceStatus.Setpoint_pct = 40;
    // 25600 counts is the controller's reading of the 40 % setpoint (see StillFlowing below); the
    // wait ends once it has taken that setpoint.
    ASSERT_TRUE(ServeUntil([&] { return controller->SetpointCounts() == 25600; }, 20000));

    window.log.clear();
    window.rows.clear();
    Searchdevices1Click(window);

    // After the second search the controller is back at 0 counts, the flow log has been saved a
    // second time, and both instruments are found again without workers.
    EXPECT_EQ(controller->SetpointCounts(), 0);
    EXPECT_EQ(window.saves.count(QStringLiteral("force SearchDevicesClick")), 2);
    EXPECT_TRUE(window.log.contains(QStringLiteral("Valid MFC found!!!")));
    EXPECT_TRUE(window.log.contains(QStringLiteral("Pump found!!!")));
    ASSERT_EQ(DevicesLocal.size(), 2u);
    for (const TDeviceInfo& device : DevicesLocal)
        EXPECT_EQ(device.ThreadMFC, nullptr);
    EXPECT_EQ(window.rows.size(), 2);
}

TEST_F(DiscoveryTest, TwoInstrumentsWithOneSerialNumberAddOnlyTheFirst)
{
    const QString first = Serve(Controller(QStringLiteral("142003")));
    const QString second = Serve(Controller(QStringLiteral("142003")));
    Searchdevices1Click(window);
    // The second port with the same serial is dropped and the first one served is kept. One
    // warning line names both ports.
    ASSERT_EQ(DevicesLocal.size(), 1u);
    EXPECT_EQ(DevicesLocal[0].COMPort, first);
    EXPECT_EQ(window.rows.size(), 1);
    const QStringList warning = window.log.filter(QStringLiteral("report the same serial number 142003"));
    ASSERT_EQ(warning.size(), 1);
    EXPECT_TRUE(warning[0].contains(first));
    EXPECT_TRUE(warning[0].contains(second));
}

// An instrument of the lab that the file does not list yet: the log names it and gives the
// entry, and once that entry is in the file the next start's search finds it.
TEST_F(DiscoveryTest, AnUnlistedInstrumentIsFoundOnceItsEntryIsAdded)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("instruments.ini"));
    InstallInstrumentFile(file); // the first run's example
    // Serial 777001 with full scale 200 and pump 77701002 are in no row, so nothing is added and
    // the log offers an entry for each.
    const QString controllerPort = Serve(Controller(QStringLiteral("777001"), 200));
    const QString pumpPort = Serve(Pump("77701002"));
    Searchdevices1Click(window);
    EXPECT_TRUE(DevicesLocal.empty());

    // Cuts the single matching log line from "[instrument]" to its end and turns CRLF into LF, so
    // the entry can be appended to the file as it is.
    const auto entryFor = [this](const QString& what) {
        const QStringList found = window.log.filter(what);
        EXPECT_EQ(found.size(), 1) << what.toStdString();
        const QString text = found.value(0);
        return text.mid(text.indexOf(QStringLiteral("[instrument]"))).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    };
    const QString controllerEntry = entryFor(QStringLiteral("Not in the instrument file: controller on port ") + controllerPort
                                             + QStringLiteral(", serial number 777001, full scale 200 SCCM."));
    const QString pumpEntry = entryFor(QStringLiteral("Not in the instrument file: pump on port ") + pumpPort
                                       + QStringLiteral(", serial number 77701002."));
    EXPECT_TRUE(window.log.join(u'\n').contains(QStringLiteral("add this entry to ") + file));
    EXPECT_TRUE(controllerEntry.contains(QStringLiteral("serial = 777001\n")));
    EXPECT_TRUE(controllerEntry.endsWith(QStringLiteral("\nfull_scale_sccm = 200")));
    EXPECT_TRUE(pumpEntry.contains(QStringLiteral("type = Pump\n")));

    {
        QFile lab(file);
        ASSERT_TRUE(lab.open(QIODevice::Append));
        lab.write(('\n' + controllerEntry + '\n' + pumpEntry).toUtf8());
    }
    // Installing the file again must be accepted, and the table grows from 25 to 27 rows.
    const InstrumentTable table = InstallInstrumentFile(file);
    ASSERT_TRUE(table.Refusal.isEmpty()) << table.Refusal.toStdString();
    EXPECT_EQ(KnownDevices().size(), 27u);
    window.log.clear();
    Searchdevices1Click(window);
    ASSERT_EQ(DevicesLocal.size(), 2u) << window.log.join(u'\n').toStdString();
    TDeviceInfo device;
    ASSERT_TRUE(GetDeviceByPort(controllerPort, device));
    EXPECT_EQ(device.Serial, QStringLiteral("777001"));
    EXPECT_EQ(device.FlowUnitDevice.GasFlowMax(), 200);
    ASSERT_TRUE(GetDeviceByPort(pumpPort, device));
    EXPECT_EQ(device.DevType, dtPump);
    EXPECT_TRUE(window.log.filter(QStringLiteral("Not in the instrument file")).isEmpty());
}

// A pump that reports the serial number of a controller entry is no controller.
TEST_F(DiscoveryTest, AnEntryOfTheOtherKindIsNoMatch)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("instruments.ini"));
    {
        QFile lab(file);
        ASSERT_TRUE(lab.open(QIODevice::WriteOnly));
        // The pump's serial is listed only with a controller type, so no pump row matches and the
        // pump is reported as having a wrong serial.
        lab.write("[instrument]\nserial = 23011002\ntype = MFC-A\nfull_scale_sccm = 50\n");
    }
    InstallInstrumentFile(file);
    Serve(Pump("23011002"));
    Searchdevices1Click(window);
    EXPECT_TRUE(DevicesLocal.empty());
    EXPECT_TRUE(window.log.join(u'\n').contains(QStringLiteral("    => Pump found but wrong serial")));
}

TEST(StillFlowing, ASetpointOrAFlowLeftFromBeforeIsToldAtRestNothing)
{
    // Descriptions of a frame in counts, one in SCCM (a 10v20's, shortened) and none.
    const auto describe = [](const char* unit) {
        // The description's mass flow and setpoint columns carry the given unit; its other columns
        // are fixed.
        return ParseFrameDescription(QStringLiteral("A D00 ID_ NAME\rA D01 700 Unit ID string 1\r"
                                                    "A D02 002 Abs Press s decimal 7/2 010 02 PSIA\r"
                                                    "A D03 003 Flow Temp s decimal 7/2 002 02 `C\r"
                                                    "A D04 004 Volu Flow s decimal 7/2 012 02 CCM\r"
                                                    "A D05 005 Mass Flow s decimal 7/2 %1\r"
                                                    "A D06 037 Mass Flow Setpt s decimal 7/2 %1\r")
                                         .arg(QLatin1String(unit)));
    };
    const FrameDescription counts = describe("062 02 count");
    const FrameDescription sccm = describe("012 02 SCCM");
    struct Case {
        const char* line;
        const FrameDescription& frame;
        const char* text;
    };
    // Columns run pressure, temperature, volumetric flow, mass flow, setpoint. 25600 counts reads
    // as 40 % and 6400 as 10 %, each a share of 64000. The third case reports the mass flow even
    // with setpoint 0. Without a description the value has no unit, and a short line or "A ?"
    // reports nothing.
    const Case cases[] = {
        {"A +014.70 +025.00 +000.00 +00000 +00000 +000.00 N2", counts, ""},
        {"A +014.70 +025.00 +020.00 +25600 +25600 +000.00 N2", counts, "still flowing at 40 % from before; not changed"},
        // Setpoint zeroed, flow still running down (or a valve held open).
        {"A +014.70 +025.00 +005.00 +06400 +00000 +000.00 N2", counts, "still flowing at 10 % from before; not changed"},
        {"A +014.70 +025.00 +250.00 +250.00 +250.00 N2", sccm, "still flowing at 250 SCCM from before; not changed"},
        {"A +014.70 +025.00 +000.00 +000.00 +000.00 N2", sccm, ""},
        {"A +014.70 +025.00 +250.00 +250.00 +250.00 N2", FrameDescription{}, "still flowing at 250 (unit unknown) from before; not changed"},
        {"A +014.70 +025.00", counts, ""},
        {"A ?", counts, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StillFlowingText(QString::fromLatin1(c.line), c.frame), QString::fromLatin1(c.text)) << c.line;
}

TEST_F(DiscoveryTest, AControllerFoundStillFlowingIsNamedOnceAndLeftAsItIs)
{
    const auto flowing = Controller(QStringLiteral("142003"));
    const QString port = Serve(flowing);
    QString status;
    QString reply;
    // The controller is set flowing at 25600 counts before the search starts.
    ASSERT_TRUE(SendASCII(port, QStringLiteral("A25600"), true, status, reply));
    // Started after the setpoint command, so only the search's messages are captured.
    const MessageCapture messages;

    Searchdevices1Click(window);

    // The role and port are named once in the log and once as a message, and the setpoint is left
    // at 25600.
    const QString told = DevicesLocal.at(0).NameRole + " (" + port + "): still flowing at 40 % from before; not changed";
    EXPECT_EQ(window.log.filter(told).size(), 1) << window.log.join(u'\n').toStdString();
    EXPECT_EQ(messages.Texts(), QStringList{told});
    EXPECT_EQ(flowing->SetpointCounts(), 25600);
}

// A second search while a controller does not answer its stop: the box Reset shows, and the
// port its worker still drives is not probed.
TEST_F(DiscoveryTest, ASecondSearchNamesTheControllerThatDidNotConfirmZeroAndLeavesItsPortAlone)
{
    const auto controller = Controller(QStringLiteral("142003"));
    const QString port = Serve(controller);
    Searchdevices1Click(window);
    ASSERT_EQ(DevicesLocal.size(), 1u);
    ASSERT_TRUE(DevicesLocal[0].StartThread());
    TMFCThread& worker = *DevicesLocal[0].ThreadMFC;
    // The worker must be exchanging data before the controller is made to stop answering.
    ASSERT_TRUE(ServeUntil([&] { return worker.GUIIn.DeviceStatus.DataTime > 0; }, 10000));
    ControllerFaults silent;
    silent.NoReply = true;
    controller->SetFaults(silent);
    const MessageCapture messages;
    window.log.clear();

    // The second search gets 0.5 s to see zero flow confirmed. The controller stays silent, so it
    // is named in one message, its port is left out rather than scanned, and the list ends empty.
    Searchdevices1Click(window, 0.5);

    ASSERT_EQ(messages.Texts().size(), 1);
    EXPECT_TRUE(messages.Texts()[0].startsWith("These devices did not confirm zero flow within 0.5 s: ")) << messages.Texts()[0].toStdString();
    EXPECT_TRUE(messages.Texts()[0].contains(port));
    EXPECT_EQ(window.log.filter("Port " + port + " left out of the search").size(), 1) << window.log.join(u'\n').toStdString();
    EXPECT_TRUE(window.log.filter("Scanning port: " + port).isEmpty());
    EXPECT_TRUE(DevicesLocal.empty());

    // Once the controller answers again, the abandoned worker ends, and the controller stands at 0
    // counts.
    controller->SetFaults({});
    EXPECT_TRUE(ServeUntil([] { return AbandonedWorkersRunning() == 0; }, 10000));
    EXPECT_EQ(controller->SetpointCounts(), 0);
}

} // namespace
