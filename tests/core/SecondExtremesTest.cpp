#include "core/SecondExtremes.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// A reading at a time given in seconds, stored in minutes as the chart stores it.
QPointF At(double seconds, double value)
{
    return {seconds / 60, value};
}

using Points = std::vector<QPointF>;

TEST(SecondExtremes, KeepsTheSmallestAndLargestOfEachSecondInTheirOrder)
{
    struct Case {
        const char* name;
        Points in;
        Points kept;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"one reading", {At(3.2, 5)}, {At(3.2, 5)}},
        {"rising within a second", {At(3.0, 1), At(3.3, 2), At(3.6, 3), At(3.9, 4)}, {At(3.0, 1), At(3.9, 4)}},
        {"largest before smallest",
         {At(3.1, 2), At(3.2, 9), At(3.4, 5), At(3.7, 1), At(3.8, 4)},
         {At(3.2, 9), At(3.7, 1)}},
        {"all equal: the first", {At(7.1, 6), At(7.5, 6), At(7.9, 6)}, {At(7.1, 6)}},
        {"equal extremes: the first of each", {At(7.1, 2), At(7.2, 8), At(7.3, 2), At(7.4, 8)}, {At(7.1, 2), At(7.2, 8)}},
        {"each second apart",
         {At(1.1, 5), At(1.6, 3), At(2.05, 3), At(2.5, 4), At(3.5, 7)},
         {At(1.1, 5), At(1.6, 3), At(2.05, 3), At(2.5, 4), At(3.5, 7)}},
        {"ten a second over three seconds",
         {At(0.0, 50), At(0.1, 51), At(0.2, 49), At(0.3, 50), At(1.05, 60), At(1.5, 60), At(2.2, 40), At(2.9, 45)},
         {At(0.1, 51), At(0.2, 49), At(1.05, 60), At(2.2, 40), At(2.9, 45)}},
        // Negative times (before the chart's time origin) fall in their own seconds too.
        {"either side of time 0",
         {At(-0.6, 1), At(-0.4, 2), At(-0.2, 3), At(0.2, 5), At(0.5, 4.5), At(0.7, 4)},
         {At(-0.6, 1), At(-0.2, 3), At(0.2, 5), At(0.7, 4)}},
        // The clock set back: only consecutive readings of one second are one run.
        {"a second again after another", {At(5.1, 1), At(5.2, 2), At(6.1, 3), At(5.3, 4), At(5.4, 0)},
         {At(5.1, 1), At(5.2, 2), At(6.1, 3), At(5.3, 4), At(5.4, 0)}},
    };
    for (const Case& c : cases) {
        Points out(c.in.size());
        out.resize(std::size_t(KeepSecondExtremes(c.in.data(), c.in.data() + c.in.size(), out.data()) - out.data()));
        EXPECT_EQ(out, c.kept) << c.name;
        // In place: the same points, at the front of the input.
        Points inPlace = c.in;
        inPlace.resize(std::size_t(KeepSecondExtremes(inPlace.data(), inPlace.data() + inPlace.size(), inPlace.data())
                                   - inPlace.data()));
        EXPECT_EQ(inPlace, c.kept) << c.name << ", in place";
    }
}

TEST(SecondExtremes, SecondsCountFromTimeZero)
{
    EXPECT_EQ(SecondOf(0), 0);
    EXPECT_EQ(SecondOf(0.99 / 60), 0);
    EXPECT_EQ(SecondOf(1.0 / 60), 1);
    EXPECT_EQ(SecondOf(10), 600);
    EXPECT_EQ(SecondOf(-0.1 / 60), -1);
    // A week in minutes, to the second.
    EXPECT_EQ(SecondOf(7 * 1440 + 0.5 / 60), 7 * 86400);
}

} // namespace
