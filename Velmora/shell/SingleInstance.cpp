#include "Velmora/shell/SingleInstance.h"

#include "core/foundation/PrivateFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <algorithm>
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

SingleInstance::SingleInstance(QString libraryFolder, std::chrono::milliseconds handOverWait, QObject* parent)
    : QObject(parent), name_(serverName(libraryFolder)), handOverWait_(handOverWait) {}

SingleInstance::~SingleInstance() = default;

// One line each: "raise", then "callback <address in its encoded form>".
// The running copy answers "ok" once it took them; one that is ending closes
// the connection instead.
SingleInstance::Answer SingleInstance::askRunningToRaise(const std::optional<QUrl>& callback,
                                                         std::chrono::milliseconds patience) const {
  QLocalSocket probe;
  probe.connectToServer(name_);
  if (!probe.waitForConnected(500)) return Answer::none;
  QByteArray message = "raise\n";
  if (callback) message += "callback " + callback->toEncoded() + "\n";
  probe.write(message);
  QElapsedTimer waited;
  waited.start();
  QByteArray reply;
  while (!reply.contains('\n')) {
    if (probe.state() != QLocalSocket::ConnectedState && probe.bytesAvailable() == 0) return Answer::refused;
    // Connected and silent: a copy busy with long work, which takes the
    // request once it is free.
    if (waited.elapsed() > patience.count()) return Answer::taken;
    probe.waitForReadyRead(100);
    reply += probe.readAll();
  }
  probe.disconnectFromServer();
  return reply.startsWith("ok\n") ? Answer::taken : Answer::refused;
}

bool SingleInstance::handOverToRunning(const std::optional<QUrl>& callback) {
  // Beside the socket, which a relative server name puts in the temp folder.
  guard_ = std::make_unique<QLockFile>(QDir::temp().filePath(name_ + QStringLiteral(".lock")));
  // Never stale while its owner runs; a crashed owner's is found stale by
  // its process id.
  guard_->setStaleLockTime(0);
  QElapsedTimer waited;
  waited.start();
  const auto left = [&] {
    return std::max(std::chrono::milliseconds(100), handOverWait_ - std::chrono::milliseconds(waited.elapsed()));
  };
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
      if (askRunningToRaise(callback, left()) == Answer::taken) return true;
      listen();
      return false;
    }
    // The holder may be between taking the guard and listening, or ending.
    if (askRunningToRaise(callback, left()) == Answer::taken) return true;
    if (waited.elapsed() > handOverWait_.count()) {
      std::fprintf(stderr, "Velmora: another copy holds this library and doesn't answer; this one opens it too.\n");
      guard_.reset();
      return false;
    }
    QThread::msleep(20);
  }
}

void SingleInstance::refuseHandOvers() {
  refusing_ = true;
  if (!server_ || !server_->isListening()) return;
  server_->close();
  // Launches already connected wait for this process to end, as later ones do.
  for (QLocalSocket* client : server_->findChildren<QLocalSocket*>()) client->abort();
}

void SingleInstance::acceptHandOvers() {
  if (!refusing_) return;
  refusing_ = false;
  if (guard_ && guard_->isLocked() && server_ && !server_->isListening()) listen();
}

bool SingleInstance::listening() const {
  return server_ && server_->isListening();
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
  if (!server_) {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] { takeClients(); });
  }
  server_->listen(name_);
}

void SingleInstance::takeClients() {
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
      bool took = false;
      for (qsizetype end = buffer->indexOf('\n'); end >= 0; end = buffer->indexOf('\n')) {
        const QByteArray line = buffer->left(end);
        buffer->remove(0, end + 1);
        // An ending copy takes nothing: the launch waits for it to end.
        if (refusing_) {
          client->abort();
          return;
        }
        readLine(line);
        took = true;
      }
      if (took) client->write("ok\n");
    };
    connect(client, &QLocalSocket::readyRead, this, take);
    take();
  }
}

} // namespace velmora
