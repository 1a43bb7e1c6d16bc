/*
 * Reads and writes bench set-up text files and chooses their names in the set-ups folder. Writing
 * serialises with BenchSetupText and goes through QSaveFile, so the target changes only on commit.
 * Reading parses with ReadBenchSetup and turns a failed parse into a message that names the file,
 * line and field. ClosingSetUpPath makes names that Pattern matches, and that is how
 * EarlierSetUpPath finds them.
 */
#include "ui/BenchSetupFiles.h"

#include "core/DataFolders.h"
#include "core/RunMark.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {
const QString Extension = QStringLiteral(".txt");
// This matches the names ClosingSetUpPath builds, including those with a " (n)" suffix.
const QString Pattern = QStringLiteral("* set-up *.txt");
}

QString WriteBenchSetupFile(const QString& path, const TBenchSetup& setup)
{
    // The folder is created first, otherwise opening would fail in a fresh data folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    const QByteArray text = BenchSetupText(setup).toUtf8();
    // A failed open, a short write or a failed commit all return the error string. An uncommitted
    // QSaveFile drops its temporary file, so the old file stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return file.errorString();
    return {};
}

std::optional<TBenchSetup> ReadBenchSetupFile(const QString& path, QString& refusal)
{
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        refusal = QStringLiteral("The bench set-up ") + shown + QStringLiteral(" cannot be read: ") + file.errorString();
        return std::nullopt;
    }
    const TBenchSetupReading reading = ReadBenchSetup(QString::fromUtf8(file.readAll()));
    if (!reading.Setup)
        refusal = QStringLiteral("The bench set-up %1 cannot be used (nothing of it was applied): line %2, field \"%3\": %4")
                      .arg(shown)
                      .arg(reading.Line)
                      .arg(reading.Field, reading.Reason);
    return reading.Setup;
}

QString ClosingSetUpPath(const QDateTime& moment)
{
    const QString stem = DataFolders::SetUpsFolder() + u'/' + moment.toString(QStringLiteral("yyyy-MM-dd hh_mm"))
        + QStringLiteral(" set-up ") + RunMark();
    QString path = stem + Extension;
    // If the stem plus ".txt" exists, " (2)" is tried, then " (3)", until a name is free.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral(" (%1)").arg(n) + Extension;
    return path;
}

QString EarlierSetUpPath()
{
    const QDir folder(DataFolders::SetUpsFolder());
    // Newest first: two saves of one minute differ only in their " (2)".
    const QStringList names = folder.entryList({Pattern}, QDir::Files, QDir::Time);
    // The result is an empty string when no file matches.
    return names.isEmpty() ? QString() : folder.filePath(names.first());
}
