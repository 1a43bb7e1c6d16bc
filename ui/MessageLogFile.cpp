#include "ui/MessageLogFile.h"

#include "core/Clock.h"

#include <QDir>
#include <cstdio>

namespace {

constexpr int RetryMs = 1000;

QByteArray Dated(const QString& line) { return (ClockNow().toString(QStringLiteral("yyyy-MM-dd ")) + line + u'\n').toUtf8(); }

} // namespace

QString MessageLogFileName(const QDateTime& started, const QString& runMark)
{
    return started.toString(QStringLiteral("yyyy-MM-dd hh_mm")) + QStringLiteral(" messages ") + runMark
           + QStringLiteral(".txt");
}

MessageLogFile::MessageLogFile(QString folder, QString runMark, QDateTime started, ReportFunction report,
                               qint64 waitingLimit)
    : fFolder(std::move(folder))
    , fRunMark(std::move(runMark))
    , fStarted(std::move(started))
    , fReport(std::move(report))
    , fWaitingLimit(waitingLimit)
{
    fRetry.setInterval(RetryMs);
    connect(&fRetry, &QTimer::timeout, this, [this] { WriteWaiting(); });
}

MessageLogFile::~MessageLogFile()
{
    const qint64 unwritten = fWaiting.size() + fLost;
    if (unwritten > 0 && !WriteWaiting())
        std::fprintf(stderr, "Tessaly: %lld message log lines could not be written to %s\n", static_cast<long long>(unwritten),
                     QFile::encodeName(Path()).constData());
}

QString MessageLogFile::Path() const
{
    return QDir(fFolder).absoluteFilePath(MessageLogFileName(fStarted, fRunMark));
}

void MessageLogFile::SetFolder(const QString& folder)
{
    fFile.close();
    fFolder = folder;
}

bool MessageLogFile::Open()
{
    if (fFile.isOpen())
        return true;
    QDir().mkpath(fFolder);
    fFile.setFileName(Path());
    // Appended to, never truncated: a file of that name is only ever this run's own.
    return fFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
}

bool MessageLogFile::WriteBytes(const QByteArray& bytes)
{
    // Unbuffered: the line reaches the system with this one write. A line only partly written
    // is written again whole: the file then shows its start twice rather than losing it.
    return Open() && fFile.write(bytes) == bytes.size();
}

void MessageLogFile::Write(const QString& line)
{
    const QByteArray bytes = Dated(line);
    if (WriteWaiting() && WriteBytes(bytes))
        return;
    if (fWaitingBytes + bytes.size() <= fWaitingLimit && fLost == 0) {
        fWaiting << bytes;
        fWaitingBytes += bytes.size();
    } else {
        ++fLost;
    }
    Failed();
}

bool MessageLogFile::WriteWaiting()
{
    if (fWaiting.isEmpty() && fLost == 0)
        return true;
    while (!fWaiting.isEmpty()) {
        if (!WriteBytes(fWaiting.front())) {
            Failed();
            return false;
        }
        fWaitingBytes -= fWaiting.front().size();
        fWaiting.pop_front();
    }
    if (fLost > 0) {
        if (!WriteBytes(Dated(QStringLiteral("%1 message log lines are missing here: the file could not be written and "
                                              "more waited than the program keeps")
                                  .arg(fLost)))) {
            Failed();
            return false;
        }
        fLost = 0;
    }
    fRetry.stop();
    if (!fProblem.isEmpty()) {
        fProblem.clear();
        emit WritingProblemChanged(fProblem);
    }
    return true;
}

void MessageLogFile::Failed()
{
    const QString reason = fFile.errorString();
    // Opened again at the next attempt: the folder may have been made anew meanwhile.
    fFile.close();
    if (!fRetry.isActive())
        fRetry.start();
    if (!fProblem.isEmpty())
        return;
    fProblem = QStringLiteral("Message log is not being written to ") + QDir::toNativeSeparators(Path())
               + QStringLiteral(": ") + reason;
    emit WritingProblemChanged(fProblem);
    // Told once while it keeps failing; the report is itself a line of the log, and waits too.
    if (fReport)
        fReport(QStringLiteral("Message log file not written: ") + Path() + QStringLiteral(": ") + reason);
}
