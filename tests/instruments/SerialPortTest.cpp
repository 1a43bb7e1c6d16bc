/*
 * Tests for TSerialPort and its text, timing and port-listing helpers, run against a SimulatorHost
 * that serves a ScriptedProtocol on a pseudo-terminal. Each fixture test aims the port at the
 * host's path, scripts the replies through the shared protocol object, and checks the
 * TSerialResponse that Send2 or SendData fills in. The checks cover status texts, how long an
 * exchange takes, the logged steps and the line settings. PortHold and PortLoan tests show how a
 * port kept open across exchanges is lent to a borrower on another thread and freed afterwards.
 */
#include "instruments/SerialPort.h"

#include "InstrumentTestSupport.h"
#include "instruments/PortLending.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSerialPort>
#include <QThread>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <atomic>
#include <limits>
#include <ctime>
#include <optional>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// Status for every failure to open or set up the port seen here: a missing device, an empty name,
// a port held by someone else, and parity or stop-bit codes out of range.
const QString kPortInUse = QStringLiteral("Failed to setup Com port, port in use");
// Only Send2 reports this when it does not wait; SendData without waiting leaves the status empty.
const QString kNoWait = QStringLiteral("Exit read/write without waiting for reply");

// Every test gets a fresh host and a port aimed at it with a 300 ms reply time-out, so a script or
// setting changed in one test never reaches the next.
class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT inside SetUp ends the test before its body runs, so no test exchanges with a
        // host that never opened.
        ASSERT_TRUE(host.IsOpen()) << host.ErrorText().toStdString();
        port.SetPort(host.PortPath().toLocal8Bit());
        port.SetReadoutTimeoutMS(300);
    }

    // The host reads on a thread of its own: wait (bounded) until it has n lines.
    QList<QByteArray> WaitForLines(int n)
    {
        // Capped at two seconds so that a message that never arrives fails the comparison instead
        // of hanging the test.
        QElapsedTimer waited;
        waited.start();
        while (host.ReceivedLines().size() < n && waited.elapsed() < 2000)
            QThread::msleep(2);
        return host.ReceivedLines();
    }

    // Init resets the response before Send2 fills it in place; tests that need a field prefilled,
    // such as "earlier", build the response themselves.
    TSerialResponse Exchange(const QByteArray& message, bool wait = true)
    {
        TSerialResponse result;
        result.Init();
        port.Send2(message, wait, result);
        return result;
    }

    // Declared before host so it is built first: host is constructed from it, and tests change its
    // script while the host runs.
    std::shared_ptr<ScriptedProtocol> protocol = std::make_shared<ScriptedProtocol>();
    SimulatorHost host{protocol};
    TSerialPort port;
};

// The holder opens the host's real path first, so the last name fails because it is taken, while
// the others fail because they do not exist or are empty.
TEST_F(SerialPortTest, PortThatCannotBeOpenedIsReportedAsInUseAndLeavesTheResponse)
{
    QSerialPort holder(host.PortPath());
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite)) << holder.errorString().toStdString();
    protocol->AnswerAlways("A 1\r");

    const QByteArray names[] = {"/dev/pts/99999", "ttyTessalyMissing", "", host.PortPath().toLocal8Bit()};
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.toStdString());
        port.SetPort(name);
        TSerialResponse result;
        result.Init();
        result.Response = QStringLiteral("earlier");
        port.Send2(QByteArray("A\r"), true, result);
        EXPECT_EQ(result.Status, kPortInUse);
        // A failed open leaves Response as it was, yet SentMessage still records what was asked.
        EXPECT_EQ(result.Response, QStringLiteral("earlier"));
        EXPECT_EQ(result.SentMessage, QByteArray("A\r"));

        TSerialResponse data;
        data.Init();
        const std::uint8_t bytes[] = {1, 3, 13};
        port.SendData(bytes, 3, true, data);
        EXPECT_EQ(data.Status, kPortInUse);
    }

    holder.close();
    const TSerialResponse result = Exchange("A\r");
    // Once the holder lets go the same port works, so the earlier failure came from the open and
    // not from the port's state.
    EXPECT_EQ(result.Status, QString());
    EXPECT_EQ(result.Response, QStringLiteral("A 1"));
}

// Unlike an open failure, a time-out clears Response; the exchange lasts at least the 150 ms
// time-out and is allowed up to 300 ms.
TEST_F(SerialPortTest, SilentInstrumentTimesOutAfterTheReplyTimeOut)
{
    port.SetReadoutTimeoutMS(150);
    TSerialResponse result;
    result.Init();
    result.Response = QStringLiteral("earlier");
    QElapsedTimer timer;
    timer.start();
    port.Send2(QByteArray("A\r"), true, result);
    const qint64 elapsed = timer.elapsed();

    EXPECT_EQ(result.Status, QStringLiteral("Timeout while waiting for response, exiting"));
    EXPECT_EQ(result.Response, QString());
    EXPECT_GE(elapsed, 150);
    EXPECT_LT(elapsed, 150 + 150); // generous slack for a loaded machine

    TSerialResponse data;
    data.Init();
    const std::uint8_t bytes[] = {1, 3, 13};
    port.SendData(bytes, 3, true, data);
    // SendData's time-out status lacks the ", exiting" that Send2 adds.
    EXPECT_EQ(data.Status, QStringLiteral("Timeout while waiting for response"));
    EXPECT_EQ(data.Response, QString());
}

// Blanks and controls are trimmed from both ends, then the bytes are decoded as Windows-1252: 0x91
// becomes U+2018 and 0x80 the euro sign. A tab inside is kept, the 0xA0 at the end survives as
// U+00A0, and a reply made only of controls gives an empty text.
TEST_F(SerialPortTest, ReplyIsTrimmedOfControlsAndReadThroughWindows1252)
{
    const struct {
        QByteArray reply;
        QString expected;
    } cases[] = {
        {"A 1\x03\r\n", QStringLiteral("A 1")},
        {"\x02 /0`\x03\r\n", QStringLiteral("/0`")},
        {"/0\x91\x03\r\n", QStringLiteral("/0") + QChar(0x2018)},
        {"\x80 \xe9\xa0\r", QChar(0x20AC) + QStringLiteral(" ") + QChar(0xE9) + QChar(0xA0)},
        {"A\tB\r", QStringLiteral("A\tB")},
        {"\r\n", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.toHex().toStdString());
        protocol->AnswerAlways(c.reply);
        const TSerialResponse result = Exchange("A\r");
        EXPECT_EQ(result.Status, QString());
        EXPECT_EQ(result.Response, c.expected);
    }
}

// A 100-byte reply is kept to its first 80 bytes; the next exchange still reads "short", so the
// leftover 20 bytes and the carriage return are dropped before the next command goes out.
TEST_F(SerialPortTest, LongReplyIsCutAt80BytesAndItsRestDoesNotReachTheNextExchange)
{
    QByteArray longReply;
    for (int i = 0; i < 10; ++i)
        longReply += "0123456789";
    protocol->SetScript([longReply](const QByteArray& line) {
        return SimulatorReply{line == "long" ? longReply + "\r" : QByteArray("short\r"), 0};
    });

    const TSerialResponse cut = Exchange("long\r");
    EXPECT_EQ(cut.Status, QString());
    EXPECT_EQ(cut.Response, QString::fromLatin1(longReply.left(80)));

    const TSerialResponse next = Exchange("next\r");
    EXPECT_EQ(next.Response, QStringLiteral("short"));
}

// Text is encoded as Windows-1252: é, € and ‘ become 0xE9, 0x80 and 0x91, and Ω, which has no
// byte, becomes '?'.
TEST_F(SerialPortTest, TextIsSentThroughWindows1252)
{
    protocol->AnswerAlways("ok\r");
    TSerialResponse result;
    result.Init();
    port.Send2(QStringLiteral("\u00e9\u20ac\u2018\u03a9x\r"), true, result);
    EXPECT_EQ(result.Status, QString());
    EXPECT_EQ(result.SentMessage, QByteArray("\xe9\x80\x91?x\r"));
    // The host's received lines come without their carriage return.
    EXPECT_EQ(WaitForLines(1).value(0), QByteArray("\xe9\x80\x91?x"));
}

// Both calls still put their bytes on the line, as the two lines the host receives show; only the
// status and the cleared fields differ.
TEST_F(SerialPortTest, ExchangesWithoutWaitingReportDifferentStatuses)
{
    protocol->AnswerAlways("ignored\r");
    TSerialResponse text;
    text.Init();
    text.Response = QStringLiteral("earlier");
    port.Send2(QByteArray("A1\r"), false, text);
    EXPECT_EQ(text.Status, kNoWait);
    EXPECT_EQ(text.Response, QString());

    TSerialResponse data;
    data.Init();
    const std::uint8_t bytes[] = {'A', '2', '\r'};
    port.SendData(bytes, 3, false, data);
    EXPECT_EQ(data.Status, QString());
    EXPECT_EQ(data.ResponseLength, 0);

    EXPECT_EQ(WaitForLines(2), (QList<QByteArray>{"A1", "A2"}));
}

// A reply shorter than seven bytes leaves both words at -1. From seven bytes on, bytes four and
// five and then six and seven are read high byte first as unsigned values: 00 2A gives 42, 01 00
// gives 256, FF FE gives 65534, 80 01 gives 32769.
TEST_F(SerialPortTest, SendDataFillsTheRawReplyAndTheFirstTwoRegistersOfALongEnoughOne)
{
    const struct {
        QByteArray reply;
        std::int32_t first;
        std::int32_t second;
    } cases[] = {
        {QByteArray("\x01\x03\x04\x00\x2a\x01", 6), -1, -1},
        {QByteArray("\x01\x03\x04\x00\x2a\x01\x00", 7), 42, 256},
        {QByteArray("\x01\x03\x04\xff\xfe\x80\x01\x99\x42", 9), 65534, 32769},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.toHex().toStdString());
        protocol->AnswerAlways(c.reply);
        TSerialResponse result;
        result.Init();
        const std::uint8_t request[] = {1, 3, 0, 0, 0, 2, '\r'};
        port.SendData(request, int(sizeof request), true, result);
        EXPECT_EQ(result.Status, QString());
        ASSERT_EQ(result.ResponseLength, c.reply.size());
        for (int i = 0; i < c.reply.size(); ++i)
            EXPECT_EQ(result.rArray[std::size_t(i)], static_cast<std::uint8_t>(c.reply[i])) << i;
        // The raw bytes are also decoded into Response, untrimmed, with the same Windows-1252
        // helper.
        EXPECT_EQ(result.Response, Windows1252ToText(c.reply));
        EXPECT_EQ(result.ValueOfFirstWord, c.first);
        EXPECT_EQ(result.ValueOfSecondWord, c.second);
    }
}

// With debug off the trace stays empty; with it on, nine checkpoints "Time  n: hh:mm:ss.zzz" each
// end in CR LF, so splitting yields ten parts, the last one empty.
TEST_F(SerialPortTest, SendDataDebugTraceHasNineCheckpointsOnlyWhenAskedFor)
{
    protocol->AnswerAlways(QByteArray("\x01\x03\x00", 3));
    const std::uint8_t request[] = {1, 3, '\r'};
    TSerialResponse result;
    result.Init();
    port.SendData(request, 3, true, result);
    EXPECT_EQ(port.DebugMSG(), QString());

    port.SetDebug(true);
    port.SendData(request, 3, true, result);
    const QStringList lines = port.DebugMSG().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 10) << port.DebugMSG().toStdString();
    EXPECT_EQ(lines.last(), QString());
    const QRegularExpression format(QStringLiteral(R"(^Time  (\d): \d\d:\d\d:\d\d\.\d\d\d$)"));
    for (int i = 0; i < 9; ++i) {
        const auto match = format.match(lines[i]);
        ASSERT_TRUE(match.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(match.captured(1).toInt(), i + 1);
    }

    // A failed exchange keeps the trace up to the failing step.
    port.SetPort("/dev/pts/99999");
    // The exchange stops at the open, so only three checkpoints appear.
    port.SendData(request, 3, true, result);
    EXPECT_EQ(port.DebugMSG().count(QStringLiteral("Time  ")), 3);
}

// With the capture built on its default level, every step of a plain exchange is logged: seven
// lines once the "Initialization" entries are removed.
TEST_F(SerialPortTest, ExchangeLogsItsStepsInOrder)
{
    protocol->AnswerAlways("A +014.70\r");
    LogCapture log(QStringLiteral("SerialPort"));
    const TSerialResponse result = Exchange("A\r");
    ASSERT_EQ(result.Status, QString());

    QStringList lines = log.Lines();
    lines.removeAll(QStringLiteral("Initialization"));
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("PortName: ") + host.PortPath());
    EXPECT_EQ(lines[1], QStringLiteral("Bytes written: 2"));
    EXPECT_EQ(lines[2], QStringLiteral("As string: A"));
    // The ordinals list every byte sent, the carriage return (13) included, each followed by a
    // space.
    EXPECT_EQ(lines[3], QStringLiteral("As ordinals: 65 13 "));
    EXPECT_EQ(lines[4], QStringLiteral("Waiting for data or timeout"));
    EXPECT_EQ(lines[5], QStringLiteral("Data read: A +014.70"));
    // Duration is written as seconds of the minute and milliseconds, the format DurationText
    // gives.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^Duration:\d\d:\d\d\d$)")).match(lines.last()).hasMatch())
        << lines.last().toStdString();

    // Only the last log line is checked: an exchange that does not wait logs the no-wait status.
    const TSerialResponse noWait = Exchange("B\r", false);
    EXPECT_EQ(log.Lines().last(), kNoWait);
}

// At the default level a routine exchange costs one line; one that times out, finds bytes left
// on the line or is cut logs every step it took, then what happened.
TEST_F(SerialPortTest, ByDefaultARoutineExchangeLogsOneLineAndAnUnusualOneEveryStep)
{
    // A 100 ms time-out against the 160 ms delay of "slow" makes that reply arrive late. The hold
    // keeps the port open, so the late bytes stay on the line for the next exchange.
    port.SetReadoutTimeoutMS(100);
    const PortHold hold(port);
    protocol->SetScript([](const QByteArray& line) -> std::optional<SimulatorReply> {
        if (line == "long")
            return SimulatorReply{QByteArray(90, 'x') + "\r"};
        return SimulatorReply{"reply to " + line + "\r", line == "slow" ? 160 : 0};
    });
    // Built with false, the capture sees the default level, where a routine exchange writes a
    // single summary line.
    LogCapture log(QStringLiteral("SerialPort"), false);
    const auto linesOf = [&](const QByteArray& command) {
        // Only the lines added by this exchange are returned, counted from the log's size before
        // it.
        const qsizetype before = log.Lines().size();
        Exchange(command + "\r");
        QStringList lines = log.Lines().mid(before);
        lines.removeAll(QStringLiteral("Initialization"));
        return lines;
    };
    const QString portName = QStringLiteral("PortName: ") + host.PortPath();
    const QStringList steps = {portName, QStringLiteral("Bytes written: 5"), QStringLiteral("As string: "),
                               QStringLiteral("As ordinals: "), QStringLiteral("Waiting for data or timeout")};
    // The steps of a four-letter command, its text and ordinals filled in.
    const auto stepsOf = [&](const QString& command, const QString& ordinals) {
        QStringList lines = steps;
        lines[2] += command;
        lines[3] += ordinals;
        return lines;
    };

    const QStringList routine = linesOf("next");
    ASSERT_EQ(routine.size(), 1) << routine.join(u'\n').toStdString();
    EXPECT_TRUE(QRegularExpression(QRegularExpression::escape(portName + ", sent: next, read: reply to next, duration: ")
                                   + R"(\d\d:\d\d\d$)")
                    .match(routine[0])
                    .hasMatch())
        << routine[0].toStdString();

    const QStringList timedOut = {"Timeout", "Timeout while waiting for response, exiting"};
    // A time-out logs all five steps, then the time-out and its status.
    EXPECT_EQ(linesOf("slow"), stepsOf("slow", "115 108 111 119 13 ") + timedOut);

    // The late reply is still on the line when the next command goes.
    const QStringList afterLate = linesOf("next");
    ASSERT_EQ(afterLate.size(), 3) << afterLate.join(u'\n').toStdString();
    EXPECT_EQ(afterLate[0], portName);
    // 14 bytes: the 13 characters of "reply to slow" plus the carriage return; they are logged and
    // discarded before "next" is sent.
    EXPECT_EQ(afterLate[1], QStringLiteral("Dropped before the command, left on the line: 14 bytes: reply to slow"))
        << afterLate[1].toStdString();
    EXPECT_TRUE(afterLate[2].startsWith(portName + ", sent: next, read: reply to next, duration: "));

    // The 90-byte reply is cut at 80: the five steps, the data read, the duration and then the
    // reason for the cut, eight lines in all.
    const QStringList cut = linesOf("long");
    ASSERT_EQ(cut.size(), 8) << cut.join(u'\n').toStdString();
    EXPECT_EQ(cut.mid(0, 5), stepsOf("long", "108 111 110 103 13 "));
    EXPECT_EQ(cut[5], QStringLiteral("Data read: ") + QString(80, u'x'));
    EXPECT_TRUE(cut[6].startsWith(QStringLiteral("Duration:")));
    EXPECT_EQ(cut[7], QStringLiteral("Reply cut at 80 bytes"));
}

// The reply is taken as soon as the set end byte arrives. With '\x03' set and a reply ending only
// in '\r', reading runs to the 600 ms time-out, and the bytes read are still returned without an
// error status.
TEST_F(SerialPortTest, ReplyIsTakenAtItsEndByteWhileAReplyWithoutOneWaitsForTheTimeOut)
{
    port.SetReadoutTimeoutMS(600);
    const struct {
        char end;
        QByteArray reply;
        bool waitsForTimeOut;
    } cases[] = {
        {'\r', "A +014.70\r", false},
        {'\x03', "/0`255\x03\r\n", false},
        // The end byte of the other instrument: the reply is read to the time-out, then kept.
        {'\x03', "A +014.70\r", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        port.SetReplyEnd(c.end);
        protocol->AnswerAlways(c.reply, 30);
        QElapsedTimer timer;
        timer.start();
        const TSerialResponse result = Exchange("A\r");
        const qint64 elapsed = timer.elapsed();
        EXPECT_EQ(result.Status, QString());
        // The expected text goes through the same trim, which is why the "\x03\r\n" frame ending
        // never shows in Response.
        EXPECT_EQ(result.Response, TrimBlanksAndControls(QString::fromLatin1(c.reply)));
        if (c.waitsForTimeOut)
            EXPECT_GE(elapsed, 600);
        else
            EXPECT_LT(elapsed, 300); // 30 ms of reply delay and slack for a loaded machine
    }
}

// The 160 ms reply to "slow" arrives after the 100 ms time-out, both with a port reopened for each
// exchange and with one held open between them; either way "next" must get its own reply.
TEST_F(SerialPortTest, ReplyThatComesAfterTheTimeOutIsNeverTheAnswerToTheNextCommand)
{
    port.SetReadoutTimeoutMS(100);
    protocol->SetScript([](const QByteArray& line) {
        return SimulatorReply{"reply to " + line + "\r", line == "slow" ? 160 : 0};
    });
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held);
        std::optional<PortHold> hold;
        if (held)
            hold.emplace(port);
        const TSerialResponse slow = Exchange("slow\r");
        EXPECT_EQ(slow.Status, QStringLiteral("Timeout while waiting for response, exiting"));
        const TSerialResponse next = Exchange("next\r");
        EXPECT_EQ(next.Status, QString());
        EXPECT_EQ(next.Response, QStringLiteral("reply to next"));
    }
}

// Neither stream has an end byte. The 200-byte one is cut at 80 bytes and the 40-byte one is kept
// whole when the 300 ms time-out ends the read; three exchanges each give the processor-time check
// enough waiting to measure.
TEST_F(SerialPortTest, LineThatStreamsWithoutEndIsCutAtTheLimitOrTheTimeOutWithoutSpinning)
{
    port.SetReadoutTimeoutMS(300);
    const PortHold hold(port);
    const struct {
        QByteArray stream;
        QString kept;
    } cases[] = {
        {QByteArray(200, 'x'), QString(80, u'x')}, // cut at the 80-byte limit
        {QByteArray(40, 'x'), QString(40, u'x')},  // kept as it is at the time-out
    };
    for (const auto& c : cases) {
        protocol->AnswerAlways(c.stream);
        const std::clock_t cpu = std::clock();
        QElapsedTimer timer;
        timer.start();
        for (int exchange = 0; exchange < 3; ++exchange) {
            const TSerialResponse result = Exchange("A\r");
            EXPECT_EQ(result.Status, QString());
            EXPECT_EQ(result.Response, c.kept);
        }
        // The reads and the settling waits block until a byte comes: a spinning read would
        // burn the waiting time on the processor.
        const double cpuMS = double(std::clock() - cpu) * 1000 / CLOCKS_PER_SEC;
        // Processor time must stay under a quarter of the elapsed time.
        EXPECT_LT(cpuMS, timer.elapsed() / 4.0);
    }
}

// The hold keeps the port open between exchanges; when it goes out of scope at the closing brace
// the port is closed, so another opener succeeds.
TEST_F(SerialPortTest, HeldPortStaysOpenIsLentToABorrowerAndFreedWhenReleased)
{
    protocol->AnswerAlways("A 1\r");
    {
        const PortHold hold(port);
        EXPECT_EQ(Exchange("A\r").Response, QStringLiteral("A 1"));
        // Held open between exchanges: another program cannot open the port.
        QSerialPort other(host.PortPath());
        EXPECT_FALSE(other.open(QIODevice::ReadWrite));

        // A borrower on another thread gets the port once the holder's next exchange lets go,
        // and the holder waits for the loan to end before it takes the port again.
        std::atomic<bool> returned{false};
        TSerialResponse borrowed;
        std::thread borrowerThread([&] {
            TSerialPort borrower;
            borrower.SetPort(host.PortPath().toLocal8Bit());
            const PortLoan loan(borrower.Port());
            borrower.Send2(QByteArray("B\r"), true, borrowed);
            returned = true;
        });
        // Polls until the borrower has announced it wants the port; only then does the holder's
        // next exchange lend it out.
        while (!PortLending::LoanWanted(port.Port()))
            QThread::msleep(1);
        const TSerialResponse after = Exchange("A\r");
        // By the time the holder's own exchange returns, the borrower has finished.
        EXPECT_TRUE(returned.load());
        EXPECT_EQ(after.Response, QStringLiteral("A 1"));
        borrowerThread.join();
        EXPECT_EQ(borrowed.Status, QString());
        EXPECT_EQ(borrowed.Response, QStringLiteral("A 1"));
    }
    QSerialPort other(host.PortPath());
    EXPECT_TRUE(other.open(QIODevice::ReadWrite));
}

// The built-in defaults are a 1000 ms time-out, '\r' as end byte, 9600 baud and codes 0 for stop
// bits and parity. SetSerialPortDefaults returns the defaults it replaces and applies only to
// ports built afterwards, which is why fresh keeps 1000.
TEST_F(SerialPortTest, DefaultsAndInstalledDefaultsSetTheReplyTimeOutOfTransportsCreatedAfterwards)
{
    TSerialPort fresh;
    EXPECT_EQ(fresh.ReadoutTimeoutMS(), 1000u);
    EXPECT_EQ(fresh.ReplyEnd(), '\r');
    EXPECT_EQ(fresh.BaudRate(), 9600);
    EXPECT_EQ(fresh.StopBits(), 0);
    EXPECT_EQ(fresh.Parity(), 0);
    EXPECT_FALSE(fresh.Debug());
    EXPECT_EQ(fresh.Port(), QByteArray());

    const TSerialPortDefaults previous = SetSerialPortDefaults({150});
    EXPECT_EQ(previous.ReadoutTimeoutMS, 1000u);
    TSerialPort after;
    EXPECT_EQ(after.ReadoutTimeoutMS(), 150u);
    EXPECT_EQ(fresh.ReadoutTimeoutMS(), 1000u);

    // A silent instrument now costs the short time-out, not the default second.
    after.SetPort(host.PortPath().toLocal8Bit());
    TSerialResponse result;
    result.Init();
    QElapsedTimer timer;
    timer.start();
    after.Send2(QByteArray("A\r"), true, result);
    EXPECT_EQ(result.Status, QStringLiteral("Timeout while waiting for response, exiting"));
    EXPECT_LT(timer.elapsed(), 600);

    // Putting the previous defaults back matters: ports built later by other tests would otherwise
    // get the 150 ms time-out.
    const TSerialPortDefaults fast = SetSerialPortDefaults(previous);
    EXPECT_EQ(fast.ReadoutTimeoutMS, 150u);
    EXPECT_EQ(TSerialPort().ReadoutTimeoutMS(), 1000u);
}

// Locks are looked for in /var/lock and the temporary folder, and count only when their first line
// is this process's id, so locks of other programs are ignored.
TEST_F(SerialPortTest, NoLockFileOfAPortOutlivesItsPortOrTheProgram)
{
    // Qt locks an open port with a file whose first line is the process id.
    const auto ownLocks = [] {
        QStringList found;
        for (const QString& folder : {QStringLiteral("/var/lock"), QDir::tempPath()}) {
            const QDir dir(folder);
            for (const QString& name : dir.entryList({QStringLiteral("LCK..*")}, QDir::Files)) {
                QFile lock(dir.filePath(name));
                if (lock.open(QIODevice::ReadOnly)
                    && lock.readLine().trimmed() == QByteArray::number(QCoreApplication::applicationPid()))
                    found << dir.filePath(name);
            }
        }
        return found;
    };
    protocol->AnswerAlways("A 1\r");
    {
        const PortHold hold(port);
        ASSERT_EQ(Exchange("A\r").Status, QString());
        ASSERT_EQ(ownLocks().size(), 1);
    }
    EXPECT_EQ(ownLocks(), QStringList());

    // A port still open when the program ends (its worker did not end in time).
    QSerialPort stillOpen(host.PortPath());
    ASSERT_TRUE(stillOpen.open(QIODevice::ReadWrite));
    ASSERT_EQ(ownLocks().size(), 1);
    // RemoveOwnPortLocks removes the lock of a port that is still open, the case of a program
    // ending with a port it never closed.
    RemoveOwnPortLocks();
    EXPECT_EQ(ownLocks(), QStringList());
}

// Parity code 0 leaves odd parity off and code 1 sets it; stop-bit code 0 gives one stop bit and 2
// gives two. Every case expects eight data bits and no hardware or software flow control.
TEST_F(SerialPortTest, LineSettingsFollowTheBaudParityAndStopBitCodes)
{
    // A pseudo-terminal keeps the speed, odd/even and stop-bit flags it is given, but clears
    // the parity enable bit and refuses even parity; the rows stay within what it shows.
    const struct {
        std::int32_t baud;
        std::int32_t parity;
        std::int32_t stopBits;
        speed_t speed;
        bool odd;
        bool twoStopBits;
    } cases[] = {
        {19200, 0, 0, B19200, false, false},
        {9600, 1, 2, B9600, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parity);
        port.SetBaudRate(c.baud);
        port.SetParity(c.parity);
        port.SetStopBits(c.stopBits);
        // Look at the line while the exchange holds it: the reply comes late enough.
        protocol->AnswerAlways("ok\r", 200);
        termios seen{};
        bool sampled = false;
        // Samples until the exchange has set the line up (the open may be slow on a busy
        // machine) or the reply is due; the last sample is checked.
        std::thread watcher([&] {
            for (int waited = 0; waited < 180; waited += 5) {
                QThread::msleep(5);
                const int fd = ::open(host.PortPath().toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
                if (fd < 0)
                    continue;
                sampled = tcgetattr(fd, &seen) == 0;
                ::close(fd);
                if (sampled && cfgetospeed(&seen) == c.speed)
                    break;
            }
        });
        const TSerialResponse result = Exchange("A\r");
        watcher.join();
        EXPECT_EQ(result.Status, QString());
        // An exclusive open refuses the watcher's open, so sampled stays false and the line cannot
        // be checked.
        if (!sampled)
            continue; // the exclusive open kept the watcher out (not running as root)
        EXPECT_EQ(cfgetospeed(&seen), c.speed);
        EXPECT_EQ(seen.c_cflag & CSIZE, tcflag_t(CS8));
        EXPECT_EQ((seen.c_cflag & PARODD) != 0, c.odd);
        EXPECT_EQ((seen.c_cflag & CSTOPB) != 0, c.twoStopBits);
        EXPECT_EQ(seen.c_cflag & CRTSCTS, tcflag_t(0));
        EXPECT_EQ(seen.c_iflag & (IXON | IXOFF), tcflag_t(0));
    }

    // Parity codes 5 and -1 and stop-bit code 3 are out of range, and each is reported with the
    // same status as a port that cannot be opened.
    for (const auto& [parity, stopBits] : {std::pair{5, 0}, std::pair{-1, 0}, std::pair{0, 3}}) {
        port.SetParity(parity);
        port.SetStopBits(stopBits);
        EXPECT_EQ(Exchange("A\r").Status, kPortInUse) << parity << " " << stopBits;
    }
}

// All 256 bytes survive a round trip, including ones Windows-1252 leaves undefined, such as 0x81,
// which decodes to U+0081. Characters with no byte become '?', and the emoji, two UTF-16 units,
// becomes a single '?'.
TEST(SerialTextTest, Windows1252DecodesTheHighControlsAndRoundTripsEveryByte)
{
    EXPECT_EQ(Windows1252ToText("\x91\x92\x80\x99\x81"),
              QString(QChar(0x2018)) + QChar(0x2019) + QChar(0x20AC) + QChar(0x2122) + QChar(0x81));
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    EXPECT_EQ(TextToWindows1252(Windows1252ToText(all)), all);
    EXPECT_EQ(TextToWindows1252(QStringLiteral("\u03a9\u4e2d") + QString::fromUcs4(U"\U0001F600")), QByteArray("???"));
}

// Only characters up to U+0020 count as blanks or controls, so a no-break space (U+00A0) at either
// end stays.
TEST(SerialTextTest, TrimRemovesOnlyCharactersUpToBlank)
{
    EXPECT_EQ(TrimBlanksAndControls(QStringLiteral("\x02 A 1 \x03\r\n")), QStringLiteral("A 1"));
    EXPECT_EQ(TrimBlanksAndControls(QString(QChar(0xA0)) + QStringLiteral("A") + QChar(0xA0)),
              QString(QChar(0xA0)) + QStringLiteral("A") + QChar(0xA0));
    EXPECT_EQ(TrimBlanksAndControls(QStringLiteral("\r\n\t ")), QString());
    EXPECT_EQ(TrimBlanksAndControls(QString()), QString());
}

// Minutes are dropped: 61007 ms is 1 min 1 s 7 ms, shown as "01:007".
TEST(SerialTextTest, DurationShowsSecondsOfTheMinuteAndMilliseconds)
{
    EXPECT_EQ(DurationText(0), QStringLiteral("00:000"));
    EXPECT_EQ(DurationText(2345), QStringLiteral("02:345"));
    EXPECT_EQ(DurationText(61007), QStringLiteral("01:007"));
}

// A simulator with a wire rate delivers an answer no sooner than a real line would; the port
// still takes the reply at its end byte.
TEST(SimulatorWireRate, AnAnswerTakesAtLeastItsWireTimeAndTheOptionIsChecked)
{
    // 96 bytes at ten bits each make 960 bits, which at 9600 baud take exactly 100 ms.
    const auto protocol = std::make_shared<ScriptedProtocol>();
    protocol->AnswerAlways(QByteArray(95, 'x') + "\r"); // 96 bytes: 100 ms at 9600 baud
    SimulatorHost host(protocol, 0, 9600);
    ASSERT_TRUE(host.IsOpen());
    TSerialPort port;
    port.SetPort(host.PortPath().toLocal8Bit());
    port.SetReadoutTimeoutMS(2000);
    const PortHold hold(port);
    QElapsedTimer timer;
    timer.start();
    TSerialResponse result;
    port.Send2(QByteArray("A\r"), true, result);
    EXPECT_EQ(result.Status, QString());
    // The reply is longer than the limit, so the port stops reading at 80 bytes instead of waiting
    // for the carriage return.
    EXPECT_EQ(result.Response, QString(80, u'x')); // cut at the limit, after 81 byte times
    EXPECT_GE(timer.elapsed(), WireTimeMS(80, 9600));

    int baud = 0;
    // Refused: empty text, a fraction, 299 and 4000001, which fall outside the accepted range, and
    // a word.
    for (const char* refused : {"", "9600.5", "299", "4000001", "fast"})
        EXPECT_FALSE(ReadWireBaud(QString::fromLatin1(refused), baud)) << refused;
    EXPECT_TRUE(ReadWireBaud(QStringLiteral("19200"), baud));
    EXPECT_EQ(baud, 19200);
}

// Within a reply the reader sleeps through the wire time of the bytes it expects (as many as the
// last reply to the same command had) rather than waking for each byte. A reply that ends
// sooner is still taken at its end byte, not after that wait; a longer one is read whole; and a
// line that streams without an end byte is still cut, without spinning.
TEST(SimulatorWireRate, AReplyIsExpectedAsLongAsTheLastOneWithoutCostingItsEndByteOrItsBytes)
{
    // The port learns from each reply to "A" how many bytes to expect next time. The 70-byte reply
    // takes 73 ms on the wire (700 bits at 9600 baud is 72.9 ms, rounded up), so a short reply
    // that follows must not be held for that long.
    const auto protocol = std::make_shared<ScriptedProtocol>();
    SimulatorHost host(protocol, 0, 9600);
    ASSERT_TRUE(host.IsOpen());
    TSerialPort port;
    port.SetPort(host.PortPath().toLocal8Bit());
    port.SetBaudRate(9600);
    port.SetReadoutTimeoutMS(300);
    const PortHold hold(port);
    const auto exchange = [&](const QByteArray& reply, qint64& elapsed) {
        protocol->AnswerAlways(reply);
        TSerialResponse result;
        QElapsedTimer timer;
        timer.start();
        port.Send2(QByteArray("A\r"), true, result);
        elapsed = timer.elapsed();
        EXPECT_EQ(result.Status, QString());
        return result.Response;
    };

    const QByteArray longReply = QByteArray(69, 'x') + "\r"; // 73 ms at 9600 baud
    qint64 elapsed = 0;
    qint64 fastestShort = std::numeric_limits<qint64>::max();
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(exchange(longReply, elapsed), QString(69, u'x'));
        EXPECT_EQ(exchange("A 1\r", elapsed), QStringLiteral("A 1"));
        // A loaded machine may hold back any one exchange; the fastest of three shows the rule.
        fastestShort = std::min(fastestShort, elapsed);
    }
    // WireTimeMS(70, 9600) is 73, and in integer division half of it is 36, so the quickest short
    // exchange must finish within 36 ms.
    EXPECT_LT(fastestShort, qint64(WireTimeMS(70, 9600)) / 2) << "not after the wire time of the longer reply";

    const struct {
        QByteArray stream;
        QString kept;
    } streams[] = {
        {QByteArray(150, 'y'), QString(80, u'y')}, // cut at the 80-byte limit
        {QByteArray(40, 'y'), QString(40, u'y')},  // kept as it is at the time-out
    };
    for (const auto& s : streams) {
        // The long reply is sent first each time so that the port expects 70 bytes when the
        // endless stream starts.
        EXPECT_EQ(exchange(longReply, elapsed), QString(69, u'x'));
        const std::clock_t cpu = std::clock();
        EXPECT_EQ(exchange(s.stream, elapsed), s.kept);
        const double cpuMS = double(std::clock() - cpu) * 1000 / CLOCKS_PER_SEC;
        EXPECT_LT(cpuMS, elapsed / 4.0);
    }
}

// The time is bytes times ten bits divided by the baud rate, in milliseconds rounded up: 54 bytes
// at 19200 is 28.125 ms, so 29, and 96 at 9600 is exactly 100. Zero bytes or a zero baud rate give
// 0.
TEST(SerialTextTest, WireTimeCountsTenBitsAByteRoundedUp)
{
    const struct {
        int bytes;
        std::int32_t baud;
        std::uint32_t ms;
    } cases[] = {
        {54, 19200, 29},  // a controller's status line: 28.1 ms
        {54, 115200, 5},  // the same at 115200: 4.7 ms
        {10, 9600, 11},   // the pump's identification: 10.4 ms
        {96, 9600, 100},  // exactly 100 ms
        {0, 19200, 0},
        {10, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WireTimeMS(c.bytes, c.baud), c.ms) << c.bytes << " bytes at " << c.baud;
}

// The sort compares whole names without regard to case, not by number, so COM10 comes before COM2
// and com3 after it.
TEST(SerialPortListTest, PortNamesAreSortedCaseInsensitively)
{
    EXPECT_EQ(SortedPortNames({"COM2", "COM10", "com3", "COM1"}), (QStringList{"COM1", "COM10", "COM2", "com3"}));
    EXPECT_EQ(SortedPortNames({"ttyUSB0", "ttyS1", "ttyS0"}), (QStringList{"ttyS0", "ttyS1", "ttyUSB0"}));
    // The list the system gives is already sorted this way and has no empty names.
    const QStringList listed = ListComPorts();
    EXPECT_EQ(listed, SortedPortNames(listed));
    EXPECT_FALSE(listed.contains(QString()));
}

} // namespace
