// The replies a controller describes itself with, several lines each as the transport hands
// them on: VE, ??M* and ??D*, read into a profile whose conversions must stay finite.
#include "FuzzSupport.h"

#include "instruments/ControllerProfile.h"
#include "instruments/SerialPort.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SilenceMessages();
    const QString reply = TrimBlanksAndControls(Windows1252ToText(Bytes(data, size)));

    const ControllerFirmware firmware = ParseFirmwareVersion(reply);
    FUZZ_CHECK(firmware.Known() == !firmware.Text.isEmpty(), reply);
    const ManufacturerInfo info = ParseManufacturerInfo(reply);
    FUZZ_CHECK(!info.Serial.contains(u' '), reply);

    const FrameDescription frame = ParseFrameDescription(reply);
    FUZZ_CHECK((frame.Kind == FrameDescription::Dialect::Unread) == !frame.Problem.isEmpty(), reply);
    FUZZ_CHECK(frame.Kind == FrameDescription::Dialect::Unread || !frame.Fields.empty(), reply);

    // Every field's unit through a profile with a full scale from the same text.
    ControllerProfile profile;
    const UnitReply fullScale = ParseFullScaleReply(reply);
    profile.FullScale = fullScale.Value;
    profile.FullScaleUnit = FlowUnitFromLabel(fullScale.Label);
    for (const FrameField& field : frame.Fields) {
        const FlowUnit unit = FlowUnitFromLabel(field.UnitLabel);
        double fraction = 0;
        if (profile.FractionOfFullScale(100, unit, 28.0134, fraction))
            FUZZ_CHECK(std::isfinite(fraction), reply);
        double gpm = 0;
        if (profile.GramsPerMinute(100, unit, 28.0134, gpm))
            FUZZ_CHECK(std::isfinite(gpm), reply);
    }
    return 0;
}
