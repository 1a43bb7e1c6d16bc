/*
 * Keeps a record per port name, under one mutex, of how many loans are out and whether the holder
 * has the port open, and wakes every waiter on each change. A borrower raises the loan count,
 * which the holder sees through LoanWanted before its next exchange. The holder then closes its
 * port, reports Holding(false) and blocks in AwaitReturn until the count falls to zero. An entry
 * is erased once it has no loan and no holder.
 */
#include "instruments/PortLending.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace {

struct PortState {
    int loans = 0;
    bool held = false;
};

std::mutex gMutex;
std::condition_variable gChanged;
std::map<QByteArray, PortState> gPorts;

// The slice a waiting borrower on the window's thread serves the workers' exchanges in.
constexpr std::chrono::milliseconds kServeSlice{5};

// Called with gMutex held.
void Forget(const QByteArray& port)
{
    const auto found = gPorts.find(port);
    if (found != gPorts.end() && found->second.loans == 0 && !found->second.held)
        gPorts.erase(found);
}

} // namespace

namespace PortLending {

void Holding(const QByteArray& port, bool open)
{
    {
        std::lock_guard lock(gMutex);
        gPorts[port].held = open;
        Forget(port);
    }
    gChanged.notify_all();
}

bool LoanWanted(const QByteArray& port)
{
    std::lock_guard lock(gMutex);
    const auto found = gPorts.find(port);
    return found != gPorts.end() && found->second.loans > 0;
}

void AwaitReturn(const QByteArray& port)
{
    std::unique_lock lock(gMutex);
    gChanged.wait(lock, [&port] {
        const auto found = gPorts.find(port);
        return found == gPorts.end() || found->second.loans == 0;
    });
}

} // namespace PortLending

PortLoan::PortLoan(QByteArray port) : fPort(std::move(port))
{
    QCoreApplication* app = QCoreApplication::instance();
    const bool onWindowThread = app && app->thread() == QThread::currentThread();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(HolderWaitMS);
    std::unique_lock lock(gMutex);
    // Counted before waiting, so the holder's next LoanWanted sees it and closes the port.
    ++gPorts[fPort].loans;
    // Stops at the deadline even if the port is still held; the loan stays counted until the
    // destructor.
    while (gPorts[fPort].held && std::chrono::steady_clock::now() < until) {
        if (onWindowThread) {
            // The lock is released while posted calls run, since those workers' exchanges take
            // gMutex themselves.
            lock.unlock();
            QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
            lock.lock();
        }
        gChanged.wait_for(lock, kServeSlice);
    }
}

PortLoan::~PortLoan()
{
    {
        std::lock_guard lock(gMutex);
        --gPorts[fPort].loans;
        Forget(fPort);
    }
    // Wakes a holder blocked in AwaitReturn once the last loan ends.
    gChanged.notify_all();
}
