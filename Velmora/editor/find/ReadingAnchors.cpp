/*
 * Turns a text index into a block anchor and back. The block is looked up in the shown text, but
 * its position is counted in lastBlocks(), which also holds folded blocks. location() goes by id
 * first, then by position, and falls back to an earlier block when editor.range() has nothing for
 * the one it found.
 */
#include "Velmora/editor/find/ReadingAnchors.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/find/OutlineRules.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace velmora {

std::optional<ReadingAnchor> readingAnchor(const BlockEditorCoordinator& editor, qsizetype index) {
  const BlockTextView* view = editor.textView();
  if (!view || editor.lastBlocks().empty()) return std::nullopt;
  const EditorText& text = view->editorText();
  const qsizetype at = std::clamp<qsizetype>(index, 0, text.length());
  std::optional<QString> id;
  // Only a character carries attributes, so an index at the very end has to take the last
  // projected block instead.
  if (at < text.length())
    id = EditorValueReading::string(text.attributes(at), EditorKey::blockID);
  else if (!editor.projectedBlocks().empty())
    id = editor.projectedBlocks().back().id;
  if (!id) return std::nullopt;
  const std::optional<qsizetype> position = OutlineRules::positionOf(editor.lastBlocks(), *id);
  const std::optional<TextRange> range = editor.range(*id);
  if (!position || !range) return std::nullopt;
  // Index 25 in a block that starts at 20 gives offset 5.
  return ReadingAnchor{*id, *position, std::max<qsizetype>(0, at - range->location)};
}

qsizetype location(const BlockEditorCoordinator& editor, const ReadingAnchor& anchor) {
  const BlockTextView* view = editor.textView();
  const std::vector<Block>& blocks = editor.lastBlocks();
  if (!view || blocks.empty()) return 0;
  const EditorText& text = view->editorText();
  qsizetype position = 0;
  qsizetype offset = anchor.offset;
  if (const std::optional<qsizetype> found = OutlineRules::positionOf(blocks, anchor.blockID)) {
    position = *found;
  } else {
    // The list may have become shorter: index 9 among 4 blocks gives block 3. The offset was
    // measured in another block's text, so it is dropped.
    position = std::clamp<qsizetype>(anchor.blockIndex, 0, qsizetype(blocks.size()) - 1);
    offset = 0;
  }
  if (const std::optional<TextRange> range = editor.range(blocks[std::size_t(position)].id)) {
    const QString paragraph = text.text(*range);
    // Leaves out the closing newline, so offset 9 in "abc" plus newline becomes 3 and stays in
    // this block.
    const qsizetype usable = paragraph.endsWith(u'\n') ? paragraph.size() - 1 : paragraph.size();
    qsizetype inside = std::clamp<qsizetype>(offset, 0, usable);
    inside = std::min(inside, text.length() - range->location);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, paragraph);
    characters.setPosition(inside);
    // With "a" followed by an emoji of two UTF-16 units, offset 2 falls between the halves and
    // moves back to 1.
    if (!characters.isAtBoundary()) inside = std::max<qsizetype>(0, characters.toPreviousBoundary());
    return range->location + inside;
  }
  // Hidden in a folded section: the nearest earlier block that shows.
  for (qsizetype at = position - 1; at >= 0; --at)
    if (const std::optional<TextRange> range = editor.range(blocks[std::size_t(at)].id)) return range->location;
  return 0;
}

} // namespace velmora
