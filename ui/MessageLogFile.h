#pragma once
// The message log on disk: every line of the message log view, with its date in front,
// appended to one file per run in the logs folder ("2025-06-13 14_03 messages 140307-4711.txt",
// named by the run's start and its run mark). Each line is handed to the system as it is
// written, so a crash loses at most the line being written; the file is never trimmed or
// rewritten, while the view keeps only its newest lines.
//
// A line that cannot be written (a full disk, a folder gone) waits in memory, in order, and is
// written before any later one once writing works again; a retry runs every second meanwhile.
// What waits is bounded: lines beyond the bound are counted, not kept, and the file gets a line
// saying how many are missing at the place they would have been.
#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

// The file's name for a run started at that moment with that mark.
QString MessageLogFileName(const QDateTime& started, const QString& runMark);

class MessageLogFile : public QObject {
    Q_OBJECT
public:
    using ReportFunction = std::function<void(const QString& message)>;

    // Bytes of unwritten lines kept in memory: days of an ordinary run's messages.
    static constexpr qint64 DefaultWaitingLimit = 4 * 1024 * 1024;

    // The file is made at the first line, in folder; report is told once when a line cannot be
    // written, and again after lines were written once more.
    MessageLogFile(QString folder, QString runMark, QDateTime started, ReportFunction report,
                   qint64 waitingLimit = DefaultWaitingLimit);
    // Tries the waiting lines a last time; those that still cannot be written are counted on
    // standard error, the one place left to say so.
    ~MessageLogFile() override;

    QString Path() const;
    // Lines from now on go to a file in this folder.
    void SetFolder(const QString& folder);
    // Appends "yyyy-MM-dd " and the line, after any lines still waiting.
    void Write(const QString& line);
    // Lines waiting to be written, and those lost beyond the bound since the last write.
    int WaitingLines() const { return int(fWaiting.size()); }
    qint64 LostLines() const { return fLost; }

signals:
    // Writing failed ("Message log is not being written to <path>: <reason>"), or works again
    // and nothing waits any more (empty).
    void WritingProblemChanged(const QString& problem);

private:
    bool Open();
    // Writes the waiting lines (and the count of lost ones) in order; true when none is left.
    bool WriteWaiting();
    bool WriteBytes(const QByteArray& bytes);
    void Failed();

    QString fFolder;
    QString fRunMark;
    QDateTime fStarted;
    ReportFunction fReport;
    qint64 fWaitingLimit;
    QFile fFile;
    QList<QByteArray> fWaiting; // dated lines not yet written, oldest first
    qint64 fWaitingBytes = 0;
    qint64 fLost = 0; // lines dropped after fWaiting, for the gap line
    QString fProblem; // as last signalled
    QTimer fRetry;
};
