/*
 * Decides by plain comparison whether a redirect may be followed and whether a numeric address
 * counts as private. The two checks are independent: the first looks at URLs and resolves no
 * names, the second sees only an address, so neither covers the other's ground.
 */
#include "Velmora/links/LinkFetchRules.h"

namespace velmora::linkFetchRules {

namespace {

int defaultPort(const QString& scheme) { return scheme == u"https" ? 443 : 80; }

bool inRange(quint32 address, quint32 network, int bits) {
  const quint32 mask = bits == 0 ? 0 : ~quint32(0) << (32 - bits);
  return (address & mask) == network;
}

bool isPrivateIPv4(quint32 a) {
  constexpr struct {
    quint32 network;
    int bits;
  } ranges[] = {{0x00000000, 8},  {0x0A000000, 8},  {0x64400000, 10}, {0x7F000000, 8},
                {0xA9FE0000, 16}, {0xAC100000, 12}, {0xC0A80000, 16}, {0xE0000000, 3}};
  for (const auto& range : ranges)
    if (inRange(a, range.network, range.bits)) return true;
  return false;
}

} // namespace

bool followsRedirect(const QUrl& from, const QUrl& to) {
  const QString fromScheme = from.scheme().toLower();
  const QString toScheme = to.scheme().toLower();
  if (!to.isValid() || to.host().isEmpty() || !to.userInfo().isEmpty()) return false;
  if (from.host().compare(to.host(), Qt::CaseInsensitive) != 0) return false;
  if (toScheme != u"http" && toScheme != u"https") return false;
  const int fromPort = from.port(defaultPort(fromScheme));
  const int toPort = to.port(defaultPort(toScheme));
  if (fromScheme == toScheme) return fromPort == toPort;
  // Only up to https, and only to its own port.
  return fromScheme == u"http" && toScheme == u"https" && toPort == defaultPort(toScheme);
}

bool isPrivateAddress(const QHostAddress& address) {
  bool isIPv4 = false;
  const quint32 v4 = address.toIPv4Address(&isIPv4);
  if (isIPv4) return isPrivateIPv4(v4);
  // An address that is neither IPv4 nor IPv6, such as a null one, counts as private.
  if (address.protocol() != QAbstractSocket::IPv6Protocol) return true;
  const Q_IPV6ADDR v6 = address.toIPv6Address();
  bool zeroTen = true;
  for (int i = 0; i < 10; ++i) zeroTen = zeroTen && v6[i] == 0;
  bool zeroFifteen = zeroTen;
  for (int i = 10; i < 15; ++i) zeroFifteen = zeroFifteen && v6[i] == 0;
  if (zeroFifteen && (v6[15] == 0 || v6[15] == 1)) return true;  // :: and ::1
  if (zeroTen && v6[10] == 0xff && v6[11] == 0xff)                  // mapped IPv4
    return isPrivateIPv4(quint32(v6[12]) << 24 | quint32(v6[13]) << 16 | quint32(v6[14]) << 8 | v6[15]);
  // The mask ignores the lowest bit, so both fc and fd match.
  if ((v6[0] & 0xfe) == 0xfc) return true;                          // unique local
  if (v6[0] == 0xfe && (v6[1] & 0xc0) == 0x80) return true;         // link-local
  if (v6[0] == 0xfe && (v6[1] & 0xc0) == 0xc0) return true;         // site-local
  if (v6[0] == 0xff) return true;                                   // multicast
  return false;
}

} // namespace velmora::linkFetchRules
