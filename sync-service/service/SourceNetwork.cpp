#include "sync-service/service/SourceNetwork.h"

namespace velmora::service {

QString networkOf(const QString& source) {
  // sourceOf() writes IPv4 as four dotted numbers, and IPv6 with colons and its prefix.
  if (source.count(u'.') != 3 || source.contains(u':') || source.contains(u'/')) return source;
  return source.left(source.lastIndexOf(u'.')) + QStringLiteral(".0/24");
}

} // namespace velmora::service
