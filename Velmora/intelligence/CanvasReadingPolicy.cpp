#include "Velmora/intelligence/CanvasReadingPolicy.h"

#include "core/foundation/Graphemes.h"
#include "core/foundation/TextTrim.h"
#include "core/model/Availability.h"
#include "core/model/ReadableText.h"

#include <algorithm>

namespace velmora::CanvasReadingPolicy {

int cappedCharacters(QStringView text, int cap) {
  // Below U+0300 there are no combining marks and only CR LF joins two units
  // into one character, so such text has one character per unit. Only the
  // first cap + 1 units need looking at: when they are all simple, the first
  // cap of them are cap whole characters.
  const QStringView head = text.first(std::min<qsizetype>(text.size(), qsizetype(cap) + 1));
  const bool simple = std::ranges::none_of(head, [](QChar c) { return c.unicode() >= 0x300 || c == u'\r'; });
  if (simple) return static_cast<int>(std::min<qsizetype>(text.size(), cap));
  int count = 0;
  forEachGrapheme(text, [&](qsizetype, qsizetype) { return ++count < cap; });
  return count;
}

namespace reading_policy {

// The text without white space or line breaks at either end, as a view
// (every such character is a single UTF-16 unit).
QStringView trimmedView(QStringView text) {
  const auto space = [](QChar c) { return isWhitespaceOrNewline(c.unicode()); };
  while (!text.isEmpty() && space(text.front())) text = text.sliced(1);
  while (!text.isEmpty() && space(text.back())) text.chop(1);
  return text;
}

} // namespace reading_policy

bool needsOverview(const ContentRef& ref, const Collection& library) {
  if (ref.isBlock()) return false;
  // The thought's listed blocks that exist and are not in the Trash, read in
  // place: most long thoughts answer after their seventh block.
  const Thought* thought = library.thoughts.find(ref.rawID);
  if (!thought) return false;
  int count = 0;
  int characters = 0;
  for (const QString& id : thought->blocks) {
    const Block* block = library.blocks.find(id);
    if (!block || library.trashBlocks.contains(id)) continue;
    const QString text = plainText(*block);
    const QStringView trimmed = reading_policy::trimmedView(text);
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
