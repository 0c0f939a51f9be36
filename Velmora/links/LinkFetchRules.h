#pragma once
// Where the link fetcher may go. A redirect is followed only to the host the
// link names: the same scheme and port, or from http to https on its default
// port. Addresses of this machine, of private networks and of the link are
// not fetched from (IPv4 0/8, 10/8, 100.64/10, 127/8, 169.254/16, 172.16/12,
// 192.168/16, multicast and reserved 224/3; IPv6 ::, ::1, fc00::/7,
// fe80::/10, fec0::/10, multicast ff00::/8, and IPv4 mapped into IPv6 as the
// IPv4 address). Pure functions.

#include <QHostAddress>
#include <QUrl>

namespace velmora::linkFetchRules {

bool followsRedirect(const QUrl& from, const QUrl& to);
bool isPrivateAddress(const QHostAddress& address);

} // namespace velmora::linkFetchRules
