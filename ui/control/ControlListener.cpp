/*
 * Binds a nonblocking Unix stream socket in a freshly made private folder, limits it to the user
 * and renames it onto the target path, then records the file's device and inode. A socket notifier
 * calls AcceptPending, which hands each accepted descriptor and the peer's pid to the accept
 * function until the backlog is empty. When descriptors run out, the spare descriptor is closed so
 * one connection can be accepted and refused. With no spare, the notifier is disabled and a
 * single-shot timer later retakes the spare and drains the backlog. A periodic timer compares the
 * file's identity; a mismatch, like an accept error it cannot recover from, closes everything and
 * emits Stopped.
 */
#include "ui/control/ControlListener.h"

#include "ui/control/ControlProtocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Connections the kernel queues before they are accepted; they also wait here while the notifier
// is disabled.
constexpr int Backlog = 64;
// How often the socket file is looked at: a stat, nothing measurable.
constexpr int FileCheckMs = 2000;
// After the program had no descriptor even to refuse a connection.
constexpr int ResumeMs = 200;

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Held only so it can be closed when the process runs out of descriptors, freeing one for a single
// accept; -1 when the open fails.
int OpenSpare() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

// lstat does not follow a symlink at the path, and anything that is not a socket counts as absent,
// so a regular file put there reads as a replacement.
bool FileIdentity(const QString& path, dev_t& device, ino_t& inode)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISSOCK(status.st_mode))
        return false;
    device = status.st_dev;
    inode = status.st_ino;
    return true;
}

// The pid the kernel recorded for the connecting process; 0 when the query fails.
qint64 PeerProcess(int descriptor)
{
    ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return 0;
    return credentials.pid;
}

} // namespace

ControlListener::ControlListener(AcceptFunction accept, QObject* parent)
    : QObject(parent)
    , fAccept(std::move(accept))
{
    fFileCheck.setInterval(FileCheckMs);
    connect(&fFileCheck, &QTimer::timeout, this, &ControlListener::CheckFile);
    fResume.setSingleShot(true);
    fResume.setInterval(ResumeMs);
    // Takes the spare back first, so the connections drained here can still be refused if
    // descriptors are short again.
    connect(&fResume, &QTimer::timeout, this, [this] {
        if (fSpare < 0)
            fSpare = OpenSpare();
        if (fNotifier)
            fNotifier->setEnabled(true);
        AcceptPending();
    });
}

ControlListener::~ControlListener() { Close(); }

bool ControlListener::Listen(const QString& path, QString& error)
{
    // A second Listen releases the previous socket and its file before making the new one.
    Close();
    const QByteArray target = QFile::encodeName(path);
    // Bound in a folder only the user can enter, made 0600 there, then moved into place.
    QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath()) + "/.tessaly-control-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        error = QStringLiteral("Cannot open the control socket %1: %2").arg(path, SystemReason(errno));
        return false;
    }
    const QByteArray privatePath = folder + "/socket";
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    QString failure;
    // sun_path must also hold the terminating zero, hence >=; the target is checked as well
    // because clients connect by that path.
    if (privatePath.size() >= qsizetype(sizeof address.sun_path) || target.size() >= qsizetype(sizeof address.sun_path))
        failure = QStringLiteral("the path is too long for a socket");
    else if (descriptor < 0)
        failure = SystemReason(errno);
    if (failure.isEmpty()) {
        std::memcpy(address.sun_path, privatePath.constData(), std::size_t(privatePath.size()));
        // The order matters: bind creates the file, chmod narrows it before listen accepts anyone,
        // and rename moves it onto the target in one step. The first failing call leaves errno for
        // the reason.
        if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
            || ::chmod(privatePath.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(descriptor, Backlog) != 0
            || ::rename(privatePath.constData(), target.constData()) != 0)
            failure = SystemReason(errno);
    }
    ::unlink(privatePath.constData());
    ::rmdir(folder.constData());
    // The identity after the move is the one CheckFile and Close compare against.
    if (failure.isEmpty() && !FileIdentity(path, fDevice, fInode))
        failure = QStringLiteral("the socket file is not there after it was made");
    if (!failure.isEmpty()) {
        if (descriptor >= 0)
            ::close(descriptor);
        error = QStringLiteral("Cannot open the control socket %1: %2").arg(path, failure);
        return false;
    }
    fDescriptor = descriptor;
    fPath = path;
    // The spare is taken only once listening succeeded; Close gives it back.
    fSpare = OpenSpare();
    fNotifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    connect(fNotifier.get(), &QSocketNotifier::activated, this, &ControlListener::AcceptPending);
    fFileCheck.start();
    return true;
}

void ControlListener::Close()
{
    fFileCheck.stop();
    fResume.stop();
    fNotifier.reset();
    if (fDescriptor < 0)
        return;
    // Another program's socket at the path (the file was replaced) is left alone.
    dev_t device = 0;
    ino_t inode = 0;
    if (FileIdentity(fPath, device, inode) && device == fDevice && inode == fInode)
        ::unlink(QFile::encodeName(fPath).constData());
    ::close(fDescriptor);
    fDescriptor = -1;
    if (fSpare >= 0)
        ::close(fSpare);
    fSpare = -1;
}

void ControlListener::Refuse(int descriptor, const QByteArray& line)
{
    // A refused client's line fits the socket's buffer; one that does not read it loses it.
    ::send(descriptor, line.constData(), std::size_t(line.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(descriptor);
}

void ControlListener::AcceptPending()
{
    // The socket is nonblocking, so accepting stops at EAGAIN, once the backlog is empty.
    while (fDescriptor >= 0) {
        const int descriptor = ::accept4(fDescriptor, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor >= 0) {
            fAccept(descriptor, PeerProcess(descriptor));
            continue;
        }
        switch (errno) {
        // These concern one connection only (an interrupted call, or a client that left before it
        // was accepted), so the next is tried.
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
            continue;
        case EAGAIN:
            return;
        // Out of descriptors or memory.
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            if (AcceptWithSpare())
                continue;
            // Not even the spare: the connection waits in the backlog until descriptors free up.
            fNotifier->setEnabled(false);
            fResume.start();
            return;
        // Any other error ends the listener; the owner is told through Stopped.
        default:
            Stop(QStringLiteral("accepting a connection failed: ") + SystemReason(errno));
            return;
        }
    }
}

bool ControlListener::AcceptWithSpare()
{
    if (fSpare < 0)
        return false;
    ::close(fSpare);
    fSpare = -1;
    // Without SOCK_NONBLOCK; Refuse's send is nonblocking through MSG_DONTWAIT anyway.
    const int descriptor = ::accept4(fDescriptor, nullptr, nullptr, SOCK_CLOEXEC);
    if (descriptor >= 0)
        Refuse(descriptor, ControlErrorLine(QJsonValue(), QStringLiteral("The program has no file descriptor left for "
                                                                         "another connection: connection refused")));
    // Retaken at once, so the loop keeps going: three queued connections with no descriptors free
    // are each accepted and refused in turn, the spare closed and reopened three times.
    fSpare = OpenSpare();
    return descriptor >= 0;
}

void ControlListener::CheckFile()
{
    dev_t device = 0;
    ino_t inode = 0;
    // A missing file, a non-socket and a different inode all end the listener.
    if (!FileIdentity(fPath, device, inode) || device != fDevice || inode != fInode)
        Stop(QStringLiteral("the socket file %1 was removed or replaced").arg(fPath));
}

void ControlListener::Stop(const QString& reason)
{
    // Closing before emitting lets a handler of Stopped call Listen again at once.
    Close();
    emit Stopped(reason);
}
