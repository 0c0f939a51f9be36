#pragma once
// Places in an editor's text as block anchors, which survive re-rendering
// and reopening: the block that holds the place, that block's position
// among all of the editor's blocks (folded ones included) and the UTF-16
// offset from the start of its paragraph.
//
// - readingAnchor(): the index is clamped to the text; inside the text the
//   block is the one whose paragraph holds the index, at the very end the
//   last shown block. None without a text view, blocks or a block there.
// - location(): the block by id, or (when that id is gone) the block now at
//   the anchor's position with the offset taken as 0; the offset is kept
//   within the block's text (never past it into the next block) and moved
//   back to the start of the character it falls inside (an emoji, a letter
//   with combining marks). A block hidden in a folded section resolves to
//   the start of the nearest earlier block that shows. 0 without a view or
//   blocks.

#include "core/storage/LibraryPresentation.h"

#include <QtGlobal>

#include <optional>

namespace velmora {

class BlockEditorCoordinator;

std::optional<ReadingAnchor> readingAnchor(const BlockEditorCoordinator& editor, qsizetype index);
qsizetype location(const BlockEditorCoordinator& editor, const ReadingAnchor& anchor);

} // namespace velmora
