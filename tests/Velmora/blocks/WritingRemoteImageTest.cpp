// Web images against a small server on 127.0.0.1 that the test runs: the
// status, type and size rules, redirects (to https too), and no file left
// behind; and, with the program's own rules, a picture on this machine is
// never asked for, by the downloader, the thumbnail cache or a media cell,
// which says "Image unavailable · Open original" as for one offline.
#include "Velmora/blocks/WritingRemoteImage.h"

#include "Velmora/blocks/WritingMediaCells.h"
#include "Velmora/blocks/WritingMediaLayout.h"
#include "Velmora/blocks/WritingPreviewCache.h"
#include "Velmora/editor/document/DocumentFormats.h"
#include "Velmora/editor/document/EditorObjectPainter.h"
#include "Velmora/editor/document/EditorValues.h"
#include "Velmora/editor/input/EditorKeys.h"
#include "Velmora/store/DelayedCalls.h"

#include "tests/Velmora/editor/EditorTestSupport.h"
#include "tests/Velmora/store/StoreTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextDocument>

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
          ++requests_;
          const QByteArray path = buffer_.split(' ').value(1);
          buffer_.clear();
          socket->write(answer_(path));
          socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  int requests() const { return requests_; }
  QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }

private:
  QTcpServer server_;
  Answer answer_;
  QByteArray buffer_;
  int requests_ = 0;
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
  QtDelayedCalls delays;
  WritingRemoteImage remote{delays, FetchAddresses::any};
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
  QtDelayedCalls delays;
  WritingRemoteImage remote{delays, FetchAddresses::any};
  EXPECT_FALSE(fetch(remote, server.url(u"/to-ftp"_qs)));
  EXPECT_FALSE(fetch(remote, server.url(u"/to-user"_qs)));
  const std::optional<QString> upper = fetch(remote, server.url(u"/to-upper"_qs));
  ASSERT_TRUE(upper);
  QFile::remove(*upper);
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
  QtDelayedCalls delays;
  WritingRemoteImage remote{delays, FetchAddresses::any};
  EXPECT_FALSE(fetch(remote, plain.url(u"/a.png"_qs)));
  EXPECT_TRUE(handshake);
}

// The program's rules: a picture named on this machine, however written, is
// refused before anything is sent, and the cell shows what it shows offline.
TEST(WritingRemoteImage, APictureOnThisMachineIsNeverAsked) {
  testing::guiApplication();
  CannedServer server([&](const QByteArray&) -> QByteArray { return response(200, "image/png", pngBytes()); });
  const QString port = server.url(QString()).split(u':').last();
  QtDelayedCalls delays;
  WritingRemoteImage remote{delays};
  for (const QString& address :
       {server.url(u"/x.png"_qs), u"http://localhost:"_qs + port + u"/x.png"_qs,
        u"http://[::1]:"_qs + port + u"/x.png"_qs, u"http://2130706433:"_qs + port + u"/x.png"_qs})
    EXPECT_FALSE(fetch(remote, address)) << address.toStdString();

  QTemporaryDir folder;
  WritingAssetStore assets{folder.filePath(u"Attachments"_qs)};
  ManualClock clock{Timestamp{5000}};
  WritingPreviewCache previews{clock};
  QTextDocument document;
  EditorObjectPainter::install(&document);
  WritingMediaCells* cells = WritingMediaCells::install(document, clock);
  int changes = 0;
  cells->prepare(&previews, assets, false, [&] { ++changes; });
  EditorObject object;
  object.block = Block::make(u"I"_qs, BlockKind::image, QString());
  object.block.media = WritingMedia{};
  object.block.media->remoteURL = server.url(u"/x.png"_qs);
  object.maxWidth = 400;
  QTextCharFormat format;
  format.setObjectType(kEditorObjectType);
  format.setProperty(static_cast<int>(EditorKey::attachment), QVariant::fromValue(object));
  QImage canvas(500, 400, QImage::Format_ARGB32);
  QPainter painter(&canvas);
  const QSizeF size = cells->intrinsicSize(&document, 0, format);
  cells->drawObject(&painter, QRectF(QPointF(0, 0), size), &document, 0, format);
  for (int i = 0; i < 3000 && changes == 0; ++i) {
    QThread::msleep(2);
    testing::drainEvents();
  }
  EXPECT_EQ(cells->status(u"I"_qs), writingMediaTexts::imageUnavailable);
  EXPECT_EQ(server.requests(), 0);
}

} // namespace
} // namespace velmora
