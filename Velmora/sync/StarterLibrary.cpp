/*
 * Recognises a library that holds nothing but one blank, untrashed thought with one plain empty
 * paragraph, and no undo history.
 */
#include "Velmora/sync/StarterLibrary.h"

namespace velmora {

bool isStarterLibrary(const Archive& archive) {
  const Collection& library = archive.collection;
  if (!archive.history.empty() || library.thoughts.size() != 1 || library.blocks.size() != 1 ||
      !library.connections.empty() || !library.workspaces.empty() || !library.trashBlocks.empty())
    return false;
  // The size checks above guarantee that each visitor runs exactly once, so the second can narrow
  // the first one's result.
  bool starter = false;
  library.thoughts.forEach(
      [&](const QString&, const Thought& thought) { starter = thought.title.isEmpty() && !thought.trashed; });
  library.blocks.forEach([&](const QString&, const Block& block) {
    starter = starter && block.kind == BlockKind::paragraph && block.text.isEmpty() && block.marks.empty() &&
              block.indent == 0 && block.cells.empty();
  });
  return starter;
}

} // namespace velmora
