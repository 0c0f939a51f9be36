#include "Velmora/shell/SingleInstance.h"

#include "core/foundation/PrivateFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace velmora {

namespace {
constexpr qsizetype kMessageLimit = 64 * 1024;
}

QString SingleInstance::serverName(const QString& libraryFolder) {
  const QByteArray folder = QDir::cleanPath(libraryFolder).toUtf8();
  const QByteArray digest = QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16);
  return QStringLiteral("velmora-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
}

SingleInstance::SingleInstance(QString libraryFolder, QObject* parent)
    : QObject(parent), name_(serverName(libraryFolder)) {}

SingleInstance::~SingleInstance() = default;

// One line each: "raise", then "callback <address in its encoded form>".
bool SingleInstance::askRunningToRaise(const std::optional<QUrl>& callback) const {
  QLocalSocket probe;
  probe.connectToServer(name_);
  if (!probe.waitForConnected(500)) return false;
  QByteArray message = "raise\n";
  if (callback) message += "callback " + callback->toEncoded() + "\n";
  probe.write(message);
  probe.waitForBytesWritten(500);
  probe.disconnectFromServer();
  return true;
}

bool SingleInstance::handOverToRunning(const std::optional<QUrl>& callback) {
  // Beside the socket, which a relative server name puts in the temp folder.
  guard_ = std::make_unique<QLockFile>(QDir::temp().filePath(name_ + QStringLiteral(".lock")));
  // Never stale while its owner runs; a crashed owner's is found stale by
  // its process id.
  guard_->setStaleLockTime(0);
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    if (guard_->tryLock(0)) {
      // QLockFile makes it with the umask's mode; it names this process.
      [[maybe_unused]] const auto restricted =
          PrivateFiles::restrict(QDir::temp().filePath(name_ + QStringLiteral(".lock")), PrivateFiles::kFileMode);
      listen();
      return false;
    }
    if (guard_->error() != QLockFile::LockFailedError) {
      // No guard can be made here: fall back to asking whoever listens.
      guard_.reset();
      if (askRunningToRaise(callback)) return true;
      listen();
      return false;
    }
    // The holder may be between taking the guard and listening.
    if (askRunningToRaise(callback)) return true;
    if (waited.elapsed() > kHandOverWait.count()) {
      std::fprintf(stderr, "Velmora: another copy is starting or ending and doesn't answer; this one ends.\n");
      return true;
    }
    QThread::msleep(20);
  }
}

void SingleInstance::readLine(const QByteArray& line) {
  if (line == "raise") {
    Q_EMIT raiseRequested();
  } else if (line.startsWith("callback ")) {
    const QUrl url = QUrl::fromEncoded(line.mid(qsizetype(qstrlen("callback "))), QUrl::StrictMode);
    if (url.isValid()) Q_EMIT callbackReceived(url);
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
      auto buffer = std::make_shared<QByteArray>();
      auto take = [this, client, buffer] {
        *buffer += client->readAll();
        // A client that writes more than any message holds is not ours.
        if (buffer->size() > kMessageLimit) {
          buffer->clear();
          client->abort();
          return;
        }
        for (qsizetype end = buffer->indexOf('\n'); end >= 0; end = buffer->indexOf('\n')) {
          const QByteArray line = buffer->left(end);
          buffer->remove(0, end + 1);
          readLine(line);
        }
      };
      connect(client, &QLocalSocket::readyRead, this, take);
      take();
    }
  });
}

} // namespace velmora
