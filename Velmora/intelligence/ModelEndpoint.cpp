/*
 * Decides whether requests may go to the base address, and builds their full addresses.
 */
#include "Velmora/intelligence/ModelEndpoint.h"

#include <QHostAddress>

namespace velmora {

bool ModelEndpoint::isAllowed() const {
  if (!base.isValid() || base.host().isEmpty()) return false;
  const QString scheme = base.scheme();
  if (scheme == QLatin1String("https")) return true;
  if (scheme != QLatin1String("http")) return false;
  if (base.host() == QLatin1String("localhost")) return true;
  const QHostAddress host(base.host());
  return !host.isNull() && host.isLoopback();
}

QUrl ModelEndpoint::address(const QString& path) const {
  return QUrl(base.toString() + path);
}

} // namespace velmora
