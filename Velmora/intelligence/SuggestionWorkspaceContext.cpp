#include "Velmora/intelligence/SuggestionWorkspaceContext.h"

#include "core/foundation/TextTrim.h"
#include "core/import/Sha256.h"
#include "core/model/Availability.h"
#include "core/model/Collection.h"
#include "core/model/ReadableText.h"

namespace velmora {

namespace workspace_context {

constexpr int kTitlePreviewLimit = 72;

QString searchTitle(const Collection& library, const ContentRef& ref) {
  if (auto title = generatedTitle(library, ref)) return *title;
  QString shown = preview(library, ref, kTitlePreviewLimit);
  if (!shown.isEmpty()) return shown;
  return QStringLiteral("Untitled thought");
}

} // namespace workspace_context

QString SuggestionWorkspaceContext::fingerprintOf(const QString& purpose, const QString& writing) {
  return Sha256::hexOf((purpose + QLatin1Char('\n') + writing).toUtf8());
}

SuggestionWorkspaceContext::SuggestionWorkspaceContext(const Workspace& workspace, const Collection& library) {
  if (workspace.manualTitle) purpose = workspace.title;
  bool first = true;
  for (const Card& card : workspace.cards) {
    if (!card.kept || !isAvailable(library, card.ref)) continue;
    const QString body = text(library, card.ref);
    if (!first) {
      writing += QLatin1String("\n\n");
      searchText += QLatin1String("\n\n");
    }
    first = false;
    writing += card.ref.id() + QLatin1Char('\n') + body;
    searchText += workspace_context::searchTitle(library, card.ref) + QLatin1Char('\n') + body;
    if (!hasWriting && !isBlank(body)) hasWriting = true;
  }
  fingerprint = fingerprintOf(purpose, writing);
}

} // namespace velmora
