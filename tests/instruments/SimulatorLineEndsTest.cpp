/*
 * Checks that LineSplitter ends a line at CR, at LF or at CR LF, and that both simulators answer
 * commands whatever the client's line end. The first test feeds each case's chunks in order to a
 * fresh splitter and compares the lines it gathers. The second test builds a new simulator in a
 * SimulatorHost for each instrument and line end, then opens a RawClient on the host's
 * pseudo-terminal path. It writes three commands in two writes, reads until three reply ends have
 * come, and compares both the replies and the lines the host received.
 */
#include "tools/ControllerSimulator.h"
#include "tools/PumpSimulator.h"
#include "tools/SimulatorHost.h"

#include <QElapsedTimer>
#include <functional>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

namespace {

// CR followed by LF makes one line end even when the LF arrives in the next chunk, while CR CR, LF
// LF and LF CR each yield an extra empty line; the trailing "B" of the unfinished case gives no
// line.
TEST(SimulatorLineEnds, CrLfAndCrLfEachEndOneLine)
{
    const struct {
        const char* name;
        QList<QByteArray> chunks;
        QList<QByteArray> lines;
    } cases[] = {
        {"CR", {"A\rB\r"}, {"A", "B"}},
        {"LF", {"A\nB\n"}, {"A", "B"}},
        {"CR LF", {"A\r\nB\r\n"}, {"A", "B"}},
        {"CR LF split between reads", {"A\r", "\nB\r", "\n"}, {"A", "B"}},
        {"CR CR of the command sender", {"A\r\r"}, {"A", ""}},
        {"LF LF", {"A\n\n"}, {"A", ""}},
        {"LF CR", {"A\n\r"}, {"A", ""}},
        {"unfinished", {"A\rB"}, {"A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new splitter for each case, so that a pending CR or partial line from one case cannot
        // reach the next.
        LineSplitter splitter;
        QList<QByteArray> lines;
        // Lines from all chunks are appended in order, so a line end split across two chunks is
        // judged on the joined result.
        for (const QByteArray& chunk : c.chunks)
            lines += splitter.Take(chunk);
        EXPECT_EQ(lines, c.lines);
    }
}

// A client on the simulator's pseudo-terminal, as a terminal program or another driver is.
class RawClient {
public:
    // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal; a
    // failed open leaves fFd at -1, which IsOpen and the destructor check.
    explicit RawClient(const QString& path) : fFd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY)) {}
    ~RawClient()
    {
        if (fFd >= 0)
            ::close(fFd);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool IsOpen() const { return fFd >= 0; }
    // A partial write or a -1 return both fail the size comparison.
    bool Write(const QByteArray& bytes) { return ::write(fFd, bytes.constData(), size_t(bytes.size())) == bytes.size(); }
    // Reads until the bytes received hold `count` times `end`, or two seconds have passed.
    QByteArray ReadReplies(const QByteArray& end, qsizetype count)
    {
        QByteArray received;
        QElapsedTimer waited;
        waited.start();
        // Counting the reply end stops the loop at the third reply, e.g. three "\r\n" for the
        // pump; the 2000 ms cap ends the wait when replies are missing, so the comparison shows
        // what did arrive.
        while (received.count(end) < count && waited.elapsed() < 2000) {
            pollfd wait{fFd, POLLIN, 0};
            // Waiting at most 50 ms per poll rechecks the time limit even while nothing arrives.
            if (::poll(&wait, 1, 50) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(fFd, buffer, sizeof buffer);
            // Errors and zero-byte reads add nothing and the loop keeps waiting until the limit.
            if (n > 0)
                received.append(buffer, n);
        }
        return received;
    }

private:
    int fFd;
};

TEST(SimulatorLineEnds, BothInstrumentsAnswerEveryCommandWhateverTheLineEnd)
{
    const struct {
        const char* name;
        QByteArray end;
    } lineEnds[] = {{"CR", "\r"}, {"LF", "\n"}, {"CR LF", "\r\n"}};
    const struct {
        const char* name;
        // A factory rather than an object, so each of the three line-end runs gets a simulator
        // with no state left from the run before.
        std::function<std::shared_ptr<LineProtocol>()> make;
        QList<QByteArray> commands;
        QByteArray replyEnd;
        QByteArray replies;
    } instruments[] = {
        {"controller", [] { return std::make_shared<ControllerSimulator>(); }, {"A??M5", "a??m5", "AFPF 5"}, "\r",
         "A M05 Serial Number 142001\rA M05 Serial Number 142001\rA +50.00 12 SCCM\r"},
        {"pump", [] { return std::make_shared<PumpSimulator>(); }, {"/1?22", "/1Q", "/1?2"}, "\r\n",
         "/0`255\x03\r\n/0`\x03\r\n/0`6000\x03\r\n"},
    };
    for (const auto& instrument : instruments) {
        for (const auto& lineEnd : lineEnds) {
            SCOPED_TRACE(std::string(instrument.name) + ", " + lineEnd.name);
            SimulatorHost host(instrument.make());
            ASSERT_TRUE(host.IsOpen()) << host.ErrorText().toStdString();
            RawClient client(host.PortPath());
            ASSERT_TRUE(client.IsOpen());
            // The second command follows in the same write, the third in a write of its own.
            const QList<QByteArray>& commands = instrument.commands;
            // Two commands in one write check that several lines are split out of a single read.
            ASSERT_TRUE(client.Write(commands[0] + lineEnd.end + commands[1] + lineEnd.end));
            ASSERT_TRUE(client.Write(commands[2] + lineEnd.end));
            EXPECT_EQ(client.ReadReplies(instrument.replyEnd, 3), instrument.replies);
            // Exact equality shows that the line ends were stripped and that CR LF did not produce
            // an extra empty line.
            EXPECT_EQ(host.ReceivedLines(), commands);
        }
    }
}

} // namespace
