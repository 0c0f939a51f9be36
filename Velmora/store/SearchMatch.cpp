#include "Velmora/store/SearchMatch.h"

#include <QStringList>

namespace velmora {

QString SearchMatch::id() const {
  if (ref) return ref->id();
  return QStringLiteral("w:") + workspaceID.value_or(QString());
}

QString SearchMatch::detail() const {
  if (workspaceID && !ref) return context ? *context : preview;
  QStringList parts;
  if (!isContentPreview && !preview.isEmpty()) parts.append(preview);
  if (context && !context->isEmpty()) parts.append(*context);
  return parts.join(QStringLiteral(" \u00B7 "));
}

} // namespace velmora
