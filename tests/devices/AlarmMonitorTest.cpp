// The alarm monitor over readings as the stream hands them on: a deviation raised after its
// delay and cleared, the instrument's condition from its status codes, acknowledgement.
#include "devices/AlarmMonitor.h"

#include "RuntimeTestSupport.h"
#include "core/Clock.h"
#include "devices/MFCThread.h"
#include "tools/ControllerSimulator.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Builds one controller reading. Its time is a fixed start plus `second` seconds, and its port,
// type and name never change, so successive calls feed one device's rules and every alarm text
// below starts with that type, port and name. Asked_pct keeps its default, so the "50 % asked" of
// the first test comes from Setpoint_pct.
TReading Reading(int second, double setpoint, double flow, const QString& mode = QStringLiteral("direct"),
                 const QString& codes = {})
{
    TReading reading;
    reading.Time = QDateTime(QDate(2026, 12, 13), QTime(8, 0)).addSecs(second);
    reading.Port = QStringLiteral("/dev/ttyUSB0");
    reading.Type = QStringLiteral("MFC-A");
    reading.Name = QStringLiteral("Blendor");
    reading.Mode = mode;
    reading.Setpoint_pct = setpoint;
    reading.Flow_pct = flow;
    reading.StatusCodes = codes;
    return reading;
}

// Each AlarmChanged emission is recorded as the change word, a space and the alarm text, so a test
// can compare the whole sequence of raises, clears and acknowledgements in order.
class AlarmMonitorTest : public ::testing::Test {
protected:
    AlarmMonitorTest()
    {
        QObject::connect(&monitor, &AlarmMonitor::AlarmChanged,
                         [this](const TAlarm& alarm, const QString& change) { changes << change + u' ' + alarm.Text; });
    }

    AlarmMonitor monitor;
    QStringList changes;
};

TEST_F(AlarmMonitorTest, ADeviationIsRaisedOnceClearedWhenTheFlowFollowsAndAcknowledged)
{
    // Readings at t = 0..14 show 31 % flowing against 50 % asked. They fall inside the 5 s
    // settling plus the 10 s delay, so nothing is raised yet.
    for (int t = 0; t < 15; ++t)
        monitor.Evaluate(Reading(t, 50, 31));
    EXPECT_TRUE(changes.isEmpty()); // settling (5 s) and the delay (10 s) not yet over
    // By the reading at t = 19 exactly one raise has come. The readings after it repeat the same
    // deviation and add nothing, so a standing alarm is not raised a second time.
    for (int t = 15; t < 20; ++t)
        monitor.Evaluate(Reading(t, 50, 31));
    ASSERT_EQ(changes, QStringList{"raised MFC-A /dev/ttyUSB0 Blendor: 31 % flowing, 50 % asked, for 10 s"});
    // A flow deviation is raised as severe.
    ASSERT_EQ(monitor.Unsettled().size(), 1u);
    EXPECT_TRUE(monitor.Unsettled()[0].Severe);

    // A step the supply cannot give either leaves the alarm standing; a setpoint it can give
    // clears it.
    monitor.Evaluate(Reading(20, 40, 31));
    // A setpoint of 40 with 31 flowing still deviates, so no change is emitted and the alarm
    // stands.
    EXPECT_EQ(changes.size(), 1);
    // With 25 asked and 25 flowing, this very reading clears the alarm. Clearing waits for no
    // delay.
    monitor.Evaluate(Reading(21, 25, 25));
    EXPECT_TRUE(changes.last().startsWith(QStringLiteral("cleared ")));
    // Cleared but not acknowledged: still for the operator to see. Acknowledged at the
    // program's time.
    ASSERT_EQ(monitor.Unsettled().size(), 1u);
    // The program clock is swapped for a fixed one so the acknowledgement time is known; the
    // readings' own times play no part in it. The previous source is put back at once.
    const ClockSource previous = SetClockSource([] { return QDateTime(QDate(2026, 12, 13), QTime(9, 30)); });
    EXPECT_TRUE(monitor.Acknowledge(monitor.Unsettled()[0].Id));
    SetClockSource(previous);
    EXPECT_EQ(monitor.Alarms()[0].Acknowledged, QDateTime(QDate(2026, 12, 13), QTime(9, 30)));
    EXPECT_FALSE(monitor.Acknowledge(1)); // once
    EXPECT_FALSE(monitor.Acknowledge(7)); // none such
    EXPECT_TRUE(monitor.Unsettled().empty());
    // Three changes in all: raised, cleared, and one more for the acknowledgement, which is also
    // announced through AlarmChanged.
    EXPECT_EQ(changes.size(), 3);
}

TEST_F(AlarmMonitorTest, AControllerThatDidNotTakeItsSetpointIsJudgedByWhatItWasAskedAndADemoNotAtAll)
{
    // Sixteen seconds, t = 0..15. Each second carries two readings: the controller's own and a
    // copy marked Demo on another port.
    for (int t = 0; t <= 15; ++t) {
        TReading reading = Reading(t, 0, 0);
        // Setpoint_pct stays 0 but Asked_pct is 45. The rule compares the flow with what was
        // asked, so 0 flowing against 45 asked is a deviation.
        reading.Asked_pct = 45;
        monitor.Evaluate(reading);
        // The same object is changed after its first use, so the demo copy differs only in port
        // and Demo flag. It never raises; the one expected text is the real port's.
        reading.Port = QStringLiteral("COMX");
        reading.Demo = true;
        monitor.Evaluate(reading);
    }
    EXPECT_EQ(changes, QStringList{"raised MFC-A /dev/ttyUSB0 Blendor: 0.0 % flowing, 45 % asked, for 10 s"});
}

TEST_F(AlarmMonitorTest, TheInstrumentsConditionComesFromItsCodesAndAnUnjudgeableReading)
{
    // Each case gives the codes, flow and mode of a single reading and what the monitor must raise
    // from it alone.
    struct Case {
        const char* codes;
        double flow;
        const char* mode;
        const char* raised; // the start of the text raised; empty for none
        bool severe;
    };
    const Case cases[] = {
        {"HLD", 50, "direct", "MFC-A /dev/ttyUSB0 Blendor: does not follow its setpoint: HLD", true},
        {"MOV", 50, "segment", "MFC-A /dev/ttyUSB0 Blendor: MOV", false},
        {"LCK", 50, "direct", "", false},
        {"", std::numeric_limits<double>::quiet_NaN(), "direct",
         "MFC-A /dev/ttyUSB0 Blendor: running, but its flow cannot be told", false},
        {"HLD", 50, "idle", "", false},
    };
    // A fresh monitor per case keeps the cases apart. These monitors are not connected, so
    // `changes` only ever holds the fixture monitor's emissions.
    for (const Case& c : cases) {
        AlarmMonitor fresh;
        // One reading at t = 0 is enough, because a condition is raised at once, without the
        // settling and delay that a deviation waits for.
        fresh.Evaluate(Reading(0, 50, c.flow, QString::fromLatin1(c.mode), QString::fromLatin1(c.codes)));
        const std::vector<TAlarm> alarms = fresh.Unsettled();
        // An empty C string in the table marks a case that must raise nothing.
        if (*c.raised == 0) {
            EXPECT_TRUE(alarms.empty()) << c.codes << " " << c.mode;
            continue;
        }
        ASSERT_EQ(alarms.size(), 1u) << c.codes;
        EXPECT_TRUE(alarms[0].Text.startsWith(QString::fromUtf8(c.raised))) << alarms[0].Text.toStdString();
        EXPECT_EQ(alarms[0].Severe, c.severe) << c.codes;
        // Every raised case is of kind "condition", the NaN flow that cannot be told included.
        EXPECT_EQ(alarms[0].Kind, "condition");
    }

    // The code goes: the condition clears; another comes: a new alarm.
    monitor.Evaluate(Reading(0, 50, 50, QStringLiteral("direct"), QStringLiteral("HLD")));
    // Replacing HLD by EXH gives two changes: the HLD alarm clears and a separate EXH alarm is
    // raised. The reading without codes at t = 2 then clears EXH, making raise, clear, raise,
    // clear.
    monitor.Evaluate(Reading(1, 50, 50, QStringLiteral("direct"), QStringLiteral("EXH")));
    monitor.Evaluate(Reading(2, 50, 50));
    ASSERT_EQ(changes.size(), 4);
    EXPECT_TRUE(changes[1].startsWith(QStringLiteral("cleared ")));
    EXPECT_TRUE(changes[2].contains(QStringLiteral("EXH")));
    EXPECT_TRUE(changes[3].startsWith(QStringLiteral("cleared ")));
    // Both cleared alarms stay unsettled until acknowledged; AcknowledgeAll settles them together.
    monitor.AcknowledgeAll();
    EXPECT_TRUE(monitor.Unsettled().empty());
}

TEST_F(AlarmMonitorTest, ALostInstrumentAndAPumpInErrorOrIdleWhileItShouldDoseRaiseTheirAlarms)
{
    // A communication event carries no name, flow or setpoint. Its alarm text holds only type and
    // port with the note in brackets, and it is raised on the first such reading.
    TReading lost;
    lost.Time = QDateTime(QDate(2026, 12, 13), QTime(8, 0));
    lost.Port = QStringLiteral("/dev/ttyUSB0");
    lost.Type = QStringLiteral("MFC-A");
    lost.Event = CommunicationEvent;
    lost.Note = QStringLiteral("No reply");
    monitor.Evaluate(lost);
    ASSERT_EQ(changes, QStringList{"raised MFC-A /dev/ttyUSB0: no communication (No reply)"});
    // Answering again, through a reading or the worker's own word, clears it.
    monitor.Evaluate(Reading(1, 0, 0, QStringLiteral("idle")));
    EXPECT_TRUE(changes.last().startsWith(QStringLiteral("cleared ")));
    monitor.Evaluate(lost);
    // The same event with CommunicationRestored as its note clears the second loss, so the changes
    // run raise, clear, raise, clear.
    lost.Note = CommunicationRestored;
    monitor.Evaluate(lost);
    EXPECT_EQ(changes.size(), 4);
    EXPECT_TRUE(changes.last().startsWith(QStringLiteral("cleared ")));

    // Builds a pump reading on a second port. It has no flow value and no name, only status and
    // error texts, and its setpoint is 20 unless one is given.
    const auto pump = [](int t, const QString& status, const QString& error, double setpoint = 20) {
        TReading reading = Reading(t, setpoint, NoValue);
        reading.Port = QStringLiteral("/dev/ttyUSB1");
        reading.Type = QStringLiteral("Pump");
        reading.Name.clear();
        reading.Pump = true;
        reading.PumpStatus = status;
        reading.PumpError = error;
        return reading;
    };
    changes.clear();
    monitor.Evaluate(pump(0, QStringLiteral("Busy, No error"), {}));
    // An error text raises a severe alarm on the first reading.
    monitor.Evaluate(pump(1, QStringLiteral("Ready, Syringe overload"), QStringLiteral("syringe overload")));
    ASSERT_EQ(changes, QStringList{"raised Pump /dev/ttyUSB1: pump error: syringe overload"});
    EXPECT_TRUE(monitor.Unsettled().back().Severe);
    monitor.Evaluate(pump(2, QStringLiteral("Busy, No error"), {}));
    EXPECT_TRUE(changes.last().startsWith(QStringLiteral("cleared ")));

    // Ready while it should dose: a warning once it lasts the delay; not for a setpoint of 0.
    changes.clear();
    // Ready from t = 3 through t = 12 raises nothing. The raise comes at t = 13, ten seconds after
    // the first Ready reading.
    for (int t = 3; t < 13; ++t)
        monitor.Evaluate(pump(t, QStringLiteral("Ready, No error"), {}));
    EXPECT_TRUE(changes.isEmpty());
    monitor.Evaluate(pump(13, QStringLiteral("Ready, No error"), {}));
    ASSERT_EQ(changes, QStringList{"raised Pump /dev/ttyUSB1: not busy while it should dose (Ready, No error)"});
    EXPECT_FALSE(monitor.Unsettled().back().Severe);
    // The same Ready status with setpoint 0 clears the warning, since nothing is to be dosed.
    monitor.Evaluate(pump(14, QStringLiteral("Ready, No error"), {}, 0));
    EXPECT_TRUE(changes.last().startsWith(QStringLiteral("cleared ")));
}

TEST_F(AlarmMonitorTest, EachDeviceIsWatchedUnderTheSettingsItsReadingsCarry)
{
    // Every reading carries its own alarm settings and a "No reply" note. Only one given a
    // CommunicationEvent would count as a lost instrument.
    const auto reading = [](int t, const TAlarmSettings& settings, const QString& event = {}) {
        TReading r = Reading(t, 50, 31);
        r.Alarm = settings;
        r.Event = event;
        r.Note = QStringLiteral("No reply");
        return r;
    };
    // With settling 0 and delay 2, the deviation seen from t = 0 is raised at t = 2, once it has
    // lasted two seconds.
    TAlarmSettings quick;
    quick.Limits.SettlingS = 0;
    quick.Limits.DelayS = 2;
    for (int t = 0; t < 2; ++t)
        monitor.Evaluate(reading(t, quick));
    EXPECT_TRUE(changes.isEmpty());
    monitor.Evaluate(reading(2, quick));
    ASSERT_EQ(changes.size(), 1);

    // Switched off for the run: what it had is cleared, and nothing more is raised, not even
    // a lost instrument.
    TAlarmSettings off = quick;
    off.Enabled = false;
    // The first reading with alarms disabled clears the standing deviation at once.
    monitor.Evaluate(reading(3, off));
    ASSERT_EQ(changes.size(), 2);
    EXPECT_TRUE(changes[1].startsWith(QStringLiteral("cleared ")));
    for (int t = 4; t < 30; ++t)
        monitor.Evaluate(reading(t, off));
    // Even a communication event raises nothing while the settings are off.
    monitor.Evaluate(reading(30, off, CommunicationEvent));
    EXPECT_EQ(changes.size(), 2);

    // Back on with a longer delay: the rule starts over under it.
    TAlarmSettings slow = quick;
    slow.Limits.DelayS = 5;
    // Re-enabled at t = 31 with delay 5, the deviation is timed afresh from t = 31. So t = 31..35
    // stay quiet and t = 36 raises.
    for (int t = 31; t < 36; ++t)
        monitor.Evaluate(reading(t, slow));
    EXPECT_EQ(changes.size(), 2);
    monitor.Evaluate(reading(36, slow));
    EXPECT_EQ(changes.size(), 3);
}

// A rehearsal of an emptying cylinder: the simulated controller cannot pass 30 % of its full
// scale, a real worker reads it and the stream hands its readings to the monitor.
TEST(AlarmMonitorOnTheSimulator, ASupplyLimitedControllerRaisesAfterTheDelayAndClearsWhenTheSetpointIsWithinReach)
{
    // DevicesLocal is global, so it is reset here and again at the end to keep this test's record
    // out of other tests.
    ResetDevicesLocal();
    const FastInstruments fast;
    auto controller = std::make_shared<ControllerSimulator>(ControllerSimulatorOptions{.TimeScale = 0.01});
    ControllerFaults supply;
    // The cap makes the 50 % setpoint unreachable. The flow stays at 30 %, which is the deviation
    // the monitor must raise.
    supply.SupplyLimitPct = 30;
    controller->SetFaults(supply);
    SimulatorHost host(controller);
    ASSERT_TRUE(host.IsOpen());
    TDeviceInfo mfc = MakeControllerRecord(dtMFCA, QStringLiteral("142001"), QStringLiteral("Blendor"), 0xffff0000, 5000);
    mfc.COMPort = host.PortPath();
    mfc.ControlMode = dcmDirect;
    // Readings arrive on the real clock; the device's limits are cut to fit a test. The
    // stream hands them on with its readings.
    TAlarmLimits& limits = mfc.Alarm.Limits;
    // These limits mean the raise may come no earlier than 1000 × (0.3 + 0.6) = 900 ms after the
    // controller is first asked for 50 %.
    limits.SettlingS = 0.3;
    limits.DelayS = 0.6;
    DevicesLocal = {mfc};

    AlarmMonitor monitor;
    // Follow ties the monitor to the reading stream, so every published reading is evaluated
    // without a direct Evaluate call.
    monitor.Follow(Readings());
    std::vector<std::pair<TAlarm, QString>> changes;
    QObject::connect(&monitor, &AlarmMonitor::AlarmChanged,
                     [&](const TAlarm& alarm, const QString& change) { changes.emplace_back(alarm, change); });
    QDateTime firstAtFifty;
    QDateTime last;
    // The watcher records when a reading of this port first shows 50 % asked, which is the start
    // the timing is measured from. It also records the time of the latest reading.
    const QMetaObject::Connection watch = QObject::connect(&Readings(), &ReadingStream::Published, [&](const TReading& r) {
        if (!firstAtFifty.isValid() && r.Port == mfc.COMPort && std::abs(r.Asked_pct - 50) < 0.01)
            firstAtFifty = r.Time;
        last = r.Time;
    });

    auto worker = std::make_unique<TMFCThread>();
    worker->Port = mfc.COMPort;
    worker->MFC = std::make_unique<TAlicatMFC>();
    worker->MFC->SetDeviceID('A');
    worker->MFC->COM().SetPort(mfc.COMPort.toLatin1());
    worker->MFC->COM().SetBaudRate(19200);
    worker->GUIOut.DeviceStatus.GasID = 8;
    // The setpoint is set before start so the worker's first command already asks 50 %.
    worker->GUIOut.DeviceStatus.Setpoint_pct = 50;
    worker->start();

    // Wait for the first change. It must be a single raise of kind deviation on this port, with
    // the capped and asked values in its text.
    ASSERT_TRUE(ServeUntil([&] { return !changes.empty(); }, 10000));
    ASSERT_EQ(changes.size(), 1u);
    const TAlarm raised = changes[0].first;
    EXPECT_EQ(changes[0].second, QStringLiteral("raised"));
    EXPECT_EQ(raised.Kind, QStringLiteral("deviation"));
    EXPECT_EQ(raised.Port, mfc.COMPort);
    EXPECT_TRUE(raised.Text.contains(QStringLiteral("30 % flowing, 50 % asked"))) << raised.Text.toStdString();
    ASSERT_TRUE(firstAtFifty.isValid());
    EXPECT_GE(firstAtFifty.msecsTo(raised.Raised), qint64(1000 * (limits.SettlingS + limits.DelayS)))
        << "not before the settling time and the delay";

    // 25 % is within the 30 % cap, so the flow can follow, and the same alarm, with the same Id,
    // clears.
    worker->GUIOut.DeviceStatus.Setpoint_pct = 25;
    ASSERT_TRUE(ServeUntil([&] { return changes.size() > 1; }, 10000));
    EXPECT_EQ(changes[1].second, QStringLiteral("cleared"));
    EXPECT_EQ(changes[1].first.Id, raised.Id);
    // Cleared once the flow was within reach of 25 %; past settling and delay it stays so.
    const QDateTime cleared = changes[1].first.Cleared;
    // Wait until the latest reading is more than 2000 × 0.9 = 1800 ms past the clear. That is long
    // enough for a new raise to have come, and none may have.
    ASSERT_TRUE(ServeUntil([&] { return cleared.msecsTo(last) > 2000 * (limits.SettlingS + limits.DelayS); }, 10000));
    EXPECT_EQ(changes.size(), 2u);

    // After the worker stops, processEvents delivers readings still queued, so a raise during
    // shutdown would still be counted.
    worker->GUIOut.ToTerminate = true;
    ASSERT_TRUE(ServeUntil([&] { return worker->GUIIn.IsTerminated; }, 5000));
    QCoreApplication::processEvents();
    // The watcher captures locals by reference; disconnecting it keeps later publications from
    // touching them once the test returns.
    QObject::disconnect(watch);
    EXPECT_EQ(changes.size(), 2u) << "nothing raised on the way out";
    ResetDevicesLocal();
}

} // namespace
