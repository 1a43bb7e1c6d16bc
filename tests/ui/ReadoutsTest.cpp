// The live readouts: what a tile shows of a reading, the strip following the configured
// devices, and a tile of the window following the device's readings.
#include "WindowTestSupport.h"

#include "ServeUntil.h"
#include "core/UserMessages.h"
#include "devices/MFCThread.h"
#include "ui/DeviceListView.h"
#include "ui/Readouts.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <cmath>

namespace {

TReadout Device(const QString& port, const QColor& color, const QString& title, const QString& flow = {})
{
    TReadout readout;
    readout.Port = port;
    readout.Color = color;
    readout.Title = title;
    readout.Flow = flow;
    return readout;
}

TEST(Readouts, ATileShowsTheReadingsFiguresAndAQuestionMarkForWhatItLacks)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TReading controller;
    controller.Port = QStringLiteral("/dev/ttyUSB0");
    controller.Name = QStringLiteral("MFC-A");
    controller.UserFlow = 229.1234;
    controller.UserUnit = QStringLiteral("ml/min");
    controller.Flow_pct = 50.01;
    controller.Setpoint_pct = 50;
    controller.Pressure = 1.013;
    controller.PressureUnit = QStringLiteral("barA");
    controller.Temperature_C = 22.5;
    controller.Mode = QStringLiteral("direct");
    controller.StatusCodes = QStringLiteral("LCK");

    TReadout readout = ReadoutOf(controller, Qt::red);
    EXPECT_EQ(readout.Title, "MFC-A /dev/ttyUSB0");
    EXPECT_EQ(readout.Flow, "229.12");
    EXPECT_EQ(readout.Unit, "ml/min");
    EXPECT_EQ(readout.Lines, "50.010 % of full scale, setpoint 50.000 %\n1.013 barA, 22.500 °C");
    EXPECT_EQ(readout.State, "direct · LCK");

    // A flow the program cannot tell in the operator's unit is no number.
    controller.UserFlow = NoValue;
    controller.Pressure = NoValue;
    readout = ReadoutOf(controller, Qt::red);
    EXPECT_EQ(readout.Flow, "?");
    EXPECT_TRUE(readout.Lines.contains(QStringLiteral("? barA")));

    TReading pump;
    pump.Port = QStringLiteral("/dev/ttyUSB1");
    pump.Pump = true;
    pump.Type = QStringLiteral("Pump");
    pump.DosePlanned_ulpm = 125.678;
    pump.DoseWanted_ulpm = 125;
    pump.Setpoint_pct = 5;
    pump.PumpStatus = QStringLiteral("dosing");
    readout = ReadoutOf(pump, Qt::blue);
    EXPECT_EQ(readout.Title, "Pump /dev/ttyUSB1");
    EXPECT_EQ(readout.Flow, "125.68");
    EXPECT_EQ(readout.Unit, "µl/min planned");
    EXPECT_EQ(readout.Lines, "Setpoint 5.000 %\nWanted 125.00 µl/min");
    EXPECT_EQ(readout.State, "dosing");
    QLocale::setDefault(saved);
}

TEST(Readouts, TheStripKeepsEachTilesLastReadingAndTellsWhichTileWasClicked)
{
    ReadoutStrip strip;
    strip.resize(600, 100);
    strip.show();
    strip.SetDevices({Device("A", Qt::red, "MFC A"), Device("B", Qt::blue, "Pump B")});
    ASSERT_EQ(strip.Count(), 2);
    strip.Update(Device("A", Qt::red, "MFC A", "12.5"));
    EXPECT_EQ(strip.Tile("A")->findChild<QLabel*>(QStringLiteral("ReadoutFlow"))->text(), "12.5");

    // The device's look changes, its reading stays; a device no longer given goes.
    strip.SetDevices({Device("A", Qt::green, "Blendor A")});
    ASSERT_EQ(strip.Count(), 1);
    EXPECT_EQ(strip.Tile("B"), nullptr);
    EXPECT_EQ(strip.Tile("A")->Shown().Flow, "12.5");
    EXPECT_EQ(strip.Tile("A")->Shown().Title, "Blendor A");

    // An active alarm shows on its device's tile until it clears, whatever readings come.
    strip.SetAlarms({{QStringLiteral("A"), QStringLiteral("MFC A: 31 % flowing, 50 % asked, for 10 s")}});
    strip.Update(Device("A", Qt::green, "Blendor A", "13.0"));
    EXPECT_EQ(strip.Tile("A")->findChild<QLabel*>(QStringLiteral("ReadoutState"))->text(),
              "Alarm: MFC A: 31 % flowing, 50 % asked, for 10 s");
    strip.SetAlarms({});
    EXPECT_TRUE(strip.Tile("A")->findChild<QLabel*>(QStringLiteral("ReadoutState"))->text().isEmpty());

    // Readings that come faster than the strip shows them: the newest is shown once the
    // interval is over, in the device's look of then.
    strip.Update(Device("A", Qt::green, "Blendor A", "13.5"));
    strip.Update(Device("A", Qt::green, "Blendor A", "14.0"));
    strip.SetDevices({Device("A", Qt::yellow, "Cathode")});
    EXPECT_TRUE(ServeUntil([&] { return strip.Tile("A")->Shown().Flow == "14.0"; }, 2000));
    EXPECT_EQ(strip.Tile("A")->Shown().Title, "Cathode");

    QStringList clicked;
    QObject::connect(&strip, &ReadoutStrip::DeviceClicked, [&](const QString& port) { clicked << port; });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip.Tile("A"), &press);
    EXPECT_EQ(clicked, QStringList{"A"});
}

class ReadoutsWindow : public WindowTest {};

TEST_F(ReadoutsWindow, ARunningDeviceGetsATileThatFollowsItsReadingsAndFocusesItWhenClicked)
{
    window->Engine().SetSleep([](int) {});
    TDeviceInfo& comx = DevicesLocal[0];
    ASSERT_TRUE(comx.StartThread());
    ReadoutStrip& strip = window->Readouts();
    const auto tile = [&] { return strip.Tile(QStringLiteral("COMX")); };
    // The tile appears with the worker's first reading and shows its percent of full scale.
    ASSERT_TRUE(ServeUntil([&] { return tile() && !tile()->Shown().Lines.startsWith(u'?'); }, 5000));
    EXPECT_EQ(strip.Count(), 1);
    EXPECT_TRUE(tile()->Shown().Lines.contains(QStringLiteral("% of full scale")));

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tile(), &press);
    EXPECT_EQ(window->ListViewDevices().FocusedPort(), "COMX");
    // Closed while the demo device runs its program: the operator confirms stopping it.
    const QuestionCapture stop(true);
    ASSERT_TRUE(window->close());
}

} // namespace
