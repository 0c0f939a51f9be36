/*
 * Picks the headings out of a block list and pushes them into the contents cells of an editor's
 * text. changed tells cheaply whether an edit touches that list, and refresh compares each cell's
 * stored outline with the current headings before it writes.
 */
#include "Velmora/editor/find/ContentsOutlines.h"

#include "Velmora/editor/document/EditorValues.h"

#include <algorithm>

namespace velmora {

namespace {

bool holdsHeading(std::span<const Block> blocks) {
  return std::ranges::any_of(blocks, [](const Block& block) { return isHeading(block.kind); });
}

} // namespace

std::vector<Block> ContentsOutlines::headings(std::span<const Block> blocks) {
  std::vector<Block> found;
  for (const Block& block : blocks)
    if (isHeading(block.kind) && !block.text.isEmpty()) found.push_back(block);
  return found;
}

bool ContentsOutlines::changed(std::span<const Block> before, std::span<const Block> after) {
  // Typing in plain paragraphs ends here, before any block is copied.
  if (!holdsHeading(before) && !holdsHeading(after)) return false;
  return headings(before) != headings(after);
}

int ContentsOutlines::refresh(EditorText& text, std::span<const Block> shown, std::span<const Block> all,
                              const std::function<std::optional<TextRange>(const QString&)>& range) {
  std::optional<std::vector<Block>> listed; // made once, at the first contents block
  int rewritten = 0;
  for (const Block& block : shown) {
    if (block.kind != BlockKind::contents) continue;
    const std::optional<TextRange> found = range(block.id);
    // A block without characters in the text has no cell to update.
    if (!found || found->isEmpty() || found->location >= text.length()) continue;
    const EditorAttributes attributes = text.attributes(found->location);
    const QVariant* value = attributes.find(EditorKey::attachment);
    if (!value || value->metaType() != QMetaType::fromType<EditorObject>()) continue;
    EditorObject object = value->value<EditorObject>();
    // The attachment found must be this very block's cell; another object at that place is left
    // alone.
    if (object.kind != EditorObject::Kind::embeddedBlock || object.block.id != block.id) continue;
    if (!listed) listed = headings(all);
    if (object.outline == *listed) continue;
    object.outline = *listed;
    EditorAttributes cell;
    cell.set(EditorKey::attachment, QVariant::fromValue(object));
    // Only the attachment is passed, over the single character that stands for the block.
    text.addAttributes({found->location, 1}, cell);
    ++rewritten;
  }
  return rewritten;
}

} // namespace velmora
