// The bench set-up through the window: saved at close and offered at the next start, saved and
// loaded through the control socket, and a file the window refuses as a whole.
#include "ControlClient.h"
#include "OperatorWindowTest.h"
#include "SimulatedInstruments.h"

#include "core/DataFolders.h"
#include "core/UserMessages.h"
#include "ui/BenchSetupFiles.h"
#include "ui/OperatorInput.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

namespace {

// Restart keeps the data folder, so each new window sees the set-up files the closed one wrote.
class BenchSetupWindow : public OperatorWindowTest {
protected:
    // Closes the window and starts the program again on the same data folder.
    void Restart()
    {
        {
            // The operator confirms stopping the devices that run.
            const QuestionCapture stop(true);
            // The QuestionCapture is scoped to the close alone, so later questions go to captures
            // the tests set up themselves.
            ASSERT_TRUE(window->close());
        }
        // The old window is destroyed and the devices reset before a new TGUIF is built on the
        // same folder.
        window.reset();
        ResetDevicesLocal();
        window = std::make_unique<TGUIF>();
        window->TimerEngine().stop();
        // Sleeps are recorded instead of waited out, so the engine does not block the test.
        window->Engine().SetSleep([this](int ms) { sleeps.push_back(ms); });
        // Runs the events queued while the new window started, before the test goes on.
        QCoreApplication::processEvents();
    }

    std::unique_ptr<ControlClient> Connect()
    {
        const QString path = Folder() + QStringLiteral("/control.sock");
        EXPECT_TRUE(window->OpenControlSocket(path));
        // The client waits through RunUntil, so the window's event loop keeps running while a
        // reply is awaited.
        return std::make_unique<ControlClient>(
            path, [this](const std::function<bool()>& done, int timeoutMs) { return RunUntil(done, timeoutMs); });
    }

    static QString ReadText(const QString& path)
    {
        QFile file(path);
        // Yields an empty string when the file cannot be opened, so a missing file shows up as a
        // failed contains check.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    static void WriteText(const QString& path, const QString& text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
};

// The controller is named, programmed and started and the pump set to 40 %; after a restart
// nothing is offered until a search finds the instruments, and the restored set-up leaves both
// idle.
TEST_F(BenchSetupWindow, TheSetUpSavedAtCloseIsRestoredAfterARestartAndASearchWithoutRunningAnything)
{
    FastInstruments fast;
    const SimulatedControllerAndPump instruments;
    ASSERT_TRUE(instruments.IsOpen());
    const QString c = instruments.ControllerHost.PortPath();
    const QString p = instruments.PumpHost.PortPath();
    const SearchOnly search({c, p});
    {
        const auto client = Connect();
        for (const QString& request :
             {QStringLiteral(R"({"id":1,"cmd":"search"})"),
              QStringLiteral(R"({"id":1,"cmd":"configure","port":"%1","gas":"N2","reference":2,"name":"Cathode","color":"Aqua"})").arg(c),
              QStringLiteral(R"({"id":1,"cmd":"configure","port":"%1","gas":"H2O","syringe":250})").arg(p),
              QStringLiteral(R"({"id":1,"cmd":"program","port":"%1","text":"0 25 Step\r\n1 75 Step"})").arg(c),
              QStringLiteral(R"({"id":1,"cmd":"start","ports":["%1"]})").arg(c),
              QStringLiteral(R"({"id":1,"cmd":"setpoint","ports":["%1"],"percent":40})").arg(p)}) {
            const QJsonObject reply = client->Call(request.toUtf8());
            ASSERT_EQ(reply.value("ok"), true) << request.toStdString() << reply.value("error").toString().toStdString();
        }
        // Waits until both instruments actually run before the set-up is saved at close.
        ASSERT_TRUE(RunUntil([&] { return instruments.Controller->SetpointCounts() == 16000 && instruments.Pump->Busy(); }));
        // The socket is closed before the restart, which creates a new window.
        window->CloseControlSocket();
    }
    // Copied before Restart, because Device reads from the window that is about to be replaced.
    const TDeviceInfo controllerBefore = Device(c);
    const TDeviceInfo pumpBefore = Device(p);
    Restart();
    // After the restart, the controller's setpoint is back at zero and the pump is idle.
    ASSERT_TRUE(RunUntil([&] { return instruments.Controller->SetpointCounts() == 0 && !instruments.Pump->Busy(); }));

    const QuestionCapture yes(true);
    QCoreApplication::processEvents();
    // No question before the search, because none of the set-up's instruments has been found yet.
    EXPECT_TRUE(yes.Texts().isEmpty()) << "none of its instruments is there before the search";
    window->MenuEntry(QStringLiteral("Search Devices"))->trigger();
    ASSERT_EQ(yes.Texts().size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^Restore the bench set-up of \d{4}-\d\d-\d\d \d\d:\d\d\?$)"))
                    .match(yes.Texts()[0])
                    .hasMatch())
        << yes.Texts()[0].toStdString();

    const TDeviceInfo controller = Device(c);
    EXPECT_EQ(controller.NameRole, QStringLiteral("Cathode"));
    EXPECT_EQ(controller.FluidID, controllerBefore.FluidID);
    EXPECT_EQ(controller.FlowUnitUser.Name, controllerBefore.FlowUnitUser.Name);
    EXPECT_EQ(controller.FlowUnitUser.Temperature, 0);
    EXPECT_EQ(controller.Color, controllerBefore.Color);
    EXPECT_EQ(controller.SegmentProgram, QStringLiteral("0 25 Step\r\n1 75 Step"));
    const TDeviceInfo pump = Device(p);
    EXPECT_EQ(pump.FluidID, pumpBefore.FluidID);
    EXPECT_EQ(pump.SyringeSizeuL, 250);
    EXPECT_EQ(pump.Setpoint_gui, 40);
    for (const TDeviceInfo& device : {controller, pump})
        EXPECT_EQ(device.ControlMode, dcmIdle) << "restored as configured, not running";
    // The predicate is never true, so this only runs events for 300 ms, time enough for any start
    // to reach the simulators.
    RunUntil([] { return false; }, 300);
    EXPECT_EQ(instruments.Controller->SetpointCounts(), 0);
    EXPECT_FALSE(instruments.Pump->Busy());
    EXPECT_TRUE(Logged(QStringLiteral("Bench set-up applied to: Cathode")));
    EXPECT_FALSE(Logged(QStringLiteral("Instruments of the bench set-up not found")));
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(u'|').toStdString();
    EXPECT_TRUE(window->close()) << "the restored devices' workers end with the window";
}

// The demo devices COMX and COMY are saved, then reloaded with one serial changed and, later, with
// a field that cannot be read.
TEST_F(BenchSetupWindow, TheSocketSavesAndLoadsAndAFaultyFileIsRefusedAsAWhole)
{
    const auto client = Connect();
    const QString path = Folder() + QStringLiteral("/bench.txt");
    QJsonObject reply = client->Call(QStringLiteral(R"({"id":1,"cmd":"save_setup","path":"%1"})").arg(path).toUtf8());
    ASSERT_EQ(reply.value("ok"), true) << reply.value("error").toString().toStdString();
    const QString saved = ReadText(path);
    ASSERT_TRUE(saved.contains(QStringLiteral("serial = 1234567\n"))) << saved.toStdString();

    // One demo device's instrument replaced by another: each side is named.
    QString edited = saved;
    // The changed serial matches no instrument, so one device is applied, one is not found, and
    // COMY is reported as missing from the set-up.
    edited.replace(QStringLiteral("serial = 1234567\n"), QStringLiteral("serial = 7654321\n"));
    edited.replace(QStringLiteral("name = Demo"), QStringLiteral("name = Renamed"));
    WriteText(path, edited);
    reply = client->Call(QStringLiteral(R"({"id":2,"cmd":"load_setup","path":"%1"})").arg(path).toUtf8());
    ASSERT_EQ(reply.value("ok"), true) << reply.value("error").toString().toStdString();
    EXPECT_EQ(reply.value("applied").toArray().size(), 1);
    EXPECT_EQ(reply.value("not_found").toArray().size(), 1);
    EXPECT_TRUE(reply.value("not_found").toArray()[0].toString().contains(QStringLiteral("7654321")));
    EXPECT_TRUE(reply.value("not_in_setup").toArray()[0].toString().contains(QStringLiteral("COMY")));

    const QString before = Device(QStringLiteral("COMX")).NameRole;
    // Every name is changed and direct_setpoint made non-numeric; refusal of the whole file means
    // the new names must not appear either.
    WriteText(path, QString(edited).replace(QStringLiteral("name = "), QStringLiteral("name = Other ")).replace(
                        QStringLiteral("direct_setpoint = 0\n"), QStringLiteral("direct_setpoint = zero\n")));
    // The file question is answered with the path, and the previous handler is restored right
    // after the menu entry runs.
    const InputHandler previous = SetInputHandler([&](const TInputRequest&) { return std::optional<QString>(path); });
    window->MenuEntry(QStringLiteral("Load software state…"))->trigger();
    SetInputHandler(previous);
    // Exactly one message, naming the file and the field that could not be read.
    ASSERT_EQ(messages.Texts().size(), 1);
    EXPECT_TRUE(messages.Texts()[0].startsWith(QStringLiteral("The bench set-up ") + QDir::toNativeSeparators(path)))
        << messages.Texts()[0].toStdString();
    EXPECT_TRUE(messages.Texts()[0].contains(QStringLiteral("field \"direct_setpoint\"")));
    EXPECT_EQ(Device(QStringLiteral("COMX")).NameRole, before) << "nothing of a refused file is applied";
    window->CloseControlSocket();
}

TEST_F(BenchSetupWindow, TheDemoDevicesSetUpIsOfferedAtOnceAtTheNextStart)
{
    Restart();
    // The first restart saved the demo devices' set-up at close; its file name contains " set-up
    // ".
    const QString closing = EarlierSetUpPath();
    ASSERT_FALSE(closing.isEmpty());
    EXPECT_TRUE(QFileInfo(closing).fileName().contains(QStringLiteral(" set-up ")));
    // Another close saves beside the first file, and its set-up is the one offered.
    const QuestionCapture no(false);
    Restart();
    ASSERT_EQ(no.Texts().size(), 1);
    EXPECT_TRUE(no.Texts()[0].startsWith(QStringLiteral("Restore the bench set-up of ")));
    EXPECT_TRUE(QFileInfo::exists(closing));
    EXPECT_NE(EarlierSetUpPath(), closing);
}

} // namespace
