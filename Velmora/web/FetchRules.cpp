/*
 * Decides whether a URL or a resolved address may be fetched from, by pure checks that keep no
 * state. isWebAddress looks only at the URL's form and never at where its host leads;
 * isPrivateAddress judges one resolved address and answers true for refuse. It first compares the
 * address with this machine's own, then goes by family. An IPv6 address that carries IPv4 ones is
 * handed to the IPv4 rules, and anything neither IPv4 nor IPv6 is refused.
 */
#include "Velmora/web/FetchRules.h"

#include <algorithm>

namespace velmora::fetchRules {

namespace {

bool inRange(quint32 address, quint32 network, int bits) {
  const quint32 mask = bits == 0 ? 0 : ~quint32(0) << (32 - bits);
  return (address & mask) == network;
}

bool isPrivateIPv4(quint32 a) {
  constexpr struct {
    quint32 network;
    int bits;
  } ranges[] = {{0x00000000, 8},  {0x0A000000, 8},  {0x64400000, 10}, {0x7F000000, 8},  {0xA9FE0000, 16},
                {0xAC100000, 12}, {0xC0000000, 24}, {0xC0A80000, 16}, {0xC6120000, 15}, {0xE0000000, 3}};
  for (const auto& range : ranges)
    if (inRange(a, range.network, range.bits)) return true;
  return false;
}

} // namespace

bool isWebAddress(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty() &&
         url.userInfo().isEmpty();
}

namespace {

quint32 ipv4At(const Q_IPV6ADDR& v6, int at) {
  // Each byte is widened before its shift: as a plain int, a first byte of 0x80 or more would
  // shift into the sign bit.
  return quint32(v6[at]) << 24 | quint32(v6[at + 1]) << 16 | quint32(v6[at + 2]) << 8 | v6[at + 3];
}

bool zeroes(const Q_IPV6ADDR& v6, int from, int to) {
  for (int i = from; i < to; ++i)
    if (v6[i] != 0) return false;
  return true;
}

// The IPv4 addresses an IPv6 address leads to, when it carries any: a relay
// or translator on the way delivers to them, so each is judged as the plain
// IPv4 address would be.
QList<quint32> embeddedIPv4(const Q_IPV6ADDR& v6) {
  if (zeroes(v6, 0, 10) && v6[10] == 0xff && v6[11] == 0xff) return {ipv4At(v6, 12)};                    // mapped
  if (zeroes(v6, 0, 8) && v6[8] == 0xff && v6[9] == 0xff && zeroes(v6, 10, 12)) return {ipv4At(v6, 12)}; // translated
  if (zeroes(v6, 0, 12)) return {ipv4At(v6, 12)};                                                        // compatible
  if (v6[0] == 0x00 && v6[1] == 0x64 && v6[2] == 0xff && v6[3] == 0x9b && zeroes(v6, 4, 12))
    return {ipv4At(v6, 12)};                                  // NAT64
  // 2002:a00:1:: holds 0a 00 00 01 from byte 2 on, so it is judged as 10.0.0.1.
  if (v6[0] == 0x20 && v6[1] == 0x02) return {ipv4At(v6, 2)}; // 6to4
  if (v6[0] == 0x20 && v6[1] == 0x01 && v6[2] == 0x00 && v6[3] == 0x00)
    return {ipv4At(v6, 4), ~ipv4At(v6, 12)}; // Teredo: its server, and the client's address inverted
  return {};
}

bool isThisMachine(QHostAddress address, const QList<QHostAddress>& thisMachine) {
  // A scope names the interface, not a different address.
  address.setScopeId(QString());
  for (QHostAddress own : thisMachine) {
    own.setScopeId(QString());
    // The tolerant comparison also matches an own IPv4 address written in its IPv4-mapped IPv6
    // form.
    if (address.isEqual(own, QHostAddress::TolerantConversion)) return true;
  }
  return false;
}

bool isRefusedIPv4(quint32 address, const QList<QHostAddress>& thisMachine) {
  return isPrivateIPv4(address) || isThisMachine(QHostAddress(address), thisMachine);
}

bool isRefusedIPv6(const Q_IPV6ADDR& v6, const QList<QHostAddress>& thisMachine) {
  if (zeroes(v6, 0, 15) && (v6[15] == 0 || v6[15] == 1)) return true; // :: and ::1
  // The carried addresses settle the answer, and one refused among them is enough.
  if (const QList<quint32> carried = embeddedIPv4(v6); !carried.isEmpty())
    return std::ranges::any_of(carried, [&](quint32 a) { return isRefusedIPv4(a, thisMachine); });
  // The 1 in byte 5 keeps this prefix out of the NAT64 case above, which needs bytes 4 to 11 zero.
  if (v6[0] == 0x00 && v6[1] == 0x64 && v6[2] == 0xff && v6[3] == 0x9b && v6[4] == 0x00 && v6[5] == 0x01)
    return true;                                            // local-use NAT64
  if ((v6[0] & 0xfe) == 0xfc) return true;                  // unique local
  if (v6[0] == 0xfe && (v6[1] & 0xc0) == 0x80) return true; // link-local
  if (v6[0] == 0xfe && (v6[1] & 0xc0) == 0xc0) return true; // site-local
  if (v6[0] == 0xff) return true;                           // multicast
  return false;
}

} // namespace

bool isPrivateAddress(const QHostAddress& address, const QList<QHostAddress>& thisMachine) {
  if (isThisMachine(address, thisMachine)) return true;
  if (address.protocol() == QAbstractSocket::IPv4Protocol) return isRefusedIPv4(address.toIPv4Address(), thisMachine);
  // A null address has no IP protocol and ends here, refused.
  if (address.protocol() != QAbstractSocket::IPv6Protocol) return true;
  return isRefusedIPv6(address.toIPv6Address(), thisMachine);
}

} // namespace velmora::fetchRules
