// Which alarm changes lead to an action: only the raise of an alarm (never a warning) of a
// device with an action, and that once.
#include "devices/AlarmActions.h"

#include <gtest/gtest.h>

namespace {

// Each case builds a fresh AlarmActions with a log callback and records both of its signals. Only
// a raised severe alarm whose action is not None may emit a signal and log a line.
TEST(AlarmActions, OnlyARaisedAlarmOfADeviceWithAnActionIsActedOn)
{
    struct Case {
        const char* change;
        bool severe;
        TAlarmAction action;
        const char* done; // "" for nothing
    };
    const Case cases[] = {
        {"raised", true, TAlarmAction::StopAll, "stop all"},
        {"raised", true, TAlarmAction::ZeroDevice, "zero /dev/ttyUSB0"},
        {"raised", true, TAlarmAction::None, ""},
        {"raised", false, TAlarmAction::StopAll, ""},
        {"cleared", true, TAlarmAction::StopAll, ""},
        {"acknowledged", true, TAlarmAction::ZeroDevice, ""},
    };
    for (const Case& c : cases) {
        QStringList logged;
        AlarmActions actions([&](const QString& line) { logged << line; });
        QStringList done;
        // ZeroDevice must ask to zero the alarm's own port.
        QObject::connect(&actions, &AlarmActions::ZeroAsked, [&](const QString& port) { done << "zero " + port; });
        QObject::connect(&actions, &AlarmActions::StopAllAsked, [&] { done << QStringLiteral("stop all"); });
        TAlarm alarm;
        alarm.Port = QStringLiteral("/dev/ttyUSB0");
        alarm.Severe = c.severe;
        alarm.Action = c.action;
        alarm.Text = QStringLiteral("MFC-A /dev/ttyUSB0: 31 % flowing, 50 % asked, for 10 s");
        // The change arrives as text. "cleared" and "acknowledged" never act, even for a severe
        // alarm with an action.
        actions.AlarmChanged(alarm, QString::fromLatin1(c.change));
        const QString expected = QString::fromLatin1(c.done);
        EXPECT_EQ(done, expected.isEmpty() ? QStringList() : QStringList{expected}) << c.change << " " << c.done;
        // With nothing done, nothing at all may be logged.
        if (expected.isEmpty()) {
            EXPECT_TRUE(logged.isEmpty());
            continue;
        }
        ASSERT_EQ(logged.size(), 1);
        // The single log line names the action through AlarmActionText and repeats the alarm text.
        EXPECT_EQ(logged[0], QStringLiteral("Alarm action, ") + AlarmActionText(c.action) + QStringLiteral(": ") + alarm.Text);
    }
}

} // namespace
