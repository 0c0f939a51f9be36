// The link preview cache file in any bytes: nothing or a cache, never a
// crash; a cache read writes out and reads back the same.
#include "Velmora/links/LinkMetadataCache.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  if (size > 65536) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::optional<LinkMetadataMap> read = LinkMetadataCache::read(bytes);
  if (!read) return 0;
  if (LinkMetadataCache::read(LinkMetadataCache::write(*read)) != read) std::abort();
  return 0;
}
