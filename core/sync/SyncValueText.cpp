/*
 * Puts a backslash before each slash in JSON bytes, counting the slashes first so that a single
 * allocation holds the whole result.
 */
#include "core/sync/SyncValueText.h"

#include <algorithm>
#include <cstring>

namespace velmora::SyncProjection {

QByteArray escapeSlashes(QByteArray json) {
  const char* const begin = json.constData();
  const char* const end = begin + json.size();
  const char* slash = static_cast<const char*>(std::memchr(begin, '/', static_cast<std::size_t>(json.size())));
  if (!slash) return json;
  const auto slashes = std::count(slash, end, '/');
  // One more byte per slash: "a/b" with its quotes grows from 5 bytes to 6.
  QByteArray escaped(json.size() + slashes, Qt::Uninitialized);
  char* out = escaped.data();
  for (const char* p = begin; p != end; ++p) {
    if (*p == '/') *out++ = '\\';
    *out++ = *p;
  }
  return escaped;
}

} // namespace velmora::SyncProjection
