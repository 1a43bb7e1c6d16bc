#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, a system shut-down, Ctrl-C in the terminal) close the
// program the way closing its window does, so that no instrument is left delivering. A signal
// handler may do next to nothing safely: it writes the signal's number into a pipe, and a
// notifier on the pipe's other end hands each signal to the window's thread. Signals that
// arrive during the close are handed on too and must not cut it short: an instrument the
// close has not reached yet would be left delivering. SIGKILL stays the way to force an exit.
#include <QObject>
#include <QSocketNotifier>
#include <array>
#include <csignal>
#include <functional>
#include <memory>

class CloseOnSignal : public QObject {
    Q_OBJECT
public:
    using CloseFunction = std::function<void(int signal)>;

    static constexpr std::array<int, 3> Signals{SIGTERM, SIGINT, SIGHUP};
    // Installs the handlers (one object at a time); close runs for every signal, in order of
    // arrival, also while an earlier one's close still runs.
    explicit CloseOnSignal(CloseFunction close, QObject* parent = nullptr);
    // Restores the handlers there were before.
    ~CloseOnSignal() override;
    CloseOnSignal(const CloseOnSignal&) = delete;
    CloseOnSignal& operator=(const CloseOnSignal&) = delete;

    // "SIGTERM", "SIGINT" or "SIGHUP".
    static QString SignalName(int signal);

private:
    void Arrived();

    CloseFunction fClose;
    std::unique_ptr<QSocketNotifier> fNotifier;
    std::array<struct sigaction, Signals.size()> fPrevious{};
};
