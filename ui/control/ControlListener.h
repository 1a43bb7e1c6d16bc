#pragma once
// The listening end of the control socket, kept by hand rather than by QLocalServer, whose
// accept closes the listener for good at its first failure, as when the program has no file
// descriptor left for one more connection. Here a spare descriptor is held for that moment:
// it is let go, the connection accepted, told why it is refused and closed, and the spare taken
// again, so the listener never stops for want of descriptors. The socket file is watched too:
// removed or replaced, the listener says it stopped and its owner opens it again.
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <sys/types.h>

class ControlListener : public QObject {
    Q_OBJECT
public:
    // A new connection: its descriptor (passed on to the receiver, who owns it from then on)
    // and the client's process id from the socket's peer credentials (0 when unknown).
    using AcceptFunction = std::function<void(int descriptor, qint64 pid)>;

    explicit ControlListener(AcceptFunction accept, QObject* parent = nullptr);
    ~ControlListener() override;

    // Makes the socket at path, readable and writable by the user alone (it never exists with
    // wider rights: it is made in a private folder and moved to path); a file at path is
    // replaced. False with the reason when it cannot.
    bool Listen(const QString& path, QString& error);
    // Stops listening and removes the socket file, when it is still this listener's.
    void Close();
    bool IsListening() const { return fDescriptor >= 0; }

    // Writes line to a connection the program will not serve and closes it.
    static void Refuse(int descriptor, const QByteArray& line);

signals:
    // The listener stopped by itself (the file removed or replaced, an accept that failed for
    // good); reason for the operator.
    void Stopped(const QString& reason);

private:
    void AcceptPending();
    // Accepts with the spare descriptor let go, when there is one; false when none was left.
    bool AcceptWithSpare();
    void CheckFile();
    void Stop(const QString& reason);

    AcceptFunction fAccept;
    int fDescriptor = -1;
    int fSpare = -1;
    QString fPath;
    dev_t fDevice = 0;
    ino_t fInode = 0;
    std::unique_ptr<QSocketNotifier> fNotifier;
    QTimer fFileCheck;
    QTimer fResume; // listening again after the program had no descriptor to spare
};
