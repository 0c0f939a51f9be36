/*
 * Gathers a canvas's purpose and its kept, available writing into one text and fingerprints the
 * two together. Both ways of building a context run through fill and differ only in whether the
 * search text is made, so their fingerprints agree for the same workspace and library.
 */
#include "Velmora/intelligence/SuggestionWorkspaceContext.h"

#include "core/foundation/TextTrim.h"
#include "core/import/Sha256.h"
#include "core/model/Availability.h"
#include "core/model/Collection.h"
#include "core/model/ReadableText.h"

namespace velmora {

// The newline keeps the parts distinct: "ab" with "c" and "a" with "bc" would otherwise hash
// alike.
QString SuggestionWorkspaceContext::fingerprintOf(const QString& purpose, const QString& writing) {
  return Sha256::hexOf((purpose + QLatin1Char('\n') + writing).toUtf8());
}

namespace workspace_context {

constexpr int kTitlePreviewLimit = 72;

// Falls back from the generated title to a short preview, then to a fixed name, so each entry has
// a heading.
QString searchTitle(const Collection& library, const ContentRef& ref) {
  if (auto title = generatedTitle(library, ref)) return *title;
  QString shown = preview(library, ref, kTitlePreviewLimit);
  if (!shown.isEmpty()) return shown;
  return QStringLiteral("Untitled thought");
}

void fill(SuggestionWorkspaceContext& context, const Workspace& workspace, const Collection& library, bool searchText) {
  // A title not set by hand is left out, so its changes do not make stored explanations stale.
  if (workspace.manualTitle) context.purpose = workspace.title;
  bool first = true;
  for (const Card& card : workspace.cards) {
    if (!card.kept || !isAvailable(library, card.ref)) continue;
    const QString body = text(library, card.ref);
    // Set only by cards that are used, so skipped ones leave no stray separators.
    if (!first) {
      context.writing += QLatin1String("\n\n");
      if (searchText) context.searchText += QLatin1String("\n\n");
    }
    first = false;
    // The reference's id goes in even when the body is empty, so keeping or reordering blank cards
    // still changes the fingerprint; hasWriting is what tells whether there is real text.
    context.writing += card.ref.id() + QLatin1Char('\n') + body;
    if (searchText) context.searchText += searchTitle(library, card.ref) + QLatin1Char('\n') + body;
    if (!context.hasWriting && !isBlank(body)) context.hasWriting = true;
  }
  context.fingerprint = SuggestionWorkspaceContext::fingerprintOf(context.purpose, context.writing);
}

} // namespace workspace_context

SuggestionWorkspaceContext::SuggestionWorkspaceContext(const Workspace& workspace, const Collection& library) {
  workspace_context::fill(*this, workspace, library, true);
}

SuggestionWorkspaceContext SuggestionWorkspaceContext::withoutSearchText(const Workspace& workspace,
                                                                         const Collection& library) {
  SuggestionWorkspaceContext context;
  workspace_context::fill(context, workspace, library, false);
  return context;
}

} // namespace velmora
