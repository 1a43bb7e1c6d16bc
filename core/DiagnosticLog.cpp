/*
 * Routes every logger's lines to one process-wide sink and implements a file sink to plug in
 * there. Send drops a line when its logger is disabled or its thread is quiet; otherwise it copies
 * the current sink pointer under the mutex and calls the sink outside the lock.
 * DiagnosticFileSink::Write only records the moment and queues the text. Its writer thread,
 * started by the constructor and joined by the destructor, takes the whole queue per batch, adds
 * time stamps and appends to the file, rotating by size. Flush waits on the drained signal.
 */
#include "core/DiagnosticLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {
std::mutex gSinkMutex;
// A shared pointer to a const function, so a sink replaced by SetDiagnosticSink stays alive while
// another thread is still calling the copy it took in Send.
std::shared_ptr<const DiagnosticSink> gSink;
// Per thread, so a quiet worker silences only its own lines; DiagnosticQuiet saves and restores
// it.
thread_local bool tQuiet = false;
std::atomic<bool> gDetail{false};
}

bool DiagnosticDetail() { return gDetail.load(std::memory_order_relaxed); }

bool SetDiagnosticDetail(bool on) { return gDetail.exchange(on); }

// A nested scope can add quiet but never lift it: DiagnosticQuiet(false) inside a quiet one keeps
// the thread quiet until the outer one ends.
DiagnosticQuiet::DiagnosticQuiet(bool quiet) : fPrevious(tQuiet) { tQuiet = tQuiet || quiet; }

DiagnosticQuiet::~DiagnosticQuiet() { tQuiet = fPrevious; }

DiagnosticSink SetDiagnosticSink(DiagnosticSink sink)
{
    std::lock_guard lock(gSinkMutex);
    DiagnosticSink previous = gSink ? *gSink : DiagnosticSink{};
    // An empty function is stored as a null pointer, so Send skips the call by testing only the
    // pointer.
    gSink = sink ? std::make_shared<const DiagnosticSink>(std::move(sink)) : nullptr;
    return previous;
}

DiagnosticLogger::DiagnosticLogger(QString category, bool sendInitialization)
    : fCategory(std::move(category))
{
    if (sendInitialization)
        Send(QStringLiteral("Initialization"));
}

void DiagnosticLogger::Send(const QString& line) const
{
    if (!fEnabled || tQuiet)
        return;
    // The lock guards only the pointer copy; the sink itself runs unlocked, so other senders wait
    // only for the copy.
    std::shared_ptr<const DiagnosticSink> sink;
    {
        std::lock_guard lock(gSinkMutex);
        sink = gSink;
    }
    if (sink)
        (*sink)(fCategory, line);
}

void DiagnosticLogger::Detail(const QString& line) const
{
    if (DiagnosticDetail())
        Send(line);
}

struct DiagnosticFileSink::Impl {
    // Once this many lines are queued, Write counts further lines in dropped; the writer appends
    // the count after its next batch and resets it.
    static constexpr std::size_t MaxQueued = 200000;
    // Lines come a few at a time from several threads: gathered this long, they cost the disk
    // one write and the writer one wake-up.
    static constexpr std::chrono::milliseconds GatherTime{250};

    QString path;
    qint64 maxBytes = DefaultMaxBytes;
    int files = DefaultFiles;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable drained;
    // Lines with their moments (ms since the epoch); the writer adds the time stamps, so a
    // caller pays for no time-zone look-up.
    struct Line {
        qint64 ms;
        QString text;
    };
    std::deque<Line> queue;
    std::size_t dropped = 0;
    // Set while a batch is written outside the lock, so Flush cannot return between the swap that
    // empties the queue and the bytes reaching the file.
    bool writing = false;
    bool stop = false;
    // Set by Flush to cut the gathering wait short.
    bool flushWanted = false;
    std::thread writer;

    QString Numbered(int n) const { return path + u'.' + QString::number(n); }

    // path.(files-1) goes, every other numbered file moves up one, path becomes path.1.
    void Rotate(QFile& file)
    {
        // With files 3: path.2 is removed, path.1 becomes path.2, path becomes path.1, and path is
        // reopened empty. With files 1 the full file is just removed.
        file.close();
        QFile::remove(Numbered(files - 1));
        for (int n = files - 2; n >= 1; --n)
            QFile::rename(Numbered(n), Numbered(n + 1));
        if (files > 1)
            QFile::rename(path, Numbered(1));
        else
            QFile::remove(path);
        file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    }

    // Example with maxBytes 100: the file holds 90 bytes and the batch is two 15-byte lines. Room
    // is 10 and no newline falls in the first 10 bytes, so nothing is written; the file is
    // rotated, and the next pass writes all 30 bytes. Every batch ends in a newline, so the
    // lone-long-line case always finds one.
    void Write(QFile& file, const QByteArray& bytes)
    {
        // One batch is split at line ends so that no file grows much past the limit.
        qsizetype from = 0;
        while (from < bytes.size()) {
            const qint64 room = maxBytes - file.size();
            qsizetype to = bytes.size();
            if (to - from > room) {
                to = from;
                if (room > 0) {
                    const qsizetype end = bytes.lastIndexOf('\n', from + room - 1);
                    if (end >= from)
                        to = end + 1;
                }
                // A line longer than a whole file gets a file of its own.
                if (to == from && file.size() == 0)
                    to = bytes.indexOf('\n', from) + 1;
            }
            file.write(bytes.constData() + from, to - from);
            from = to;
            if (from < bytes.size())
                Rotate(file);
        }
        file.flush();
    }

    void Run()
    {
        QFile file(path);
        const bool open = file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
        std::unique_lock lock(mutex);
        for (;;) {
            // The first wait sleeps until a line or stop. The second then gathers for up to
            // GatherTime, ending early on stop or Flush.
            wake.wait(lock, [this] { return stop || !queue.empty(); });
            wake.wait_for(lock, GatherTime, [this] { return stop || flushWanted; });
            // After stop the loop still runs while lines remain, so the destructor's join writes
            // everything queued first.
            if (queue.empty() && stop)
                break;
            std::deque<Line> batch;
            batch.swap(queue);
            std::size_t lost = dropped;
            dropped = 0;
            writing = true;
            lock.unlock();
            // If the file could not be opened, each batch is still taken and discarded, so the
            // queue empties and Flush returns.
            if (open) {
                // One look at the local time's offset per batch, not one per line.
                const int offset = QDateTime::currentDateTime().offsetFromUtc();
                QByteArray bytes;
                for (const Line& line : batch)
                    bytes += QDateTime::fromMSecsSinceEpoch(line.ms, Qt::OffsetFromUTC, offset)
                                 .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))
                                 .toUtf8()
                             + line.text.toUtf8() + '\n';
                if (lost)
                    bytes += QByteArrayLiteral("... ") + QByteArray::number(qulonglong(lost))
                             + QByteArrayLiteral(" diagnostic lines dropped\n");
                Write(file, bytes);
            }
            lock.lock();
            writing = false;
            drained.notify_all();
        }
        drained.notify_all();
    }
};

DiagnosticFileSink::DiagnosticFileSink(const QString& path, qint64 maxBytes, int files) : fImpl(std::make_unique<Impl>())
{
    fImpl->path = path;
    // Clamped to at least 1 byte and 1 file, which Rotate's numbering needs.
    fImpl->maxBytes = std::max<qint64>(maxBytes, 1);
    fImpl->files = std::max(files, 1);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The thread holds the raw Impl pointer; the destructor joins it before fImpl is destroyed.
    fImpl->writer = std::thread([impl = fImpl.get()] { impl->Run(); });
}

DiagnosticFileSink::~DiagnosticFileSink()
{
    {
        std::lock_guard lock(fImpl->mutex);
        fImpl->stop = true;
    }
    fImpl->wake.notify_all();
    fImpl->writer.join();
}

void DiagnosticFileSink::Write(const QString& category, const QString& line)
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    QString text = QStringLiteral(" [") + category + QStringLiteral("] ") + line;
    {
        std::lock_guard lock(fImpl->mutex);
        if (fImpl->queue.size() >= Impl::MaxQueued) {
            ++fImpl->dropped;
            return;
        }
        fImpl->queue.push_back({ms, std::move(text)});
        // The writer waits for a first line, then gathers the others without being woken.
        if (fImpl->queue.size() > 1)
            return;
    }
    fImpl->wake.notify_one();
}

void DiagnosticFileSink::Flush()
{
    std::unique_lock lock(fImpl->mutex);
    fImpl->flushWanted = true;
    fImpl->wake.notify_all();
    // An empty queue alone is also true while a batch is being written, so writing must be false
    // too.
    fImpl->drained.wait(lock, [this] { return fImpl->queue.empty() && !fImpl->writing; });
    fImpl->flushWanted = false;
}

QString DiagnosticFileSink::Path() const { return fImpl->path; }
