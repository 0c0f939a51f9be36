/*
 * Compares shown blocks with stored ones, changing neither. An unavailable reference fails first;
 * a thought is then compared along its full list, anything else block by block and then by order.
 */
#include "Velmora/editor/StoredContent.h"

#include "core/model/Availability.h"

#include <QHash>

namespace velmora {

namespace {

// The paragraph an editor shows for a thought without readable blocks.
bool isPlaceholderParagraph(const Block& block) {
  // Built with the block's own id, so everything except the id must match a new empty paragraph.
  return block == Block::make(block.id, BlockKind::paragraph, QString());
}

bool showsThought(const Collection& library, const Thought& thought, std::span<const Block> shown) {
  std::size_t next = 0;
  for (const QString& id : thought.blocks) {
    const Block* stored = library.blocks.find(id);
    // Missing and trashed blocks are skipped, not counted as differences.
    if (!stored || library.trashBlocks.find(id)) continue;
    if (next >= shown.size() || !(shown[next] == *stored)) return false;
    ++next;
  }
  if (next == shown.size()) return true;
  return next == 0 && shown.size() == 1 && isPlaceholderParagraph(shown.front());
}

bool showsBlockGroup(const Collection& library, const ContentRef& ref, std::span<const Block> shown) {
  for (const Block& block : shown) {
    const Block* stored = library.blocks.find(block.id);
    if (!stored || library.trashBlocks.find(block.id) || !(*stored == block)) return false;
  }
  const Thought* holder = source(library, ref);
  if (shown.empty()) return holder != nullptr;
  if (shown.size() == 1) return shown.front().id == ref.rawID;
  if (!holder) return false;
  QHash<QString, std::size_t> wanted;
  for (std::size_t i = 0; i < shown.size(); ++i) wanted.insert(shown[i].id, i);
  std::size_t next = 0;
  for (const QString& id : holder->blocks) {
    const auto found = wanted.constFind(id);
    if (found == wanted.constEnd()) continue;
    // With B, C shown, a list A, B, X, C passes: A and X are skipped. With C, B shown, B is met
    // first but wants position 1, so it fails.
    if (*found != next) return false;
    ++next;
  }
  // A shown block absent from the holder's list leaves the count short.
  return next == shown.size();
}

} // namespace

bool showsStoredContent(const Collection& library, const ContentRef& ref, std::span<const Block> shown) {
  if (!isAvailable(library, ref)) return false;
  if (ref.isThought()) {
    const Thought* thought = library.thoughts.find(ref.rawID);
    return thought && showsThought(library, *thought, shown);
  }
  return showsBlockGroup(library, ref, shown);
}

} // namespace velmora
