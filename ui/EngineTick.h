#pragma once
// The engine tick: once a second every device with a worker gets its gas and setpoint (the
// direct setpoint or its segment program at the elapsed time) and gives back its latest
// reading, which is plotted, converted into the operator's unit and, every three seconds, put
// into a data row; pumps get their dose program. The tick only reads and writes the workers'
// exchange records, so it never waits on an instrument.
#include "core/DateTime.h"
#include "core/SegmentProgram.h"
#include "devices/DeviceInfo.h"
#include "devices/WorkerThread.h"
#include "instruments/PumpDispense.h"

#include <functional>
#include <map>

class TGUIF;
class TPSD4Thread;

// The lines a pump in segment mode writes to the message log each tick: a title, then a label
// per value.
inline const QString PumpProgramLabels[] = {
    QStringLiteral(" Pump segment program"), QStringLiteral("     Elapsed time, m : "),
    QStringLiteral("       Floor time, m : "), QStringLiteral("Floor time+offset, m : "),
    QStringLiteral("  Device max flow, µL: "), QStringLiteral("         Setpoint, % : "),
    QStringLiteral(" Desired dispense, µg: "), QStringLiteral(" Achieveddispense, µg: "),
    QStringLiteral("              Command: ")};
// A message-log line (its time stamp `stampLength` characters long) is one of those.
bool IsPumpProgramLine(const QString& logLine, qsizetype stampLength);

class EngineTick {
public:
    using SleepFunction = std::function<void(int ms)>;

    // The minimum spacing of data rows (days).
    static constexpr double DataRowPeriod = 3 / SecondsPerDay;
    // The short pauses that keep the LEDs visible.
    static constexpr int LedPauseMs = 10;
    static constexpr int ShortTickMs = 30;

    explicit EngineTick(TGUIF& window);

    void TimerEngineTimer();

    // Hands the device's worker what the window wants now: a controller its gas and the
    // setpoint of its mode (the direct one, its program's at the elapsed time), a pump the
    // dose program of its mode; wakes the worker when that changed, except for a controller's
    // setpoint moving along a ramp of its program, which goes out with the worker's next
    // regular read. The tick does it every second; Apply, the socket, a program start and
    // Stop do it at once for their ports, and always wake on a change.
    void HandOver(TDeviceInfo& device);
    void HandOver(const QStringList& ports);
    // Hands the controllers running programs their setpoint between ticks.
    void FollowPrograms();
    // How often FollowPrograms runs.
    static constexpr int ProgramFollowMs = 50;

    // The moment of the last data row (days); 0 at start.
    double LastDataRowTime = 0;

    // Replaces the pauses (accelerated runs skip them).
    void SetSleep(SleepFunction sleep) { fSleep = std::move(sleep); }

private:
    // Serves a controller; userFlow gets its reading in the operator's unit when it had a new one.
    void ServeController(TDeviceInfo& device, double& userFlow);
    void ServePump(TDeviceInfo& device);
    void PlanPump(TDeviceInfo& device);
    // The worker's notices go to the message log, its condition to the device's row.
    void TakeReport(const TDeviceInfo& device, TWorkerReport& report);
    // The pump's dose is planned here from its setpoint, so this is where it is brought into
    // 0 … 100 % (and the message log told).
    double PumpSetpointInRange(double requested);
    // Hands the worker the planned program and its setpoint, and tells the operator when a newly
    // planned program cannot dose what the setpoint asks.
    void GivePlan(TPSD4Thread& thread, const TDeviceInfo& device, double setpoint, const TPumpSpeedDetails& plan);
    void AddDataRow(const QString& stamp, const QString& row);
    // The setpoint of the device's program at t minutes; a program with lines that cannot be
    // read is told to the operator once, after the tick.
    double ProgramSetpoint(const TDeviceInfo& device, double t);

    TGUIF& fWindow;
    SleepFunction fSleep;
    bool fRunning = false;
    // Per port, the unreadable program last told to the operator.
    std::map<QString, QString> fToldPrograms;
    // Per port, the ramp of its program the controller's setpoint was handed along last: the
    // program and the line of the ramp's point (SegmentIndexNone off a ramp).
    struct FollowedRamp {
        QString Program;
        int Line = SegmentIndexNone;
        bool operator==(const FollowedRamp&) const = default;
    };
    std::map<QString, FollowedRamp> fRamps;
};
