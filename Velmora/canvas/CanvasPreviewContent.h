#pragma once
// Which blocks a card's preview shows: at most twelve, in writing order, and
// whether the writing goes on after them. Pure rules of the library value,
// so they may also run off the GUI thread.

#include "core/model/Block.h"
#include "core/model/Collection.h"
#include "core/model/ContentRef.h"

#include <vector>

namespace velmora {

struct CanvasPreviewContent {
  static constexpr int kBlockLimit = 12;

  std::vector<Block> blocks;
  bool hasMore = false;

  // From a writing's ordered blocks: trailing empty paragraphs go (never the
  // first block), then at most twelve are kept.
  static CanvasPreviewContent fromPrepared(std::vector<Block> blocks);
  // From a card's content: a block alone (nothing when it is gone), or a
  // thought's blocks that exist and are not in the Trash, at most twelve.
  static CanvasPreviewContent of(const ContentRef& ref, const Collection& library);

  friend bool operator==(const CanvasPreviewContent&, const CanvasPreviewContent&) = default;
};

} // namespace velmora
