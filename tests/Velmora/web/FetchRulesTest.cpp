// Where the program may fetch from by itself: web addresses, and not the
// addresses of this machine or of private networks.
#include "Velmora/web/FetchRules.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(FetchRules, OnlyPlainWebAddressesAreFetched) {
  const struct {
    const char* url;
    bool web;
  } cases[] = {
      {"http://example.org/a.png", true}, {"HTTPS://example.org/a.png", true},   {"ftp://example.org/a.png", false},
      {"file:///etc/passwd", false},      {"https://user@example.org/", false},  {"https://me:pw@example.org/", false},
      {"http:///a.png", false},           {"data:image/png;base64,AAAA", false},
  };
  for (const auto& c : cases) EXPECT_EQ(fetchRules::isWebAddress(QUrl(QString::fromLatin1(c.url))), c.web) << c.url;
}

// Every address that leads to this machine or a private network is refused,
// however it is written; an IPv6 address carrying an IPv4 one is judged as
// that IPv4 address.
TEST(FetchRules, AddressesOfThisMachineAndPrivateNetworksAreRefused) {
  // Addresses this machine's interfaces hold, as QNetworkInterface gives them.
  const QList<QHostAddress> thisMachine{QHostAddress(QStringLiteral("203.0.113.7")),
                                        QHostAddress(QStringLiteral("2001:db8:5::7")),
                                        QHostAddress(QStringLiteral("fe80::1234%eth0"))};
  const struct {
    const char* address;
    bool refused;
  } cases[] = {
      {"127.0.0.1", true},
      {"127.8.9.10", true},
      {"10.1.2.3", true},
      {"172.16.0.1", true},
      {"172.31.255.255", true},
      {"192.168.1.1", true},
      {"169.254.169.254", true},
      {"100.64.0.1", true},
      {"0.0.0.0", true},
      {"224.0.0.1", true},
      {"255.255.255.255", true},
      {"::1", true},
      {"::", true},
      {"fe80::1", true},
      {"fc00::1", true},
      {"fd12:3456::1", true},
      {"ff02::1", true},
      {"::ffff:192.168.0.1", true},
      {"::ffff:127.0.0.1", true},
      // IPv4-compatible
      {"::127.0.0.1", true},
      {"::10.0.0.1", true},
      {"::169.254.169.254", true},
      {"::8.8.8.8", false},
      // NAT64, well-known prefix
      {"64:ff9b::127.0.0.1", true},
      {"64:ff9b::7f00:1", true},
      {"64:ff9b::192.168.1.1", true},
      {"64:ff9b::8.8.8.8", false},
      // NAT64, local-use prefix: a translator of this network
      {"64:ff9b:1::8.8.8.8", true},
      // 6to4
      {"2002:7f00:1::1", true},
      {"2002:c0a8:101::", true},
      {"2002:a9fe:a9fe::1", true},
      {"2002:808:808::1", false},
      // IPv4-translated
      {"::ffff:0:127.0.0.1", true},
      {"::ffff:0:10.0.0.1", true},
      {"::ffff:0:8.8.8.8", false},
      // Teredo: the server's address, and the client's inverted
      {"2001:0:4136:e378:8000:63bf:80ff:fffe", true},
      {"2001:0:a00:1::f7f7:f7f7", true},
      {"2001:0:4136:e378:8000:63bf:f7f7:f7f7", false},
      // special-purpose and benchmarking networks
      {"192.0.0.8", true},
      {"198.18.0.1", true},
      {"198.19.255.255", true},
      {"::ffff:198.18.0.1", true},
      {"198.20.0.1", false},
      {"192.0.1.1", false},
      // this machine
      {"203.0.113.7", true},
      {"::ffff:203.0.113.7", true},
      {"2001:db8:5::7", true},
      {"fe80::1234", true},
      {"64:ff9b::203.0.113.7", true},
      {"2002:cb00:7107::1", true},
      {"::203.0.113.7", true},
      {"2001:0:cb00:7107::f7f7:f7f7", true},
      {"203.0.113.8", false},
      {"2001:db8:5::8", false},
      // elsewhere
      {"93.184.216.34", false},
      {"172.32.0.1", false},
      {"8.8.8.8", false},
      {"2606:2800:220:1::1", false},
      {"::ffff:8.8.8.8", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fetchRules::isPrivateAddress(QHostAddress(QString::fromLatin1(c.address)), thisMachine), c.refused)
        << c.address;
}

} // namespace
} // namespace velmora
