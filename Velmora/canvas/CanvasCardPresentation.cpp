/*
 * Derives the texts shown for cards from the library and workspace values passed in, storing
 * nothing. A title is suppressed when it would only repeat the text below it, and the summary
 * counts the cards whose content is available.
 */
#include "Velmora/canvas/CanvasCardPresentation.h"

#include "core/model/Availability.h"
#include "core/model/ReadableText.h"

#include <QRegularExpression>

namespace velmora::CanvasCardPresentation {

namespace {

// Both sides of a comparison must go through this: "Two\n  Words " and "two words" both become
// "two words".
QString comparable(const QString& text) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  return text.split(space, Qt::SkipEmptyParts).join(QLatin1Char(' ')).toLower();
}

} // namespace

std::optional<QString> title(const ContentRef& ref, const Collection& library) {
  std::optional<QString> generated = generatedTitle(library, ref);
  if (!generated) return std::nullopt;
  // A ref that is not a thought in the library is looked up as a single block id.
  std::vector<QString> ids{ref.rawID};
  if (const Thought* thought = library.thoughts.find(ref.rawID)) ids = thought->blocks;
  for (const QString& id : ids) {
    // Trashed, absent and blank blocks are passed over, so the title is compared with the first
    // text a reader would see.
    if (library.trashBlocks.contains(id)) continue;
    const Block* block = library.blocks.find(id);
    if (!block) continue;
    const QString text = plainText(*block).trimmed();
    if (text.isEmpty()) continue;
    if (comparable(text) == comparable(*generated)) return std::nullopt;
    // Only the first readable block counts; a later block may repeat the title.
    break;
  }
  return generated;
}

QString workspaceSummary(const Workspace& workspace, const Collection& library) {
  int available = 0;
  int kept = 0;
  for (const Card& card : workspace.cards) {
    if (!isAvailable(library, card.ref)) continue;
    ++available;
    if (card.kept) ++kept;
  }
  // Kept cards are counted among the available ones, so this cannot go below zero.
  const int previews = available - kept;
  QString summary = workspace.saved ? QString::number(kept) + QStringLiteral(" in workspace")
                    : workspace.curated
                        ? QStringLiteral("New workspace · ") + QString::number(kept) + QStringLiteral(" added")
                        : QStringLiteral("Exploring connections");
  if (previews > 0)
    summary += QStringLiteral(" · ") + QString::number(previews) +
               (previews == 1 ? QStringLiteral(" preview") : QStringLiteral(" previews"));
  return summary;
}

} // namespace velmora::CanvasCardPresentation
