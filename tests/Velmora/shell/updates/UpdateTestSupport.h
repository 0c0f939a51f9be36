/*
 * Plays the updater's other side inside the test process. makeZip returns an archive's bytes,
 * SigningKey signs them, feedFor puts length and signature into a feed, and FeedServer hands out
 * both under paths chosen by the test. The server answers from the event loop of the thread that
 * made it, so ensureApplication must come first and a waiting test has to keep that loop turning.
 * Lengths and signatures are passed in and not worked out from the archive, which lets a test
 * declare wrong ones.
 */
#pragma once
// What the update tests stand on: a real HTTP server on 127.0.0.1 (port 0)
// that serves a feed and archives and can misbehave on purpose (never
// answer, send more than it said), an Ed25519 key pair made for the test,
// and ZIP archives built in memory.

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <openssl/evp.h>
#include <zip.h>

#include <map>
#include <memory>
#include <vector>

namespace velmora::testing {

// The one application object of the updates' test program, offscreen.
inline QApplication& ensureApplication() {
  // QApplication keeps references to argc and argv for its whole life, so they are static; the
  // name is a writable array because argv holds plain char pointers.
  static int argc = 1;
  static char name[] = "test_Velmora_shell_updates";
  static char* argv[] = {name, nullptr};
  // A static local is set up once, so later calls return the same application; Qt allows only one.
  static QApplication* app = [] {
    // Must be set before the application is constructed, since that is when Qt picks its platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

class FeedServer final : public QObject {
public:
  struct Response {
    QByteArray body;
    int status = 200;
    // Accept the request and never answer.
    bool silent = false;
  };

  FeedServer() {
    // Port 0 lets the system pick a free port, so test programs running side by side don't
    // collide; url reads back the port it chose.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      // One newConnection signal can stand for several waiting connections, so they are taken
      // until none is left.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
      }
    });
  }

  QUrl url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
  }
  // Serving a path again replaces its response for later requests.
  void serve(const QString& path, Response response) { routes_[path] = std::move(response); }
  // Gives 0 for a path that was never asked for.
  int requests(const QString& path) const { return counts_.value(path); }

private:
  void answer(QTcpSocket* socket) {
    // A request may arrive in pieces, so bytes are gathered for each socket until the blank line
    // that ends the headers. A request body is not looked at.
    QByteArray& pending = buffers_[socket];
    pending += socket->readAll();
    const qsizetype end = pending.indexOf("\r\n\r\n");
    if (end < 0) return;
    // "GET /feed.json HTTP/1.1" splits into three parts, and the second is the path.
    const QList<QByteArray> line = pending.left(pending.indexOf("\r\n")).split(' ');
    const QString path = line.size() > 1 ? QString::fromLatin1(line[1]) : QString();
    // Counted before the route is looked up, so unknown paths and silent ones count too.
    ++counts_[path];
    auto found = routes_.find(path);
    if (found == routes_.end()) {
      socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      socket->disconnectFromHost();
      return;
    }
    // The connection stays open without a byte sent, so the client has to give up or time out.
    if (found->second.silent) return;
    const Response& response = found->second;
    // The words after the status are "OK" for every number, so a 500 goes out as "500 OK"; HTTP
    // clients go by the number.
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status) +
                       " OK\r\nContent-Length: " + QByteArray::number(response.body.size()) +
                       "\r\nConnection: close\r\n\r\n";
    socket->write(reply + response.body);
    // Closes only once the bytes already written have been sent.
    socket->disconnectFromHost();
  }

  QTcpServer server_;
  std::map<QString, Response> routes_;
  QHash<QString, int> counts_;
  QHash<QTcpSocket*, QByteArray> buffers_;
};

// An Ed25519 key pair for signing archives in a test.
class SigningKey {
public:
  SigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free) {}

  QByteArray publicKey() const {
    // An Ed25519 public key is always 32 bytes and a signature 64, so the buffers can be sized
    // beforehand. The length goes in as room and comes back as bytes used.
    size_t length = 32;
    QByteArray raw(32, '\0');
    EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(raw.data()), &length);
    return raw;
  }
  QString publicKeyBase64() const { return QString::fromLatin1(publicKey().toBase64()); }

  QByteArray sign(const QByteArray& message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // No digest is named because Ed25519 does its own hashing; for the same reason the message is
    // signed in one call and not fed in pieces.
    EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get());
    size_t length = 64;
    QByteArray signature(64, '\0');
    EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(message.constData()), static_cast<size_t>(message.size()));
    return signature;
  }

private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

struct ArchiveEntry {
  QString name;
  QByteArray content;
  bool executable = false;
  bool link = false;
};

// A ZIP archive holding these entries, written to `path` and returned.
inline QByteArray makeZip(const QString& path, const std::vector<ArchiveEntry>& entries) {
  // Clears away an archive left from an earlier call, so the result holds just these entries.
  QFile::remove(path);
  int error = 0;
  zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  // libzip reads the buffers when the archive is closed.
  std::vector<std::unique_ptr<QByteArray>> buffers;
  for (const ArchiveEntry& entry : entries) {
    // The copies must stay alive and in place until zip_close. The final 0 given to
    // zip_source_buffer leaves their memory to this vector.
    buffers.push_back(std::make_unique<QByteArray>(entry.content));
    const QByteArray* bytes = buffers.back().get();
    zip_source_t* source = zip_source_buffer(archive, bytes->constData(), static_cast<zip_uint64_t>(bytes->size()), 0);
    const zip_int64_t index = zip_file_add(archive, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    // Unix file modes in octal: symbolic link, executable file, plain file; `link` wins over
    // `executable`. ZIP keeps the mode in the upper 16 bits of the external attributes, hence the
    // shift.
    const zip_uint32_t mode = entry.link ? 0120777 : entry.executable ? 0100755 : 0100644;
    zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, mode << 16);
  }
  // The archive is written here, so it can be read back only afterwards.
  zip_close(archive);
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

// The feed document for an archive.
inline QByteArray feedFor(const QString& version, const QUrl& archive, qint64 length, const QByteArray& signature,
                          const QString& notes = QStringLiteral("Faster and kinder.")) {
  // The texts go in as they are, so version and notes must not hold quotes or backslashes. The
  // first call fills %1 to %3 together, and each later one fills the lowest number left.
  return QStringLiteral(R"({"version": "%1", "notes": "%2", "archive": "%3", "length": %4, "signature": "%5"})")
      .arg(version, notes, archive.toString())
      .arg(length)
      .arg(QString::fromLatin1(signature.toBase64()))
      .toUtf8();
}

} // namespace velmora::testing
