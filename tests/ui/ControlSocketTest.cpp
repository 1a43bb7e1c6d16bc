// The window driven through its control socket, as a test-station script drives it: the
// simulated instruments from search to reset, and requests the window refuses, each leaving
// the window and every device as they were.
#include "ControlClient.h"
#include "DemoControllerReading.h"
#include "OperatorWindowTest.h"
#include "SimulatedInstruments.h"

#include "core/GasTable.h"
#include "devices/AlarmMonitor.h"
#include "devices/MFCThread.h"
#include "devices/PumpThread.h"
#include "devices/ReadingStream.h"
#include "devices/StopConfirmation.h"
#include "instruments/PumpDispense.h"
#include "ui/control/ControlServer.h"
#include "ui/pages/DirectControlPage.h"
#include "ui/pages/MixturesPage.h"

#include <QApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStatusBar>

namespace {

class ControlSocketTest : public OperatorWindowTest {
protected:
    void SetUp() override
    {
        OperatorWindowTest::SetUp();
        path = Folder() + QStringLiteral("/control.sock");
        ASSERT_TRUE(window->OpenControlSocket(path));
    }

    // A client whose waits run the engine tick, as the window's timer would.
    std::unique_ptr<ControlClient> Connect()
    {
        return std::make_unique<ControlClient>(path, [this](const std::function<bool()>& done, int timeoutMs) {
            return RunUntil(done, timeoutMs);
        });
    }

    QString path;
};

QStringList Column(const QJsonArray& rows, const char* key)
{
    QStringList values;
    for (const QJsonValue& row : rows)
        values << row.toObject().value(QLatin1String(key)).toVariant().toString();
    return values;
}

TEST_F(ControlSocketTest, PathIsShownInTheMessageLogAndTheStatusBar)
{
    EXPECT_TRUE(Logged("Control socket: " + path));
    const auto* shown = window->statusBar()->findChild<QLabel*>("LabelControlSocket");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), "Control socket: " + path);
    EXPECT_TRUE(window->MenuEntry("Control Socket")->isChecked());

    window->MenuEntry("Control Socket")->trigger();
    EXPECT_EQ(window->Control(), nullptr);
    EXPECT_TRUE(Logged("Control socket closed"));
    EXPECT_TRUE(shown->isHidden());
    EXPECT_FALSE(QFileInfo::exists(path));
}

// The socket file removed under the window: the message log and the status bar say the
// socket stopped, and it is opened again at its path.
TEST_F(ControlSocketTest, ASocketFileRemovedIsToldAndOpenedAgain)
{
    const auto* shown = window->statusBar()->findChild<QLabel*>("LabelControlSocket");
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_TRUE(RunUntil([&] { return Logged("Control socket stopped: the socket file " + path + " was removed or replaced; "
                                             "it is opened again at " + path); }));
    EXPECT_TRUE(RunUntil([&] { return Logged("Control socket open again: " + path); }));
    EXPECT_EQ(shown->text(), "Control socket: " + path);
    const auto client = Connect();
    EXPECT_EQ(client->Call(R"({"id":1,"cmd":"devices"})").value("ok"), true);
}

TEST_F(ControlSocketTest, ScriptRunsTheSimulatedInstrumentsFromSearchToReset)
{
    FastInstruments fast;
    JumpingClock clock;
    const SimulatedControllerAndPump instruments;
    ASSERT_TRUE(instruments.IsOpen());
    const std::shared_ptr<ControllerSimulator>& controller = instruments.Controller;
    const std::shared_ptr<PumpSimulator>& pump = instruments.Pump;
    const SimulatorHost& controllerHost = instruments.ControllerHost;
    const SimulatorHost& pumpHost = instruments.PumpHost;
    const QByteArray c = controllerHost.PortPath().toUtf8();
    const QByteArray p = pumpHost.PortPath().toUtf8();
    const SearchOnly search({controllerHost.PortPath(), pumpHost.PortPath()});
    const auto client = Connect();
    ASSERT_TRUE(client->Connected());

    QJsonObject reply = client->Call(R"({"id":1,"cmd":"search"})");
    ASSERT_EQ(reply.value("ok"), true) << reply.value("error").toString().toStdString();
    EXPECT_EQ(reply.value("id"), 1);
    const QJsonArray found = reply.value("devices").toArray();
    EXPECT_EQ(Column(found, "instrument"), QStringList({"Blendor", "Dampor"}));
    EXPECT_EQ(Column(found, "state"), QStringList({"Unknown", "Unknown"}));
    EXPECT_TRUE(Logged("remote: search"));
    EXPECT_TRUE(window->centralWidget()->isEnabled());

    // The controller on nitrogen in ml/min at 0 °C; the pump on water with a 250 µL syringe.
    reply = client->Call(R"({"id":2,"cmd":"configure","port":")" + c + R"(","gas":"N2","reference":2,"name":"Cathode"})");
    ASSERT_EQ(reply.value("ok"), true) << reply.value("error").toString().toStdString();
    EXPECT_EQ(reply.value("device").toObject().value("state"), "Ready");
    EXPECT_EQ(reply.value("device").toObject().value("unit"), "ml/min");
    EXPECT_EQ(RowTexts(window->ListViewDevices(), controllerHost.PortPath()), QStringList({"Ready", "Blendor", "MFC-A:N2", "Cathode"}));
    EXPECT_EQ(Device(controllerHost.PortPath()).FlowUnitUser.Temperature, 0);
    reply = client->Call(R"({"id":3,"cmd":"configure","port":")" + p + R"(","gas":"H2O","syringe":250})");
    ASSERT_EQ(reply.value("ok"), true) << reply.value("error").toString().toStdString();
    EXPECT_EQ(Device(pumpHost.PortPath()).MaxFlow_ulpm, 6250);
    EXPECT_TRUE(Logged("Starting pump on " + pumpHost.PortPath() + ", up to 15 s"));
    TGasItem nitrogen;
    ASSERT_TRUE(GetGas_ShortName("N2", nitrogen));
    EXPECT_TRUE(RunUntil([&] { return controller->GasNumber() == nitrogen.AlicatID; }));

    // 25 % from the start, 75 % from one minute on.
    reply = client->Call(R"({"id":4,"cmd":"program","port":")" + c + R"(","text":"0 25 Step\n1 75 Step\n3 75 Ramp"})");
    ASSERT_EQ(reply.value("ok"), true) << reply.value("error").toString().toStdString();
    EXPECT_EQ(Device(controllerHost.PortPath()).SegmentProgram, "0 25 Step\r\n1 75 Step\r\n3 75 Ramp");
    reply = client->Call(R"({"id":5,"cmd":"start","ports":[")" + c + R"("]})");
    EXPECT_EQ(reply.value("started").toArray(), QJsonArray({controllerHost.PortPath()}));
    EXPECT_TRUE(RunUntil([&] { return controller->SetpointCounts() == 16000; }));
    clock.AdvanceMs(60 * 1000);
    EXPECT_TRUE(RunUntil([&] { return controller->SetpointCounts() == 48000; }));

    // Subscribed, the script hears every data row and the readings of both instruments.
    EXPECT_EQ(client->Call(R"({"id":6,"cmd":"subscribe"})").value("subscribed"), true);
    const auto heard = [&](const char* event, const QString& port) {
        for (const QJsonObject& line : client->events)
            if (line.value("event") == QLatin1String(event) && (port.isEmpty() || line.value("port") == port))
                return true;
        return false;
    };
    const auto hear = [&](const std::function<bool()>& done) {
        return RunUntil([&] {
            clock.AdvanceMs(1000);
            while (client->Socket().canReadLine())
                client->events.push_back(client->Next());
            return done();
        });
    };
    EXPECT_TRUE(hear([&] {
        return heard("row", {}) && heard("reading", controllerHost.PortPath()) && heard("reading", pumpHost.PortPath());
    }));
    // Each reading event in the fields of "readings"; the controller's first, heard while its
    // program asks 75 %, with its flow in the operator's unit.
    bool firstOfController = true;
    for (const QJsonObject& line : client->events) {
        if (line.value("event") != "reading")
            continue;
        if (line.value("port") == controllerHost.PortPath()) {
            EXPECT_EQ(line.keys(), QStringList({"event", "flow", "flow_gpm", "port", "requested", "status", "time", "unit"}));
            EXPECT_EQ(line.value("unit"), "ml/min");
            EXPECT_TRUE(line.value("flow").isDouble());
            if (std::exchange(firstOfController, false)) {
                EXPECT_EQ(line.value("requested"), 75);
            }
        } else {
            EXPECT_EQ(line.value("port"), pumpHost.PortPath());
            EXPECT_EQ(line.keys(), QStringList({"command", "dosing", "event", "port", "requested", "time"}));
            EXPECT_EQ(line.value("dosing"), 0);
            EXPECT_TRUE(line.value("command").isString());
        }
    }
    reply = client->Call(R"({"id":7,"cmd":"readings"})");
    EXPECT_EQ(Column(reply.value("readings").toArray(), "port"), QStringList({controllerHost.PortPath(), pumpHost.PortPath()}));

    // The pump at 40 % as Direct control's Apply holds it: its dosing program reaches it.
    reply = client->Call(R"({"id":8,"cmd":"setpoint","ports":[")" + p + R"("],"percent":40})");
    ASSERT_EQ(reply.value("ok"), true) << reply.value("error").toString().toStdString();
    EXPECT_EQ(Device(pumpHost.PortPath()).ControlMode, dcmDirect);
    EXPECT_TRUE(Logged("Set device:Prototype to flow:40 %"));
    TPumpSpeedDetails plan;
    plan.SyringeVolume_ul = 250;
    plan.DesiredDispense_ugpm = 0.4 * 6250 * 1000;
    PumpCommandForDispense(plan);
    EXPECT_TRUE(RunUntil([&] { return pump->LastProgram() == plan.Command.toLatin1(); })) << pump->LastProgram().toStdString();
    // Its next readings report the dose the pump took.
    client->events.clear();
    EXPECT_TRUE(hear([&] {
        return std::any_of(client->events.begin(), client->events.end(), [&](const QJsonObject& line) {
            return line.value("port") == pumpHost.PortPath() && line.value("dosing") == 40
                   && line.value("command") == plan.Command;
        });
    }));

    // A stop replies once the pump took it.
    reply = client->Call(R"({"id":9,"cmd":"stop","ports":[")" + p + R"("]})");
    ASSERT_EQ(reply.value("ok"), true) << reply.value("error").toString().toStdString();
    EXPECT_FALSE(pump->Busy());

    reply = client->Call(R"({"id":10,"cmd":"reset"})");
    ASSERT_EQ(reply.value("ok"), true) << reply.value("error").toString().toStdString();
    EXPECT_EQ(Column(reply.value("devices").toArray(), "state"), QStringList({"Unknown", "Unknown"}));
    EXPECT_EQ(controller->SetpointCounts(), 0);
    EXPECT_FALSE(pump->Busy());
    EXPECT_EQ(LogFiles().filter(" log ResetDevicesClick.txt").size(), 1);
    for (const char* action : {"remote: configure {", "remote: program {", "remote: start {", "remote: setpoint {\"percent\":40",
                               "remote: reset"})
        EXPECT_TRUE(Logged(action)) << action;
    EXPECT_FALSE(Logged("remote: readings"));
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(u'|').toStdString();
}

// Every reading of the stream reaches a subscriber as one event, in the fields "readings"
// gives a device, as it comes: a second of a controller read ten times a second (one reading
// without its flow) and a pump.
TEST_F(ControlSocketTest, EveryPublishedReadingIsOneEventInTheFieldsOfReadings)
{
    const auto client = Connect();
    ASSERT_EQ(client->Call(R"({"id":1,"cmd":"subscribe"})").value("subscribed"), true);
    TPSD4Thread pump; // never started: it holds what the window asks of the pump
    DevicesLocal[1].DevType = dtPump;
    DevicesLocal[1].ThreadPump = &pump;
    pump.GUIOut.Setpoint = 0.25;
    QStringList stamps;
    QObject context;
    QObject::connect(&Readings(), &ReadingStream::Published, &context, [&](const TReading& reading) {
        if (reading.Event.isEmpty())
            stamps << reading.Time.toString(Qt::ISODateWithMs);
    });
    for (int i = 0; i < 10; ++i) {
        TReading controller;
        controller.Port = QStringLiteral("COMX");
        controller.Asked_pct = 50;
        if (i != 4) {
            controller.Flow_pct = 50;
            controller.Flow_gpm = 0.25;
        }
        controller.StatusCodes = i == 7 ? QStringLiteral("HLD MOV") : QString();
        Readings().Publish(controller);
    }
    TReading dose;
    dose.Port = QStringLiteral("COMY");
    dose.Pump = true;
    dose.Setpoint_pct = 25;
    dose.Program = QStringLiteral("gIV1000A24000OV1000A0GR");
    Readings().Publish(dose);
    Readings().PublishEvent(QStringLiteral("remark"), QStringLiteral("not a reading"));

    // The alarm monitor judges the same readings: its events come between them.
    std::vector<QJsonObject> events;
    ASSERT_TRUE(ServeUntil(
        [&] {
            while (client->Socket().canReadLine())
                if (const QJsonObject line = client->Next(); line.value("event") == "reading")
                    events.push_back(line);
            return events.size() >= 11;
        },
        5000));
    QStringList times;
    for (const QJsonObject& event : events)
        times << event.value("time").toString();
    EXPECT_EQ(times, stamps);
    const QJsonObject& flowing = events[0];
    EXPECT_EQ(flowing.keys(), QStringList({"event", "flow", "flow_gpm", "port", "requested", "status", "time", "unit"}));
    EXPECT_EQ(flowing.value("port"), "COMX");
    EXPECT_EQ(flowing.value("flow_gpm"), 0.25);
    EXPECT_TRUE(flowing.value("flow").isDouble()); // in the operator's unit
    EXPECT_EQ(flowing.value("unit"), DevicesLocal[0].FlowUnitUser.Name);
    EXPECT_EQ(flowing.value("requested"), 50);
    EXPECT_EQ(flowing.value("status"), QJsonArray());
    EXPECT_TRUE(events[4].value("flow").isNull());
    EXPECT_TRUE(events[4].value("flow_gpm").isNull());
    EXPECT_EQ(events[7].value("status"), QJsonArray({"HLD", "MOV"}));
    const QJsonObject& dosing = events[10];
    EXPECT_EQ(dosing.keys(), QStringList({"command", "dosing", "event", "port", "requested", "time"}));
    EXPECT_EQ(dosing.value("port"), "COMY");
    EXPECT_EQ(dosing.value("requested"), 25);
    EXPECT_EQ(dosing.value("dosing"), 25);
    EXPECT_EQ(dosing.value("command"), dose.Program);
    DevicesLocal[1].ThreadPump = nullptr;
}

// A subscriber that stops reading while five devices are read ten times a second is cut off
// once its unsent events pass the limit: it cannot fill the window's memory.
TEST_F(ControlSocketTest, ASubscriberThatStopsReadingIsCutOffAtTheLimitOfUnsentEvents)
{
    const auto client = Connect();
    ASSERT_EQ(client->Call(R"({"id":1,"cmd":"subscribe"})").value("subscribed"), true);
    // A script that stops reading: its socket takes no more than this from the line (without a
    // bound, this process's event loop would keep reading for it).
    client->Socket().setReadBufferSize(64 * 1024);
    std::size_t handed = 0;
    QObject context;
    QObject::connect(&Readings(), &ReadingStream::Published, &context, [&](const TReading&) { ++handed; });
    std::size_t published = 0;
    // Ten seconds of readings at a time, until the window lets the client go: here after some
    // 57,000 (the limit and what the kernel's socket buffer holds), 19 minutes of readings.
    while (window->Control()->HasSubscribers() && published < 200000) {
        for (int i = 0; i < 500; ++i) {
            TReading reading;
            reading.Port = QStringLiteral("/dev/ttyUSB%1").arg(i % 5);
            reading.Flow_pct = 50 + i % 7;
            reading.Flow_gpm = 0.5;
            reading.Asked_pct = 50;
            Readings().Publish(reading);
        }
        published += 500;
        ASSERT_TRUE(ServeUntil([&] { return handed == published; }, 10000));
    }
    EXPECT_FALSE(window->Control()->HasSubscribers()) << published << " readings";
    // Reading again, the script finds the line closed.
    client->Socket().setReadBufferSize(0);
    EXPECT_TRUE(client->WaitClosed());
    // The socket serves on.
    EXPECT_EQ(Connect()->Call(R"({"id":2,"cmd":"devices"})").value("ok"), true);
}

// A Stop is done when the instrument says so: the reply waits for the controller's setpoint to
// read zero; one that no longer answers is named, over the socket and in the window, once the
// shut-down's bound has passed.
TEST_F(ControlSocketTest, StopRepliesOnceTheControllerConfirmsZeroAndNamesOneThatDoesNot)
{
    FastInstruments fast;
    ControllerSimulatorOptions options;
    options.TimeScale = 0.01;
    const auto controller = std::make_shared<ControllerSimulator>(options);
    SimulatorHost host(controller);
    ASSERT_TRUE(host.IsOpen());
    const QString port = host.PortPath();
    const QByteArray c = port.toUtf8();
    const SearchOnly search({port});
    window->ShutdownTimeout_s = 0.5;
    const auto client = Connect();
    ASSERT_EQ(client->Call(R"({"id":1,"cmd":"search"})").value("ok"), true);
    ASSERT_EQ(client->Call(R"({"id":2,"cmd":"configure","port":")" + c + R"(","gas":"N2"})").value("ok"), true);
    const QByteArray run = R"({"id":3,"cmd":"setpoint","ports":[")" + c + R"("],"percent":50})";
    const QByteArray stop = R"({"id":4,"cmd":"stop","ports":[")" + c + R"("]})";
    ASSERT_EQ(client->Call(run).value("ok"), true);
    ASSERT_TRUE(RunUntil([&] { return controller->SetpointCounts() == 32000; }));

    QJsonObject reply = client->Call(stop);
    EXPECT_EQ(reply.value("ok"), true) << reply.value("error").toString().toStdString();
    EXPECT_EQ(controller->SetpointCounts(), 0) << "replied before the controller took its zero";

    ASSERT_EQ(client->Call(run).value("ok"), true);
    ASSERT_TRUE(RunUntil([&] { return controller->SetpointCounts() == 32000; }));
    ControllerFaults silent;
    silent.NoReply = true;
    controller->SetFaults(silent);
    const QString named = "did not confirm zero flow within 0.5 s of their Stop: Prototype (" + port + ")";
    reply = client->Call(stop);
    EXPECT_EQ(reply.value("ok"), false);
    EXPECT_TRUE(reply.value("error").toString().contains(named)) << reply.value("error").toString().toStdString();
    EXPECT_TRUE(Logged(named));
    EXPECT_TRUE(messages.Texts().isEmpty()) << "a script's stop opens no box";

    // The window's Stop says the same in a box.
    ASSERT_TRUE(Focus(port));
    window->DirectControl().ButtonDirectControlStop->click();
    EXPECT_TRUE(RunUntil([&] { return !messages.Texts().isEmpty(); }));
    ASSERT_EQ(messages.Texts().size(), 1);
    EXPECT_TRUE(messages.Texts()[0].contains(named)) << messages.Texts()[0].toStdString();

    // A Reset within the Stop's time names the device in its own box alone: no second box
    // holds up the shut-down.
    messages.Clear();
    window->DirectControl().ButtonDirectControlStop->click();
    window->ResetDevicesClick();
    EXPECT_TRUE(RunUntil([&] { return !window->Stops().Waiting({port}); }));
    ASSERT_EQ(messages.Texts().size(), 1) << messages.Texts().join(u'|').toStdString();
    EXPECT_TRUE(messages.Texts()[0].startsWith("These devices did not confirm zero flow within 0.5 s: Prototype ("))
        << messages.Texts()[0].toStdString();

    // Its worker kept at it: the controller answering again ends at zero.
    controller->SetFaults({});
    EXPECT_TRUE(RunUntil([&] { return controller->SetpointCounts() == 0; }));
}

// What a refused request must leave alone.
struct TDeviceState {
    QString Port;
    bool Worker;
    int Mode;
    double Setpoint;
    double Typed;
    QString Program;
    int Fluid;
    double Syringe;
    QString Name;
    bool operator==(const TDeviceState&) const = default;
};

std::vector<TDeviceState> DeviceStates()
{
    std::vector<TDeviceState> states;
    for (const TDeviceInfo& d : DevicesLocal)
        states.push_back({d.COMPort, d.ThreadMFC != nullptr, int(d.ControlMode), d.Setpoint_pct, d.Setpoint_gui,
                          d.SegmentProgram, d.FluidID, d.SyringeSizeuL, d.NameRole});
    return states;
}

TEST_F(ControlSocketTest, AlarmsAreListedAcknowledgedAndSentAsEvents)
{
    auto client = Connect();
    ASSERT_EQ(client->Call(R"({"id":1,"cmd":"subscribe"})").value("subscribed"), true);
    const auto reading = &DemoControllerReading;
    for (int t = 0; t <= 15; ++t)
        window->Alarms().Evaluate(reading(t, 50, 31));
    window->Alarms().Evaluate(reading(16, 30, 30)); // cleared, not yet acknowledged
    const auto alarmEvents = [&] {
        std::vector<QJsonObject> events;
        for (const QJsonObject& event : client->events)
            if (event.value("event") == "alarm")
                events.push_back(event);
        return events;
    };
    const QJsonObject list = client->Call(R"({"id":2,"cmd":"alarms"})");
    ASSERT_EQ(list.value("ok"), true);
    const QJsonArray alarms = list.value("alarms").toArray();
    ASSERT_EQ(alarms.size(), 1);
    const QJsonObject alarm = alarms[0].toObject();
    EXPECT_EQ(alarm.value("id"), 1);
    EXPECT_EQ(alarm.value("port"), "COMX");
    EXPECT_EQ(alarm.value("kind"), "deviation");
    EXPECT_EQ(alarm.value("severity"), "alarm");
    EXPECT_EQ(alarm.value("text"), "MFC COMX: 31 % flowing, 50 % asked, for 10 s");
    EXPECT_EQ(alarm.value("raised"), "2026-12-13T08:00:15.000");
    EXPECT_EQ(alarm.value("cleared"), "2026-12-13T08:00:16.000");
    EXPECT_TRUE(alarm.value("acknowledged").isNull());
    std::vector<QJsonObject> events = alarmEvents();
    ASSERT_EQ(events.size(), 2u) << "raised and cleared, before the reply";
    EXPECT_EQ(events[0].value("change"), "raised");
    EXPECT_EQ(events[1].value("change"), "cleared");
    EXPECT_EQ(events[1].value("id"), 1);

    EXPECT_EQ(client->Call(R"({"id":3,"cmd":"acknowledge","alarm":2})").value("error"), "Unknown alarm: 2");
    const QJsonObject acknowledged = client->Call(R"({"id":4,"cmd":"acknowledge","alarm":1})");
    EXPECT_EQ(acknowledged.value("acknowledged").toArray(), QJsonArray{1});
    EXPECT_TRUE(window->Alarms().Unsettled().empty());
    events = alarmEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].value("change"), "acknowledged");
    EXPECT_FALSE(events[2].value("acknowledged").isNull());
    EXPECT_TRUE(Logged("remote: acknowledge {\"alarm\":1}"));
    // Once acknowledged (here, or by the operator) there is nothing left to acknowledge.
    EXPECT_EQ(client->Call(R"({"id":5,"cmd":"acknowledge","alarm":"all"})").value("acknowledged").toArray(), QJsonArray{});

    for (int t = 17; t <= 32; ++t)
        window->Alarms().Evaluate(reading(t, 50, 31));
    EXPECT_EQ(client->Call(R"({"id":6,"cmd":"acknowledge","alarm":"all"})").value("acknowledged").toArray(), QJsonArray{2});
    EXPECT_TRUE(window->Alarms().Alarms()[1].Active()) << "acknowledged, still active";
}

TEST_F(ControlSocketTest, RefusedRequestsChangeNothingAndSayWhatTheWindowWouldHaveShown)
{
    const auto client = Connect();
    // COMX configured and held at 10 %; COMY left unconfigured.
    ASSERT_EQ(client->Call(R"({"id":0,"cmd":"configure","port":"COMX","gas":"Air"})").value("ok"), true);
    ASSERT_EQ(client->Call(R"({"id":0,"cmd":"setpoint","ports":"COMX","percent":10})").value("ok"), true);
    const QString programX = Device("COMX").SegmentProgram;

    struct TCase {
        const char* Request;
        QString ErrorStart;
    };
    const TCase cases[] = {
        {R"({"id":1,"cmd":"setpoint","ports":["COM9"],"percent":50})", "Unknown port: COM9"},
        {R"({"id":1,"cmd":"setpoint","ports":["COMX","COMY"],"percent":50})", "Cannot apply to unconfigured device: Virtual Demo"},
        {R"({"id":1,"cmd":"setpoint","ports":["COMX"],"percent":101})", "Argument percent must be between 0 and 100"},
        {R"({"id":1,"cmd":"stop","ports":["COMX","COM9"]})", "Unknown port: COM9"},
        {R"({"id":1,"cmd":"configure","port":"COMY"})", "No fluid selected for MFC"},
        {R"({"id":1,"cmd":"configure","port":"COMY","gas":"Unobtainium"})", "Unknown gas: Unobtainium"},
        {R"({"id":1,"cmd":"configure","port":"COMY","gas":99999})", "Unknown gas: 99999"},
        {R"({"id":1,"cmd":"configure","port":"COMY","gas":"Air","color":"no colour"})", "Unknown colour: no colour"},
        {R"({"id":1,"cmd":"configure","port":"COMY","gas":"Air","reference":99})", "Unknown reference conditions: 99"},
        {R"({"id":1,"cmd":"configure","port":"COMX","syringe":250})", "Argument syringe is for a pump only"},
        {R"({"id":1,"cmd":"configure","port":"COMX","pressure":0})", "Reference pressure 0 bar refused"},
        {R"({"id":1,"cmd":"configure","port":"COMX","temperature":-273.15})", "Reference temperature -273.15 ºC refused"},
        {R"({"id":1,"cmd":"configure","port":"COMX","unit":"l/h"})", "Unit \"l/h\" refused"},
        {R"({"id":1,"cmd":"configure","port":"COMY","gas":1e300})", "Unknown gas: 1E300"},
        {R"({"id":1,"cmd":"program","port":"COMX","text":" \n "})", "Empty segment program"},
        {R"({"id":1,"cmd":"program","port":"COMX","text":"0 25 Step\n6000000 0 Step"})", "Time out of bounds: 6000000"},
        {R"({"id":1,"cmd":"program","port":"COMX","text":"0 25 Step\n1 abc Step"})", ""},
        {R"({"id":1,"cmd":"program","port":"COM9","text":"0 25 Step"})", "Unknown port: COM9"},
        {R"({"id":1,"cmd":"mixture","recipe":"COM9 50"})", ""},
        {R"({"id":1,"cmd":"add","recipe":"COMX 50","time":0.5})", ""},
        {R"({"id":1,"cmd":"search","unexpected":1})", "Unknown argument for search: unexpected"},
    };
    for (const TCase& test : cases) {
        const std::vector<TDeviceState> before = DeviceStates();
        const QJsonObject reply = client->Call(test.Request);
        EXPECT_EQ(reply.value("ok"), false) << test.Request;
        const QString error = reply.value("error").toString();
        EXPECT_FALSE(error.isEmpty()) << test.Request;
        EXPECT_TRUE(error.startsWith(test.ErrorStart)) << test.Request << " -> " << error.toStdString();
        EXPECT_TRUE(DeviceStates() == before) << test.Request;
        EXPECT_NE(Device("COMX").ThreadMFC, nullptr);
        EXPECT_EQ(Device("COMY").ThreadMFC, nullptr);
    }
    EXPECT_EQ(Device("COMX").SegmentProgram, programX);
    EXPECT_EQ(Device("COMX").Setpoint_pct, 10);
    // A box the window would have shown is in the message log, and no box was shown.
    EXPECT_TRUE(Logged("No fluid selected for MFC"));
    EXPECT_TRUE(Logged("Invalid segment program"));
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(u'|').toStdString();

    // A box open for the operator holds every script off until it is answered.
    {
        QMessageBox box(QMessageBox::NoIcon, "Tessaly", "Something for the operator", QMessageBox::Ok, window.get());
        box.setModal(true);
        box.show();
        ASSERT_TRUE(ServeUntil([] { return QApplication::activeModalWidget() != nullptr; }, 2000));
        const QJsonObject reply = client->Call(R"({"id":2,"cmd":"stop","ports":"COMX"})");
        EXPECT_EQ(reply.value("error"), "Waiting for the operator: Something for the operator");
        EXPECT_EQ(Device("COMX").ControlMode, dcmDirect);
    }

    // A valid recipe is evaluated on the Mixtures page, under its name.
    EXPECT_EQ(client->Call(R"({"id":3,"cmd":"mixture","recipe":"COMX 50","name":"Half air"})").value("ok"), true);
    EXPECT_TRUE(window->Mixtures().MemoMixResult->toPlainText().contains("Half air"));
}

TEST_F(ControlSocketTest, AClientThatGoesMidCommandLeavesTheWindowAndDevicesWhole)
{
    {
        const auto client = Connect();
        ASSERT_EQ(client->Call(R"({"id":0,"cmd":"configure","port":"COMX","gas":"N2"})").value("ok"), true);
        // The reset runs the window's events while the workers stop: the client goes meanwhile.
        client->Send(R"({"id":1,"cmd":"reset"})" "\n");
        client->Socket().flush();
        ASSERT_TRUE(ServeUntil([&] { return !window->centralWidget()->isEnabled() || Device("COMX").ThreadMFC == nullptr; }, 5000));
        client->Close();
    }
    EXPECT_TRUE(ServeUntil([&] { return Device("COMX").ThreadMFC == nullptr && window->centralWidget()->isEnabled(); }, 10000));
    EXPECT_EQ(RowTexts(window->ListViewDevices(), "COMX")[0], "Unknown");
    EXPECT_TRUE(ServeUntil([&] { return window->Control()->ConnectionCount() == 0; }, 2000));

    // The window and the socket serve on.
    const auto next = Connect();
    const QJsonObject reply = next->Call(R"({"id":2,"cmd":"devices"})");
    EXPECT_EQ(Column(reply.value("devices").toArray(), "port"), QStringList({"COMX", "COMY"}));
    EXPECT_EQ(Column(reply.value("devices").toArray(), "state"), QStringList({"Unknown", "Unknown"}));
}

} // namespace
