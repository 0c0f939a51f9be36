#include "Velmora/store/SearchMatch.h"

#include <QStringList>

namespace velmora {

QString SearchMatch::id() const {
  if (ref) return ref->id();
  return QStringLiteral("w:") + workspaceID.value_or(QString());
}

QString SearchMatch::detail() const {
  // A workspace match names one or the other: its label says where it is.
  if (workspaceID) return context ? *context : preview;
  QStringList parts;
  if (context && !context->isEmpty()) parts.append(*context);
  if (!isContentPreview && !preview.isEmpty()) parts.append(preview);
  return parts.join(QStringLiteral(" \u00B7 "));
}

} // namespace velmora
