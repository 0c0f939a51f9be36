#include "Velmora/intelligence/CanvasReadingPolicy.h"

#include "core/foundation/Graphemes.h"
#include "core/foundation/TextTrim.h"
#include "core/model/Availability.h"
#include "core/model/ReadableText.h"

#include <algorithm>

namespace velmora::CanvasReadingPolicy {

int cappedCharacters(QStringView text, int cap) {
  // Below U+0300 there are no combining marks and only CR LF joins two units
  // into one character, so such text has one character per unit.
  const bool simple = std::ranges::none_of(text, [](QChar c) { return c.unicode() >= 0x300 || c == u'\r'; });
  if (simple) return static_cast<int>(std::min<qsizetype>(text.size(), cap));
  int count = 0;
  forEachGrapheme(text, [&](qsizetype, qsizetype) { return ++count < cap; });
  return count;
}

bool needsOverview(const ContentRef& ref, const Collection& library) {
  if (ref.isBlock()) return false;
  int count = 0;
  int characters = 0;
  for (const Block& block : content(library, ref)) {
    const QString trimmed = trimmedWhitespace(plainText(block));
    if (trimmed.isEmpty()) continue;
    if (++count > kBlockLimit) return true;
    characters += cappedCharacters(trimmed, kCharacterLimit + 1);
    if (characters > kCharacterLimit) return true;
  }
  return false;
}

std::optional<Block> focusedPassage(const ContentRef& ref, const CanvasReadingDecision& decision,
                                    const Workspace& workspace, const Collection& library) {
  if (!decision.focusBlockID) return std::nullopt;
  const ContentRef passage = ContentRef::block(*decision.focusBlockID);
  if (workspace.excluded.contains(passage) || workspace.declined.contains(passage)) return std::nullopt;
  const bool onCanvas = std::ranges::any_of(workspace.cards, [&](const Card& card) { return card.ref == passage; });
  if (onCanvas && isAvailable(library, passage)) return std::nullopt;
  const Thought* owner = source(library, ref);
  if (!owner || std::ranges::find(owner->blocks, passage.rawID) == owner->blocks.end()) return std::nullopt;
  if (library.trashBlocks.find(passage.rawID)) return std::nullopt;
  const Block* block = library.blocks.find(passage.rawID);
  if (!block) return std::nullopt;
  return *block;
}

} // namespace velmora::CanvasReadingPolicy
