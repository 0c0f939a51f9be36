/*
 * Builds blocks, cards, thoughts and workspaces from short literals and stores them in a
 * collection directly, without the edits under test. The block and card makers only return values,
 * while the functions that add something write to the library they are given.
 */
#pragma once
// Small libraries for the task tests: thoughts of blocks built in a line.

#include "core/model/Collection.h"
#include "core/model/Workspace.h"

#include <QString>

#include <initializer_list>
#include <optional>

namespace velmora::testing {

inline Block todo(const char* id, const char* text, std::int64_t indent = 0) {
  // Ids are read as Latin-1 and texts as UTF-8, so only texts can hold characters beyond Latin-1.
  return Block::make(QString::fromLatin1(id), BlockKind::todo, QString::fromUtf8(text), {}, false, indent);
}

inline Block paragraph(const char* id, const char* text, std::int64_t indent = 0) {
  return Block::make(QString::fromLatin1(id), BlockKind::paragraph, QString::fromUtf8(text), {}, false, indent);
}

inline Block standalone(const char* id, const char* text, std::optional<Timestamp> created) {
  Block block = todo(id, text);
  block.task = TaskPlanning::make(true, created);
  return block;
}

// Adds the blocks and a thought listing their ids (and `dangling` ids
// listed after the block at that position, which name no block).
inline void addThought(Collection& library, const char* id, Timestamp created, std::initializer_list<Block> blocks,
                       const char* title = "") {
  Thought thought;
  thought.id = QString::fromLatin1(id);
  thought.title = QString::fromUtf8(title);
  thought.created = created;
  thought.opened = created;
  for (const Block& block : blocks) {
    thought.blocks.push_back(block.id);
    library.blocks.set(block.id, block);
    // The id is already in the list, so size minus one is its position: 0 for the first block. The
    // index must be present when there are blocks to add.
    library.blockLocations->set(block.id,
                                BlockLocation{thought.id, static_cast<std::int64_t>(thought.blocks.size()) - 1});
  }
  library.thoughts.set(thought.id, thought);
}

// Stores the block alone: no thought lists it and it gets no location.
inline void addBlock(Collection& library, const Block& block) {
  library.blocks.set(block.id, block);
}

inline Card keptCard(ContentRef ref, bool kept = true, bool suggested = false) {
  Card card;
  card.ref = std::move(ref);
  card.kept = kept;
  card.suggested = suggested;
  return card;
}

inline void addWorkspace(Collection& library, const char* id, std::vector<Card> cards, bool trashed = false) {
  Workspace workspace;
  workspace.id = QString::fromLatin1(id);
  workspace.cards = std::move(cards);
  // Trashed is a time, not a flag, so having one set is what marks the workspace.
  if (trashed) workspace.trashed = Timestamp{1};
  library.workspaces.set(workspace.id, workspace);
}

} // namespace velmora::testing
