/*
 * Decides before typesetting whether an equation source is blank, too long or too deeply nested,
 * and builds the key that keeps its dark and light renderings apart.
 */
#include "Velmora/blocks/WritingEquations.h"

namespace velmora::WritingEquations {

bool isBlank(const QString& source) {
  return source.trimmed().isEmpty();
}

std::optional<QString> limitError(const QString& source) {
  if (isBlank(source)) return std::nullopt;
  if (source.toUtf8().size() > kMaximumBytes) return kTooLong;
  int depth = 0;
  for (const QChar c : source) {
    if (c == u'{') {
      // The 40th open brace still passes; the 41st refuses.
      if (++depth > kMaximumDepth) return kTooDeep;
    } else if (c == u'}') {
      --depth;
    }
  }
  return std::nullopt;
}

QString cacheKey(const QString& source, bool dark) {
  return (dark ? QStringLiteral("dark:") : QStringLiteral("light:")) + source;
}

} // namespace velmora::WritingEquations
