#include "ui/control/ControlServer.h"

#include "ControlClient.h"
#include "core/QStringPrinter.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Client = ControlClient;

// A connection from another process: a child connects and copies whatever the program sends
// it, until the program closes it, into a pipe that the test reads.
class ChildClient {
public:
    explicit ChildClient(const QString& path)
    {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            return;
        const QByteArray name = QFile::encodeName(path);
        fPid = ::fork();
        if (fPid == 0) {
            // Only plain system calls in the child of a threaded process.
            const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
            if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                char buffer[512];
                ssize_t got;
                while ((got = ::read(socket, buffer, sizeof buffer)) > 0)
                    if (::write(pipeEnds[1], buffer, std::size_t(got)) != got)
                        break;
            }
            ::_exit(0);
        }
        ::close(pipeEnds[1]);
        fPipe = pipeEnds[0];
        ::fcntl(fPipe, F_SETFL, O_NONBLOCK);
    }
    ~ChildClient()
    {
        if (fPid > 0) {
            ::kill(fPid, SIGKILL);
            ::waitpid(fPid, nullptr, 0);
        }
        if (fPipe >= 0)
            ::close(fPipe);
    }
    ChildClient(const ChildClient&) = delete;
    ChildClient& operator=(const ChildClient&) = delete;

    bool Started() const { return fPid > 0 && fPipe >= 0; }
    // What the child received so far.
    QByteArray Received()
    {
        char buffer[512];
        ssize_t got;
        while ((got = ::read(fPipe, buffer, sizeof buffer)) > 0)
            fReceived.append(buffer, got);
        return fReceived;
    }

private:
    pid_t fPid = -1;
    int fPipe = -1;
    QByteArray fReceived;
};


class ControlServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fFolder.isValid());
        path = fFolder.filePath("control.sock");
        QString error;
        ASSERT_TRUE(server.Listen(path, error)) << error.toStdString();
    }

    // Records every request and answers with its command; runWhile (when set) runs inside.
    QByteArray Run(const TControlRequest& request)
    {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        served << request.Command;
        if (runWhile)
            runWhile(request);
        --depth;
        return ControlReplyLine(request.Id, {{"ran", request.Command}});
    }

    QTemporaryDir fFolder;
    QString path;
    QStringList served;
    QString busy;
    int depth = 0;
    int maxDepth = 0;
    std::function<void(const TControlRequest&)> runWhile;
    ControlServer server{[this](const TControlRequest& request) { return Run(request); }, [this] { return busy; }};
};

TEST_F(ControlServerTest, SocketIsTheUsersAloneAndOneProgramServesIt)
{
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    ControlServer second([](const TControlRequest&) { return QByteArray(); }, [] { return QString(); });
    QString error;
    EXPECT_FALSE(second.Listen(path, error));
    EXPECT_EQ(error, "Another program serves the control socket " + path);
    EXPECT_TRUE(server.IsListening());

    // Closed, the socket file goes; a file left behind by a program that ended is taken over.
    server.Close();
    EXPECT_FALSE(QFileInfo::exists(path));
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_TRUE(second.Listen(path, error)) << error.toStdString();
}

TEST_F(ControlServerTest, RuntimeFolderMustExistAndBeTheUsers)
{
    const uint me = uint(geteuid());
    EXPECT_EQ(ControlServer::FolderProblem(fFolder.path(), me), QString());
    EXPECT_EQ(ControlServer::FolderProblem(QString(), me), "No runtime folder for the control socket");
    EXPECT_EQ(ControlServer::FolderProblem(fFolder.filePath("none"), me),
              "Runtime folder " + fFolder.filePath("none") + " does not exist");
    EXPECT_EQ(ControlServer::FolderProblem(fFolder.path(), me + 1),
              "Runtime folder " + fFolder.path() + " belongs to another user: control socket refused");
}

TEST_F(ControlServerTest, BadInputGetsAnErrorOrACutOffAndRunsNothing)
{
    struct TCase {
        const char* What;
        QByteArray Lines;
        QString ErrorStart;
        bool Closed;
    };
    QByteArray flood;
    for (int i = 0; i <= ControlServer::MaximumPendingRequests; ++i)
        flood += "{\"id\":" + QByteArray::number(i) + ",\"cmd\":\"devices\"}\n";
    const TCase cases[] = {
        {"malformed JSON", "{\"id\":1,\"cmd\":\n", "Request is not valid JSON", false},
        {"unknown command", "{\"id\":1,\"cmd\":\"format\"}\n", "Unknown command: format", false},
        {"missing argument", "{\"id\":1,\"cmd\":\"stop\"}\n", "Missing argument for stop: ports", false},
        {"wrong type", "{\"id\":1,\"cmd\":\"stop\",\"ports\":7}\n", "Argument ports must be a port or a list of ports", false},
        {"setpoint over 100", "{\"id\":1,\"cmd\":\"setpoint\",\"ports\":[\"COM1\"],\"percent\":150}\n",
         "Argument percent must be between 0 and 100", false},
        {"line over 64 KiB without its end", QByteArray(MaximumControlLineBytes + 10, ' ') + "{",
         "Request line longer than 65536 bytes: connection closed", true},
        {"line over 64 KiB", "{\"id\":1,\"cmd\":\"devices\"" + QByteArray(MaximumControlLineBytes, ' ') + "}\n",
         "Request line longer than 65536 bytes: connection closed", true},
        {"flood of requests", flood, "More than 64 requests waiting: connection closed", true},
    };
    // The window is busy meanwhile, so requests that were taken would wait in the queue.
    busy = "The window is busy";
    for (const TCase& test : cases) {
        Client client(path);
        ASSERT_TRUE(client.Connected()) << test.What;
        client.Send(test.Lines);
        QJsonObject reply;
        // A flood's accepted requests are not answered before it is cut off.
        do
            reply = client.Next();
        while (!reply.isEmpty() && reply.value("error").toString() == busy);
        EXPECT_EQ(reply.value("ok"), QJsonValue(false)) << test.What;
        EXPECT_TRUE(reply.value("error").toString().startsWith(test.ErrorStart))
            << test.What << ": " << reply.value("error").toString().toStdString();
        if (test.Closed)
            EXPECT_TRUE(client.WaitClosed()) << test.What;
        else
            EXPECT_TRUE(client.Connected()) << test.What;
    }
    ServeUntil([] { return false; }, 50);
    EXPECT_TRUE(served.isEmpty()) << served.join(',').toStdString();

    // The server takes the next client as before.
    busy.clear();
    Client after(path);
    after.Send("{\"id\":\"x\",\"cmd\":\"devices\"}\n");
    EXPECT_EQ(after.Next(), QJsonObject({{"id", "x"}, {"ok", true}, {"ran", "devices"}}));
}

TEST_F(ControlServerTest, CommandsRunOneAtATimeInArrivalOrderAndBusyIsRefused)
{
    Client first(path);
    Client second(path);
    // The first command runs the window's events (as a search does) until the second client's
    // request has arrived; that one waits for it.
    runWhile = [&](const TControlRequest& request) {
        if (request.Command == "search") {
            second.Send("{\"id\":2,\"cmd\":\"readings\"}\n");
            ServeUntil([] { return false; }, 100);
        }
    };
    first.Send("{\"id\":1,\"cmd\":\"search\"}\n");
    EXPECT_EQ(first.Next().value("ran"), "search");
    EXPECT_EQ(second.Next().value("ran"), "readings");
    EXPECT_EQ(served, QStringList({"search", "readings"}));
    EXPECT_EQ(maxDepth, 1);

    busy = "Waiting for the operator: No fluid selected for MFC";
    first.Send("{\"id\":3,\"cmd\":\"reset\"}\n");
    EXPECT_EQ(first.Next(), QJsonObject({{"id", 3}, {"ok", false}, {"error", busy}}));
    EXPECT_EQ(served.size(), 2);
}

TEST_F(ControlServerTest, AClientThatGoesMidCommandLeavesTheCommandWhole)
{
    {
        Client leaving(path);
        runWhile = [&](const TControlRequest&) {
            leaving.Close();
            ServeUntil([&] { return server.ConnectionCount() == 0; }, 2000);
        };
        leaving.Send("{\"id\":1,\"cmd\":\"reset\"}\n");
        ASSERT_TRUE(ServeUntil([&] { return served.size() == 1; }, 3000));
    }
    runWhile = nullptr;
    EXPECT_EQ(server.ConnectionCount(), 0);

    // Requests read before a client ended are still served: a script's last "stop" counts.
    {
        Client brief(path);
        brief.Send("{\"id\":2,\"cmd\":\"stop\",\"ports\":\"COM1\"}\n");
        ASSERT_TRUE(ServeUntil([&] { return server.ConnectionCount() == 1; }, 2000));
        ServeUntil([&] { return brief.Socket().bytesToWrite() == 0; }, 2000);
    }
    EXPECT_TRUE(ServeUntil([&] { return served.size() == 2; }, 3000));
    EXPECT_EQ(served.last(), "stop");

    Client next(path);
    next.Send("{\"id\":3,\"cmd\":\"devices\"}\n");
    EXPECT_EQ(next.Next().value("ran"), "devices");
}

TEST_F(ControlServerTest, EventsReachSubscribersUntilTheyUnsubscribeOrStopReading)
{
    Client listener(path);
    Client other(path);
    listener.Send("{\"id\":1,\"cmd\":\"subscribe\"}\n");
    EXPECT_EQ(listener.Next(), QJsonObject({{"id", 1}, {"ok", true}, {"subscribed", true}}));
    ASSERT_TRUE(ServeUntil([&] { return server.ConnectionCount() == 2; }, 2000));
    EXPECT_TRUE(server.HasSubscribers());
    EXPECT_TRUE(served.isEmpty()); // subscribing is the connection's business only

    server.Broadcast(ControlEventLine("row", {{"line", "12:00:00 | 1.5"}}));
    EXPECT_EQ(listener.Next(), QJsonObject({{"event", "row"}, {"line", "12:00:00 | 1.5"}}));
    EXPECT_TRUE(other.Next(100).isEmpty());

    listener.Send("{\"id\":2,\"cmd\":\"unsubscribe\"}\n");
    EXPECT_EQ(listener.Next().value("subscribed"), false);
    EXPECT_FALSE(server.HasSubscribers());
    server.Broadcast(ControlEventLine("row", {{"line", "x"}}));
    EXPECT_TRUE(listener.Next(100).isEmpty());

    // A subscriber that never reads is cut off before its unsent events fill the memory.
    other.Send("{\"id\":3,\"cmd\":\"subscribe\"}\n");
    ASSERT_TRUE(ServeUntil([&] { return server.HasSubscribers(); }, 2000));
    const QByteArray big = ControlEventLine("row", {{"line", QString(60000, u'x')}});
    for (qint64 sent = 0; sent <= 2 * ControlServer::MaximumUnsentBytes && server.HasSubscribers(); sent += big.size())
        server.Broadcast(big);
    EXPECT_FALSE(server.HasSubscribers());
    EXPECT_EQ(server.ConnectionCount(), 1);
}

// A client that leaks connections is refused beyond its share with an error line, and the
// program beyond its total, whoever asks; the connections served stay served.
TEST_F(ControlServerTest, ConnectionsBeyondTheLimitsAreRefusedWithAnErrorLine)
{
    server.SetConnectionLimits(3, 2);
    Client first(path);
    Client second(path);
    ASSERT_TRUE(ServeUntil([&] { return server.ConnectionCount() == 2; }, 2000));
    Client third(path);
    EXPECT_EQ(third.Next().value("error"), "More than 2 connections from one process: connection refused");
    EXPECT_TRUE(third.WaitClosed());

    ChildClient other(path);
    ASSERT_TRUE(other.Started());
    ASSERT_TRUE(ServeUntil([&] { return server.ConnectionCount() == 3; }, 5000));
    ChildClient oneTooMany(path);
    ASSERT_TRUE(oneTooMany.Started());
    ASSERT_TRUE(ServeUntil([&] { return oneTooMany.Received().endsWith('\n'); }, 5000));
    EXPECT_EQ(QJsonDocument::fromJson(oneTooMany.Received()).object().value("error"),
              "More than 3 connections to the control socket: connection refused");
    EXPECT_TRUE(other.Received().isEmpty());

    first.Send("{\"id\":1,\"cmd\":\"devices\"}\n");
    EXPECT_EQ(first.Next().value("ran"), "devices");
    EXPECT_EQ(server.ConnectionCount(), 3);
}

// Out of file descriptors, the listener refuses the connection it has no room for with an
// error line (a spare descriptor makes the room) and serves again once descriptors are free;
// QLocalServer closed the socket for good at that moment.
TEST_F(ControlServerTest, TheListenerOutlivesARunOutOfFileDescriptors)
{
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const auto openDescriptors = [] { return QDir("/proc/self/fd").entryList(QDir::Files | QDir::System).size(); };
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(openDescriptors() + 8);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    // Fill every descriptor the limit leaves, then free exactly one for the client's socket, so
    // the listener's accept is the call that finds none: counting them would depend on which
    // descriptors the process inherited.
    std::vector<int> fillers;
    for (int filler = ::open("/dev/null", O_RDONLY | O_CLOEXEC); filler >= 0;
         filler = ::open("/dev/null", O_RDONLY | O_CLOEXEC))
        fillers.push_back(filler);
    ASSERT_FALSE(fillers.empty());
    ::close(fillers.back());
    fillers.pop_back();
    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    ASSERT_EQ(::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    QByteArray refusal;
    ServeUntil([&] {
        pollfd ready{client, POLLIN, 0};
        if (::poll(&ready, 1, 0) <= 0)
            return false;
        char buffer[512];
        const ssize_t got = ::read(client, buffer, sizeof buffer);
        if (got > 0)
            refusal.append(buffer, int(got));
        return got <= 0 || refusal.endsWith('\n');
    }, 2000);
    EXPECT_EQ(server.ConnectionCount(), 0);
    for (const int filler : fillers)
        ::close(filler);
    ::close(client);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(QJsonDocument::fromJson(refusal).object().value("error"),
              "The program has no file descriptor left for another connection: connection refused")
        << refusal.toStdString();
    EXPECT_TRUE(server.IsListening());

    Client after(path);
    after.Send("{\"id\":1,\"cmd\":\"devices\"}\n");
    EXPECT_EQ(after.Next().value("ran"), "devices");
}

} // namespace
