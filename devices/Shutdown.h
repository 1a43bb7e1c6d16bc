#pragma once
// Stopping every worker together: at window close and on "Reset Devices".
#include <QString>

class WindowPort;
struct TDeviceInfo;

void MarkThreadsToStop();
int ActiveThreadCount();

// The setpoint (percent) the device's instrument holds or is being given: the worker's wish
// and, for a controller, its last reading; 0 at rest or without a worker.
double HeldSetpoint_pct(const TDeviceInfo& device);
// Devices with a worker that run a program or whose instrument holds a setpoint.
int RunningDeviceCount();
// The question to ask before an operator's command stops the running devices, e.g. "2 devices
// are running and will be brought to zero: stop them and close?" for action "close"; empty
// when none runs.
QString StopRunningQuestion(const QString& action);
// What follows the shut-down: Reset Devices keeps the program running, closing ends it.
enum class AfterShutdown { KeepRunning, EndProgram };

// Asks every worker to bring its instrument to rest, waits for them (keeping the window's
// messages flowing, through which the workers' exchanges run) for at most Timeout_s, frees
// them and the device LEDs, and marks every device unconfigured. No instrument's failure
// opens a box meanwhile. Workers that did not confirm within the time are left to finish on
// their own; the returned text names them for the operator (empty when every worker
// confirmed), for the caller to show once the shut-down has returned.
QString TerminateThreads(WindowPort& window, double Timeout_s, AfterShutdown after = AfterShutdown::KeepRunning);
