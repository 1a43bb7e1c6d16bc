/*
 * Simulates a syringe pump that answers "/1"-addressed command frames with "/0", a status
 * character and optional report data. Answer turns a command into a list of ops through
 * ParseProgram, which inlines stored slot programs and pairs g/G loop markers, and then keeps the
 * list as pending or runs it. A program does not run on its own thread; it advances on demand. The
 * public queries lock fMutex and call AdvanceTo with the current pump time, and AdvanceTo starts
 * and finishes every op whose end time has passed. Pump time is real time since fEpoch divided by
 * TimeScale. Positions are in steps, 24000 to a full stroke, and only downward moves with the
 * valve at O count as dispensed.
 */
#include "tools/PumpSimulator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Steps in a full stroke: A, P and D operands and plunger positions stay within 0 to this, and
// dispensed steps are divided by it to give the share of SyringeVolume_ul.
constexpr std::int32_t kFullStroke = 24000;
constexpr std::int32_t kMinSpeed = 5;
constexpr std::int32_t kMaxSpeed = 6000;
constexpr std::int64_t kMaxWait_ms = 30000;
constexpr int kSlotCount = 15;
// Durations in pump seconds of an initialise op and of a valve turn.
constexpr double kInitialise_s = 2.0;
constexpr double kValveTurn_s = 0.3125;
// Each pass through a repeat marker costs the controller this long; with the valve turns and
// the move speed below it reproduces the maker's stroke times of both dispense programs.
constexpr double kLoopPass_s = 0.04349;
constexpr double kMoveFactor = 1.000319;
// Ops executed per catch-up at most, so a pathological program cannot stall the serving thread.
constexpr int kOpBudget = 5'000'000;

// Error status letters: StatusCharacter reports them as they are when idle and as capitals when
// busy.
constexpr char kInvalidCommand = 'b';
constexpr char kInvalidOperand = 'c';
constexpr char kNotInitialised = 'g';
constexpr char kMoveNotAllowed = 'k';
constexpr char kCommandOverflow = 'o';

// A is an absolute move, P adds its operand to the position and D subtracts it; StartOp clamps all
// three to the stroke.
bool IsMove(char code) { return code == 'A' || code == 'P' || code == 'D'; }
bool IsInitialise(char code) { return code == 'Z' || code == 'Y' || code == 'W'; }

double MoveTime_s(std::int32_t from, std::int32_t to, std::int32_t speed)
{
    return std::abs(to - from) / (4.0 * speed) * kMoveFactor;
}

} // namespace

PumpSimulator::PumpSimulator(PumpSimulatorOptions options)
    : fOptions([&] {
          // The negated test also catches NaN, which fails both comparisons, so any TimeScale
          // outside 1e-6 to 1e6 becomes 1; PumpNow divides by it.
          if (!(options.TimeScale >= 1e-6 && options.TimeScale <= 1e6))
              options.TimeScale = 1;
          return options;
      }())
    , fStatusOverride(fOptions.StatusOverride)
    , fNeverReady(fOptions.NeverReady)
    , fSilent(fOptions.Silent)
{
    // Only an eight-digit serial is stored, split into halves in slots 12 and 13, each prefixed by
    // "A"; e.g. "12345678" gives "A1234" and "A5678".
    if (IsValidSerial(fOptions.Serial)) {
        fSlots[12] = "A" + fOptions.Serial.left(4);
        fSlots[13] = "A" + fOptions.Serial.mid(4, 4);
    }
}

bool PumpSimulator::IsValidSerial(const QByteArray& serial)
{
    return serial.size() == 8 && std::all_of(serial.begin(), serial.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void PumpSimulator::SetStatusOverride(std::optional<char> status)
{
    std::lock_guard lock(fMutex);
    fStatusOverride = status;
}

void PumpSimulator::SetNeverReady(bool neverReady)
{
    std::lock_guard lock(fMutex);
    fNeverReady = neverReady;
}

void PumpSimulator::SetSilent(bool silent)
{
    std::lock_guard lock(fMutex);
    fSilent = silent;
}

QByteArray PumpSimulator::LastProgram() const
{
    std::lock_guard lock(fMutex);
    return fLastProgram;
}

int PumpSimulator::TerminateCount() const
{
    std::lock_guard lock(fMutex);
    return fTerminateCount;
}

bool PumpSimulator::Busy()
{
    std::lock_guard lock(fMutex);
    // Catching up first means busy is true only while an op is running, or waiting to start, at
    // the current pump time.
    AdvanceTo(PumpNow());
    return fPc < fOps.size();
}

std::int32_t PumpSimulator::PlungerPosition()
{
    std::lock_guard lock(fMutex);
    AdvanceTo(PumpNow());
    return fPosition;
}

double PumpSimulator::DispensedVolume_ul()
{
    std::lock_guard lock(fMutex);
    const double now = PumpNow();
    AdvanceTo(now);
    // Completed dispensed steps plus the finished part of a dispensing move in progress, as a
    // share of the stroke; e.g. 12000 steps with a 500 µl syringe give 250 µl.
    return (fDispensedSteps + PartialDispensed(now)) / kFullStroke * fOptions.SyringeVolume_ul;
}

QByteArray PumpSimulator::StoredCommands(int slot) const
{
    std::lock_guard lock(fMutex);
    // A slot outside 0 to 14 gives an empty array rather than an error.
    return slot >= 0 && slot < kSlotCount ? fSlots[std::size_t(slot)] : QByteArray();
}

double PumpSimulator::PumpNow() const
{
    // At TimeScale 0.1, one real second is ten pump seconds.
    const std::chrono::duration<double> real = std::chrono::steady_clock::now() - fEpoch;
    return real.count() / fOptions.TimeScale;
}

std::optional<SimulatorReply> PumpSimulator::Answer(const QByteArray& line)
{
    std::lock_guard lock(fMutex);
    // Pumps on a shared line answer only frames with their own address.
    if (fSilent || !line.startsWith("/1"))
        return std::nullopt;
    QByteArray command = line.mid(2);
    const double now = PumpNow();
    // Catching up before the command is read means a T, the busy check and any report all see the
    // state at the moment the frame arrived.
    AdvanceTo(now);

    char error = 0;
    QByteArray data;
    if (command == "?22") {
        // The identification answers from the communication board, whatever the drive does.
        return SimulatorReply{QByteArray("/0`255\x03\r\n"), 0};
    }
    // An error stays in the status byte through reports and status queries until the pump
    // takes another command (or reports the next error).
    if (command.startsWith('?') || command == "&") {
        // Reports leave fError alone, so an earlier error stays visible; an unknown query sets
        // kInvalidCommand.
        if (!Report(command, now, data))
            error = kInvalidCommand;
    } else if (command.startsWith('s')) {
        // s<slot><program> stores a program. The slot number is at most two digits, e.g.
        // "s3gP100G5R" stores "gP100G5" in slot 3; a trailing R is dropped so that storing does
        // not run it. An s with no digits is kInvalidOperand.
        qsizetype digits = 1;
        while (digits < command.size() && digits < 3 && command[digits] >= '0' && command[digits] <= '9')
            ++digits;
        const int slot = digits > 1 ? command.mid(1, digits - 1).toInt() : -1;
        if (slot < 0 || slot >= kSlotCount) {
            error = kInvalidOperand;
        } else {
            QByteArray stored = command.mid(digits);
            if (stored.endsWith('R'))
                stored.chop(1);
            fSlots[std::size_t(slot)] = stored;
            fError = 0;
        }
    } else if (!command.isEmpty() && command != "Q") {
        // Only exactly "TR" is counted, though any command beginning with T terminates.
        if (command == "TR")
            ++fTerminateCount;
        // T stops the running program and discards the pending one; whatever follows the T is then
        // handled as a new command.
        if (command.startsWith('T')) {
            Terminate(now);
            fPending.clear();
            fError = 0;
            command.remove(0, 1);
        }
        if (!command.isEmpty()) {
            // A bare R that starts the pending program does not replace the recorded last program.
            if (command != "R")
                fLastProgram = line.mid(2);
            std::vector<Op> ops;
            bool run = false;
            // A parse error changes neither the running nor the pending program, though a leading
            // T has already terminated.
            error = ParseProgram(command, ops, run, false);
            if (!error) {
                // R alone runs what earlier commands without R left pending, e.g. "V1000" followed
                // by "R", and empties the pending list.
                if (ops.empty() && run)
                    ops = std::exchange(fPending, {});
                // Without R, the new ops replace the pending program instead of adding to it.
                if (!run) {
                    fPending = std::move(ops);
                    fError = 0;
                } else if (fPc < fOps.size()) {
                    error = kCommandOverflow;
                } else {
                    fError = 0; // a move of the new program may raise one again
                    Run(std::move(ops), now);
                }
            }
        }
    }
    if (error)
        fError = error;
    return SimulatorReply{"/0" + QByteArray(1, StatusCharacter(now)) + data + "\x03\r\n", 0};
}

bool PumpSimulator::Report(const QByteArray& query, double now, QByteArray& data) const
{
    // "?" gives the commanded position, which during a move is already its target; "?4"
    // interpolates the plunger's position at now.
    if (query == "?")
        data = QByteArray::number(fPosition);
    else if (query == "?2")
        data = QByteArray::number(fSpeed);
    else if (query == "?4")
        data = QByteArray::number(ActualPosition(now));
    else if (query == "?6")
        data = QByteArray(1, char(fValve + ('a' - 'A')));
    else if (query == "&")
        data = fOptions.Firmware;
    else
        return false;
    return true;
}

std::int32_t PumpSimulator::ActualPosition(double now) const
{
    if (!fOpStarted || fPc >= fOps.size() || !IsMove(fOps[fPc].code))
        return fPosition;
    const double span = fOpEnd - fOpStart;
    // Linear in time between the move's start and end, and a zero-length span counts as finished;
    // e.g. a move from 0 to 24000 halfway through gives 12000.
    const double fraction = span > 0 ? std::clamp((now - fOpStart) / span, 0.0, 1.0) : 1.0;
    return std::int32_t(std::lround(fMoveFrom + fraction * (fMoveTo - fMoveFrom)));
}

char PumpSimulator::StatusCharacter(double now) const
{
    if (fStatusOverride)
        return *fStatusOverride;
    // NeverReady keeps the busy form even when no program runs.
    const bool busy = fPc < fOps.size() || fNeverReady;
    // Once ErrorAfter's time has passed, its code replaces fError in every later status byte.
    const bool timedError = fOptions.ErrorAfter && now >= fOptions.ErrorAfter->AfterS;
    const char error = timedError ? fOptions.ErrorAfter->Code : fError;
    const char ready = error ? error : '`';
    return busy ? char(ready - 0x20) : ready; // '`' becomes '@', a lower-case letter its capital
}

// Reads ops as a letter plus optional digits and returns 0 or an error letter. R only sets the run
// flag, e<n> inlines slot n with its loop partners shifted by the current op count, and an e
// inside a slot is refused, so inlining cannot recurse.
char PumpSimulator::ParseProgram(const QByteArray& text, std::vector<Op>& ops, bool& run, bool inSlot) const
{
    std::vector<std::size_t> openLoops;
    qsizetype i = 0;
    while (i < text.size()) {
        Op op;
        op.code = text[i++];
        const qsizetype start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        // More than six digits is refused before conversion, which keeps op.value far inside
        // int64.
        if (i - start > 6)
            return kInvalidOperand;
        if (i > start)
            op.value = text.mid(start, i - start).toLongLong();
        const auto inRange = [&op](std::int64_t low, std::int64_t high) { return op.value >= low && op.value <= high; };
        switch (op.code) {
        case 'R':
            run = true;
            continue;
        // These codes are accepted with any operand.
        case 'Z': case 'Y': case 'W': case 'N': case 'v': case 'c': case 'L': case 'S':
        case 'I': case 'O': case 'B':
            break;
        case 'V':
            // Speed must lie in 5 to 6000 and not above the options' MaxSpeed; with MaxSpeed below
            // 5, no speed is accepted.
            if (!inRange(kMinSpeed, std::min<std::int64_t>(kMaxSpeed, fOptions.MaxSpeed)))
                return kInvalidOperand;
            break;
        case 'A': case 'P': case 'D':
            if (!inRange(0, kFullStroke))
                return kInvalidOperand;
            break;
        case 'M':
            if (!inRange(0, kMaxWait_ms))
                return kInvalidOperand;
            break;
        case 'g':
            // Loops nest: each G closes the latest open g.
            openLoops.push_back(ops.size());
            break;
        case 'G':
            if (openLoops.empty())
                return kInvalidCommand;
            // The two markers point at each other: G back to its g for repeating, and g forward to
            // its G so FinishOp can read the count from the G's operand.
            op.partner = int(openLoops.back());
            ops[openLoops.back()].partner = int(ops.size());
            openLoops.pop_back();
            break;
        case 'e': {
            if (inSlot)
                return kInvalidCommand;
            if (!inRange(0, kSlotCount - 1))
                return kInvalidOperand;
            std::vector<Op> slotOps;
            bool slotRun = false;
            // The slot is parsed each time e is met, so its current content is used.
            if (const char slotError = ParseProgram(fSlots[std::size_t(op.value)], slotOps, slotRun, true))
                return slotError;
            const int offset = int(ops.size());
            for (Op& slotOp : slotOps) {
                if (slotOp.partner >= 0)
                    slotOp.partner += offset;
                ops.push_back(slotOp);
            }
            continue;
        }
        default:
            return kInvalidCommand;
        }
        ops.push_back(op);
    }
    // An unmatched g makes the whole program invalid.
    return openLoops.empty() ? 0 : kInvalidCommand;
}

void PumpSimulator::Run(std::vector<Op> ops, double now)
{
    fOps = std::move(ops);
    fLoopLeft.assign(fOps.size(), 0);
    fPc = 0;
    fOpStarted = false;
    // The first op begins now; each later op begins at the previous op's end time, not at the time
    // of a call.
    fOpStart = now;
    // Pass marks from an earlier program must not be compared with this one's.
    fLastPass.reset();
    AdvanceTo(now);
}

void PumpSimulator::StartOp(double at)
{
    const Op& op = fOps[fPc];
    // The pump refuses a plunger move before it has been initialised and while the valve
    // is in bypass; it then drops the rest of the program.
    if (IsMove(op.code) && (!fInitialised || fValve == 'B')) {
        // When both conditions apply, kNotInitialised is reported.
        fError = fInitialised ? kMoveNotAllowed : kNotInitialised;
        Terminate(at);
        return;
    }
    fOpStarted = true;
    fOpStart = at;
    fMoveFrom = fMoveTo = fPosition;
    double duration = 0;
    if (IsInitialise(op.code)) {
        fInitialised = true;
        fMoveFrom = fMoveTo = fPosition = 0;
        fValve = 'I';
        fSpeed = kMaxSpeed;
        duration = kInitialise_s;
    } else if (op.code == 'I' || op.code == 'O' || op.code == 'B') {
        fValve = op.code;
        duration = kValveTurn_s;
    } else if (op.code == 'V') {
        // A speed change takes no time and affects only later moves.
        fSpeed = std::int32_t(op.value);
    } else if (IsMove(op.code)) {
        const std::int64_t target = op.code == 'A' ? op.value : op.code == 'P' ? fPosition + op.value : fPosition - op.value;
        // The position jumps to the target at once; ActualPosition interpolates while the move
        // lasts. A target outside the stroke is clamped, e.g. D500 at 300 ends at 0 and takes the
        // time of 300 steps.
        fMoveTo = fPosition = std::int32_t(std::clamp<std::int64_t>(target, 0, kFullStroke));
        duration = MoveTime_s(fMoveFrom, fMoveTo, fSpeed);
    } else if (op.code == 'M') {
        duration = double(op.value) / 1000;
    } else if (op.code == 'G') {
        // Each G pass costs kLoopPass_s, while g takes no time.
        duration = kLoopPass_s;
    }
    fOpEnd = at + duration;
}

// Completes the op at fPc and moves to the next one, back into a loop where one repeats.
void PumpSimulator::FinishOp()
{
    const Op& op = fOps[fPc];
    // E.g. a move from 24000 to 18000 with the valve at O adds 6000 steps.
    if (IsMove(op.code) && fValve == 'O' && fMoveTo < fMoveFrom)
        fDispensedSteps += fMoveFrom - fMoveTo;
    fMoveFrom = fMoveTo = fPosition;
    fOpStarted = false;
    fOpStart = fOpEnd;
    if (op.code == 'g') {
        const std::int64_t count = fOps[std::size_t(op.partner)].value;
        // A count of zero or below makes the loop endless (-1).
        fLoopLeft[std::size_t(op.partner)] = count <= 0 ? -1 : count;
        ++fPc;
    } else if (op.code == 'G') {
        std::int64_t& left = fLoopLeft[fPc];
        // An endless loop always jumps back. Otherwise the counter decreases and the body repeats
        // while it stays positive, so G3 runs the body three times.
        if (left < 0 || --left > 0)
            fPc = std::size_t(op.partner) + 1;
        else
            ++fPc;
    } else {
        ++fPc;
    }
}

void PumpSimulator::AdvanceTo(double now)
{
    // Because each op starts at its predecessor's end time, a late call still places every op at
    // its exact time. The budget only bounds one call, and the next call carries on.
    for (int budget = kOpBudget; budget > 0 && fPc < fOps.size(); --budget) {
        if (!fOpStarted)
            StartOp(fOpStart);
        // StartOp may have terminated the program on a refused move.
        if (fPc >= fOps.size())
            return;
        // An op still running at now stays started, and ActualPosition and PartialDispensed read
        // its progress.
        if (fOpEnd > now)
            return;
        const std::size_t pc = fPc;
        // Read before FinishOp moves fPc.
        const bool endlessPass = fOps[pc].code == 'G' && fLoopLeft[pc] < 0;
        FinishOp();
        if (!endlessPass)
            continue;
        // An endless loop repeats the same pass: once two passes began in the same state, the
        // whole passes up to now are counted at once instead of being stepped through.
        PassMark mark{fOpStart, fDispensedSteps, fPosition, fValve, fSpeed};
        // If two successive ends of an endless pass leave plunger, valve and speed the same, the
        // remaining passes repeat the last one. All whole passes that fit before now are added at
        // once; e.g. a 2 s pass dispensing 100 steps that ended 11 s before now adds 5 passes, 10
        // s and 500 steps. The time check also rules out a zero pass length.
        if (fLastPass && fLastPass->position == mark.position && fLastPass->valve == mark.valve
            && fLastPass->speed == mark.speed && mark.time > fLastPass->time) {
            const double passTime = mark.time - fLastPass->time;
            const double passes = std::floor((now - mark.time) / passTime);
            if (passes >= 1) {
                fOpStart += passes * passTime;
                fDispensedSteps += passes * (mark.dispensed - fLastPass->dispensed);
                mark.time = fOpStart;
                mark.dispensed = fDispensedSteps;
            }
        }
        fLastPass = mark;
    }
}

double PumpSimulator::PartialDispensed(double now) const
{
    // Only a dispensing move in progress contributes: valve at O, plunger moving down.
    if (!fOpStarted || fPc >= fOps.size() || !IsMove(fOps[fPc].code) || fValve != 'O' || fMoveTo >= fMoveFrom)
        return 0;
    const double span = fOpEnd - fOpStart;
    const double fraction = span > 0 ? std::clamp((now - fOpStart) / span, 0.0, 1.0) : 1.0;
    return fraction * (fMoveFrom - fMoveTo);
}

void PumpSimulator::Terminate(double now)
{
    // A move cut short ends where the plunger is at now, and the part already pushed out counts as
    // dispensed.
    if (fOpStarted && fPc < fOps.size() && IsMove(fOps[fPc].code)) {
        fDispensedSteps += PartialDispensed(now);
        fPosition = ActualPosition(now);
    }
    // The pending program is left alone here; Answer clears it after a T.
    fOps.clear();
    fLoopLeft.clear();
    fPc = 0;
    fOpStarted = false;
    fMoveFrom = fMoveTo = fPosition;
    fLastPass.reset();
}
