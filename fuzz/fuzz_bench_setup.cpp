// A bench set-up file as an operator may edit it. Whatever it holds, a refusal names a line of
// the text, a field and a reason; a set-up that reads holds instruments with a serial number,
// no serial number twice and finite numbers, and the text the program writes for it reads
// back as the same set-up.
#include "FuzzSupport.h"

#include "core/BenchSetup.h"
#include "core/InstrumentEntries.h"

#include <cmath>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = Utf8Text(data, size);
    const TBenchSetupReading reading = ReadBenchSetup(text);
    if (!reading.Setup) {
        FUZZ_CHECK(reading.Line >= 1 && reading.Line <= int(text.count(u'\n')) + 1, text);
        FUZZ_CHECK(!reading.Reason.isEmpty(), text);
        return 0;
    }
    std::set<QString> serials;
    for (const TBenchInstrument& instrument : reading.Setup->Instruments) {
        FUZZ_CHECK(serials.insert(SerialNumberOf(instrument.Serial)).second, instrument.Serial);
        FUZZ_CHECK(std::isfinite(instrument.DirectSetpoint) && std::isfinite(instrument.ReferenceTemperatureC)
                       && std::isfinite(instrument.ReferencePressure_BarA) && std::isfinite(instrument.FluidTemperatureC),
                   text);
    }
    const QString written = BenchSetupText(*reading.Setup);
    const TBenchSetupReading reread = ReadBenchSetup(written);
    FUZZ_CHECK(reread.Setup.has_value(), written + QStringLiteral("\n-> ") + reread.Reason);
    FUZZ_CHECK(*reread.Setup == *reading.Setup, written);
    return 0;
}
