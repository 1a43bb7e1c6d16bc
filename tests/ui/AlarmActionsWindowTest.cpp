// An alarm's action against the simulated controller and pump: a controller whose supply
// cannot pass 30 % is asked for 50 % while the pump doses; once its deviation alarm is raised,
// "stop all" brings both to zero, "zero this device" the controller alone, and either is done
// once.
#include "OperatorWindowTest.h"
#include "SimulatedInstruments.h"

#include "core/UserMessages.h"
#include "devices/AlarmMonitor.h"
#include "ui/pages/DirectControlPage.h"

#include <QMenu>

namespace {

class AlarmActionsWindow : public OperatorWindowTest {
protected:
    // Filled at the end of RunUntilTheAlarm, before the window closes, so the test can check the
    // state the alarm action left behind.
    struct Outcome {
        TDeviceInfo Controller;
        TDeviceInfo Pump;
        // Starts at -1 so that an outcome left unfilled differs from the zero the test expects.
        int ControllerSetpointCounts = -1;
        bool PumpTerminated = false;
        int ActionLines = 0;
    };

    // The focused device.
    void RunDirect(double percent)
    {
        // Sets the desired flow for whichever device has focus, then applies it through the
        // button, as an operator would.
        window->DirectControl().RtDoubleEditDirectControlDesiredFlow->SetValue(percent);
        window->DirectControl().ButtonApplyFlow->click();
    }

    // Counts the "Alarm action, " entries in the message log; the test expects exactly one,
    // showing that the action ran once.
    int ActionLines() const { return int(window->MemoMain().Text().count(QStringLiteral("Alarm action, "))); }

    // Steps run in order: find both simulators, give the pump a syringe and 40 %, give the
    // controller N2 and the alarm action, ask it for 50 %, then jump the clock until the alarm is
    // raised.
    Outcome RunUntilTheAlarm(TAlarmAction action)
    {
        Outcome outcome;
        FastInstruments fast;
        JumpingClock clock;
        const SimulatedControllerAndPump instruments;
        EXPECT_TRUE(instruments.IsOpen());
        ControllerFaults supply;
        // With the supply capped at 30 %, the controller cannot reach the 50 % it is asked for, so
        // the deviation alarm follows.
        supply.SupplyLimitPct = 30;
        instruments.Controller->SetFaults(supply);
        const QString controllerPort = instruments.ControllerHost.PortPath();
        const QString pumpPort = instruments.PumpHost.PortPath();
        // The search is limited to the two simulator ports.
        const SearchOnly search({controllerPort, pumpPort});
        window->MenuEntry(QStringLiteral("Search Devices"))->trigger();
        window->TimerEngine().stop();

        ConfigurePage& configure = window->Configure();
        EXPECT_TRUE(Focus(pumpPort));
        configure.ComboBoxDeviceFluidPump->setCurrentIndex(1);
        configure.EditSyringeSize->SetValue(250);
        configure.ButtonApplyConfiguration->click();
        RunDirect(40);
        EXPECT_TRUE(Focus(controllerPort));
        ChooseGas("N2");
        // findData picks the combo entry whose data is the action's integer value.
        configure.ComboBoxAlarmAction->setCurrentIndex(configure.ComboBoxAlarmAction->findData(int(action)));
        configure.ButtonApplyConfiguration->click();
        RunDirect(50);
        // Waits until the controller holds a nonzero setpoint and the pump is busy, so the alarm's
        // action has something to stop.
        EXPECT_TRUE(RunUntil([&] { return instruments.Controller->SetpointCounts() > 0 && instruments.Pump->Busy(); }));
        // Taken before the alarm, so PumpTerminated counts only terminations that come after it.
        const int pumpStops = instruments.Pump->TerminateCount();

        // The clock jumps ahead between readings, through the settling time and the delay.
        int readings = 0;
        // Adds one per reading published for the controller port only; the bool comparison adds 1
        // or 0.
        const QMetaObject::Connection counting = QObject::connect(&Readings(), &ReadingStream::Published, window.get(),
                                                                  [&](const TReading& reading) { readings += reading.Port == controllerPort; });
        // Each call jumps the clock 2000 ms and waits for a new controller reading, so readings
        // come 2 s apart in clock time.
        const auto nextReading = [&] {
            clock.AdvanceMs(2000);
            const int before = readings;
            return RunUntil([&] { return readings > before; });
        };
        // At most 20 readings, i.e. 40 s of jumped time, stopping at the first raised alarm.
        for (int step = 0; step < 20 && window->Alarms().Alarms().empty(); ++step)
            EXPECT_TRUE(nextReading());
        EXPECT_EQ(window->Alarms().Alarms().size(), 1u);
        EXPECT_TRUE(RunUntil([&] { return instruments.Controller->SetpointCounts() == 0; }));
        // The readings go on: the action is not done again.
        for (int step = 0; step < 3; ++step)
            EXPECT_TRUE(nextReading());
        // The slot captures the local readings counter by reference, so it must be disconnected
        // before the function returns.
        QObject::disconnect(counting);

        outcome.Controller = Device(controllerPort);
        outcome.Pump = Device(pumpPort);
        outcome.ControllerSetpointCounts = instruments.Controller->SetpointCounts();
        outcome.PumpTerminated = instruments.Pump->TerminateCount() > pumpStops;
        outcome.ActionLines = ActionLines();
        // Answers yes to the close question, so the window closes even with the pump still running
        // in the zero-this-device case.
        const QuestionCapture stop(true);
        window->close();
        return outcome;
    }
};

struct Expected {
    TAlarmAction Action;
    bool PumpStopped;
};

// Parameterised by the action and by whether the pump should end up stopped.
class AlarmActionOnTheSimulators : public AlarmActionsWindow, public ::testing::WithParamInterface<Expected> {};

TEST_P(AlarmActionOnTheSimulators, IsDoneOnceOnTheDevicesItNames)
{
    const Outcome outcome = RunUntilTheAlarm(GetParam().Action);
    EXPECT_EQ(outcome.Controller.ControlMode, dcmIdle);
    EXPECT_EQ(outcome.ControllerSetpointCounts, 0);
    // Only "stop all" idles the pump; "zero this device" leaves it in direct control.
    EXPECT_EQ(outcome.Pump.ControlMode, GetParam().PumpStopped ? dcmIdle : dcmDirect);
    EXPECT_EQ(outcome.PumpTerminated, GetParam().PumpStopped);
    EXPECT_EQ(outcome.ActionLines, 1);
}

// StopAll must stop the pump too; ZeroDevice must leave it running.
INSTANTIATE_TEST_SUITE_P(StopAllAndZeroThisDevice, AlarmActionOnTheSimulators,
                         ::testing::Values(Expected{TAlarmAction::StopAll, true}, Expected{TAlarmAction::ZeroDevice, false}));

} // namespace
