/*
 * Serves a line protocol on a pseudo-terminal from one reader thread. The constructor starts that
 * thread only when the terminal opened. Run feeds what it reads into a LineSplitter, records each
 * line under fMutex for ReceivedLines, and asks the protocol for an answer. It then writes that
 * answer after its delay, either all at once or byte by byte at the wire rate. The destructor sets
 * fStop and joins, and the thread checks fStop between reads and between paced bytes.
 */
#include "tools/SimulatorHost.h"

#include <chrono>
#include <utility>

SimulatorHost::SimulatorHost(std::shared_ptr<LineProtocol> protocol, int baud, int wireBaud)
    : fProtocol(std::move(protocol)), fBaud(baud), fWireBaud(wireBaud)
{
    // With no open terminal no thread starts, so the destructor finds nothing joinable.
    if (fTerminal.IsOpen())
        fThread = std::thread([this] { Run(); });
}

SimulatorHost::~SimulatorHost()
{
    fStop = true;
    // A reply delay already being slept still runs to its end before join returns.
    if (fThread.joinable())
        fThread.join();
}

QList<QByteArray> SimulatorHost::ReceivedLines() const
{
    std::lock_guard lock(fMutex);
    return fReceived;
}

void SimulatorHost::ClearReceivedLines()
{
    std::lock_guard lock(fMutex);
    fReceived.clear();
}

void SimulatorHost::Run()
{
    LineSplitter lines;
    while (!fStop) {
        const QByteArray bytes = fTerminal.Read(20);
        // Bytes read while the client's line speed differs from fBaud are dropped whole and never
        // reach the splitter, so they cannot join a later line.
        if (fBaud > 0 && !bytes.isEmpty() && fTerminal.LineSpeed() != fBaud)
            continue;
        for (const QByteArray& line : lines.Take(bytes)) {
            {
                std::lock_guard lock(fMutex);
                // Recorded before the protocol answers, so a line appears in ReceivedLines even
                // when the protocol stays silent.
                fReceived << line;
            }
            const std::optional<SimulatorReply> reply = fProtocol->Answer(line);
            if (!reply)
                continue;
            // No input is read during this sleep.
            if (reply->delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(reply->delayMs));
            if (fWireBaud > 0)
                WriteAtWireRate(reply->bytes);
            else
                fTerminal.Write(reply->bytes);
        }
    }
}

bool ReadWireBaud(const QString& text, int& baud)
{
    bool read = false;
    const int value = text.toInt(&read);
    // "9600" gives 9600 and true, while "299", "abc" or "9600.5" return false and leave baud as it
    // was.
    if (!read || value < 300 || value > 4000000)
        return false;
    baud = value;
    return true;
}

void SimulatorHost::WriteAtWireRate(const QByteArray& bytes)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    // A byte is on the far end once its stop bit has passed: byte i (from 0) at (i + 1) * 10 bits.
    const auto byteTime = std::chrono::nanoseconds(10'000'000'000LL / fWireBaud);
    for (qsizetype i = 0; i < bytes.size() && !fStop; ++i) {
        // Each byte waits until a point measured from the fixed start, not from the previous
        // write, so the time each write takes does not add up over a long answer.
        std::this_thread::sleep_until(start + (i + 1) * byteTime);
        fTerminal.Write(bytes.mid(i, 1));
    }
}

QList<QByteArray> LineSplitter::Take(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    for (const char c : bytes) {
        // fAfterCr lasts across calls. "A\r" then "\nB\r" yields "A", then only "B". A lone LF
        // after other text ends a line, and "\r\r" gives two lines, the second one empty.
        const bool lfAfterCr = c == '\n' && fAfterCr;
        fAfterCr = c == '\r';
        if (lfAfterCr)
            continue;
        if (c == '\r' || c == '\n')
            lines << std::exchange(fPending, {});
        else
            fPending += c;
    }
    return lines;
}
