// Alarms in the window: the banner, the message log, the device's row and acknowledgement
// from the banner and from the list.
#include "DemoControllerReading.h"
#include "WindowTestSupport.h"

#include "devices/AlarmMonitor.h"
#include "ui/AlarmBanner.h"
#include "ui/AlarmList.h"
#include "ui/DeviceListView.h"
#include "ui/MessageLog.h"

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>

namespace {

class AlarmsWindow : public WindowTest {
protected:
    // Readings come from DemoControllerReading; the texts checked below name its device "MFC
    // COMX".
    static TReading Reading(int t, double setpoint, double flow) { return DemoControllerReading(t, setpoint, flow); }
};

TEST_F(AlarmsWindow, ADeviationShowsOnTheBannerInTheLogAndOnTheRowUntilClearedAndAcknowledged)
{
    window->show();
    // Sixteen readings, one a second, with the flow at 31 against 50 asked: long enough for the
    // alarm whose text says 10 s.
    for (int t = 0; t <= 15; ++t)
        window->Alarms().Evaluate(Reading(t, 50, 31));
    const AlarmBanner& banner = window->AlarmBannerView();
    EXPECT_TRUE(banner.isVisible());
    EXPECT_TRUE(banner.Severe());
    EXPECT_EQ(banner.Text(), "1 alarm (1 active): MFC COMX: 31 % flowing, 50 % asked, for 10 s");
    EXPECT_TRUE(window->MemoMain().Text().contains("Alarm raised: MFC COMX: 31 % flowing, 50 % asked, for 10 s"));
    QTreeWidgetItem* row = window->ListViewDevices().RowOfPort(QStringLiteral("COMX"));
    ASSERT_NE(row, nullptr);
    // The alarmed device's row gets a non-default background, which goes back to default once the
    // alarm is cleared and acknowledged.
    EXPECT_NE(row->background(0), QBrush());

    // Acknowledged while active: the banner stays; cleared too: it goes.
    const QList<QPushButton*> buttons = banner.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    // The second of the banner's two buttons acknowledges; the banner stays because the alarm is
    // still active.
    buttons[1]->click();
    EXPECT_TRUE(banner.isVisible());
    // Flow now equals the 30 % asked, which clears the deviation; being both acknowledged and
    // cleared, the alarm leaves the banner.
    window->Alarms().Evaluate(Reading(16, 30, 30));
    EXPECT_FALSE(banner.isVisible());
    EXPECT_EQ(row->background(0), QBrush());
    EXPECT_TRUE(window->MemoMain().Text().contains("Alarm cleared: MFC COMX"));
}

TEST_F(AlarmsWindow, TheListShowsEveryAlarmAndAcknowledgesTheSelectedOne)
{
    for (int t = 0; t <= 15; ++t)
        window->Alarms().Evaluate(Reading(t, 50, 31));
    // Cleared here but never acknowledged, so the banner still shows it until the list
    // acknowledges it.
    window->Alarms().Evaluate(Reading(16, 30, 30));
    AlarmList list(window->Alarms());
    ASSERT_EQ(list.Table().rowCount(), 1);
    EXPECT_EQ(list.Table().item(0, 2)->text(), "alarm");
    EXPECT_FALSE(list.Table().item(0, 3)->text().isEmpty()); // cleared
    EXPECT_TRUE(list.Table().item(0, 4)->text().isEmpty());  // not yet acknowledged
    // isVisibleTo is used because this test never shows the window.
    EXPECT_TRUE(window->AlarmBannerView().isVisibleTo(window.get()));
    list.Table().selectRow(0);
    // The acknowledge button is found by its text among the list's buttons.
    for (QPushButton* button : list.findChildren<QPushButton*>())
        if (button->text() == "Acknowledge")
            button->click();
    EXPECT_FALSE(list.Table().item(0, 4)->text().isEmpty());
    EXPECT_FALSE(window->AlarmBannerView().isVisibleTo(window.get()));
}

} // namespace
