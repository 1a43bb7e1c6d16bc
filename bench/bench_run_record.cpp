// Cost of the run record on the window's thread: every reading of every device becomes a
// CSV row there (the writing itself is the record's own thread). A controller row with every
// column filled; the row text alone, and the whole hand-over to the writer thread.
#include "core/CsvText.h"
#include "devices/RunRecord.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

TReading ControllerReading()
{
    TReading reading;
    reading.Time = QDateTime(QDate(2026, 12, 13), QTime(14, 5, 7, 250));
    reading.Port = QStringLiteral("/dev/ttyUSB0");
    reading.Serial = QStringLiteral("142002");
    reading.Name = QStringLiteral("Blendor 1");
    reading.Type = QStringLiteral("MFC-B");
    reading.Mode = QStringLiteral("segment");
    reading.Setpoint_pct = 25;
    reading.Flow_pct = 24.9609375;
    reading.UserFlow = 114.52;
    reading.UserUnit = QStringLiteral("ml/min");
    reading.Flow_gpm = 0.1432;
    reading.Pressure = 14.69;
    reading.PressureUnit = QStringLiteral("PSIA");
    reading.Temperature_C = 24.98;
    reading.VolumetricFlow = 124.9;
    reading.Totaliser = 10453.2;
    reading.StatusCodes = QStringLiteral("HLD");
    return reading;
}

void BM_RunRecordRowText(benchmark::State& state)
{
    const TReading reading = ControllerReading();
    const QDateTime start = reading.Time.addSecs(-3600);
    for (auto _ : state)
        benchmark::DoNotOptimize(CsvRecord(RunRecordRow(reading, start)).toUtf8());
}

void BM_RunRecordAdd(benchmark::State& state)
{
    const QTemporaryDir folder;
    RunRecord record(folder.path(), {});
    TReading reading = ControllerReading();
    for (auto _ : state) {
        reading.Time = reading.Time.addMSecs(1);
        record.Add(reading);
    }
    record.WaitForWrites(10000);
}

BENCHMARK(BM_RunRecordRowText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunRecordAdd)->Unit(benchmark::kMicrosecond);

} // namespace
