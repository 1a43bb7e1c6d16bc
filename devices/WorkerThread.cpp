/*
 * Implements the shared worker base: waking a worker from its pause, running its exchange on the
 * window's thread, publishing readings, ending it before destruction, and holding workers the
 * window gave up. gAbandoned owns abandoned workers until AbandonedWorkersRunning finds them
 * finished and frees them. Both fAbandoned and fEnding turn synchronising and publishing into
 * no-ops, so a given-up or ending worker never blocks on the window.
 */
#include "devices/WorkerThread.h"

#include "devices/ReadingStream.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace {
std::vector<std::unique_ptr<WorkerThread>> gAbandoned;
}

void AbandonWorker(std::unique_ptr<WorkerThread> worker)
{
    if (!worker)
        return;
    // The flag is set before Wake, so the woken worker already sees it. Clearing the parent ends
    // the application object's ownership, which leaves the vector as the only owner.
    worker->fAbandoned = true;
    worker->Wake();
    worker->setParent(nullptr);
    gAbandoned.push_back(std::move(worker));
}

int AbandonedWorkersRunning()
{
    // Each call frees the workers that have finished.
    std::erase_if(gAbandoned, [](const std::unique_ptr<WorkerThread>& worker) { return worker->isFinished(); });
    return int(gAbandoned.size());
}

QStringList AbandonedWorkerPorts()
{
    QStringList ports;
    for (const std::unique_ptr<WorkerThread>& worker : gAbandoned)
        if (!worker->isFinished() && !worker->Port.isEmpty())
            ports << worker->Port;
    return ports;
}

void WorkerThread::Wake()
{
    {
        // fWoken is set under the mutex before notifying, so a worker about to wait cannot miss
        // the wake.
        std::lock_guard lock(fWakeMutex);
        fWoken = true;
    }
    fWakeCondition.notify_all();
}

bool WorkerThread::WaitForWake(std::chrono::nanoseconds pause)
{
    std::unique_lock lock(fWakeMutex);
    // A negative pause is clamped to zero. Exchanging the flag back to false means that one Wake
    // ends only one pause.
    fWakeCondition.wait_for(lock, std::max(pause, std::chrono::nanoseconds(0)), [this] { return fWoken; });
    return std::exchange(fWoken, false);
}

void WorkerThread::EndBeforeDestruction()
{
    fEnding = true;
    Wake();
    QCoreApplication* app = QCoreApplication::instance();
    const bool onWindowThread = app && app->thread() == QThread::currentThread();
    // Polls every 20 ms. On the window's thread it delivers pending queued calls, so a worker
    // blocked in Synchronise can finish and end.
    while (!wait(QDeadlineTimer(20))) {
        if (onWindowThread)
            QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
        else if (!app)
            // Freed with the application object: the exchange the worker waits in can no longer
            // be served. Dropping it releases the worker, which then ends on its own.
            QCoreApplication::removePostedEvents(nullptr, QEvent::MetaCall);
    }
}

void WorkerThread::Synchronise()
{
    if (IsAbandoned())
        return;
    QObject* window = QCoreApplication::instance();
    // Without an application object, or when already on the window's thread, the exchange is
    // called directly, since a blocking queued call to its own thread would deadlock.
    if (!window || window->thread() == QThread::currentThread()) {
        DataExchange();
        return;
    }
    // The worker blocks until the window's thread has run DataExchange.
    QMetaObject::invokeMethod(window, [this] { DataExchange(); }, Qt::BlockingQueuedConnection);
}

void WorkerThread::PublishCommunication(CommunicationState::Change change, const CommunicationReport& report)
{
    // A None change is never published.
    if (change == CommunicationState::Change::None || IsAbandoned())
        return;
    Readings().PublishEvent(CommunicationEvent,
                            change == CommunicationState::Change::Restored ? CommunicationRestored : LinkStateText(report.State),
                            Port);
}

void WorkerThread::PublishReading(TReading reading)
{
    if (IsAbandoned())
        return;
    reading.Port = Port;
    Readings().Publish(std::move(reading));
}
