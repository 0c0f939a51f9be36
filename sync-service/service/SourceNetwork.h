#pragma once
// The network a request's source (sourceOf(), RequestSource.h) belongs to:
// an IPv4 address's /24; an IPv6 source is its /64 already. A bound that
// everyone shares counts by it where one party holding many addresses
// must not pass for many parties.

#include <QString>

namespace velmora::service {

QString networkOf(const QString& source);

} // namespace velmora::service
