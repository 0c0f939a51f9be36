/*
 * Cuts a card's writing to at most twelve blocks and notes whether more follows, working either
 * from a list already gathered or from ids looked up in the library.
 */
#include "Velmora/canvas/CanvasPreviewContent.h"

namespace velmora {

CanvasPreviewContent CanvasPreviewContent::fromPrepared(std::vector<Block> blocks) {
  while (blocks.size() >= 2 && blocks.back().kind == BlockKind::paragraph && blocks.back().text.isEmpty())
    blocks.pop_back();
  CanvasPreviewContent content;
  // Measured after the trim, so 13 blocks ending in an empty paragraph give 12 and no sign of
  // more.
  content.hasMore = blocks.size() > static_cast<std::size_t>(kBlockLimit);
  if (content.hasMore) blocks.resize(kBlockLimit);
  content.blocks = std::move(blocks);
  return content;
}

CanvasPreviewContent CanvasPreviewContent::of(const ContentRef& ref, const Collection& library) {
  CanvasPreviewContent content;
  if (ref.isBlock()) {
    if (const Block* block = library.blocks.find(ref.rawID)) content.blocks.push_back(*block);
    return content;
  }
  const Thought* thought = library.thoughts.find(ref.rawID);
  if (!thought) return content;
  for (const QString& id : thought->blocks) {
    if (library.trashBlocks.contains(id)) continue;
    const Block* block = library.blocks.find(id);
    if (!block) continue;
    // Reached only by a further block that could be shown, so missing or trashed ids at the end
    // leave hasMore false.
    if (content.blocks.size() == static_cast<std::size_t>(kBlockLimit)) {
      content.hasMore = true;
      break;
    }
    content.blocks.push_back(*block);
  }
  return content;
}

} // namespace velmora
