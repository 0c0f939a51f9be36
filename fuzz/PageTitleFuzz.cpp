// A page's head in any bytes and any declared charset: a title or nothing,
// never a crash; a title is normalised (no white space at either end, no two
// spaces in a row, at most 500 characters as read).
#include "Velmora/links/PageTitle.h"
#include "core/foundation/Graphemes.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  if (size < 1 || size > 65536) return 0;
  // The first byte picks the response's charset, if any.
  const char* charsets[] = {nullptr, "utf-8", "windows-1252", "shift_jis", "utf-16", "x-unknown", "iso-2022-jp"};
  const char* charset = charsets[data[0] % (sizeof(charsets) / sizeof(charsets[0]))];
  const QByteArray head(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  const std::optional<QString> title = pageTitle(head, charset ? std::optional(QByteArray(charset)) : std::nullopt);
  if (!title) return 0;
  if (title->isEmpty() || title->front().isSpace() || title->back().isSpace() || title->contains(u"  ") ||
      graphemeCount(*title) > 500)
    std::abort();
  return 0;
}
