#include "instruments/SerialPort.h"

#include "core/Clock.h"
#include "core/DiagnosticLog.h"
#include "core/ProcessSetting.h"

#include "instruments/PortLending.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <thread>
#include <utility>

namespace {

const DiagnosticLogger& Log()
{
    static const DiagnosticLogger log(LogCategory::SerialPort);
    return log;
}

const QString kSetupFailed = QStringLiteral("Failed to setup Com port, port in use");
const QString kTimeoutsFailed = QStringLiteral("Failed to setup Com port timeouts");
const QString kBuffersFailed = QStringLiteral("Failed to setup Com port buffer size");
const QString kWriteFailed = QStringLiteral("Failed to write to Com port");
const QString kReadFailed = QStringLiteral("Failed to read from Com port");
const QString kNoWait = QStringLiteral("Exit read/write without waiting for reply");
const QString kUnknownProblem = QStringLiteral("Unknown problem reading serial port");

// A write gets a per-byte allowance on top of a constant, as a serial driver's write time-out.
constexpr qint64 kWriteTotalPerByteMS = 10;
constexpr qint64 kWriteTotalConstantMS = 1000;
constexpr qint32 kQueueSize = 4096;

constexpr int kSend2ReplyBytes = 80;
// A reply of several lines (a controller's ??M* and ??D*, some 1.8 kB at 19200 baud) comes
// line after line without a pause of this length inside; it ends when the line stays quiet
// that long, and a reply that never ends is cut at the total.
constexpr int kSeveralLinesReplyBytes = 4096;
constexpr qint64 kSeveralLinesQuietMS = 100;
constexpr qint64 kSeveralLinesTotalMS = 2500;
// A register reply has no end byte: it ends at a gap of this length after its last byte.
constexpr int kSendDataReplyBytes = 256;
constexpr qint64 kSendDataQuietMS = 20;
// Once a reply has begun, the rest of it comes at the line's pace. The reader sleeps through
// the wire time of the bytes it still expects, in slices of at most this length, and waits for
// the last one alone: the end byte is taken the moment it comes, and a reply that ends sooner
// than expected is taken at most one slice late.
constexpr std::chrono::nanoseconds kPacedSlice = std::chrono::milliseconds(15);
constexpr int kByteByByteTail = 1;
// Commands of as many shapes as this have their reply lengths remembered (a port's instrument
// knows a handful); past it the memory starts afresh.
constexpr std::size_t kRememberedShapes = 64;
// After an exchange that ended without its reply's end, the line is drained until it stays
// quiet this long (at most the reply time-out), so the rest of a late reply is not read as
// the answer to the next command.
constexpr qint64 kSettleQuietMS = 100;
// Of the bytes dropped before a command, the log shows this many.
constexpr int kStaleShownBytes = 80;

// Bytes 0x80-0x9F of Windows-1252; the five undefined ones keep their own number.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// What is left of a deadline as a wait argument (Qt takes an int of milliseconds).
int RemainingMS(const QDeadlineTimer& deadline)
{
    return int(std::clamp<qint64>(deadline.remainingTime(), 0, std::numeric_limits<int>::max()));
}

bool IsIgnorableError(QSerialPort::SerialPortError error)
{
    return error == QSerialPort::NoError || error == QSerialPort::TimeoutError;
}

// How a reply read ended.
enum class ReadOutcome {
    AtEndByte, // its end byte came: the normal end of a one-line reply
    Quiet,     // the line stayed quiet after it: the normal end of a reply without an end byte
    Cut,       // it filled the byte limit
    Partial,   // the time-out came after some bytes
    None,      // the time-out came before any byte
    Failed,    // the port failed (gone, unplugged)
};

// What an exchange dropped from the line before its command: how many bytes, and the first of them.
struct StaleBytes {
    qint64 count = 0;
    QByteArray head;

    void Add(const QByteArray& bytes)
    {
        count += bytes.size();
        head += bytes.left(kStaleShownBytes - head.size());
    }
};

// Drops what the line still holds from an earlier exchange. After one that did not end
// cleanly, first lets the rest of that reply arrive (bounded), then drops it too.
StaleBytes DiscardStale(QSerialPort& com, bool unsettled, qint64 capMS)
{
    StaleBytes stale;
    if (unsettled) {
        const QDeadlineTimer cap(capMS);
        while (!cap.hasExpired() && com.waitForReadyRead(int(std::min<qint64>(kSettleQuietMS, RemainingMS(cap)))))
            stale.Add(com.readAll());
    }
    // One look at what the system holds (a line that never stops is not read to its end here);
    // the rest goes with the clear.
    com.waitForReadyRead(0);
    stale.Add(com.readAll());
    com.clear(QSerialPort::Input);
    com.clearError();
    return stale;
}

} // namespace

// How a reply is read: up to maxBytes, ending at the port's end byte (endsAtByte) or when
// the line stays quiet for quietMS after a byte. The first byte must come within the reply
// time-out, the whole reply within the longer of that and totalMS. A text reply is logged
// and trimmed; a register reply is kept raw.
struct TSerialPort::ReadRule {
    int maxBytes;
    bool endsAtByte;
    qint64 quietMS;
    qint64 totalMS;
    bool text;
};

namespace {

// How a reply is expected to come: its length (that of the last reply to the same command; 0
// when unknown) and the time one byte takes on the line.
struct ReplyPace {
    int expectedBytes = 0;
    std::chrono::nanoseconds byteTime{0};
};

// Reads a reply as it arrives: every wait blocks until a byte comes, the deadline passes or,
// within a reply of known length, a slice of its wire time has passed (see kPacedSlice), so a
// reply is taken the moment its end byte is in, and a line that streams without one is cut at
// the limit or the time-out with no spinning in between. Bytes after the end byte belong to
// nothing this exchange asked for; they are dropped with the next exchange's discard.
ReadOutcome ReadReply(QSerialPort& com, int maxBytes, bool endsAtByte, char endByte, qint64 quietMS, qint64 firstMS,
                   qint64 totalMS, const ReplyPace& pace, QByteArray& bytes)
{
    const QDeadlineTimer first(firstMS);
    const QDeadlineTimer total(std::max(firstMS, totalMS));
    QElapsedTimer sinceByte;
    bytes.clear();
    while (true) {
        if (com.bytesAvailable() > 0) {
            const QByteArray chunk = com.read(maxBytes - bytes.size());
            const qsizetype end = endsAtByte ? chunk.indexOf(endByte) : -1;
            if (end >= 0) {
                bytes += chunk.left(end + 1);
                return ReadOutcome::AtEndByte;
            }
            bytes += chunk;
            sinceByte.start();
            if (bytes.size() >= maxBytes)
                return ReadOutcome::Cut;
            continue;
        }
        qint64 wait = (bytes.isEmpty() ? first : total).remainingTime();
        if (!bytes.isEmpty() && quietMS > 0)
            wait = std::min(wait, quietMS - sinceByte.elapsed());
        if (wait <= 0) {
            if (bytes.isEmpty())
                return ReadOutcome::None;
            return quietMS > 0 ? ReadOutcome::Quiet : ReadOutcome::Partial;
        }
        const int ahead = pace.expectedBytes - int(bytes.size()) - kByteByByteTail;
        const bool paced = !bytes.isEmpty() && ahead > 0 && pace.byteTime.count() > 0;
        if (paced)
            std::this_thread::sleep_for(
                std::min({ahead * pace.byteTime, kPacedSlice, std::chrono::nanoseconds(std::chrono::milliseconds(wait))}));
        if (!com.waitForReadyRead(paced ? 0 : int(wait))) {
            const bool failed = !IsIgnorableError(com.error());
            com.clearError();
            if (failed)
                return ReadOutcome::Failed;
        }
    }
}

bool WriteAll(QSerialPort& com, const char* data, qint64 size)
{
    if (size == 0)
        return true;
    if (com.write(data, size) != size)
        return false;
    QDeadlineTimer deadline(kWriteTotalPerByteMS * size + kWriteTotalConstantMS);
    while (com.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !com.waitForBytesWritten(std::max(RemainingMS(deadline), 1)))
            return false;
    }
    return true;
}

QString Ordinals(const QByteArray& bytes)
{
    QString text;
    for (char c : bytes)
        text += QString::number(static_cast<unsigned char>(c)) + u' ';
    return text;
}

QString PortNameText(const QByteArray& port) { return QString::fromLocal8Bit(port); }

// The diagnostic lines of one exchange. With detail on, each step goes out as it happens.
// Otherwise the steps are kept back: an exchange that goes as expected sends the one line that
// sums it up, and one that fails or meets something unusual sends every step before saying
// what happened.
class ExchangeLog {
public:
    explicit ExchangeLog(bool text) : fText(text), fDetail(DiagnosticDetail()) {}

    // Steps are those of text exchanges only; a register exchange logs its failures alone.
    void Step(const QString& line)
    {
        if (!fText)
            return;
        if (fDetail)
            Log().Send(line);
        else
            fKept << line;
    }
    void Routine(const QString& summary) const
    {
        if (fText && !fDetail)
            Log().Send(summary);
    }
    void Unusual(const QString& line)
    {
        for (const QString& kept : std::exchange(fKept, {}))
            Log().Send(kept);
        Log().Send(line);
    }

private:
    const bool fText;
    const bool fDetail;
    QStringList fKept;
};

// A command with each run of digits taken as one: a setpoint remembers the reply length of the
// setpoints before it, whatever their values.
QByteArray CommandShape(const QByteArray& message)
{
    QByteArray shape;
    for (char c : message)
        if (!(c >= '0' && c <= '9' && shape.endsWith('#')))
            shape += c >= '0' && c <= '9' ? '#' : c;
    return shape;
}

} // namespace

void TSerialResponse::Init()
{
    SentMessage.clear();
    Response.clear();
    rDouble = -1.0;
    ValueOfFirstWord = -1;
    ValueOfSecondWord = -1;
    Status.clear();
    ResponseLength = 0;
    AsHex.clear();
    AsInt.clear();
    AsFloat = -1.0f;
    AsInteger = -1;
    AsString.clear();
}

namespace {
ProcessSetting<TSerialPortDefaults> gDefaults;
}

TSerialPortDefaults SerialPortDefaults()
{
    return gDefaults.Get();
}

TSerialPortDefaults SetSerialPortDefaults(const TSerialPortDefaults& defaults)
{
    return gDefaults.Set(defaults);
}

TSerialPort::TSerialPort(QObject* aOwner) : QObject(aOwner)
{
    Log();
    fReadoutTimeoutMS = SerialPortDefaults().ReadoutTimeoutMS;
}

TSerialPort::~TSerialPort()
{
    CloseHeld();
}

void TSerialPort::Hold()
{
    fHoldingThread = QThread::currentThreadId();
}

void TSerialPort::Release()
{
    CloseHeld();
    fHoldingThread = nullptr;
}

bool TSerialPort::HeldHere() const
{
    return fHoldingThread && fHoldingThread == QThread::currentThreadId();
}

void TSerialPort::CloseHeld()
{
    if (!fHeld)
        return;
    // Closing releases the port's lock file; the lending learns it may go to a borrower.
    fHeld.reset();
    PortLending::Holding(fPort, false);
}

bool TSerialPort::SetDCBState(QSerialPort& ComDevice) const
{
    if (!ComDevice.isOpen())
        return false;
    QSerialPort::Parity parity;
    switch (fParity) {
    case 0: parity = QSerialPort::NoParity; break;
    case 1: parity = QSerialPort::OddParity; break;
    case 2: parity = QSerialPort::EvenParity; break;
    case 3: parity = QSerialPort::MarkParity; break;
    case 4: parity = QSerialPort::SpaceParity; break;
    default: return false;
    }
    QSerialPort::StopBits stopBits;
    switch (fStopBits) {
    case 0: stopBits = QSerialPort::OneStop; break;
    case 1: stopBits = QSerialPort::OneAndHalfStop; break;
    case 2: stopBits = QSerialPort::TwoStop; break;
    default: return false;
    }
    if (fBaudRate <= 0)
        return false;
    const bool set = ComDevice.setBaudRate(fBaudRate) && ComDevice.setDataBits(QSerialPort::Data8)
                     && ComDevice.setParity(parity) && ComDevice.setStopBits(stopBits)
                     && ComDevice.setFlowControl(QSerialPort::NoFlowControl);
    if (!set)
        return false;
    // Some instruments draw power from or listen to the modem lines, so both are raised. A
    // line without them (a USB adapter without handshake, a pseudo-terminal) refuses, which
    // leaves the port as usable as before.
    ComDevice.setDataTerminalReady(true);
    ComDevice.setRequestToSend(true);
    ComDevice.clearError();
    return true;
}

bool TSerialPort::SetTimeOuts(QSerialPort& ComDevice) const
{
    // The read and write time-outs are applied by this class around each wait (see
    // ReadReply and WriteAll); the port only has to be usable.
    return ComDevice.isOpen();
}

bool TSerialPort::SetBuffers(QSerialPort& ComDevice) const
{
    if (!ComDevice.isOpen())
        return false;
    ComDevice.setReadBufferSize(kQueueSize);
    return ComDevice.clear(QSerialPort::AllDirections);
}

bool TSerialPort::OpenAndSetUp(QSerialPort& ComDevice, QString& Status, const std::function<void(int)>& checkpoint) const
{
    ComDevice.setPortName(PortNameText(fPort));
    const bool opened = !fPort.isEmpty() && ComDevice.open(QIODevice::ReadWrite);
    checkpoint(2);
    const bool lineSet = opened && SetDCBState(ComDevice);
    checkpoint(3);
    if (!lineSet) {
        Status = kSetupFailed;
        return false;
    }
    const bool timeoutsSet = SetTimeOuts(ComDevice);
    checkpoint(4);
    if (!timeoutsSet) {
        Status = kTimeoutsFailed;
        return false;
    }
    const bool buffersSet = SetBuffers(ComDevice);
    checkpoint(5);
    if (!buffersSet) {
        Status = kBuffersFailed;
        return false;
    }
    return true;
}

void TSerialPort::Send2(const QByteArray& aMessage, bool WaitForResponse, TSerialResponse& Result)
{
    Exchange(aMessage, WaitForResponse, {kSend2ReplyBytes, true, 0, 0, true}, Result, [](int) {});
}

void TSerialPort::SendForLines(const QByteArray& aMessage, TSerialResponse& Result)
{
    Exchange(aMessage, true, {kSeveralLinesReplyBytes, false, kSeveralLinesQuietMS, kSeveralLinesTotalMS, true}, Result,
             [](int) {});
}

void TSerialPort::Exchange(const QByteArray& aMessage, bool WaitForResponse, const ReadRule& rule, TSerialResponse& Result,
                           const std::function<void(int)>& checkpoint)
{
    const bool text = rule.text;
    QElapsedTimer started;
    started.start();
    Result.SentMessage = aMessage;

    // A held port is the holder's own, opened again after a failure or a loan; any other port
    // object borrows the port for this exchange and closes it again on every path below.
    std::optional<PortLoan> loan;
    std::optional<QSerialPort> local;
    QSerialPort* com = nullptr;
    if (HeldHere()) {
        if (PortLending::LoanWanted(fPort)) {
            CloseHeld();
            PortLending::AwaitReturn(fPort);
        }
        if (!fHeld) {
            auto opened = std::make_unique<QSerialPort>();
            if (!OpenAndSetUp(*opened, Result.Status, checkpoint))
                return;
            fHeld = std::move(opened);
            PortLending::Holding(fPort, true);
        } else {
            for (int step = 2; step <= 5; ++step)
                checkpoint(step);
        }
        com = fHeld.get();
    } else {
        loan.emplace(fPort);
        local.emplace();
        if (!OpenAndSetUp(*local, Result.Status, checkpoint))
            return;
        com = &*local;
    }
    // Whatever happens below, a held port that failed is closed so the next exchange opens it
    // afresh: an unplugged adapter is noticed by its missing device, and found again once it
    // is back.
    bool portFailed = true;
    const auto closeOnFailure = qScopeGuard([&] {
        if (portFailed && com == fHeld.get())
            CloseHeld();
    });
    ExchangeLog log(text);
    const QString portText = QStringLiteral("PortName: ") + PortNameText(fPort);
    log.Step(portText);

    const StaleBytes stale = DiscardStale(*com, std::exchange(fUnsettled, false), fReadoutTimeoutMS);
    if (stale.count > 0)
        log.Unusual(QStringLiteral("Dropped before the command, left on the line: %1 bytes: ").arg(stale.count)
                    + TrimBlanksAndControls(Windows1252ToText(stale.head)));
    const qint64 size = aMessage.size();
    const bool written = WriteAll(*com, aMessage.constData(), size);
    checkpoint(6);
    if (!written) {
        Result.Status = kWriteFailed;
        log.Unusual(Result.Status);
        return;
    }
    const QString sentText = TrimBlanksAndControls(Windows1252ToText(aMessage));
    log.Step(QStringLiteral("Bytes written: ") + QString::number(aMessage.size()));
    log.Step(QStringLiteral("As string: ") + sentText);
    log.Step(QStringLiteral("As ordinals: ") + Ordinals(aMessage));
    const QString summary = portText + QStringLiteral(", sent: ") + sentText;

    if (!WaitForResponse) {
        // An answer may still come: the next exchange lets it arrive and drops it.
        fUnsettled = true;
        portFailed = false;
        Result.Response.clear();
        if (text) {
            log.Step(kNoWait);
            log.Routine(summary + QStringLiteral(", ") + kNoWait);
            Result.Status = kNoWait;
        } else {
            Result.Status.clear();
        }
        return;
    }

    log.Step(QStringLiteral("Waiting for data or timeout"));
    checkpoint(7);
    QByteArray bytes;
    const QByteArray shape = rule.endsAtByte ? CommandShape(aMessage) : QByteArray();
    ReplyPace pace;
    if (const auto known = fReplyLengths.find(shape); known != fReplyLengths.end() && fBaudRate > 0) {
        pace.expectedBytes = known->second;
        pace.byteTime = std::chrono::nanoseconds(10'000'000'000LL / fBaudRate);
    }
    const ReadOutcome end = ReadReply(*com, rule.maxBytes, rule.endsAtByte, fReplyEnd, rule.quietMS, fReadoutTimeoutMS,
                                   rule.totalMS, pace, bytes);
    checkpoint(8);
    fUnsettled = end != ReadOutcome::AtEndByte && end != ReadOutcome::Quiet;
    if (end == ReadOutcome::AtEndByte) {
        if (fReplyLengths.size() >= kRememberedShapes && !fReplyLengths.contains(shape))
            fReplyLengths.clear();
        fReplyLengths[shape] = int(bytes.size());
    }
    if (end == ReadOutcome::Failed) {
        Result.Status = kReadFailed;
        log.Unusual(Result.Status);
        return;
    }
    if (end == ReadOutcome::None) {
        // A silent instrument: its port is opened afresh for the next exchange, which notices
        // an adapter that was unplugged without a read error.
        Result.Response.clear();
        Result.Status = text ? QStringLiteral("Timeout while waiting for response, exiting")
                             : QStringLiteral("Timeout while waiting for response");
        if (text) {
            log.Unusual(QStringLiteral("Timeout"));
            Log().Send(Result.Status);
        }
        return;
    }
    portFailed = false;
    Result.Status.clear();
    if (!text) {
        std::copy(bytes.cbegin(), bytes.cend(), Result.rArray.begin());
        Result.Response = Windows1252ToText(bytes);
        // One byte wide: a full 256-byte reply reads as 0.
        Result.ResponseLength = std::uint8_t(bytes.size());
        checkpoint(9);
        if (bytes.size() >= 7) {
            // A register-read reply: address, function, byte count, then the registers big-endian.
            const auto byte = [&bytes](int i) { return std::int32_t(static_cast<unsigned char>(bytes[i])); };
            Result.ValueOfFirstWord = byte(3) * 256 + byte(4);
            Result.ValueOfSecondWord = byte(5) * 256 + byte(6);
        }
        return;
    }
    Result.Response = TrimBlanksAndControls(Windows1252ToText(bytes));
    const QString duration = DurationText(started.elapsed());
    log.Step(QStringLiteral("Data read: ") + Result.Response);
    log.Step(QStringLiteral("Duration:") + duration);
    if (end == ReadOutcome::Cut)
        log.Unusual(QStringLiteral("Reply cut at %1 bytes").arg(rule.maxBytes));
    else if (end == ReadOutcome::Partial)
        log.Unusual(QStringLiteral("Reply taken at the time-out without its end byte"));
    else
        log.Routine(summary + QStringLiteral(", read: ") + Result.Response + QStringLiteral(", duration: ") + duration);
}

void TSerialPort::Send2(const QString& aMessage, bool WaitForResponse, TSerialResponse& Result)
{
    Send2(TextToWindows1252(aMessage), WaitForResponse, Result);
}

void TSerialPort::SendData(const std::uint8_t* Data, int dataSize, bool WaitForResponse, TSerialResponse& Result)
{
    fDebugMSG.clear();
    const auto checkpoint = [this](int n) {
        if (fDebug)
            fDebugMSG += QStringLiteral("Time  %1: ").arg(n) + ClockNow().time().toString(QStringLiteral("hh:mm:ss.zzz"))
                         + QStringLiteral("\r\n");
    };
    checkpoint(1);
    Result.Status = kUnknownProblem;
    Result.ResponseLength = 0;
    const qint64 size = Data && dataSize > 0 ? dataSize : 0;
    Exchange(QByteArray(reinterpret_cast<const char*>(Data), size), WaitForResponse,
             {kSendDataReplyBytes, false, kSendDataQuietMS, 0, false}, Result, checkpoint);
}

void RemoveOwnPortLocks()
{
    // QSerialPort locks a port with a QLockFile "LCK..<name>" in the first of these folders it
    // may write to (qtserialport, qserialport_unix.cpp); the file's first line is the
    // locking process's id.
    const QByteArray ownId = QByteArray::number(QCoreApplication::applicationPid());
    for (const QString& folder : {QStringLiteral("/var/lock"), QStringLiteral("/etc/locks"), QStringLiteral("/var/spool/locks"),
                                  QStringLiteral("/var/spool/uucp"), QDir::tempPath()}) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList({QStringLiteral("LCK..*")}, QDir::Files | QDir::System | QDir::Hidden)) {
            QFile lock(dir.filePath(name));
            if (lock.open(QIODevice::ReadOnly) && lock.readLine().trimmed() == ownId) {
                lock.close();
                lock.remove();
            }
        }
    }
}

QStringList ListComPorts()
{
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (!info.portName().isEmpty())
            names << info.portName();
    }
    return SortedPortNames(names);
}

QStringList SortedPortNames(QStringList names)
{
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

QString Windows1252ToText(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text += (b >= 0x80 && b <= 0x9F) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

QByteArray TextToWindows1252(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (char32_t code : text.toUcs4()) {
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            bytes += char(code);
            continue;
        }
        const auto* found = std::find(std::begin(kCp1252High), std::end(kCp1252High), code);
        bytes += found != std::end(kCp1252High) ? char(0x80 + (found - std::begin(kCp1252High))) : '?';
    }
    return bytes;
}

QString TrimBlanksAndControls(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= 0x20)
        ++first;
    while (last > first && text[last - 1].unicode() <= 0x20)
        --last;
    return text.mid(first, last - first);
}

std::uint32_t WireTimeMS(int bytes, std::int32_t baud)
{
    if (bytes <= 0 || baud <= 0)
        return 0;
    return std::uint32_t((qint64(bytes) * 10 * 1000 + baud - 1) / baud);
}

QString DurationText(qint64 milliseconds)
{
    const qint64 ms = std::max<qint64>(milliseconds, 0);
    return QStringLiteral("%1:%2")
        .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}
