// The link detector over any text: links in order without overlap, inside
// the text, each an address LinkAddress::url accepts, never a crash or a
// hang.
#include "Velmora/links/LinkDetector.h"
#include "core/interchange/LinkAddress.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  if (size > 4096) return 0;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  qsizetype end = 0;
  for (const DetectedLink& link : detectLinks(text)) {
    if (link.start < end || link.length <= 0 || link.start + link.length > text.size()) std::abort();
    if (!LinkAddress::url(link.url)) std::abort();
    end = link.start + link.length;
  }
  return 0;
}
