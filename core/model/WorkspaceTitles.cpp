/*
 * Gathers the title keys of the untrashed workspaces into a set, then tries the base title and
 * numbered variants until a key is free.
 */
#include "core/model/WorkspaceTitles.h"

#include "core/foundation/TextTrim.h"
#include "core/foundation/TitleKey.h"

#include <QSet>

namespace velmora {

QString availableWorkspaceTitle(const Collection& library, QStringView title, const std::optional<QString>& excluding) {
  QString base = trimmedWhitespace(title);
  if (base.isEmpty()) base = kUntitledWorkspace;

  QSet<QString> taken;
  taken.reserve(library.workspaces.size());
  for (const auto& [id, workspace] : library.workspaces)
    if (!workspace.trashed && id != excluding) taken.insert(titleKey(workspace.title));

  QString candidate = base;
  // With "Plan" and "Plan (2)" taken, the result is "Plan (3)".
  for (int n = 2; taken.contains(titleKey(candidate)); ++n)
    candidate = base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
  return candidate;
}

} // namespace velmora
