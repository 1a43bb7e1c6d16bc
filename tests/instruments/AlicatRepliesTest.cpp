/*
 * Table-driven checks of the status-line parser, the error-flag descriptions and the code-name
 * lookup. Each case in the first test feeds a raw reply to ParseAlicatStatusLine and stops after
 * checking the line kind unless the line is a reading; for a reading it then compares the six
 * numbers, the gas label, whether status fields are present, and the flag bits. The second test
 * drives TAlicatData::Errors through empty, partial and full flag sets. The third requires names
 * and codes to convert both ways with exact, case-sensitive matching.
 */
#include "instruments/AlicatMFC.h"
#include "instruments/AlicatReplies.h"

#include <gtest/gtest.h>

namespace {

// Expected flag sets are built through Include, so they use the same bit layout the parser fills
// in.
TAlicatErrors Flags(std::initializer_list<TAlicatError> codes)
{
    TAlicatErrors flags;
    for (TAlicatError code : codes)
        flags.Include(code);
    return flags;
}

TEST(AlicatRepliesTest, StatusLinesFromRealAndBrokenReplies)
{
    using Kind = AlicatStatusLine::Kind;
    const struct {
        const char* name;
        QString reply;
        Kind kind;
        // Values are in reply order; cases that list fewer leave the rest at zero, so a line
        // without totalizer expects 0 in the last slot.
        std::array<double, 6> numbers;
        QString gas;
        // True whenever words follow the gas label, even when none is a known code, as in the
        // lower-case and the cut-off cases.
        bool statusFields;
        // Only recognised upper-case codes set a bit; XYZ and mov set nothing.
        TAlicatErrors flags;
    } cases[] = {
        {"codes after the gas, two blanks between", "A +014.70 +025.00 +000.00 +000.00 +000.00 +000.00 Air MOV  TMF",
         Kind::Reading, {14.7, 25, 0, 0, 0, 0}, "Air", true, Flags({TAlicatError::MOV, TAlicatError::TMF})},
        {"lower-case code", "A +014.70 +025.00 +000.00 +000.00 +000.00 +000.00 Air mov",
         Kind::Reading, {14.7, 25, 0, 0, 0, 0}, "Air", true, {}},
        {"counts, no codes", "A +001.01 +025.00 +019.44 +24883 +32000 +000.24 N2",
         Kind::Reading, {1.01, 25, 19.44, 24883, 32000, 0.24}, "N2", false, {}},
        {"no gas label", "A +014.70 +025.00 -000.50 +000.00 +64000 +000.00",
         Kind::Reading, {14.7, 25, -0.5, 0, 64000, 0}, "", false, {}},
        {"tabs, runs of blanks, unknown codes", "A\t+1.5  +2 +3 +4 +5 +6\tAir  HLD XYZ LCK",
         Kind::Reading, {1.5, 2, 3, 4, 5, 6}, "Air", true, Flags({TAlicatError::HLD, TAlicatError::LCK})},
        {"every code", "A 0 0 0 0 0 0 He ADC EXH HLD LCK MOV OPL OVR POV TMF TOV VOV",
         Kind::Reading, {}, "He", true, TAlicatErrors{0x07FF}},
        {"cut at 80 bytes", "A +014.70 +025.00 +000.00 +00000 +00000 +000.00 Air +000.00 +000.00 +000.00 +000",
         Kind::Reading, {14.7, 25, 0, 0, 0, 0}, "Air", true, {}},
        {"too short", "A +014.70 +025.00", Kind::Short, {}, "", false, {}},
        {"unknown command answer", "A ?", Kind::Short, {}, "", false, {}},
        {"empty", "", Kind::Short, {}, "", false, {}},
        {"unreadable mass flow", "A +014.70 +025.00 +000.00 +--.-- +000.00 +000.00 Air", Kind::Malformed, {}, "", false, {}},
        {"comma decimal", "A +014,70 +025.00 +000.00 +000.00 +000.00 +000.00 Air", Kind::Malformed, {}, "", false, {}},
        // Controllers without the totalizer option: the gas label follows the setpoint.
        {"no totalizer", "A +014.62 +021.89 +000.00 +000.00 +078.95     N2",
         Kind::Reading, {14.62, 21.89, 0, 0, 78.95, 0}, "N2", false, {}},
        {"no totalizer, captured", "A +014.52 +021.50 +0000.1 +0000.2 0116.3      N2",
         Kind::Reading, {14.52, 21.5, 0.1, 0.2, 116.3, 0}, "N2", false, {}},
        {"no totalizer, codes", "A +014.52 +021.50 +0000.1 +0000.2 0116.3      N2 HLD  MOV",
         Kind::Reading, {14.52, 21.5, 0.1, 0.2, 116.3, 0}, "N2", true, Flags({TAlicatError::HLD, TAlicatError::MOV})},
        // Valve drive after the totalizer: the totalizer is the first extra number.
        {"valve drive", "A +014.70 +025.00 +019.44 +24883 +32000 +000.24 +045.10 N2",
         Kind::Reading, {14.7, 25, 19.44, 24883, 32000, 0.24}, "N2", false, {}},
        {"valve drive, codes", "A +014.70 +025.00 +019.44 +24883 +32000 +000.24 +045.10 N2 HLD",
         Kind::Reading, {14.7, 25, 19.44, 24883, 32000, 0.24}, "N2", true, Flags({TAlicatError::HLD})},
        {"line end CR LF", "A +014.70 +025.00 +019.44 +24883 +32000 +000.24 N2\r\n",
         Kind::Reading, {14.7, 25, 19.44, 24883, 32000, 0.24}, "N2", false, {}},
        {"unreadable setpoint without totalizer", "A +014.52 +021.50 +0000.1 +0000.2 01-6.3 N2", Kind::Malformed, {}, "", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AlicatStatusLine line = ParseAlicatStatusLine(c.reply);
        // ASSERT ends this case on a wrong kind, since the field checks below only mean something
        // for a reading.
        ASSERT_EQ(line.kind, c.kind);
        if (c.kind != Kind::Reading)
            continue;
        EXPECT_EQ(line.Numbers, c.numbers);
        EXPECT_EQ(line.GasLabel, c.gas);
        EXPECT_EQ(line.HasStatusFields, c.statusFields);
        // The bits are compared as a whole, so an extra flag fails as surely as a missing one.
        EXPECT_EQ(line.ErrorFlags.Bits, c.flags.Bits);
    }
    // BadField holds the word that failed to read as a number, wherever it stands among the six.
    EXPECT_EQ(ParseAlicatStatusLine("A +1 +2 +3 ERR +5 +6 Air").BadField, QStringLiteral("ERR"));
    EXPECT_EQ(ParseAlicatStatusLine("A +1 +2 +3 +4 --- N2").BadField, QStringLiteral("---"));
    // The totalizer is told apart from its absence, which reads as 0 as well.
    EXPECT_TRUE(ParseAlicatStatusLine("A +1 +2 +3 +4 +5 +0 N2").HasTotalizer);
    // Both lines leave 0 in Numbers[5]; only the count of number fields tells that the first one
    // carries a totalizer.
    EXPECT_FALSE(ParseAlicatStatusLine("A +1 +2 +3 +4 +5 N2").HasTotalizer);
}

TEST(AlicatRepliesTest, ErrorsListsDescriptionsInCodeOrderWithoutTrailingLineBreak)
{
    TAlicatData data;
    QString desc = QStringLiteral("stale");
    // With no flags, Errors returns false and still clears the stale text passed in.
    EXPECT_FALSE(data.Errors(desc));
    EXPECT_EQ(desc, QString());

    data.ErrorFlags = Flags({TAlicatError::OPL, TAlicatError::LCK});
    EXPECT_TRUE(data.Errors(desc));
    // OPL was included before LCK, yet the LCK description comes first: the output follows code
    // order, and lines are joined by CR LF with none after the last.
    EXPECT_EQ(desc, QStringLiteral("Display buttons are disabled.\r\nThe overpressure limit is enabled."));

    // 0x07FF sets the low eleven bits, the same set the every-code case above produces. The split
    // must give exactly AlicatErrorCount lines, which holds only without a trailing CR LF.
    data.ErrorFlags = TAlicatErrors{0x07FF};
    EXPECT_TRUE(data.Errors(desc));
    const QStringList lines = desc.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), AlicatErrorCount);
    EXPECT_EQ(lines.first(),
              QStringLiteral("Internal communication error (not common \u2013 please contact Alicat for assistance)."));
    EXPECT_EQ(lines.last(), QStringLiteral("Volumetric flow rate overage (Volumetric flow is outside the measurable "
                                           "range, including the uncalibrated range)."));
}

TEST(AlicatRepliesTest, CodeNamesMatchExactly)
{
    for (int i = 0; i < AlicatErrorCount; ++i) {
        TAlicatError code;
        // Every index below AlicatErrorCount must survive the trip from code to name and back to
        // the same index.
        ASSERT_TRUE(TryAlicatErrorFromName(AlicatErrorName(TAlicatError(i)), code));
        EXPECT_EQ(int(code), i);
    }
    TAlicatError code;
    // Matching is exact: a lower-case name or one with a trailing blank is refused, which is why
    // the parser ignored mov.
    EXPECT_FALSE(TryAlicatErrorFromName(QStringLiteral("mov"), code));
    EXPECT_FALSE(TryAlicatErrorFromName(QStringLiteral("MOV "), code));
    EXPECT_EQ(AlicatErrorName(TAlicatError::VOV), QStringLiteral("VOV"));
}

} // namespace
