#pragma once
// The run record: every reading and event of the reading stream as one row of a CSV file in
// the Logs folder, "2026-12-13 14_05 run 140307-4711.csv" after the minute of its first row
// and the run mark. The record begins with the first reading or the operator's first act on a
// device (an "apply", a "start", a remark); a search, a reset or a close before that is no
// part of a run.
//
// Rows are handed to a writer thread, which appends them every second and syncs the file to
// the disk every minute, so the window never waits on the disk and a crash loses at most the
// last second. The file is created new, never over another: where a file of that name stands,
// the record goes to "... (2).csv". A write that fails (a full disk) keeps its rows and is
// tried again every second; the failure is told once and shown until writing works again. While
// writing fails, rows beyond PendingLimit bytes wait in memory no longer: they are dropped, and
// the message log is told how many once writing works again.
#include "core/RunMark.h"
#include "devices/ReadingStream.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// "yyyy-mm-dd hh_mm run <run mark>.csv" for the moment.
QString RunRecordFileName(const QDateTime& moment, const QString& runMark);
// The header row's names, in column order.
QStringList RunRecordColumns();
// The reading's row; start is the moment of the record's first row.
QStringList RunRecordRow(const TReading& reading, const QDateTime& start);
// The device's configuration in words, for the note of an "apply" event: its name, fluid,
// colour, and a controller's flow unit with its reference conditions or a pump's syringe.
QString ConfigurationNote(const TDeviceInfo& device);

class RunRecord : public QObject {
    Q_OBJECT
public:
    using ReportFunction = std::function<void(const QString& message)>;

    static constexpr int FlushIntervalMs = 1000;
    static constexpr int SyncIntervalMs = 60000;
    static constexpr qsizetype PendingLimit = 64 * 1024 * 1024;

    // folder: where the file goes; report: receives a line when writing fails.
    RunRecord(QString folder, ReportFunction report, QObject* parent = nullptr, QString runMark = RunMark());
    // Writes what is left, syncs and closes the file.
    ~RunRecord() override;
    RunRecord(const RunRecord&) = delete;
    RunRecord& operator=(const RunRecord&) = delete;

    // Takes every reading and event the stream hands on.
    void Follow(const ReadingStream& stream);
    void Add(const TReading& reading);

    // The file the record is written to; empty until it is created.
    QString Path() const;
    // Writes every row added so far at once; false when that failed or took longer than the time-out.
    bool WaitForWrites(int timeoutMs);

signals:
    // Writing failed ("The run record is not being saved in <folder>: <reason>"), or works
    // again (empty).
    void SavingProblemChanged(const QString& problem);

private:
    void WriterLoop();
    // Appends the bytes; false, with what was not written left in bytes, on a failure (error).
    bool WriteOut(QByteArray& bytes, QString& error);
    bool OpenFile(QString& error);
    void Sync();
    void Finished(const QString& error, std::int64_t lost);

    QString fFolder;
    ReportFunction fReport;
    QString fRunMark;
    QDateTime fStart; // the first row's moment; invalid before it
    QString fProblem; // shown while writing fails

    mutable std::mutex fMutex;
    std::condition_variable fWake;
    std::condition_variable fDone;
    QByteArray fPending;
    std::int64_t fAdded = 0;   // rows handed over
    std::int64_t fWritten = 0; // rows on their way to the disk
    std::int64_t fLost = 0;    // rows dropped while writing failed, not yet told
    bool fFailing = false;
    bool fFlushNow = false;
    bool fStop = false;
    QString fPath; // the file's path once created
    QString fFirstName; // the name the file is created under

    // The writer thread's own.
    QFile fFile;
    std::thread fWriter;
};
