/*
 * Checks, case by case, which readings ReadingShowsRest takes as confirming that an instrument has
 * stopped.
 */
#include "devices/StopConfirmation.h"

#include <gtest/gtest.h>

namespace {

TEST(StopConfirmation, OnlyTheInstrumentsOwnAnswerAtRestConfirmsAStop)
{
    struct TCase {
        const char* What;
        TReading Reading;
        bool Rest;
    };
    // Builds a controller reading from a setpoint and an asked value.
    const auto controller = [](double setpoint, double asked) {
        TReading reading;
        reading.Setpoint_pct = setpoint;
        reading.Asked_pct = asked;
        return reading;
    };
    const auto pump = [](double dose) {
        TReading reading;
        reading.Pump = true;
        reading.Setpoint_pct = dose;
        return reading;
    };
    TReading event = controller(0, 0);
    event.Event = CommunicationEvent;
    // A demo reading with no setpoint and 50 still asked; it counts as at rest anyway.
    TReading demo = controller(NoValue, 50);
    demo.Demo = true;
    // 0.004 still counts as zero, so a small read-back margin is allowed; with no setpoint the
    // asked value decides, and a communication event never confirms.
    const TCase cases[] = {
        {"controller at zero", controller(0, 0), true},
        {"controller's zero read back in its unit", controller(0.004, 0), true},
        {"controller still at its old setpoint", controller(50, 0), false},
        {"controller whose frame has no setpoint, asked zero", controller(NoValue, 0), true},
        {"controller whose frame has no setpoint, still asked 50", controller(NoValue, 50), false},
        {"pump that took its stop, or never dosed", pump(0), true},
        {"pump still dosing", pump(40), false},
        {"a communication event", event, false},
        {"a demo device", demo, true},
    };
    for (const TCase& test : cases)
        EXPECT_EQ(ReadingShowsRest(test.Reading), test.Rest) << test.What;
}

} // namespace
