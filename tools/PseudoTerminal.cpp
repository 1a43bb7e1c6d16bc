/*
 * Opens a POSIX pseudo-terminal pair, keeps both sides open and gives the simulator the master
 * side. If posix_openpt, grantpt or unlockpt fails, fError holds the reason and fMaster stays -1,
 * so Read returns empty, Write false and LineSpeed 0. The slave is made raw once here, and the
 * client's later rate settings are read back through it.
 */
#include "tools/PseudoTerminal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal()
{
    fMaster = posix_openpt(O_RDWR | O_NOCTTY);
    if (fMaster < 0 || grantpt(fMaster) != 0 || unlockpt(fMaster) != 0) {
        fError = QStringLiteral("Cannot open a pseudo-terminal: ") + QString::fromLocal8Bit(std::strerror(errno));
        if (fMaster >= 0)
            ::close(fMaster);
        fMaster = -1;
        return;
    }
    fSlavePath = QString::fromLocal8Bit(ptsname(fMaster));
    // If this open fails, fSlave stays -1: the master still works, but the line keeps its default
    // mode and LineSpeed gives 0.
    fSlave = ::open(ptsname(fMaster), O_RDWR | O_NOCTTY);
    if (fSlave >= 0) {
        termios raw{};
        if (tcgetattr(fSlave, &raw) == 0) {
            cfmakeraw(&raw);
            tcsetattr(fSlave, TCSANOW, &raw);
        }
    }
}

PseudoTerminal::~PseudoTerminal()
{
    if (fSlave >= 0)
        ::close(fSlave);
    if (fMaster >= 0)
        ::close(fMaster);
}

QByteArray PseudoTerminal::Read(int timeoutMs)
{
    if (fMaster < 0)
        return {};
    pollfd pfd{fMaster, POLLIN, 0};
    if (::poll(&pfd, 1, timeoutMs) <= 0 || !(pfd.revents & POLLIN))
        return {};
    char buffer[512];
    const ssize_t n = ::read(fMaster, buffer, sizeof buffer);
    return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
}

bool PseudoTerminal::Write(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (fMaster >= 0 && done < bytes.size()) {
        // write may take only part of the bytes, so the loop resumes after the ones written; EINTR
        // retries, and any other error returns false.
        const ssize_t n = ::write(fMaster, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return done == bytes.size();
}

int PseudoTerminal::LineSpeed() const
{
    // A pty has one set of line settings, shared by every open of its slave side: the rate the
    // client set is the one read here.
    termios settings{};
    if (fSlave < 0 || tcgetattr(fSlave, &settings) != 0)
        return 0;
    switch (cfgetospeed(&settings)) {
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
    }
}
