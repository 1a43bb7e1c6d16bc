/*
 * Runs FlowUnitRefusal over a table of flow units and reference conditions. Each case expects
 * either no refusal text or one that starts with the given words. The cases mark the edges:
 * −273.14 ºC and 1e-6 bar are taken, while −273.15 ºC and zero, negative or non-finite values are
 * refused. A gram unit passes without any check of its conditions.
 */
#include "core/ReferenceConditionCheck.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// These non-finite inputs must be refused: an infinite pressure, and a NaN temperature or
// pressure.
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(FlowUnitRefusal, TakesTheUnitsTheFlowsAreConvertedIntoAtConditionsThatHaveAVolume)
{
    struct TCase {
        const char* Name;
        double TemperatureC;
        double Pressure_BarA;
        bool Grams;
        const char* Refusal; // start of it; empty: taken
    };
    const TCase cases[] = {
        {"ml/min", 20, 1.01325, false, ""},
        {" CCM ", 0, 1, false, ""},
        {"cm³/min", -273.14, 1e-6, false, ""},
        {"g/min", -300, 0, true, ""}, // a gram unit has no reference conditions
        {"l/h", 20, 1, false, "Unit \"l/h\" refused"},
        {"", 20, 1, false, "Unit \"\" refused"},
        {"g/h", 20, 1, true, "Unit \"g/h\" refused"},
        {"ml/min", -273.15, 1, false, "Reference temperature -273.15 ºC refused"},
        {"ml/min", -1e300, 1, false, "Reference temperature"},
        {"ml/min", NaN, 1, false, "Reference temperature"},
        {"ml/min", 20, 0, false, "Reference pressure 0 bar refused"},
        {"ml/min", 20, -1, false, "Reference pressure -1 bar refused"},
        {"ml/min", 20, Inf, false, "Reference pressure"},
        {"ml/min", 20, NaN, false, "Reference pressure"},
    };
    for (const TCase& test : cases) {
        const QString refusal = FlowUnitRefusal(QString::fromUtf8(test.Name), test.TemperatureC, test.Pressure_BarA, test.Grams);
        // A Refusal whose first character is the terminator marks a case to be taken. Otherwise
        // only the prefix is compared, so the cases with huge or NaN values need not spell out the
        // number.
        if (*test.Refusal == 0)
            EXPECT_TRUE(refusal.isEmpty()) << test.Name << ": " << refusal.toStdString();
        else
            EXPECT_TRUE(refusal.startsWith(QString::fromUtf8(test.Refusal))) << test.Name << ": " << refusal.toStdString();
    }
}

} // namespace
