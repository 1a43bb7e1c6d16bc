/*
 * Checks that a bench setup written to text by BenchSetupText reads back through ReadBenchSetup as
 * an equal setup, and that a single fault anywhere in the text makes ReadBenchSetup refuse the
 * whole file. ExampleSetup builds one setup with three instruments and a recipe. The round-trip
 * test also rewrites the line ends and inserts a comment line. The fault test edits one piece of
 * the written text at a time and checks the line number, field and reason that come back.
 */
#include "QStringPrinter.h"

#include "core/BenchSetup.h"
#include "core/ColorNames.h"

#include <gtest/gtest.h>

namespace {

// Builds a setup that covers both instrument shapes: a controller with a named colour, segments
// and reference conditions, and a pump with a numeric colour, no fluid and a syringe size. A third
// instrument is copied from the controller and switched to grams with no segments. The recipe
// holds an empty line between two entries, so blank recipe lines are part of the round trip.
TBenchSetup ExampleSetup()
{
    TBenchSetup setup;
    // QDateTime equality compares instants, so the one-hour offset is checked on its own after
    // reading to show the offset itself is kept.
    setup.Saved = QDateTime(QDate(2026, 12, 13), QTime(14, 5, 7), Qt::OffsetFromUTC, 3600);
    TBenchInstrument controller;
    controller.Serial = QStringLiteral("A M05 Serial Number 142002");
    controller.Type = QStringLiteral("MFC-B");
    controller.Name = QStringLiteral("Blendor 1 = line B");
    controller.Color = NamedColor::Red;
    controller.FluidID = 8;
    controller.Unit = QStringLiteral("ml/min");
    controller.ReferenceTemperatureC = 0;
    controller.ReferencePressure_BarA = 1.01325;
    // Seventeen significant digits: the exact equality after reading holds only if the text keeps
    // every digit the double needs.
    controller.DirectSetpoint = 12.345678901234567;
    controller.Segments = {QStringLiteral("0 25 Step"), QStringLiteral("1 75 Ramp")};
    TBenchInstrument pump;
    pump.Serial = QStringLiteral("23011001");
    pump.Type = QStringLiteral("Pump");
    pump.Name = QStringLiteral("Dampor");
    pump.Color = 0xFF123456;
    // FluidID 8 is written as "gas = N2" and -1 as "fluid = none", as the text checks in the
    // round-trip test expect.
    pump.FluidID = -1;
    pump.Syringe_ul = 250;
    pump.FluidTemperatureC = 21;
    pump.DirectSetpoint = 40;
    // Copied from the controller, so it needs its own serial; the reader refuses two instruments
    // with one serial number, as a fault case shows.
    TBenchInstrument demo = controller;
    demo.Serial = QStringLiteral("123456");
    demo.Type = QStringLiteral("MFC");
    demo.UnitInGrams = true;
    demo.Unit = QStringLiteral("g/min");
    demo.Segments.clear();
    setup.Instruments = {controller, pump, demo};
    setup.Recipe = {QStringLiteral("COM6 50"), QString(), QStringLiteral("COM7 12.5 R")};
    return setup;
}

TEST(BenchSetup, ASavedSetUpReadsBackAsTheSameSetUp)
{
    const TBenchSetup setup = ExampleSetup();
    const QString text = BenchSetupText(setup);
    EXPECT_TRUE(text.contains(QStringLiteral("\nversion = 1\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\ngas = N2\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nfluid = none\n"))) << text.toStdString();
    const TBenchSetupReading reading = ReadBenchSetup(text);
    // On failure, prints the line, field and reason the reader gives.
    ASSERT_TRUE(reading.Setup) << reading.Line << " " << reading.Field.toStdString() << ": " << reading.Reason.toStdString();
    EXPECT_EQ(*reading.Setup, setup);
    EXPECT_EQ(reading.Setup->Saved.offsetFromUtc(), 3600);
    // Windows line ends and comments read alike.
    QString edited = text;
    // Every line end becomes CR LF, and a "#" comment line goes before the first instrument
    // section; the reading must still equal the setup.
    edited.replace(u'\n', QStringLiteral("\r\n"));
    edited.insert(edited.indexOf(QStringLiteral("[instrument]")), QStringLiteral("# the mixer\r\n"));
    EXPECT_EQ(ReadBenchSetup(edited).Setup, setup);
}

TEST(BenchSetup, AFaultAnywhereRefusesTheWholeFileNamingItsLineAndField)
{
    const QString good = BenchSetupText(ExampleSetup());
    // Counts the newlines before the first occurrence of a text, giving the 1-based line on which
    // that text starts in the unedited file.
    const auto lineOf = [&](const QString& start) { return int(good.left(good.indexOf(start)).count(u'\n')) + 1; };
    // Each case replaces one piece of the good text and names the field and a part of the reason
    // the reader must report.
    const struct {
        QString replaced;
        QString by;
        const char* field;
        const char* reason;
    } cases[] = {
        {"gas = N2", "gas N2", "gas N2", "no \"field = value\" line"},
        {"gas = N2", "gas = Unobtainium", "gas", "unknown gas or fluid \"Unobtainium\""},
        {"unit_type = volume", "unit_type = furlongs", "unit_type", "does not convert"},
        {"syringe_ul = 250", "syringe_ul = 251", "syringe_ul", "no syringe of 251"},
        {"version = 1", "version = 2", "version", "newer program (version 2)"},
        {"reference_pressure_bara = 1.01325", "reference_pressure_bara = 0", "reference_pressure_bara", "above 0"},
        {"segment = 1 75 Ramp", "segment = 1 seventy Ramp", "segment", "no segment line"},
        {"colour = Red", "colour = Reddish", "colour", "no standard colour name"},
        {"fluid = none", "gas = none", "gas", "not a field of a Pump"},
        {"serial = 123456", "serial = 23011001", "serial", "23011001 has an instrument already"},
        {"direct_setpoint = 40", "direct_setpoint = 4O", "direct_setpoint", "\"4O\" is no number"},
    };
    for (const auto& c : cases) {
        QString text = good;
        ASSERT_TRUE(text.contains(c.replaced)) << c.replaced.toStdString();
        // A repeated serial is reported at the section header of the instrument that repeats it,
        // one line above its serial line; every other fault is reported at the edited line itself.
        const int line = c.replaced == QStringLiteral("serial = 123456") ? lineOf(QStringLiteral("[instrument]\nserial = 123456"))
                                                                         : lineOf(c.replaced);
        // Only the first occurrence is replaced, the same one lineOf found; the controller and the
        // demo instrument share texts such as the gas line.
        text.replace(text.indexOf(c.replaced), c.replaced.size(), c.by);
        const TBenchSetupReading reading = ReadBenchSetup(text);
        EXPECT_FALSE(reading.Setup) << c.by.toStdString();
        EXPECT_EQ(reading.Line, line) << c.by.toStdString();
        EXPECT_EQ(reading.Field, QString::fromUtf8(c.field)) << c.by.toStdString();
        EXPECT_TRUE(reading.Reason.contains(QString::fromUtf8(c.reason))) << reading.Reason.toStdString();
    }
    QString missing = good;
    // With the pump's name removed, the missing field has no line of its own, so it is charged to
    // the pump's section header.
    missing.remove(QStringLiteral("name = Dampor\n"));
    const TBenchSetupReading reading = ReadBenchSetup(missing);
    EXPECT_EQ(reading.Field, QStringLiteral("name"));
    EXPECT_EQ(reading.Line, good.left(good.indexOf(QStringLiteral("[instrument]\nserial = 23011001"))).count(u'\n') + 1)
        << "the instrument's header";
    // With no version line at all, "version" is the field named, even though an instrument section
    // follows.
    EXPECT_EQ(ReadBenchSetup(QStringLiteral("[instrument]\n")).Field, QStringLiteral("version"));
}

} // namespace
