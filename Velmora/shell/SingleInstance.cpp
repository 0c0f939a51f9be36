#include "Velmora/shell/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace velmora {

QString SingleInstance::serverName(const QString& libraryFolder) {
  const QByteArray folder = QDir::cleanPath(libraryFolder).toUtf8();
  const QByteArray digest = QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16);
  return QStringLiteral("velmora-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
}

SingleInstance::SingleInstance(QString libraryFolder, QObject* parent)
    : QObject(parent), name_(serverName(libraryFolder)) {}

bool SingleInstance::handOverToRunning() {
  QLocalSocket probe;
  probe.connectToServer(name_);
  if (probe.waitForConnected(500)) {
    probe.write("raise\n");
    probe.waitForBytesWritten(500);
    probe.disconnectFromServer();
    return true;
  }
  // Nobody answered: a socket file left by a crashed run is stale.
  QLocalServer::removeServer(name_);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  server_->listen(name_);
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* client = server_->nextPendingConnection()) {
      connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
      connect(client, &QLocalSocket::readyRead, this, [this, client] {
        if (client->readAll().contains("raise")) Q_EMIT raiseRequested();
      });
    }
  });
  return false;
}

} // namespace velmora
