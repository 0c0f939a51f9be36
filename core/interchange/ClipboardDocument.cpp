/*
 * Joins the recorded adaptations into the one sentence shown after a paste.
 */
#include "core/interchange/ClipboardDocument.h"

#include "core/foundation/TextOrder.h"

#include <QStringList>

#include <algorithm>

namespace velmora {

std::optional<QString> ClipboardDocument::notice() const {
  if (adaptations.empty()) return std::nullopt;
  QStringList texts(adaptations.begin(), adaptations.end());
  // The set iterates in QString's own order, by UTF-16 units, so the texts are sorted again.
  std::sort(texts.begin(), texts.end(), TextLess{});
  return QStringLiteral("Pasted with simplified formatting: ") + texts.join(QStringLiteral(", ")) +
         QStringLiteral(". All text was kept.");
}

} // namespace velmora
