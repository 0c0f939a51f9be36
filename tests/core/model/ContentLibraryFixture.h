#pragma once
// Small hand-built libraries for the tests of content operations: thoughts
// named by a letter (with UUID ids, so thought links resolve), blocks by short
// ids, and an index that matches the lists unless a test breaks it on purpose.

#include "core/model/Collection.h"
#include "core/model/LocationIndex.h"

#include <QString>

#include <vector>

namespace velmora::testing {

// "A0000000-0000-4000-8000-000000000000" for 'A': a UUID whose order follows the letter.
inline QString thoughtID(char letter) {
  return QString(QChar(letter)) + QStringLiteral("0000000-0000-4000-8000-000000000000");
}

inline QString thoughtLink(char letter) {
  return QStringLiteral("velmora://thought/") + thoughtID(letter);
}

inline Block paragraph(const char* id, std::int64_t indent = 0) {
  return Block::make(QString::fromLatin1(id), BlockKind::paragraph, QStringLiteral("text"), {}, false, indent);
}

// A paragraph whose text links to the thought.
inline Block linking(const char* id, char target) {
  TextMark mark{0, 4};
  mark.link = thoughtLink(target);
  return Block::make(QString::fromLatin1(id), BlockKind::paragraph, QStringLiteral("link"), {mark});
}

inline Block standaloneTask(const char* id) {
  Block block = Block::make(QString::fromLatin1(id), BlockKind::todo, QStringLiteral("task"));
  block.task = TaskPlanning::make(true, Timestamp{5});
  return block;
}

inline std::vector<QString> ids(std::initializer_list<const char*> names) {
  std::vector<QString> result;
  for (const char* name : names) result.push_back(QString::fromLatin1(name));
  return result;
}

// Stores the blocks and a thought listing them, with a matching index.
inline void addListedThought(Collection& library, char letter, const std::vector<Block>& blocks) {
  Thought thought;
  thought.id = thoughtID(letter);
  thought.title = QString(QChar(letter));
  thought.created = Timestamp{1};
  thought.opened = Timestamp{2};
  for (const Block& block : blocks) {
    if (library.blockLocations)
      library.blockLocations->set(block.id, BlockLocation{thought.id, std::int64_t(thought.blocks.size())});
    thought.blocks.push_back(block.id);
    library.blocks.set(block.id, block);
  }
  library.thoughts.set(thought.id, thought);
}

inline const Thought& thoughtOf(const Collection& library, char letter) {
  return *library.thoughts.find(thoughtID(letter));
}

// A block's location as readers find it: the thought its entry names and,
// when that thought lists the block, its place there (looked for from the
// entry's hint); otherwise the entry as written, where a dropped block stood.
inline BlockLocation foundLocation(const Collection& library, const QString& id) {
  BlockLocation entry = library.blockLocations->value(id);
  if (const Thought* thought = library.thoughts.find(entry.thoughtID))
    if (const std::optional<std::size_t> at = positionNear(thought->blocks, id, entry.index))
      entry.index = std::int64_t(*at);
  return entry;
}

} // namespace velmora::testing
