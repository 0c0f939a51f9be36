#include "Velmora/shell/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace velmora {

QString SingleInstance::serverName(const QString& libraryFolder) {
  const QByteArray folder = QDir::cleanPath(libraryFolder).toUtf8();
  const QByteArray digest = QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16);
  return QStringLiteral("velmora-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
}

SingleInstance::SingleInstance(QString libraryFolder, QObject* parent)
    : QObject(parent), name_(serverName(libraryFolder)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::askRunningToRaise() const {
  QLocalSocket probe;
  probe.connectToServer(name_);
  if (!probe.waitForConnected(500)) return false;
  probe.write("raise\n");
  probe.waitForBytesWritten(500);
  probe.disconnectFromServer();
  return true;
}

bool SingleInstance::handOverToRunning() {
  // Beside the socket, which a relative server name puts in the temp folder.
  guard_ = std::make_unique<QLockFile>(QDir::temp().filePath(name_ + QStringLiteral(".lock")));
  // Never stale while its owner runs; a crashed owner's is found stale by
  // its process id.
  guard_->setStaleLockTime(0);
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    if (guard_->tryLock(0)) {
      listen();
      return false;
    }
    if (guard_->error() != QLockFile::LockFailedError) {
      // No guard can be made here: fall back to asking whoever listens.
      guard_.reset();
      if (askRunningToRaise()) return true;
      listen();
      return false;
    }
    // The holder may be between taking the guard and listening.
    if (askRunningToRaise()) return true;
    if (waited.elapsed() > kHandOverWait.count()) {
      std::fprintf(stderr, "Velmora: another copy is starting or ending and doesn't answer; this one ends.\n");
      return true;
    }
    QThread::msleep(20);
  }
}

void SingleInstance::listen() {
  // Only the guard's holder gets here, so a socket file is a crashed run's.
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
}

} // namespace velmora
