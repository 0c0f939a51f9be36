#pragma once
// Who a request comes from, as the service's limits count it: the client's
// IP address, an IPv4 address mapped into IPv6 as IPv4, and an IPv6 address
// by its /64 network (what one household or one server is given, so one
// machine can't pass for millions). Behind a TLS proxy the connection comes
// from the proxy, and the client's address is the last one the proxy wrote
// in the field it is configured to write it in (X-Forwarded-For, or one
// holding the address alone, such as X-Real-IP); the service believes that
// field only from the proxy.

#include "sync-service/service/HttpRequestHead.h"

#include <QHostAddress>
#include <QString>

#include <optional>

namespace velmora::service {

QString sourceOf(const QHostAddress& address);

// The address the proxy saw the request come from, when the head names one
// in `field` (lower case): the last address of the last such field.
std::optional<QHostAddress> forwardedClient(const HttpRequestHead& head,
                                            QByteArrayView field = QByteArrayView("x-forwarded-for"));

// The same address however it is written (IPv4 mapped into IPv6 or not).
bool sameHost(const QHostAddress& a, const QHostAddress& b);

} // namespace velmora::service
