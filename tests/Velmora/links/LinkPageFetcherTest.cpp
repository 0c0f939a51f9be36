#include "Velmora/links/LinkPageFetcher.h"

#include "Velmora/links/LinkMetadataEntry.h"
#include "Velmora/links/PageTitle.h"
#include "Velmora/store/DelayedCalls.h"
#include "core/storage/TaskQueue.h"
#include "tests/Velmora/links/PageTestServer.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::PageTestServer;

QByteArray imageBytes(QSize size, const char* format) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

QSize decodedSize(const QByteArray& tiff) {
  QBuffer buffer;
  buffer.setData(tiff);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "TIFF");
  return reader.read().size();
}

class LinkPageFetching : public ::testing::Test {
protected:
  LinkMetadataEntry fetched(const QString& url, const std::function<void()>& whileWaiting = {}) {
    QFuture<LinkMetadataEntry> future = fetcher.fetch(url);
    if (whileWaiting) whileWaiting();
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 20000));
    return future.isFinished() && future.resultCount() ? future.result() : LinkMetadataEntry{};
  }

  PageTestServer server;
  ManualClock clock{Timestamp{777}};
  ManualDelayedCalls delays{&clock};
  TaskQueue parsing;
  LinkPageFetcher fetcher{delays, parsing, clock};
};

TEST_F(LinkPageFetching, TakesTheSocialTitleFirstThenTheTitleElement) {
  server.route("/social", PageTestServer::html(R"(<html><head><title>Plain</title>
      <meta name="twitter:title" content="Twitter"><meta property="og:title" content="  Open
      Graph  "></head><body>ignored</body></html>)"));
  server.route("/twitter", PageTestServer::html(R"(<head><title>Plain</title><meta name="twitter:title" content="Twitter">)"));
  server.route("/plain", PageTestServer::html("<head><title>\n  A   page \n</title></head>"));
  server.route("/empty", PageTestServer::html("<head><title>   </title></head>"));
  EXPECT_EQ(fetched(server.url("/social")).title, QStringLiteral("Open Graph"));
  EXPECT_EQ(fetched(server.url("/twitter")).title, QStringLiteral("Twitter"));
  const LinkMetadataEntry plain = fetched(server.url("/plain"));
  EXPECT_EQ(plain.title, QStringLiteral("A page"));
  EXPECT_EQ(plain.fetched, Timestamp{777});
  EXPECT_EQ(fetched(server.url("/empty")).title, std::nullopt);
}

TEST_F(LinkPageFetching, DecodesInTheNamedCharsetAndRefusesWhatIsNotAPage) {
  server.route("/header", PageTestServer::html("<head><title>Caf\xE9</title></head>", "text/html; charset=windows-1252"));
  server.route("/meta", PageTestServer::html("<head><meta charset=\"iso-8859-1\"><title>Na\xEFve</title></head>", "text/html"));
  server.route("/unknown", PageTestServer::html("<head><title>Lost</title></head>", "text/html; charset=x-nothing"));
  server.route("/json", PageTestServer::html("<head><title>Not HTML</title></head>", "application/json"));
  server.route("/gone", {410, {{"Content-Type", "text/html"}}, "<head><title>Gone</title></head>"});
  EXPECT_EQ(fetched(server.url("/header")).title, QStringLiteral("Café"));
  EXPECT_EQ(fetched(server.url("/meta")).title, QStringLiteral("Naïve"));
  EXPECT_EQ(fetched(server.url("/unknown")).title, std::nullopt);
  EXPECT_EQ(fetched(server.url("/json")).title, std::nullopt);
  EXPECT_EQ(fetched(server.url("/gone")).title, std::nullopt);
}

TEST_F(LinkPageFetching, FollowsRedirectsButNotInLoopsOrToOtherSchemes) {
  server.route("/moved", {301, {{"Location", server.base() + "/plain"}}, ""});
  server.route("/plain", PageTestServer::html("<head><title>Arrived</title></head>"));
  server.route("/loop", {302, {{"Location", server.base() + "/loop"}}, ""});
  server.route("/file", {302, {{"Location", "file:///etc/passwd"}}, ""});
  EXPECT_EQ(fetched(server.url("/moved")).title, QStringLiteral("Arrived"));
  EXPECT_EQ(fetched(server.url("/loop")).title, std::nullopt);
  // Ten redirects at most after the first request. The client may send a
  // request again on a connection the server closed, on a busy machine more
  // than once; an unbounded loop would run to the deadline, hundreds deep.
  EXPECT_LE(server.requests("/loop"), 4 * 11);
  EXPECT_EQ(fetched(server.url("/file")).title, std::nullopt);
}

TEST_F(LinkPageFetching, AHangingPageEndsAtItsDeadlineAndAnEndlessOneAfterItsLimit) {
  server.route("/hang", {200, {}, {}, PageTestServer::Reply::Behaviour::hang});
  const LinkMetadataEntry hung = fetched(server.url("/hang"), [&] {
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests("/hang") == 1; }, 20000));
    delays.advance(std::chrono::milliseconds(8000));
  });
  EXPECT_EQ(hung.title, std::nullopt);

  server.route("/endless", {200, {{"Content-Type", "text/html"}}, "<html><body>", PageTestServer::Reply::Behaviour::stream});
  EXPECT_EQ(fetched(server.url("/endless")).title, std::nullopt);
}

TEST_F(LinkPageFetching, SiteIconsWithinTheLimitsBecomeSmallSquares) {
  server.route("/page?q=1", PageTestServer::html("<head><title>Titled</title></head>"));
  struct Case {
    const char* what;
    PageTestServer::Reply icon;
    bool kept;
  };
  PageTestServer::Reply overDeclared{200, {{"Content-Type", "image/x-icon"}}, QByteArray(131073, 'i')};
  PageTestServer::Reply streamed{200, {{"Content-Type", "image/png"}}, {}, PageTestServer::Reply::Behaviour::stream};
  PageTestServer::Reply notFound{404, {}, "no icon"};
  QByteArray huge = imageBytes({2, 2}, "BMP");
  // A tiny bitmap claiming 100,000 by 100,000 pixels.
  const qint32 side = 100000;
  memcpy(huge.data() + 18, &side, 4);
  memcpy(huge.data() + 22, &side, 4);
  const Case cases[] = {
      {"16 by 16", {200, {{"Content-Type", "image/png"}}, imageBytes({16, 16}, "PNG")}, true},
      {"64 by 48", {200, {{"Content-Type", "image/png"}}, imageBytes({64, 48}, "PNG")}, true},
      {"404", notFound, false},
      {"declared 131,073 bytes", overDeclared, false},
      {"streamed past the limit", streamed, false},
      {"not an image", {200, {{"Content-Type", "image/png"}}, "<html>"}, false},
      {"declaring huge dimensions", {200, {{"Content-Type", "image/bmp"}}, huge}, false},
  };
  for (const Case& c : cases) {
    server.route("/favicon.ico", c.icon);
    const LinkMetadataEntry entry = fetched(server.url("/page?q=1#frag"));
    EXPECT_EQ(entry.title, QStringLiteral("Titled")) << c.what;
    EXPECT_EQ(entry.icon.has_value(), c.kept) << c.what;
    if (entry.icon) {
      EXPECT_EQ(decodedSize(*entry.icon), QSize(32, 32)) << c.what;
    }
  }
}

TEST(PageTitle, ReadsOnlyWhatItCanTrust) {
  EXPECT_EQ(metaCharset("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"),
            QByteArray("shift_jis"));
  EXPECT_EQ(metaCharset(QByteArray(1100, ' ') + "<meta charset=utf-16>"), std::nullopt);
  EXPECT_EQ(pageTitle("<title>\xE3\x81\x82</title>", std::nullopt), QStringLiteral("\u3042"));
  EXPECT_EQ(pageTitle("<title>Broken \xFF bytes</title>", std::nullopt), QStringLiteral("Broken \uFFFD bytes"));
  QByteArray deep = "<head><title>Deep</title></head><body>";
  for (int i = 0; i < 2000; ++i) deep += "<div>";
  EXPECT_EQ(pageTitle(deep, std::nullopt), std::nullopt);
}

} // namespace
} // namespace velmora
