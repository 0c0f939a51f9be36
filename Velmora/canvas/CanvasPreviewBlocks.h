#pragma once
// What a card's preview draws of the blocks it is given, and how it reads
// to assistive technology. A canvas shows many previews at once, so each
// draws little: trailing empty paragraphs go (never the first block), at
// most twelve blocks, each text cut to 2,400 characters (what a reader
// takes for one, never half an emoji), a table to its first 16 rows of 8
// cells of 240 characters each. Pure, so it may run off the GUI thread.

#include "core/model/Block.h"

#include <QString>

#include <vector>

namespace velmora {

struct CanvasPreviewBlocks {
  static constexpr int kBlockLimit = 12;
  static constexpr qsizetype kTextLimit = 2400;
  static constexpr std::size_t kTableRows = 16;
  static constexpr std::size_t kTableCells = 8;
  static constexpr qsizetype kCellLimit = 240;

  std::vector<Block> blocks;
  // Something was left out or cut, or the caller said the writing goes on.
  bool omitted = false;

  static CanvasPreviewBlocks of(std::vector<Block> blocks, bool hasMore);

  friend bool operator==(const CanvasPreviewBlocks&, const CanvasPreviewBlocks&) = default;
};

// One line per block: a to-do reads "Completed task" or "Incomplete task",
// then ": " and its text when it has any; any other block its text. With
// nothing to read, "Write a thought…".
QString canvasPreviewLabel(const std::vector<Block>& blocks);

} // namespace velmora
