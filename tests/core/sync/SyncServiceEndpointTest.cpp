// The sync service's origins: which saved addresses belong to it, and moving
// a replica bound to an older address to the current one.
#include "core/sync/SyncServiceEndpoint.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

SyncServiceEndpoint loopback() {
  return SyncServiceEndpoint(QUrl(QStringLiteral("http://127.0.0.1:8443")),
                             {QUrl(QStringLiteral("https://127.0.0.2")), QUrl(QStringLiteral("ftp://127.0.0.3"))});
}

TEST(SyncServiceEndpoint, OriginTable) {
  struct Case {
    const char* address;
    std::optional<const char*> origin;
  };
  const Case cases[] = {
      {"https://sync.example.org", "https://sync.example.org:443"},
      {"  HTTPS://Sync.Example.ORG/ \n", "https://sync.example.org:443"},
      {"https://sync.example.org:443", "https://sync.example.org:443"},
      {"https://sync.example.org:8443", "https://sync.example.org:8443"},
      {"http://sync.example.org", "http://sync.example.org:80"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
      {"http://[::1]:8080", "http://[::1]:8080"},
      {"https://sync.example.org/v1", std::nullopt},
      {"https://sync.example.org/?a=1", std::nullopt},
      {"https://sync.example.org/#top", std::nullopt},
      {"https://user@sync.example.org", std::nullopt},
      {"https://user:secret@sync.example.org", std::nullopt},
      {"ftp://sync.example.org", std::nullopt},
      {"sync.example.org", std::nullopt},
      {"https://", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto origin = SyncServiceEndpoint::origin(QString::fromUtf8(c.address));
    if (c.origin)
      EXPECT_EQ(origin, QString::fromUtf8(*c.origin)) << c.address;
    else
      EXPECT_EQ(origin, std::nullopt) << c.address;
  }
}

TEST(SyncServiceEndpoint, RecognisesItsCurrentAndEarlierAddresses) {
  const SyncServiceEndpoint endpoint = loopback();
  EXPECT_EQ(endpoint.acceptedOrigins(),
            (std::set<QString>{QStringLiteral("http://127.0.0.1:8443"), QStringLiteral("https://127.0.0.2:443")}))
      << "an address without an origin adds none";
  EXPECT_TRUE(endpoint.recognizes(u"http://127.0.0.1:8443/"));
  EXPECT_TRUE(endpoint.recognizes(u"HTTPS://127.0.0.2:443"));
  EXPECT_FALSE(endpoint.recognizes(u"https://127.0.0.1:8443"));
  EXPECT_FALSE(endpoint.recognizes(u"http://127.0.0.1:8443/v1"));
  EXPECT_FALSE(endpoint.recognizes(u"ftp://127.0.0.3"));
}

TEST(SyncServiceEndpoint, MigratesOnlyItsOwnReplicas) {
  const SyncServiceEndpoint endpoint = loopback();
  SyncReplica replica = SyncReplica::make({QStringLiteral("https://127.0.0.2"), QStringLiteral("account")}, "peer");
  EXPECT_EQ(endpoint.migrate(replica), true);
  EXPECT_EQ(replica.binding.server, QStringLiteral("http://127.0.0.1:8443"));
  EXPECT_EQ(endpoint.migrate(replica), false);

  replica.binding.server = QStringLiteral("http://127.0.0.1:8443/");
  EXPECT_EQ(endpoint.migrate(replica), true) << "the current address with a trailing slash is rewritten exactly";
  EXPECT_EQ(replica.binding.server, QStringLiteral("http://127.0.0.1:8443"));

  for (const char* foreign : {"https://elsewhere.example", "http://127.0.0.1:8443/v1", "http://127.0.0.1:8443?x"}) {
    SyncReplica other = replica;
    other.binding.server = QString::fromUtf8(foreign);
    const SyncReplica before = other;
    const auto migrated = endpoint.migrate(other);
    ASSERT_FALSE(migrated) << foreign;
    EXPECT_EQ(migrated.error(), SyncServiceEndpointError::differentService);
    EXPECT_EQ(other, before);
  }
  EXPECT_EQ(describe(SyncServiceEndpointError::differentService),
            QStringLiteral(
                "This saved connection belongs to a different sync service. Your writing remains on this computer."));
}

// A service named at start: https anywhere, plain http only on loopback, and
// only an address with an origin; it brings no earlier addresses along.
TEST(SyncServiceEndpoint, AnAddressNamedAtStartIsTakenOnlyWhenSafe) {
  struct Case {
    const char* address;
    std::optional<const char*> server;
  };
  const Case cases[] = {
      {"https://sync.example.org", "https://sync.example.org"},
      {" http://127.0.0.1:8787/ ", "http://127.0.0.1:8787/"},
      {"http://LOCALHOST:8787", "http://localhost:8787"},
      {"http://127.200.0.9:80", "http://127.200.0.9:80"},
      {"http://[::1]:8787", "http://[::1]:8787"},
      {"http://sync.example.org", std::nullopt},
      {"http://192.168.1.20:8787", std::nullopt},
      {"http://127.0.0.1.example.org", std::nullopt},
      {"http://1127.0.0.1", std::nullopt},
      {"https://sync.example.org/v1", std::nullopt},
      {"https://me@sync.example.org", std::nullopt},
      {"ftp://127.0.0.1", std::nullopt},
      {"127.0.0.1:8787", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto endpoint = SyncServiceEndpoint::overriding(QString::fromUtf8(c.address));
    if (!c.server) {
      ASSERT_FALSE(endpoint) << c.address;
      EXPECT_TRUE(endpoint.error().contains(QString::fromUtf8(c.address).trimmed())) << endpoint.error().toStdString();
      continue;
    }
    ASSERT_TRUE(endpoint) << c.address << ": " << endpoint.error().toStdString();
    EXPECT_EQ(endpoint->server(), QString::fromUtf8(*c.server));
    EXPECT_EQ(endpoint->acceptedOrigins().size(), 1u) << c.address;
    EXPECT_FALSE(endpoint->recognizes(SyncServiceEndpoint::velmora().server()));
  }
}

TEST(SyncServiceEndpoint, TheApplicationsEndpointReachesNoRealHostByDefault) {
  const SyncServiceEndpoint& endpoint = SyncServiceEndpoint::velmora();
  EXPECT_EQ(endpoint.url().scheme(), QStringLiteral("https"));
  EXPECT_FALSE(endpoint.url().host().isEmpty());
  EXPECT_EQ(endpoint.acceptedOrigins().size(), 2u) << "the current and one earlier address";
  EXPECT_TRUE(endpoint.recognizes(endpoint.server()));
  EXPECT_EQ(&endpoint, &SyncServiceEndpoint::velmora());
}

} // namespace
