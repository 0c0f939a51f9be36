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
    Pending<LinkMetadataEntry> future = fetcher.fetch(url);
    if (whileWaiting) whileWaiting();
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 20000));
    return future.isFinished() && !future.isCanceled() ? future.result() : LinkMetadataEntry{};
  }

  PageTestServer server;
  ManualClock clock{Timestamp{777}};
  ManualDelayedCalls delays{&clock};
  TaskQueue parsing;
  // The pages are this machine's: fetched only because the test says so.
  LinkPageFetcher fetcher{delays, parsing, clock, [] {
                            LinkFetchLimits limits;
                            limits.privateAddresses = true;
                            return limits;
                          }()};
};

TEST_F(LinkPageFetching, TakesTheSocialTitleFirstThenTheTitleElement) {
  server.route("/social", PageTestServer::html(R"(<html><head><title>Plain</title>
      <meta name="twitter:title" content="Twitter"><meta property="og:title" content="  Open
      Graph  "></head><body>ignored</body></html>)"));
  server.route("/twitter",
               PageTestServer::html(R"(<head><title>Plain</title><meta name="twitter:title" content="Twitter">)"));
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
  server.route("/header",
               PageTestServer::html("<head><title>Caf\xE9</title></head>", "text/html; charset=windows-1252"));
  server.route("/meta",
               PageTestServer::html("<head><meta charset=\"iso-8859-1\"><title>Na\xEFve</title></head>", "text/html"));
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

// A redirect may lead to another host (example.com to www.example.com, a
// short link to its page), for the page and for its site's icon alike;
// every hop still goes through the gate's address rules.
TEST_F(LinkPageFetching, RedirectsLeadToOtherHostsForThePageAndItsIcon) {
  PageTestServer site;
  site.route("/article", PageTestServer::html("<head><title>Moved here</title></head>"));
  site.route("/favicon.ico", {200, {{"Content-Type", "image/png"}}, imageBytes(QSize(16, 16), "PNG")});
  const QByteArray siteByName = "http://localhost:" + site.base().split(':').last();
  server.route("/short", {302, {{"Location", siteByName + "/article"}}, ""});
  server.route("/favicon.ico", {301, {{"Location", site.base() + "/favicon.ico"}}, ""});
  const LinkMetadataEntry entry = fetched(server.url("/short"));
  EXPECT_EQ(entry.title, QStringLiteral("Moved here"));
  ASSERT_TRUE(entry.icon);
  EXPECT_EQ(decodedSize(*entry.icon), QSize(32, 32));
  EXPECT_EQ(site.requests("/article"), 1);
}

// Whatever the response (a page, a redirect, a failure, an icon), an endless
// body in chunks stops being read near its limit: the server never gets to
// send more than a few times the limit.
TEST_F(LinkPageFetching, EndlessChunkedBodiesAreCutAtTheirLimit) {
  const qint64 pageLimit = LinkFetchLimits{}.mostPageBytes;
  auto endless = [](int status, QList<QPair<QByteArray, QByteArray>> headers) {
    PageTestServer::Reply reply{status, std::move(headers), "<html><head>", PageTestServer::Reply::Behaviour::stream};
    reply.chunked = true;
    return reply;
  };
  server.route("/page", endless(200, {{"Content-Type", "text/html"}}));
  server.route("/json", endless(200, {{"Content-Type", "application/json"}}));
  server.route("/missing", endless(404, {{"Content-Type", "text/html"}}));
  server.route("/plain", PageTestServer::html("<head><title>Arrived</title></head>"));
  server.route("/redirect", endless(302, {{"Location", server.base() + "/plain"}}));
  for (const char* path : {"/page", "/json", "/missing", "/redirect"}) {
    SCOPED_TRACE(path);
    fetched(server.url(path));
    EXPECT_LT(server.sent(path), 8 * pageLimit) << path;
  }
  server.route("/titled", PageTestServer::html("<head><title>Titled</title></head>"));
  server.route("/favicon.ico", endless(200, {{"Content-Type", "image/png"}}));
  SCOPED_TRACE("icon");
  EXPECT_EQ(fetched(server.url("/titled")).icon, std::nullopt);
  EXPECT_LT(server.sent("/favicon.ico"), 8 * LinkFetchLimits{}.mostIconBytes);
}

// Unless a program says otherwise (the tests here), addresses of this
// machine and of private networks are not fetched, by name or by number.
TEST_F(LinkPageFetching, PrivateAndLoopbackAddressesAreNotFetched) {
  LinkPageFetcher guarded{delays, parsing, clock};
  server.route("/plain", PageTestServer::html("<head><title>Inside</title></head>"));
  const QByteArray port = server.base().split(':').last();
  for (const QByteArray& base : {server.base(), QByteArray("http://localhost:") + port,
                                 QByteArray("http://2130706433:") + port, QByteArray("http://[::1]:") + port}) {
    Pending<LinkMetadataEntry> future = guarded.fetch(QString::fromLatin1(base + "/plain"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 20000)) << base.constData();
    EXPECT_EQ(future.result().title, std::nullopt) << base.constData();
  }
  EXPECT_EQ(server.requests("/plain"), 0);
  EXPECT_EQ(server.requests("/favicon.ico"), 0);
}

TEST_F(LinkPageFetching, AHangingPageEndsAtItsDeadlineAndAnEndlessOneAfterItsLimit) {
  server.route("/hang", {200, {}, {}, PageTestServer::Reply::Behaviour::hang});
  const LinkMetadataEntry hung = fetched(server.url("/hang"), [&] {
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests("/hang") == 1; }, 20000));
    delays.advance(std::chrono::milliseconds(8000));
  });
  EXPECT_EQ(hung.title, std::nullopt);

  server.route("/endless",
               {200, {{"Content-Type", "text/html"}}, "<html><body>", PageTestServer::Reply::Behaviour::stream});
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
  // 512 KB that the parser would make millions of elements of: formatting
  // reopened at every later piece of text.
  QByteArray reopening = "<head><title>Wide</title><div>";
  for (int i = 0; i < 1400; ++i) reopening += "<b id=" + QByteArray::number(i) + ">";
  reopening += "</div>";
  while (reopening.size() < 512 * 1024) reopening += "<div>x</div>";
  EXPECT_EQ(pageTitle(reopening, std::nullopt), std::nullopt);
  // Controls that turn text around are never kept: a title can't pretend to
  // be another by reading backwards.
  EXPECT_EQ(pageTitle("<title>\xE2\x80\xAE"
                      "fdp.exe\xE2\x80\xAC invoice \xE2\x81\xA6"
                      "x\xE2\x81\xA9\xE2\x80\x8F</title>",
                      std::nullopt),
            QStringLiteral("fdp.exe invoice x"));
  EXPECT_EQ(pageTitle("<title>\xE2\x80\xAE\xE2\x80\x8E</title>", std::nullopt), std::nullopt);
}

} // namespace
} // namespace velmora
