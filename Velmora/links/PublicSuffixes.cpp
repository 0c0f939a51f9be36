/*
 * Looks a label up in the sorted table by binary search, after lower-casing it and encoding it as
 * UTF-8, the form and byte order the entries keep.
 */
#include "Velmora/links/PublicSuffixes.h"

#include <QString>

#include <algorithm>

namespace velmora::PublicSuffixes {

bool isTopLevelDomain(QStringView label) {
  if (label.isEmpty() || label.size() > 63) return false;
  const QByteArray bytes = label.toString().toLower().toUtf8();
  const std::string_view key(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  const std::span<const std::string_view> table = topLevelDomains();
  return std::binary_search(table.begin(), table.end(), key);
}

} // namespace velmora::PublicSuffixes
