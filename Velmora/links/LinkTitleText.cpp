#include "Velmora/links/LinkTitleText.h"

#include "core/foundation/Graphemes.h"

namespace velmora {

namespace link_title_text {

// Unicode's White_Space property; QChar::isSpace() misses none of it but
// counts nothing else either, so it is the same set.
bool whiteSpace(QChar c) {
  return c.isSpace();
}

// The controls that reorder text: marks, embeddings, overrides and isolates.
bool bidirectionalControl(QChar c) {
  const char16_t u = c.unicode();
  return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

} // namespace link_title_text

std::optional<QString> normalisedLinkTitle(QStringView raw) {
  QString joined;
  joined.reserve(raw.size());
  bool pendingSpace = false;
  for (const QChar c : raw) {
    if (link_title_text::bidirectionalControl(c)) continue;
    if (link_title_text::whiteSpace(c)) {
      pendingSpace = !joined.isEmpty();
      continue;
    }
    if (pendingSpace) joined += QLatin1Char(' ');
    pendingSpace = false;
    joined += c;
  }
  if (joined.isEmpty()) return std::nullopt;
  const qsizetype keep = graphemePrefixLength(joined, 500);
  if (keep < joined.size()) joined.truncate(keep);
  // Cut just after a space, the title would end in it.
  if (joined.endsWith(QLatin1Char(' '))) joined.chop(1);
  return joined;
}

} // namespace velmora
