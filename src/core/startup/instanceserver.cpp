/*
 * Holds both ends of a one-message exchange: the second copy connects and sends a fixed request,
 * the running one compares it, hangs up and calls OnRaise. They meet because both build the
 * socket's name from the settings folder.
 */
#include "startup/instanceserver.h"

#include <QLocalSocket>

#include "app/settings.h"

namespace {

const QByteArray RaiseRequest = QByteArrayLiteral("raise\n");

}  // namespace

QString InstanceSocketName() {
  return SettingsFolder() + QStringLiteral("/pagemole.socket");
}

TInstanceServer::TInstanceServer(std::function<void()> AOnRaise) : OnRaise(std::move(AOnRaise)) {
  Server.setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer::removeServer(InstanceSocketName());
  connect(&Server, &QLocalServer::newConnection, this, &TInstanceServer::Accept);
  Server.listen(InstanceSocketName());
}

void TInstanceServer::Accept() {
  while (QLocalSocket* client = Server.nextPendingConnection()) {
    connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    // Anything but the one request, or more than it, is dropped unread.
    connect(client, &QLocalSocket::readyRead, this, [this, client] {
      // The six bytes may arrive in pieces; what is there stays buffered until a later readyRead
      // completes them.
      if (client->bytesAvailable() < RaiseRequest.size()) return;
      const bool asked = client->read(RaiseRequest.size()) == RaiseRequest;
      // Hanging up before OnRaise runs spares the asking copy a wait for the callback.
      client->disconnectFromServer();
      if (asked && OnRaise) OnRaise();
    });
  }
}

// Each of the three waits gets the full TimeoutMs, so 2000 can block for about 6 seconds.
bool AskRunningCopyToRaise(int TimeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(InstanceSocketName());
  if (!socket.waitForConnected(TimeoutMs)) return false;
  socket.write(RaiseRequest);
  const bool sent = socket.waitForBytesWritten(TimeoutMs);
  // The running copy closes once it has read the request.
  if (sent && socket.state() == QLocalSocket::ConnectedState) socket.waitForDisconnected(TimeoutMs);
  return sent;
}
