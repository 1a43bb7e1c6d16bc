/*
 * Tests how segment programs are read, checked, evaluated and edited, each line holding a time, a
 * setpoint, a type and an optional note. Evaluation, line reading, validation, merging and row
 * conversion are each held to worked cases. Most tests run once per locale of the
 * PointAndCommaLocales fixture. A MessageCapture alive during a call collects the user messages
 * shown, so a test can require silence or an exact list.
 */
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/SegmentProgram.h"
#include "core/UserMessages.h"
#include "PointAndCommaLocales.h"

#include <QLocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <gtest/gtest.h>

namespace {

// This is the separator Program joins with, and the one MergeSegmentLine ends every line with.
const QString Crlf = QStringLiteral("\r\n");
// SegmentAt hands back this note past the last point and for an empty program.
const QString PastLastNote = QStringLiteral("Hard coded zero flow for past last programmed point.");

// Joins the lines with CRLF and leaves no terminator after the last one.
QString Program(std::initializer_list<const char*> lines)
{
    QStringList list;
    for (const char* line : lines)
        list << QString::fromLatin1(line);
    return list.join(Crlf);
}

// Program texts always carry a point; the locale only changes how numbers are shown.
class SegmentProgramTest : public PointAndCommaLocales {};

struct AtCase {
    double t;
    double setpoint;
};

// In the first program, at 2 the ramp from (0, 0) to (4, 30) gives 15, and at 5.5 the ramp to (7,
// 10) gives 30 − 1.5·20/3 = 20. In the second, a point takes effect only after its time: at 0 the
// setpoint is still 0, and at 8 it still holds 80.
TEST_P(SegmentProgramTest, RampsMoveFromThePreviousPointAndStepsHoldIt)
{
    struct ProgramCases {
        QString program;
        std::vector<AtCase> cases;
    };
    // At 12.25, the third program is halfway along the ramp from (12, 100) to (12.5, 30), which
    // gives 65. At 1.35e308 the last program gives 60, although 1e308 + 1.7e308 would exceed the
    // largest double.
    const ProgramCases programs[] = {
        {Program({"0 0 Step", "4 30 Ramp", "7 10 Ramp"}),
         {{2, 15}, {4, 30}, {5.5, 20}, {7, 10}, {7.01, 0}, {0, 0}, {-3, 0}}},
        {Program({"0 30 Step", "3 80 Ramp", "8 0 Step"}),
         {{0, 0}, {1.5, 55}, {3, 80}, {5, 80}, {8, 80}, {8.5, 0}, {0.001, 30 + 0.001 * 50 / 3}}},
        // A first point that is a ramp rises from 0 at time 0.
        {Program({"10 100 Ramp", "12 100 Step Some_random_comment", "12.5 30 Ramp", "15 50 Step",
                  "20 30 Step", "24 0 Ramp"}),
         {{5, 50}, {11, 100}, {12.25, 65}, {14, 30}, {17, 50}, {22, 15}, {24, 0}, {25, 0}, {-1, 0}}},
        // Before the start a first ramp has not begun, however far back the time lies.
        {Program({"1 40 Ramp"}), {{-1, 0}, {-60, 0}, {-std::numeric_limits<double>::infinity(), 0}, {0.5, 20}}},
        // Times near the largest doubles interpolate without overflowing.
        {Program({"0 0 Step", "1e308 100 Ramp", "1.7e308 20 Ramp"}),
         {{5e307, 50}, {1e308, 100}, {1.35e308, 60}, {1.7e308, 20}}},
    };
    // One capture spans every evaluation, and no valid program may show a message.
    MessageCapture messages;
    for (const ProgramCases& p : programs)
        for (const AtCase& c : p.cases)
            EXPECT_NEAR(SegmentAt(p.program, c.t).Setpoint, c.setpoint, 1e-9) << p.program.toStdString() << " at " << c.t;
    EXPECT_TRUE(messages.Texts().isEmpty());
}

TEST_P(SegmentProgramTest, ResultRecordTellsWhichRuleApplied)
{
    const QString program = Program({"2 10 Step note_a", "5 40 Ramp", "8 20 Step"});

    // On a ramp the record holds the asked time and the interpolated value 10 + 1.5·30/3 = 25,
    // with no type or note.
    const TSegment ramp = SegmentAt(program, 3.5);
    EXPECT_DOUBLE_EQ(ramp.Time, 3.5);
    EXPECT_DOUBLE_EQ(ramp.Setpoint, 25);
    EXPECT_TRUE(ramp.aType.isEmpty());
    EXPECT_TRUE(ramp.Note.isEmpty());

    // A step hands back the previous point whole.
    const TSegment held = SegmentAt(program, 6);
    EXPECT_DOUBLE_EQ(held.Time, 5);
    EXPECT_DOUBLE_EQ(held.Setpoint, 40);
    EXPECT_EQ(held.aType, "Ramp");
    EXPECT_EQ(held.Index, 1);

    const TSegment noted = SegmentAt(Program({"2 10 Step note_a", "5 40 Step"}), 3);
    EXPECT_EQ(noted.Note, "note_a");
    EXPECT_EQ(noted.Index, 0);

    // Before a first point that is a step, the record is the start state: setpoint 0 and type
    // Step.
    const TSegment start = SegmentAt(program, 1);
    EXPECT_EQ(start.Index, SegmentIndexStart);
    EXPECT_EQ(start.aType, "Step");
    EXPECT_DOUBLE_EQ(start.Setpoint, 0);

    // Past the last point at 8, the asked time is kept and the setpoint drops to 0.
    const TSegment past = SegmentAt(program, 9);
    EXPECT_DOUBLE_EQ(past.Time, 9);
    EXPECT_DOUBLE_EQ(past.Setpoint, 0);
    EXPECT_EQ(past.Note, PastLastNote);

    // With no points, every time counts as past the last one, negative times included.
    for (double t : {-1.0, 0.0, 100.0}) {
        const TSegment empty = SegmentAt(QString(), t);
        EXPECT_DOUBLE_EQ(empty.Setpoint, 0);
        EXPECT_EQ(empty.Note, PastLastNote);
    }
}

// Validation accepts the lower-case type, but only the exact word Ramp ramps. At 5, before "10 100
// ramp", the start value 0 is held, while "Ramp" has reached 50.
TEST_P(SegmentProgramTest, OnlyExactRampTypeRamps)
{
    MessageCapture messages;
    const QString lower = QStringLiteral("10 100 ramp");
    EXPECT_TRUE(ValidateSegmentProgram(lower));
    EXPECT_DOUBLE_EQ(SegmentAt(lower, 5).Setpoint, 0);
    EXPECT_DOUBLE_EQ(SegmentAt(QStringLiteral("10 100 Ramp"), 5).Setpoint, 50);
    EXPECT_TRUE(messages.Texts().isEmpty());
}

// With no earlier point to ramp from, the setpoint is the ramp's own 40 at time 0 and before it.
// At 5 it is halfway to 60.
TEST_P(SegmentProgramTest, RampAtTimeZeroGivesItsOwnSetpoint)
{
    const QString program = Program({"0 40 Ramp", "10 60 Ramp"});
    for (double t : {0.0, -2.0}) {
        const TSegment at = SegmentAt(program, t);
        EXPECT_DOUBLE_EQ(at.Setpoint, 40) << t;
        EXPECT_DOUBLE_EQ(at.Time, t);
    }
    EXPECT_DOUBLE_EQ(SegmentAt(program, 5).Setpoint, 50);
}

// Which ramp the setpoint is moving along: the same line for every time on one ramp, none while
// it holds, so a change of ramp or a step tells itself apart from a ramp's gradual movement.
TEST_P(SegmentProgramTest, RampLineNamesTheRampTheSetpointMovesAlong)
{
    // The ramp lines are at index 0 (the ramp at 0), 2 (5 40 Ramp), 4 (9 0 Ramp) and 5 (10 30
    // Ramp). A ramp covers the times after the previous point up to and including its own. So 2.01
    // through 5 give 2, while 2 itself still lies on the step.
    const QString program = Program({"0 40 Ramp", "2 10 Step", "5 40 Ramp", "8 20 Step", "9 0 Ramp", "10 30 Ramp"});
    const struct {
        double t;
        int line;
    } cases[] = {
        {-1, SegmentIndexNone}, {0, SegmentIndexNone}, // a ramp at time 0 starts at its own setpoint
        {1, SegmentIndexNone},                         // the step at 2 holds
        {2, SegmentIndexNone},  {2.01, 2}, {4.9, 2}, {5, 2}, // the ramp from 2 to 5
        {6, SegmentIndexNone},  {8.5, 4},  {9.5, 5},        // two ramps in a row are two lines
        {11, SegmentIndexNone},                              // past the last point
    };
    for (const auto& c : cases)
        EXPECT_EQ(RampLineAt(program, c.t), c.line) << c.t;
    EXPECT_EQ(RampLineAt(QStringLiteral("10 100 ramp"), 5), SegmentIndexNone);
}

TEST_P(SegmentProgramTest, UnreadableLineShowsOneMessagePerEvaluation)
{
    MessageCapture messages;
    // The unreadable line still counts as the previous point, with nothing read from it.
    const QString program = Program({"1 10 Step", "oops", "5 20 Step"});
    // At 3 the point ahead is "5 20 Step", so the held point is "oops". It yields setpoint 0 and
    // exactly one message.
    EXPECT_DOUBLE_EQ(SegmentAt(program, 3).Setpoint, 0);
    EXPECT_EQ(messages.Texts(), QStringList{"Failed to read segment"});
}

TEST_P(SegmentProgramTest, LinesEndAtCrLfCrOrLf)
{
    struct Case {
        QString text;
        int count;
    };
    // A terminator at the very end of the text adds no line. An empty line between two
    // terminators, or one ended by a lone CRLF, still counts as a line.
    const Case cases[] = {
        {"", 0},
        {"1 2 Step", 1},
        {"1 2 Step\r\n", 1},
        {"1 2 Step\r\n3 4 Step", 2},
        {"1 2 Step\r3 4 Step\n5 6 Step", 3},
        {"1 2 Step\n\n5 6 Step", 3},
        {"\r\n", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SegmentCount(c.text), c.count) << c.text.toStdString();
        EXPECT_EQ(SegmentProgramLines(c.text).size(), c.count);
    }
    TSegment segment;
    // The index counts lines across the mixed CR and LF separators, so index 2 is "5 6 Ramp".
    EXPECT_TRUE(ReadSegment(2, QStringLiteral("1 2 Step\r3 4 Step\n5 6 Ramp"), segment));
    EXPECT_DOUBLE_EQ(segment.Time, 5);
    EXPECT_EQ(segment.aType, "Ramp");
}

TEST_P(SegmentProgramTest, ReadSegmentSplitsAtRunsOfBlanksAndControls)
{
    struct Case {
        QString line;
        double time;
        double setpoint;
        QString type;
        QString note;
    };
    // Runs of blanks and tabs split the fields, and blanks at either end are dropped. A quoted
    // field keeps its inner blanks and reads a doubled quote as one. The type is kept as written.
    // A note is set only when a line has exactly four fields, so "kept" survives in the other
    // cases.
    const Case cases[] = {
        {"12.5 30 Ramp", 12.5, 30, "Ramp", "kept"},
        {"  12   100\tStep  Some_random_comment ", 12, 100, "Step", "Some_random_comment"},
        {"1 2 step a b", 1, 2, "step", "kept"},
        {"1 2 \"St ep\" \"a \"\"q\"\" b\"", 1, 2, "St ep", "a \"q\" b"},
        {"\"3.5\" 2 Step", 3.5, 2, "Step", "kept"},
        {"1e1 +5 Step", 10, 5, "Step", "kept"},
    };
    MessageCapture messages;
    for (const Case& c : cases) {
        TSegment segment;
        segment.Note = QStringLiteral("kept");
        // The leading line puts each case at index 1, which the record must report.
        EXPECT_TRUE(ReadSegment(1, QStringLiteral("0 0 Step\r\n") + c.line, segment)) << c.line.toStdString();
        EXPECT_DOUBLE_EQ(segment.Time, c.time);
        EXPECT_DOUBLE_EQ(segment.Setpoint, c.setpoint);
        EXPECT_EQ(segment.aType, c.type);
        EXPECT_EQ(segment.Index, 1);
        EXPECT_EQ(segment.Note, c.note);
    }
    EXPECT_TRUE(messages.Texts().isEmpty());
}

// Each number must come out bit for bit as StrToFloatDot reads it, so memcmp even tells 0 from -0.
// A seeded generator adds 2000 values of magnitude 10^-6 to 10^6 with alternating sign. Every
// third value is written with %.6f and the rest with %.17g.
TEST(SegmentNumbers, LinesReadNumbersExactlyAsStrToFloatDot)
{
    QStringList texts{"0",     "-0",    "+.5",  "5.",   "0.1",   "4.35",  "12.5",   "0.30000000000000004",
                      "1e22",  "1e23",  "1E-22", "1e-23", "9007199254740992", "9007199254740993",
                      "900719925474099.9", "123456789012345678901234567890", "0.000000000000000000001",
                      "2.2250738585072014e-308", "1.7976931348623157e308", "00012.50000"};
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> spread(-6, 6);
    for (int i = 0; i < 2000; ++i) {
        const double value = std::pow(10.0, spread(random)) * (i % 2 ? 1 : -1);
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, i % 3 ? "%.17g" : "%.6f", value);
        texts << QString::fromLatin1(buffer);
    }
    for (const QString& text : texts) {
        TSegment segment;
        ASSERT_TRUE(ReadSegment(0, text + QStringLiteral(" ") + text + QStringLiteral(" Step"), segment)) << text.toStdString();
        const double expected = StrToFloatDot(text);
        EXPECT_EQ(std::memcmp(&segment.Time, &expected, sizeof expected), 0) << text.toStdString();
        EXPECT_EQ(std::memcmp(&segment.Setpoint, &expected, sizeof expected), 0) << text.toStdString();
    }
}

TEST_P(SegmentProgramTest, ReadSegmentPastTheEndAndFailures)
{
    MessageCapture messages;
    TSegment segment;
    // An index out of range, negative included, fails without a message and overwrites the record
    // with these markers.
    for (int index : {1, 5, -1}) {
        EXPECT_FALSE(ReadSegment(index, QStringLiteral("1 2 Step"), segment));
        EXPECT_DOUBLE_EQ(segment.Time, -1);
        EXPECT_DOUBLE_EQ(segment.Setpoint, -1);
        EXPECT_EQ(segment.aType, "ID not found");
        EXPECT_EQ(segment.Index, SegmentIndexNone);
        EXPECT_TRUE(segment.Note.isEmpty());
    }
    EXPECT_TRUE(messages.Texts().isEmpty());

    struct Case {
        QString line;
        double time;
        double setpoint;
    };
    // What was read before the failure stays in the record.
    const Case failures[] = {
        {"5 abc Step", 5, 7},
        {"5 6", 5, 6},
        {"5", 5, 7},
        {" \t ", 9, 7},
        {"1,5 6 Step", 9, 7},
        {"x 6 Step", 9, 7},
    };
    // Fields are stored as soon as each is read. So "5 6" keeps time 5 and setpoint 6 before it
    // fails for lack of a type, and a bad first field leaves the preset 9 and 7. In none of these
    // cases is the type overwritten.
    for (const Case& c : failures) {
        // The capture is cleared for each case, so every failure must show exactly one message.
        messages.Clear();
        TSegment partial{9, 7, QStringLiteral("before"), 3, QStringLiteral("note")};
        EXPECT_FALSE(ReadSegment(0, c.line, partial)) << c.line.toStdString();
        EXPECT_DOUBLE_EQ(partial.Time, c.time);
        EXPECT_DOUBLE_EQ(partial.Setpoint, c.setpoint);
        EXPECT_EQ(partial.aType, "before");
        EXPECT_EQ(messages.Texts(), QStringList{"Failed to read segment"});
    }
}

TEST_P(SegmentProgramTest, ValidationReportsFindingsInOrder)
{
    struct Case {
        QString text;
        bool valid;
        QStringList messages;
    };
    // Findings come in a fixed order, with the character finding first. An invalid character alone
    // leaves a program valid. Validation splits only at single blanks, so a tab yields an
    // element-count finding. After "Rmp" the 101 on the next line is never reported.
    const Case cases[] = {
        {"", true, {}},
        {Program({"0 0 Step", "4 30 Ramp", "7 10 ramp Note_1"}), true, {}},
        {"10 100 ramp", true, {}},
        {"4 30 Ramp\r\n", true, {}},
        // Two blanks make an empty second field, so the setpoint lands in the type's place.
        {"4  30 Ramp", false, {"Invalid S/R"}},
        {"4 101 Ramp", false, {"Setpoint out of bounds:101"}},
        {"4 100.5 Ramp", false, {Local("Setpoint out of bounds:100@5")}},
        {"-1 50 Step", false, {"Invalid character: -", "Time out of bounds: -1"}},
        {"4 30", false, {"Invalid element count"}},
        {"4 30 Ramp a b", false, {"Invalid element count"}},
        {"4 30 Ramp\r\n\r\n5 30 Step", false, {"Invalid element count"}},
        {"4 30 Rmp\r\n5 101 Step", false, {"Invalid S/R"}},
        // Format findings do not stop the checks.
        {Program({"x 30 Step", "5 y Step", "6 101 Step", "7 -5 Step"}), false,
         {"Invalid character: -", "Invalid time format", "Invalid setpoint format", "Setpoint out of bounds:101"}},
        {"x y Step", false, {"Invalid time format", "Invalid setpoint format"}},
        {"4,5 30 Step", false, {"Invalid character: ,", "Invalid time format"}},
        {"1\t2 Step", false, {"Invalid character: \t", "Invalid element count"}},
        {"1 2 Step \xF0\x9F\x98\x80", true, {"Invalid character: \xF0\x9F\x98\x80"}},
        // Many characters make one message: the first, the count and the first few kinds.
        {"0 10 Step " + QString(5000, u','), true,
         {"Invalid character: ,\n5000 characters are not allowed in all, the first of them: ,"}},
        {"4,5 30 Step #;\t", false,
         {"Invalid character: ,\n4 characters are not allowed in all, the first of them: , # ; U+0009",
          "Invalid time format"}},
        {"0 1 Step " + QString::fromLatin1("!\"#$&'()+,:;<=>?"), true,
         {"Invalid character: !\n16 characters are not allowed in all, the first of them: ! \" # $ & ' ( ) + ,"}},
    };
    // A fresh capture per case keeps each list to that case's messages.
    for (const Case& c : cases) {
        MessageCapture messages;
        EXPECT_EQ(ValidateSegmentProgram(c.text), c.valid) << c.text.toStdString();
        EXPECT_EQ(messages.Texts(), c.messages) << c.text.toStdString();
    }
}

TEST_P(SegmentProgramTest, DurationIsTheLastTimeOfAValidProgram)
{
    MessageCapture messages;
    EXPECT_DOUBLE_EQ(SegmentProgramDuration(QString()), 0);
    EXPECT_DOUBLE_EQ(SegmentProgramDuration(Program({"10 100 Ramp", "12 100 Step Some_random_comment", "12.5 30 Ramp",
                                                     "15 50 Step", "20 30 Step", "24 0 Ramp"})),
                     24);
    EXPECT_DOUBLE_EQ(SegmentProgramDuration(QStringLiteral("1.5 100 Ramp\r\n8 0 Ramp\r\n")), 8);
    EXPECT_TRUE(messages.Texts().isEmpty());
    // An invalid program has duration 0, and its validation finding is still shown.
    EXPECT_DOUBLE_EQ(SegmentProgramDuration(QStringLiteral("5 120 Step")), 0);
    EXPECT_EQ(messages.Texts(), QStringList{"Setpoint out of bounds:120"});
}

TEST(SegmentNotes, SanitizeKeepsOnlyTheAllowedCharacters)
{
    const std::pair<QString, QString> cases[] = {
        {"a b_c.d", "a_bcd"},
        {"50% N2 @ 20*C / dry", "50%_N2_@_20*C_/_dry"},
        {"", ""},
        {"\u00e4\t-+,;\"", ""},
    };
    // Blanks become underscores and every other character outside the kept set is removed. So "a
    // b_c.d" gives "a_bcd", with its own underscore and full stop gone.
    for (const auto& [note, sanitized] : cases)
        EXPECT_EQ(SanitizeNote(note), sanitized) << note.toStdString();
}

TEST(SegmentMerge, NewLineReplacesThePointAtTheSameMinute)
{
    struct Case {
        QString program;
        QString line;
        QString merged;
    };
    // The merged program is sorted by time, and every line ends in CRLF. Among lines of one
    // minute, the last one stays. Only lines of three or four fields survive, and "+7" is
    // rewritten as "7".
    const Case cases[] = {
        {"10 50 Step\r\n5 20 Ramp", "10 70 Ramp", "5 20 Ramp\r\n10 70 Ramp\r\n"},
        {"", "3 40 Step note", "3 40 Step note\r\n"},
        {"2 10 Step a\r\n2 20 Step b\r\n100 0 Ramp", "30 5 Ramp", "2 20 Step b\r\n30 5 Ramp\r\n100 0 Ramp\r\n"},
        // Lines of other field counts are dropped.
        {"1 2\r\n4 5 Step x y\r\n\r\n6 7 Step", "8 9 Step", "6 7 Step\r\n8 9 Step\r\n"},
        {"-5 10 Step\r\n+7 20 Step", "0 0 Step", "-5 10 Step\r\n0 0 Step\r\n7 20 Step\r\n"},
    };
    for (const Case& c : cases) {
        QString program = c.program;
        MergeSegmentLine(program, c.line);
        EXPECT_EQ(program, c.merged) << c.program.toStdString();
        QString offending;
        // Every original here passes the whole-minute check, a negative time included.
        EXPECT_TRUE(SegmentProgramHasWholeMinutes(c.program, offending));
    }
}

TEST(SegmentMerge, FractionalMinuteIsRefusedAndLeavesTheProgramUnchanged)
{
    const std::pair<QString, QString> cases[] = {
        {"10 100 Ramp\r\n12.5 30 Ramp", "5 20 Step"},
        {"10 100 Ramp", "7.5 20 Step"},
        {"99999999999 1 Step", "5 20 Step"},
        {" 5 1 Step", "6 20 Step"},
    };
    // Each of these throws ConvertError and leaves the program untouched. The cases are a 12.5 in
    // the program, a 7.5 in the new line, the time 99999999999 with no fraction, and a line that
    // starts with a blank.
    for (const auto& [original, line] : cases) {
        QString program = original;
        EXPECT_THROW(MergeSegmentLine(program, line), ConvertError) << original.toStdString();
        EXPECT_EQ(program, original);
    }
    QString offending;
    EXPECT_FALSE(SegmentProgramHasWholeMinutes(cases[0].first, offending));
    // The check hands back the offending line exactly as written.
    EXPECT_EQ(offending, "12.5 30 Ramp");
}

TEST(SegmentRows, RowsAndTextConvertBothWays)
{
    // A row is a time caption followed by the setpoint, the type and an optional note.
    const QList<TSegmentRow> rows{
        {"0", {"0", "Step"}},
        {"4.5", {"30", "Ramp", "warm up, then hold."}},
        {"7", {"10", "Ramp"}},
        {"8", {"0", "Step", "\u00e9\u00e9!"}}, // a note of nothing a note can hold
    };
    const QString text = SegmentRowsToText(rows);
    // Writing sanitizes each note and drops a note that sanitizes to nothing. The last line gets
    // no terminator.
    EXPECT_EQ(text, "0 0 Step\r\n4.5 30 Ramp warm_up_then_hold\r\n7 10 Ramp\r\n8 0 Step");

    QList<TSegmentRow> back{{"stale", {}}};
    MessageCapture messages;
    // Reading replaces the stale row and turns the underscores of a note back into blanks.
    EXPECT_TRUE(SegmentTextToRows(text, back));
    ASSERT_EQ(back.size(), 4);
    EXPECT_EQ(back[1].Caption, "4.5");
    EXPECT_EQ(back[1].SubItems, (QStringList{"30", "Ramp", "warm up then hold"}));
    EXPECT_EQ(back[2].SubItems, (QStringList{"10", "Ramp"}));
    EXPECT_TRUE(messages.Texts().isEmpty());

    EXPECT_EQ(SegmentRowsToText({}), "");
}

TEST(SegmentRows, UnreadableLineStopsAndKeepsEarlierRows)
{
    MessageCapture messages;
    QList<TSegmentRow> rows;
    // The two-field second line stops the reading. The row before it stays, and one message is
    // shown.
    EXPECT_FALSE(SegmentTextToRows(QStringLiteral("1 2 Step\r\n3 4\r\n5 6 Step"), rows));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].Caption, "1");
    EXPECT_EQ(messages.Texts(), QStringList{"Failed to read segment program"});

    // Five fields: no note.
    EXPECT_TRUE(SegmentTextToRows(QStringLiteral("1 2 Step a b"), rows));
    // The earlier row is replaced, and a five-field line leaves only the setpoint and the type.
    EXPECT_EQ(rows[0].SubItems.size(), 2);
}

INSTANTIATE_POINT_AND_COMMA_LOCALES(SegmentProgramTest);

} // namespace
