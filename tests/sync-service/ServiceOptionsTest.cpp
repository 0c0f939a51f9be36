// The service's command line: where it listens (loopback unless it is told
// a TLS proxy fronts it), where codes go, its quota, and what it refuses to
// start with.
#include "sync-service/service/ServiceOptions.h"

#include <gtest/gtest.h>

namespace velmora::service {
namespace {

TEST(ServiceOptions, ListensOnLoopbackUnlessATlsProxyFrontsIt) {
  const auto none = [](const char*) { return QString(); };
  auto plain = parseServiceOptions({QStringLiteral("/srv/velmora")}, none);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->dataFolder, QStringLiteral("/srv/velmora"));
  EXPECT_EQ(plain->serviceUrl(), QStringLiteral("http://127.0.0.1:8787"));
  EXPECT_FALSE(plain->smtp);

  auto proxied = parseServiceOptions(
      {QStringLiteral("data"), QStringLiteral("--listen"), QStringLiteral("0.0.0.0:9000"),
       QStringLiteral("--tls-proxy"), QStringLiteral("10.0.0.5"), QStringLiteral("--public-url"),
       QStringLiteral("https://sync.example.org"), QStringLiteral("--account-quota"), QStringLiteral("500M")},
      none);
  ASSERT_TRUE(proxied);
  EXPECT_EQ(proxied->port, 9000);
  EXPECT_EQ(proxied->serviceUrl(), QStringLiteral("https://sync.example.org"));
  EXPECT_EQ(proxied->tlsProxy, QHostAddress(QStringLiteral("10.0.0.5")));
  EXPECT_EQ(proxied->accountQuota, 500LL * 1024 * 1024);
  EXPECT_EQ(proxied->clientField, QByteArray("x-forwarded-for"));
  auto realIP = parseServiceOptions({QStringLiteral("data"), QStringLiteral("--tls-proxy"), QStringLiteral("127.0.0.1"),
                                     QStringLiteral("--public-url"), QStringLiteral("https://sync.example.org"),
                                     QStringLiteral("--client-header"), QStringLiteral("X-Real-IP")},
                                    none);
  ASSERT_TRUE(realIP);
  EXPECT_EQ(realIP->clientField, QByteArray("x-real-ip"));

  auto mailed = parseServiceOptions(
      {QStringLiteral("data"), QStringLiteral("--smtp"), QStringLiteral("smtp://codes@mail.example.org"),
       QStringLiteral("--smtp-from"), QStringLiteral("velmora@example.org")},
      [](const char* name) {
        return QString::fromLatin1(name) == u"VELMORA_SYNC_SMTP_PASSWORD" ? QStringLiteral("pw") : QString();
      });
  ASSERT_TRUE(mailed);
  ASSERT_TRUE(mailed->smtp);
  EXPECT_EQ(mailed->smtp->host, QStringLiteral("mail.example.org"));
  EXPECT_EQ(mailed->smtp->port, 587);
  EXPECT_EQ(mailed->smtp->user, QStringLiteral("codes"));
  EXPECT_EQ(mailed->smtp->password, QStringLiteral("pw"));
  EXPECT_FALSE(mailed->smtp->implicitTls);

  const QStringList refused[] = {
      {},
      {QStringLiteral("a"), QStringLiteral("b")},
      {QStringLiteral("data"), QStringLiteral("--listen"), QStringLiteral("0.0.0.0:9000")},
      {QStringLiteral("data"), QStringLiteral("--listen"), QStringLiteral("0.0.0.0:9000"),
       QStringLiteral("--public-url"), QStringLiteral("https://sync.example.org")},
      {QStringLiteral("data"), QStringLiteral("--listen"), QStringLiteral("0.0.0.0:9000"),
       QStringLiteral("--tls-proxy"), QStringLiteral("10.0.0.5")},
      {QStringLiteral("data"), QStringLiteral("--tls-proxy"), QStringLiteral("proxy.example.org"),
       QStringLiteral("--public-url"), QStringLiteral("https://sync.example.org")},
      {QStringLiteral("data"), QStringLiteral("--account-quota"), QStringLiteral("lots")},
      {QStringLiteral("data"), QStringLiteral("--listen"), QStringLiteral("192.168.1.2:9000"),
       QStringLiteral("--public-url"), QStringLiteral("http://sync.example.org")},
      {QStringLiteral("data"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:70000")},
      {QStringLiteral("data"), QStringLiteral("--listen"), QStringLiteral("nowhere:1")},
      {QStringLiteral("data"), QStringLiteral("--smtp"), QStringLiteral("smtp://mail.example.org")},
      {QStringLiteral("data"), QStringLiteral("--smtp"), QStringLiteral("smtp://me:secret@mail.example.org"),
       QStringLiteral("--smtp-from"), QStringLiteral("velmora@example.org")},
      {QStringLiteral("data"), QStringLiteral("--smtp-from"), QStringLiteral("velmora@example.org")},
      {QStringLiteral("data"), QStringLiteral("--colour")},
      {QStringLiteral("data"), QStringLiteral("--listen")},
      {QStringLiteral("data"), QStringLiteral("--client-header"), QStringLiteral("X-Real-IP")},
      {QStringLiteral("data"), QStringLiteral("--tls-proxy"), QStringLiteral("127.0.0.1"),
       QStringLiteral("--public-url"), QStringLiteral("https://sync.example.org"), QStringLiteral("--client-header"),
       QStringLiteral("X Real")},
  };
  for (const QStringList& arguments : refused) {
    auto options = parseServiceOptions(arguments, none);
    EXPECT_FALSE(options) << arguments.join(u' ').toStdString();
    if (!options) {
      EXPECT_FALSE(options.error().isEmpty());
    }
  }
}

TEST(ServiceOptions, QuotaSizesReadInPowersOf1024) {
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"4096", 4096},        {"64K", 65536},       {"10G", 10LL << 30}, {"2t", 2LL << 40},          {"0", std::nullopt},
      {"-5M", std::nullopt}, {"5X", std::nullopt}, {"", std::nullopt},  {"9999999T", std::nullopt},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(byteSize(QString::fromLatin1(text)), bytes) << text;
}

} // namespace
} // namespace velmora::service
