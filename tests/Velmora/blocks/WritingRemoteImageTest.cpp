// Web images against a small server on 127.0.0.1 that the test runs: the
// status, type and size rules, redirects (to https too), and no file left
// behind.
#include "Velmora/blocks/WritingRemoteImage.h"

#include "tests/Velmora/editor/EditorTestSupport.h"
#include "tests/Velmora/store/StoreTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

// Answers each request by its path with a canned response.
class CannedServer final : public QObject {
public:
  using Answer = std::function<QByteArray(const QByteArray& path)>;
  explicit CannedServer(Answer answer) : answer_(std::move(answer)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          buffer_ += socket->readAll();
          if (!buffer_.contains("\r\n\r\n")) return;
          const QByteArray path = buffer_.split(' ').value(1);
          buffer_.clear();
          socket->write(answer_(path));
          socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }

private:
  QTcpServer server_;
  Answer answer_;
  QByteArray buffer_;
};

QByteArray response(int status, const QByteArray& type, const QByteArray& body, const QByteArray& extra = {}) {
  return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + type +
         "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

QByteArray pngBytes() {
  QImage image(2, 2, QImage::Format_RGB32);
  image.fill(Qt::cyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

std::optional<QString> fetch(WritingRemoteImage& remote, const QString& url) {
  Pending<std::optional<QString>> future = remote.download(QUrl(url));
  for (int i = 0; i < 3000 && !future.isFinished(); ++i) {
    QThread::msleep(2);
    testing::drainEvents();
  }
  EXPECT_TRUE(future.isFinished()) << url.toStdString();
  return future.isFinished() ? future.result() : std::nullopt;
}

TEST(WritingRemoteImage, OnlyAPlainImageAnswerWithinTheLimitIsKept) {
  testing::guiApplication();
  const QByteArray png = pngBytes();
  CannedServer server([&](const QByteArray& path) -> QByteArray {
    if (path == "/ok") return response(200, "image/png", png);
    if (path == "/html") return response(200, "text/html", "<p>no</p>");
    if (path == "/203") return response(203, "image/png", png);
    if (path == "/limit") return response(200, "image/png", QByteArray(WritingRemoteImage::kMaximumBytes, 'x'));
    if (path == "/over") return response(200, "image/png", QByteArray(WritingRemoteImage::kMaximumBytes + 1, 'x'));
    return response(404, "text/plain", "");
  });
  WritingRemoteImage remote;
  const struct {
    const char* path;
    bool kept;
  } cases[] = {{"/ok", true},    {"/html", false}, {"/203", false},
               {"/limit", true}, {"/over", false}, {"/missing", false}};
  for (const auto& c : cases) {
    const std::optional<QString> file = fetch(remote, server.url(QString::fromLatin1(c.path)));
    EXPECT_EQ(file.has_value(), c.kept) << c.path;
    if (file) {
      EXPECT_TRUE(QFile::exists(*file));
      QFile::remove(*file);
    }
  }
}

TEST(WritingRemoteImage, RedirectsAreFollowedOnlyToPlainWebAddresses) {
  testing::guiApplication();
  const QByteArray png = pngBytes();
  QString base;
  CannedServer server([&](const QByteArray& path) -> QByteArray {
    if (path == "/ok") return response(200, "image/png", png);
    if (path == "/to-ftp") return response(302, "text/plain", "", "Location: ftp://127.0.0.1/a.png\r\n");
    if (path == "/to-user")
      return response(302, "text/plain", "",
                      "Location: " + base.toUtf8().replace("http://", "http://me:pw@") + "/ok\r\n");
    if (path == "/to-upper")
      return response(302, "text/plain", "", "Location: " + base.toUtf8().replace("http", "HTTP") + "/ok\r\n");
    return response(404, "text/plain", "");
  });
  base = server.url(QString());
  WritingRemoteImage remote;
  EXPECT_FALSE(fetch(remote, server.url(u"/to-ftp"_qs)));
  EXPECT_FALSE(fetch(remote, server.url(u"/to-user"_qs)));
  const std::optional<QString> upper = fetch(remote, server.url(u"/to-upper"_qs));
  ASSERT_TRUE(upper);
  QFile::remove(*upper);
  EXPECT_TRUE(WritingRemoteImage::followsRedirect(QUrl(u"HTTPS://example.org/a.png"_qs)));
  EXPECT_FALSE(WritingRemoteImage::followsRedirect(QUrl(u"file:///etc/passwd"_qs)));
  EXPECT_FALSE(WritingRemoteImage::followsRedirect(QUrl(u"https://user@example.org/a.png"_qs)));
}

// A redirect from http to https is followed: the https side sees the start
// of a TLS handshake (a record of type 22). No certificate is set up, so the
// download itself fails there.
TEST(WritingRemoteImage, ARedirectToHttpsIsFollowed) {
  testing::guiApplication();
  QTcpServer secure;
  ASSERT_TRUE(secure.listen(QHostAddress::LocalHost, 0));
  bool handshake = false;
  QObject::connect(&secure, &QTcpServer::newConnection, &secure, [&] {
    while (QTcpSocket* socket = secure.nextPendingConnection()) {
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [&handshake, socket] {
        if (socket->peek(1) == QByteArray(1, '\x16')) handshake = true;
        socket->abort();
      });
    }
  });
  const QByteArray target = "https://127.0.0.1:" + QByteArray::number(secure.serverPort()) + "/a.png";
  CannedServer plain(
      [&](const QByteArray&) -> QByteArray { return response(301, "text/plain", "", "Location: " + target + "\r\n"); });
  WritingRemoteImage remote;
  EXPECT_FALSE(fetch(remote, plain.url(u"/a.png"_qs)));
  EXPECT_TRUE(handshake);
}

} // namespace
} // namespace velmora
