#pragma once
// Where the program may fetch from by itself (FetchGate). Only web
// addresses: http or https, a host, no user name or password. Addresses of
// this machine, of private
// networks and of the link are not fetched from (IPv4 0/8, 10/8, 100.64/10,
// 127/8, 169.254/16, 172.16/12, 192.168/16, multicast and reserved 224/3;
// IPv6 ::, ::1, fc00::/7, fe80::/10, fec0::/10, multicast ff00::/8, the
// local-use translation prefix 64:ff9b:1::/48; and every address this
// machine's interfaces hold). An IPv6 address that carries an IPv4 address
// reaches that address, so it is judged as it: IPv4-mapped ::ffff:a.b.c.d,
// IPv4-compatible ::a.b.c.d, NAT64 64:ff9b::a.b.c.d and 6to4
// 2002:aabb:ccdd::/48. Pure functions.

#include <QHostAddress>
#include <QList>
#include <QUrl>

namespace velmora::fetchRules {

bool isWebAddress(const QUrl& url);
// `thisMachine`: the addresses of this machine's interfaces
// (QNetworkInterface::allAddresses()).
bool isPrivateAddress(const QHostAddress& address, const QList<QHostAddress>& thisMachine);

} // namespace velmora::fetchRules
