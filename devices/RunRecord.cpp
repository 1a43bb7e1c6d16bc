/*
 * Turns each reading and event of the stream into a CSV row and hands the rows to a writer thread
 * that owns the file. Add runs on the object's thread: it fixes the record's start and file name
 * at the first row of a run and appends the encoded row to fPending under fMutex. WriterLoop wakes
 * every FlushIntervalMs or on a flush request, takes the pending bytes, writes them and puts them
 * back when that fails. fAdded and fWritten let WaitForWrites wait for a row count. Failure
 * changes and dropped-row counts are queued back to the object's thread as Finished, which reports
 * them and emits SavingProblemChanged.
 */
#include "devices/RunRecord.h"

#include "core/CsvText.h"
#include "core/DiagnosticLog.h"
#include "core/GasTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <cstdlib>
#include <unistd.h>

namespace {
const DiagnosticLogger& Log()
{
    static const DiagnosticLogger log(LogCategory::MainForm, false);
    return log;
}

const QString Extension = QStringLiteral(".csv");

// Local time with milliseconds and its offset from UTC, e.g. 2026-12-13T14:05:07.250+01:00.
// The offset is written out in UTC as well ("+00:00" rather than "Z"), so every row reads alike.
QString IsoTime(const QDateTime& time)
{
    // offsetFromUtc is in seconds; sign and magnitude are written separately, so an offset of
    // -5400 s gives -90 min and "-01:30".
    const int offset_min = time.offsetFromUtc() / 60;
    const QChar sign = offset_min < 0 ? u'-' : u'+';
    return time.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz")) + sign
        + QStringLiteral("%1:%2").arg(std::abs(offset_min) / 60, 2, 10, QChar(u'0')).arg(std::abs(offset_min) % 60, 2, 10, QChar(u'0'));
}
}

QString RunRecordFileName(const QDateTime& moment, const QString& runMark)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd hh_mm")) + QStringLiteral(" run ") + runMark + Extension;
}

QStringList RunRecordColumns()
{
    // Must stay in the order of RunRecordRow's fields: both hold 23 entries, matched one for one.
    return {QStringLiteral("time"),          QStringLiteral("seconds"),
            QStringLiteral("event"),         QStringLiteral("port"),
            QStringLiteral("serial"),        QStringLiteral("name"),
            QStringLiteral("type"),          QStringLiteral("mode"),
            QStringLiteral("setpoint_pct"),  QStringLiteral("flow_pct"),
            QStringLiteral("flow"),          QStringLiteral("flow_unit"),
            QStringLiteral("flow_g_min"),    QStringLiteral("pressure"),
            QStringLiteral("pressure_unit"), QStringLiteral("temperature_C"),
            QStringLiteral("volumetric_flow"), QStringLiteral("totaliser"),
            QStringLiteral("status"),        QStringLiteral("dose_wanted_ul_min"),
            QStringLiteral("dose_planned_ul_min"), QStringLiteral("pump_program"),
            QStringLiteral("note")};
}

QStringList RunRecordRow(const TReading& reading, const QDateTime& start)
{
    // The unit is written only for a controller's reading; pumps and events leave it empty even
    // where the device list set UserUnit. The status column takes the pump's status for a pump and
    // the status codes otherwise.
    const bool controller = reading.Event.isEmpty() && !reading.Pump;
    return {IsoTime(reading.Time),
            QString::number(start.msecsTo(reading.Time) / 1000.0, 'f', 3),
            reading.Event,
            reading.Port,
            reading.Serial,
            reading.Name,
            reading.Type,
            reading.Mode,
            CsvNumber(reading.Setpoint_pct),
            CsvNumber(reading.Flow_pct),
            CsvNumber(reading.UserFlow),
            controller ? reading.UserUnit : QString(),
            CsvNumber(reading.Flow_gpm),
            CsvNumber(reading.Pressure),
            reading.PressureUnit,
            CsvNumber(reading.Temperature_C),
            CsvNumber(reading.VolumetricFlow),
            CsvNumber(reading.Totaliser),
            reading.Pump ? reading.PumpStatus : reading.StatusCodes,
            CsvNumber(reading.DoseWanted_ulpm),
            CsvNumber(reading.DosePlanned_ulpm),
            reading.Program,
            reading.Note};
}

QString ConfigurationNote(const TDeviceInfo& device)
{
    TGasItem fluid;
    // A fluid ID not found in the gas table is written as "none".
    const QString fluidName = TryGetGas_ID(device.FluidID, fluid) ? fluid.NameShort : QStringLiteral("none");
    QString note = QStringLiteral("name ") + device.NameRole + QStringLiteral("; fluid ") + fluidName
        + QStringLiteral("; colour ") + ColorText(device.Color);
    if (device.DevType == dtPump)
        return note + QStringLiteral("; syringe ") + CsvNumber(device.SyringeSizeuL) + QStringLiteral(" µl; fluid at ")
            + CsvNumber(device.FluidTemperatureC) + QStringLiteral(" °C");
    const TGasFlowDetails& unit = device.FlowUnitUser;
    return note + QStringLiteral("; unit ") + unit.Name + QStringLiteral(" at ") + CsvNumber(unit.Temperature)
        + QStringLiteral(" °C and ") + CsvNumber(unit.Pressure_BarA) + QStringLiteral(" barA");
}

// fWriter is the last member declared, so the thread starts only after every other member, the
// mutex and the condition variables included, has been built.
RunRecord::RunRecord(QString folder, ReportFunction report, QObject* parent, QString runMark)
    : QObject(parent)
    , fFolder(std::move(folder))
    , fReport(std::move(report))
    , fRunMark(std::move(runMark))
    , fWriter([this] { WriterLoop(); })
{
}

RunRecord::~RunRecord()
{
    {
        std::lock_guard lock(fMutex);
        // Set under the lock so the writer cannot check its predicate and then miss the wake; join
        // then waits for the last write, sync and close.
        fStop = true;
    }
    fWake.notify_all();
    fWriter.join();
}

void RunRecord::Follow(const ReadingStream& stream)
{
    connect(&stream, &ReadingStream::Published, this, &RunRecord::Add);
}

void RunRecord::Add(const TReading& reading)
{
    // The first row that belongs to a run fixes fStart; a search, reset or close before it is
    // dropped and starts nothing.
    if (!fStart.isValid()) {
        static const QStringList outsideRuns = {QStringLiteral("search"), QStringLiteral("reset"), QStringLiteral("close")};
        if (outsideRuns.contains(reading.Event))
            return;
        fStart = reading.Time;
        // The writer thread reads fFirstName in OpenFile, hence the lock.
        std::lock_guard lock(fMutex);
        fFirstName = RunRecordFileName(fStart, fRunMark);
    }
    const QByteArray row = CsvRecord(RunRecordRow(reading, fStart)).toUtf8();
    std::lock_guard lock(fMutex);
    // The limit applies only while writing fails; dropped rows are counted and told after the next
    // successful write.
    if (fFailing && fPending.size() + row.size() > PendingLimit) {
        ++fLost;
        return;
    }
    fPending += row;
    ++fAdded;
}

QString RunRecord::Path() const
{
    std::lock_guard lock(fMutex);
    return fPath;
}

bool RunRecord::WaitForWrites(int timeoutMs)
{
    std::unique_lock lock(fMutex);
    // The rows added so far; the writer sets fWritten to fAdded as it was when it took its batch.
    const std::int64_t target = fAdded;
    fFlushNow = true;
    fWake.notify_all();
    const bool done = fDone.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return fWritten >= target || (fFailing && !fFlushNow); });
    const bool written = fWritten >= target;
    lock.unlock();
    // The outcome queued for this thread, so a failure is told before returning.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    return done && written;
}

void RunRecord::WriterLoop()
{
    auto lastSync = std::chrono::steady_clock::now();
    for (;;) {
        QByteArray bytes;
        std::int64_t target = 0;
        bool stop = false;
        {
            std::unique_lock lock(fMutex);
            fWake.wait_for(lock, std::chrono::milliseconds(FlushIntervalMs), [this] { return fStop || fFlushNow; });
            // Taking the bytes empties fPending, so Add keeps appending while the write runs
            // outside the lock.
            bytes = std::exchange(fPending, {});
            target = fAdded;
            stop = fStop;
        }
        QString error;
        // An empty batch counts as written, so fWritten catches up and a flush request is answered
        // without touching the file.
        const bool written = bytes.isEmpty() || WriteOut(bytes, error);
        const auto now = std::chrono::steady_clock::now();
        // A sync follows only a successful write: at most once per SyncIntervalMs, and once more
        // when stopping.
        if (written && (stop || now - lastSync >= std::chrono::milliseconds(SyncIntervalMs))) {
            Sync();
            lastSync = now;
        }
        std::int64_t lost = 0;
        bool changed = false;
        {
            std::lock_guard lock(fMutex);
            if (written) {
                fWritten = target;
                lost = std::exchange(fLost, 0);
            } else {
                // The unwritten remainder goes back in front of rows added meanwhile, so the file
                // keeps their order.
                fPending.prepend(bytes);
            }
            // Finished is queued only when the failing state flips or rows were dropped, not after
            // every write.
            changed = fFailing != !written;
            fFailing = !written;
            fFlushNow = false;
        }
        fDone.notify_all();
        if (changed || lost > 0)
            QMetaObject::invokeMethod(this, [this, error, lost] { Finished(error, lost); }, Qt::QueuedConnection);
        if (stop)
            break;
    }
    fFile.close();
}

bool RunRecord::WriteOut(QByteArray& bytes, QString& error)
{
    if (!fFile.isOpen() && !OpenFile(error))
        return false;
    while (!bytes.isEmpty()) {
        // The file is unbuffered, so a write may be partial; the loop removes what was written and
        // retries the rest. unsetError clears the error so the next attempt starts clean.
        const qint64 count = fFile.write(bytes);
        if (count <= 0) {
            error = fFile.errorString();
            fFile.unsetError();
            return false;
        }
        bytes.remove(0, count);
    }
    return true;
}

bool RunRecord::OpenFile(QString& error)
{
    QString name;
    {
        std::lock_guard lock(fMutex);
        name = fFirstName;
    }
    QDir().mkpath(fFolder);
    // The stem drops ".csv", so a taken name becomes "… (2).csv", then "… (3).csv" and so on.
    const QString stem = fFolder + u'/' + name.chopped(Extension.size());
    QString path = stem + Extension;
    // Unbuffered: a full disk shows at the write that meets it, not at some later flush.
    for (int n = 2; !fFile.isOpen(); ++n) {
        fFile.setFileName(path);
        if (fFile.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            break;
        // NewOnly refuses an existing file and other failures alike; only an existing file moves
        // on to the next number, anything else ends the attempt with its error.
        if (!QFileInfo::exists(path)) {
            error = fFile.errorString();
            return false;
        }
        path = stem + QStringLiteral(" (%1)").arg(n) + Extension;
    }
    QByteArray header = CsvRecord(RunRecordColumns()).toUtf8();
    if (!WriteOut(header, error)) {
        // A record without its header is no record: the next attempt starts afresh.
        fFile.close();
        // Removed so the next attempt can create the same name again instead of moving on to a
        // numbered one.
        QFile::remove(path);
        return false;
    }
    std::lock_guard lock(fMutex);
    fPath = path;
    return true;
}

void RunRecord::Sync()
{
    if (fFile.isOpen())
        ::fsync(fFile.handle());
}

void RunRecord::Finished(const QString& error, std::int64_t lost)
{
    // Lost rows are reported each time; the saving problem only when it differs from the one last
    // shown.
    if (lost > 0 && fReport)
        fReport(QString::number(lost) + QStringLiteral(" rows of the run record were lost while they could not be written."));
    const QString problem = error.isEmpty() ? QString()
                                            : QStringLiteral("The run record is not being saved in ") + fFolder
            + QStringLiteral(": ") + error;
    if (problem == fProblem)
        return;
    fProblem = problem;
    Log().Send(problem.isEmpty() ? QStringLiteral("The run record is being saved again") : problem);
    if (!problem.isEmpty() && fReport)
        fReport(problem);
    emit SavingProblemChanged(problem);
}
