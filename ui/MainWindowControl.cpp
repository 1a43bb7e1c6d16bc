// The main window's side of the control socket: opening and closing it, and passing every
// reading of the stream on to subscribed clients.
#include "ui/MainWindow.h"

#include "core/UserMessages.h"
#include "devices/ReadingStream.h"
#include "ui/control/ControlCommands.h"
#include "ui/control/ControlServer.h"

#include <QAction>
#include <QLabel>

// Unticking the menu entry closes the socket. Ticking it asks ControlServer for the default path
// first. If no path can be had, the entry is unticked again and the error is shown, so the tick
// never stays on a socket that is not open.
void TGUIF::SetControlSocketOpen(bool open)
{
    if (!open) {
        CloseControlSocket();
        return;
    }
    QString path;
    QString error;
    if (!ControlServer::DefaultPath(path, error)) {
        fControlSocket->setChecked(false);
        ShowMessage(error);
        return;
    }
    OpenControlSocket(path);
}

bool TGUIF::OpenControlSocket(const QString& path)
{
    // Closing first means that opening again replaces the running server rather than adding a
    // second one. The ControlCommands object is made on the first open and kept across later
    // closes and openings.
    CloseControlSocket();
    if (!fControlCommands)
        fControlCommands = std::make_unique<ControlCommands>(*this);
    // Both callbacks reach fControlCommands through this, so they rely on it having been created
    // just above.
    auto server = std::make_unique<ControlServer>(
        [this](const TControlRequest& request) { return fControlCommands->Run(request); },
        [this] { return fControlCommands->BusyReason(); });
    QString error;
    if (!server->Listen(path, error)) {
        fControlSocket->setChecked(false);
        ShowMessage(error);
        return false;
    }
    // The server takes the place of fControlServer only after Listen succeeds. After a failed open
    // the field stays null, so Control() returns null.
    fControlServer = std::move(server);
    fControlSocket->setChecked(true);
    MM(QStringLiteral("Control socket: ") + path);
    fControlSocketText->setText(QStringLiteral("Control socket: ") + path);
    fControlSocketText->show();
    // The path is captured by value, so the stop and reopen notices name the path this server
    // listens on. The status text follows the listener's own stop and restart.
    connect(fControlServer.get(), &ControlServer::ListenerStopped, this, [this, path](const QString& reason) {
        MM(QStringLiteral("Control socket stopped: ") + reason + QStringLiteral("; it is opened again at ") + path);
        fControlSocketText->setText(QStringLiteral("Control socket stopped, opening it again: ") + path);
    });
    connect(fControlServer.get(), &ControlServer::ListenerReopened, this, [this, path] {
        MM(QStringLiteral("Control socket open again: ") + path);
        fControlSocketText->setText(QStringLiteral("Control socket: ") + path);
    });
    return true;
}

void TGUIF::CloseControlSocket()
{
    // Without a server nothing changes and nothing is logged, so the close at the start of
    // OpenControlSocket is silent on a first open.
    if (!fControlServer)
        return;
    fControlServer.reset();
    fControlSocket->setChecked(false);
    fControlSocketText->clear();
    fControlSocketText->hide();
    MM(QStringLiteral("Control socket closed"));
}

void TGUIF::BroadcastReading(const TReading& reading)
{
    // Only readings without an event name go out, and only while a server runs with subscribers.
    // Otherwise the event line is never built.
    if (reading.Event.isEmpty() && fControlServer && fControlServer->HasSubscribers())
        fControlServer->Broadcast(ControlEventLine(QStringLiteral("reading"), ControlCommands::Reading(reading)));
}
