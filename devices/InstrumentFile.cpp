#include "devices/InstrumentFile.h"

#include "core/InstrumentEntries.h"
#include "devices/KnownDevices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A lab's file holds tens of lines; anything near this is not an instrument file.
constexpr qint64 MaximumFileBytes = 1024 * 1024;

QString SystemReason() { return QString::fromLocal8Bit(std::strerror(errno)); }

QString FileKind(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

// Reads the file at path (through links) when it is a regular file of at most
// MaximumFileBytes; otherwise false with the reason. Opening does not wait for a writer (a
// named pipe would hold the start-up for ever), and the read stops past the limit whatever
// the file claims (a file that grows meanwhile).
bool ReadBounded(const QString& path, QByteArray& bytes, QString& reason)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = SystemReason();
        return false;
    }
    struct stat status {};
    bool ok = ::fstat(fd, &status) == 0;
    if (!ok)
        reason = SystemReason();
    else if (!S_ISREG(status.st_mode))
        reason = QStringLiteral("it is %1, not a file of instruments").arg(FileKind(status.st_mode));
    else if (status.st_size > MaximumFileBytes)
        reason = QStringLiteral("it holds %1 bytes, more than an instrument file's %2").arg(status.st_size).arg(MaximumFileBytes);
    ok = reason.isEmpty();
    bytes.clear();
    char buffer[65536];
    while (ok) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            reason = SystemReason();
            ok = false;
        } else if (got == 0) {
            break;
        } else if (bytes.size() + got > MaximumFileBytes) {
            reason = QStringLiteral("it grew beyond an instrument file's %1 bytes while being read").arg(MaximumFileBytes);
            ok = false;
        } else {
            bytes.append(buffer, got);
        }
    }
    ::close(fd);
    return ok;
}

// Writes the example under a temporary name and links it to its place: link() fails when a
// file appeared there meanwhile, so nothing that is already there is ever replaced, and the
// file is never seen half-written.
bool WriteIfAbsent(const QString& path, const QByteArray& bytes, QString& reason)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        reason = QStringLiteral("cannot create the folder ") + folder;
        return false;
    }
    QTemporaryFile temporary(folder + QStringLiteral("/.instruments-XXXXXX"));
    if (!temporary.open()) {
        reason = temporary.errorString();
        return false;
    }
    if (temporary.write(bytes) != bytes.size() || !temporary.flush() || ::fsync(temporary.handle()) != 0) {
        reason = temporary.errorString();
        return false;
    }
    if (::link(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        reason = SystemReason();
        return false;
    }
    return true;
}

InstrumentTable BuiltIn(QStringList messages, const QString& refusal = QString())
{
    InstrumentTable table;
    for (const InstrumentEntry& entry : BuiltInInstruments())
        table.Devices.push_back(KnownDeviceFromEntry(entry));
    table.Messages = std::move(messages);
    table.Refusal = refusal;
    return table;
}

} // namespace

InstrumentTable LoadInstrumentFile(const QString& path)
{
    const QString builtIn = QStringLiteral("Using the built-in instrument table.");
    QFile file(path);
    if (!file.exists()) {
        QString reason;
        if (!WriteIfAbsent(path, InstrumentFileText(BuiltInInstruments()).toUtf8(), reason))
            return BuiltIn({QStringLiteral("Cannot write the instrument file ") + path + QStringLiteral(": ") + reason + u'.', builtIn});
        return BuiltIn({QStringLiteral("No instrument file yet: the built-in table of %1 instruments was written to %2 as an "
                                       "example. Edit it for this lab's instruments; it is read at every start.")
                            .arg(BuiltInInstruments().size())
                            .arg(path)});
    }
    QByteArray bytes;
    if (QString reason; !ReadBounded(path, bytes, reason)) {
        const QString line = QStringLiteral("Cannot read the instrument file ") + path + QStringLiteral(": ") + reason + u'.';
        return BuiltIn({line, builtIn}, line + u'\n' + builtIn);
    }
    const InstrumentFileContent content = ParseInstrumentFile(QString::fromUtf8(bytes));
    if (!content.Errors.empty()) {
        QStringList lines{QStringLiteral("The instrument file ") + path + QStringLiteral(" is refused:")};
        for (const InstrumentFileError& error : content.Errors)
            lines << QStringLiteral("  %1, line %2, field \"%3\": %4").arg(path).arg(error.Line).arg(error.Field, error.Reason);
        lines << builtIn + QStringLiteral(" The file is left as it is; mend it and start again.");
        return BuiltIn(lines, lines.join(u'\n'));
    }
    InstrumentTable table;
    for (const InstrumentEntry& entry : content.Entries)
        table.Devices.push_back(KnownDeviceFromEntry(entry));
    table.Messages << QStringLiteral("Instruments read from %1: %2 entries.").arg(path).arg(content.Entries.size());
    return table;
}

InstrumentTable InstallInstrumentFile(const QString& path)
{
    InstrumentTable table = LoadInstrumentFile(path);
    SetKnownDevices(table.Devices, path);
    return table;
}
