// Pictures named in what a person pastes are fetched from the web only,
// never from this machine: HTML and Markdown naming pictures on a server the
// test runs on 127.0.0.1 are pasted from the X clipboard (xclip) into a new
// thought of a generated library. The program refuses each picture before
// anything is sent, and started again it refuses them again: the server,
// which would answer with a picture, never sees a connection. The thought
// keeps both image blocks with their addresses.
//
// VELMORA_PICTURES_SCREENSHOT names a PNG file to keep the screen in once
// both pictures were refused (their cells say "Image unavailable · Open
// original").
#include "JourneyFixture.h"

#include <QBuffer>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>

namespace velmora::testing {
namespace {

// A web server on this machine that answers every request with a small
// picture and counts the connections made to it.
class CountingPictureServer {
public:
  CountingPictureServer() {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QBuffer buffer(&picture_);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections_;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          if (!socket->readAll().contains("\r\n\r\n")) return;
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: " +
                        QByteArray::number(picture_.size()) + "\r\n\r\n" + picture_);
          socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
    server_.listen(QHostAddress::LocalHost);
  }

  bool listening() const { return server_.isListening(); }
  QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }
  int connections() const { return connections_; }

private:
  QTcpServer server_;
  QByteArray picture_;
  int connections_ = 0;
};

class PicturesOnThisMachine : public Journey {
protected:
  // Waits until the program said it refused `count` fetches from this
  // machine since the mark.
  bool refused(int count) {
    const QRegularExpression refusal(
        QStringLiteral("velmora\\.fetch: fetch refused: 127\\.0\\.0\\.1 is this machine or a private network"));
    return waitUntil([&] { return said().count(refusal) >= count; });
  }

  static std::vector<QString> pictureAddresses(const std::vector<Block>& blocks) {
    std::vector<QString> addresses;
    for (const Block& block : blocks)
      if (block.kind == BlockKind::image && block.media && block.media->remoteURL)
        addresses.push_back(*block.media->remoteURL);
    return addresses;
  }

  CountingPictureServer server;
};

TEST_F(PicturesOnThisMachine, PastedPicturesAreNeverAskedForOnPasteOrAtStart) {
  ASSERT_TRUE(server.listening());
  const QString chart = server.url(QStringLiteral("/chart.png"));
  const QString tide = server.url(QStringLiteral("/tide.png"));
  const std::vector<QString> both{chart, tide};
  useGeneratedLibrary(400);

  ASSERT_TRUE(step(QStringLiteral("the program opens the generated library; Ctrl+N")));
  launchProgram(QStringLiteral("velmora.fetch.info=true"));
  ASSERT_TRUE(waitForEditorKeyboard()) << where() << describe();
  listenFromNow();
  ASSERT_TRUE(key(QStringLiteral("ctrl+n")));
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought t:\\S+ \"Untitled thought\""))) << where() << describe();
  ASSERT_TRUE(waitForEditorKeyboard()) << where() << describe();
  const std::optional<QString> thought = shownThought();
  ASSERT_TRUE(thought) << where();
  listenFromNow();

  ASSERT_TRUE(step(QStringLiteral("HTML with a picture on this machine on the clipboard, Ctrl+V")));
  ASSERT_TRUE(offerClipboard(QStringLiteral("text/html"),
                             "<p>Harbour chart</p><img src=\"" + chart.toUtf8() + "\" alt=\"chart\">"))
      << where();
  ASSERT_TRUE(key(QStringLiteral("ctrl+v")));
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
    return pictureAddresses(focusedBlocks(saved)) == std::vector<QString>{chart};
  })) << where()
      << describe();
  ASSERT_TRUE(refused(1)) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("Markdown with a picture on this machine on the clipboard, Ctrl+V")));
  ASSERT_TRUE(keys({QStringLiteral("ctrl+End"), QStringLiteral("Return")}));
  ASSERT_TRUE(offerClipboard(QStringLiteral("text/markdown"), "![tide](" + tide.toUtf8() + ")\n")) << where();
  ASSERT_TRUE(key(QStringLiteral("ctrl+v")));
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) { return pictureAddresses(focusedBlocks(saved)) == both; }))
      << where() << describe();
  ASSERT_TRUE(refused(2)) << where() << describe();
  keepScreenshot("VELMORA_PICTURES_SCREENSHOT");
  EXPECT_EQ(server.connections(), 0) << where();

  quitWithKeys();

  ASSERT_TRUE(step(QStringLiteral("started again on the thought with both pictures")));
  launchProgram(QStringLiteral("velmora.fetch.info=true"));
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought t:%1 \".*\"").arg(*thought))) << where() << describe();
  ASSERT_TRUE(refused(2)) << where() << describe();
  EXPECT_EQ(server.connections(), 0) << where();

  quitWithKeys();
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved);
  EXPECT_EQ(pictureAddresses(focusedBlocks(*saved)), both);
  EXPECT_EQ(server.connections(), 0);
}

} // namespace
} // namespace velmora::testing
