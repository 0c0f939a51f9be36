/*
 * Builds the rows in two walks over the library and a sort. The first walk follows each thought's
 * list with a stack of open to-dos and notes where each to-do sits and what encloses it. The notes
 * and the workspaces' cards then give two lookups: the to-dos needed as context, and the
 * workspaces that keep a block or a thought. The second walk visits the blocks themselves, so that
 * standalone to-dos in no list are met too, and joins each with its note. Its steps must keep
 * their order, since the rows read everything collected before.
 */
#include "core/tasks/TaskCatalog.h"

#include "core/foundation/TextOrder.h"
#include "core/foundation/TextTrim.h"
#include "core/model/Availability.h"
#include "core/model/ReadableText.h"

#include <QHash>

#include <algorithm>

namespace velmora::TaskCatalog {

namespace {

// What the first walk learns about one to-do. `thought` points into the library, so a note must
// not outlive it or a change to it.
struct Note {
  const Thought* thought = nullptr;
  std::int64_t index = 0;
  std::optional<QString> parent;
  std::vector<QString> ancestors;
};

bool isTodo(const Collection& library, const Block& block) {
  return block.kind == BlockKind::todo && !library.trashBlocks.contains(block.id);
}

bool isEmptyText(const Block& block) {
  return isBlank(plainText(block));
}

// f(key, value) for every entry of `map`, in its iteration order, a run of
// the map at a time; stops between runs once `cancelled()` says so (a walk of
// a million blocks takes seconds, and whoever cancelled may be waiting for
// the thread). Whether it went through.
template <class Map, class C, class F>
bool forEachUnlessCancelled(const Map& map, const C& cancelled, F&& f) {
  constexpr std::size_t kRuns = 64;
  for (std::size_t run = 0; run < kRuns; ++run) {
    if (cancelled()) return false;
    map.forEachHashedInPart(run, kRuns, [&](std::uint64_t, const auto& key, const auto& value) { f(key, value); });
  }
  // Asks once more, so that a cancel raised during the last run also counts as not finished.
  return !cancelled();
}

} // namespace

std::vector<TaskRecord> records(const Collection& library, const std::optional<QString>& includingEmptyID,
                                const std::atomic<bool>* cancel) {
  // Without a flag the build cannot be cancelled. Relaxed loads are enough because the flag hands
  // over no other data.
  const auto cancelled = [&] { return cancel && cancel->load(std::memory_order_relaxed); };
  // 1. To-dos of thoughts, with their places and enclosing to-dos.
  QHash<QString, Note> notes;
  // The to-dos still open above the current block, with indents strictly rising towards the back;
  // the back is the nearest enclosing one.
  std::vector<const Block*> stack;
  const bool walkedThoughts =
      forEachUnlessCancelled(library.thoughts, cancelled, [&](const QString&, const Thought& thought) {
        stack.clear();
        std::int64_t index = -1;
        for (const QString& id : thought.blocks) {
          // Counted before the lookup, so an id without a block still takes up a place and
          // positions match the thought's own list.
          ++index;
          const Block* block = library.blocks.find(id);
          if (!block) continue;
          while (!stack.empty() && stack.back()->indent >= block->indent) stack.pop_back();
          // Tested after the popping, so other blocks close to-dos without opening any: with a
          // to-do at indent 0, a paragraph at 0 and a to-do at 1, the last has no parent.
          if (!isTodo(library, *block)) continue;
          Note note{&thought, index, std::nullopt, {}};
          if (!stack.empty()) note.parent = plainText(library, *stack.back());
          note.ancestors.reserve(stack.size());
          for (const Block* open : stack) note.ancestors.push_back(open->id);
          // Should two thoughts list the same block, the one walked later replaces the note.
          notes.insert(id, std::move(note));
          stack.push_back(block);
        }
      });
  // Half the notes would make listed to-dos look as if no thought held them, so nothing is
  // returned. A caller tells this from an empty list by its own flag.
  if (!walkedThoughts) return {};

  // 2. Workspaces that keep a card of a block or of a thought.
  QHash<QString, QSet<QString>> blockWorkspaces;
  QHash<QString, QSet<QString>> thoughtWorkspaces;
  library.workspaces.forEach([&](const QString&, const Workspace& workspace) {
    if (workspace.trashed) return;
    for (const Card& card : workspace.cards) {
      if (!card.kept || card.suggested || !isAvailable(library, card.ref)) continue;
      (card.ref.isBlock() ? blockWorkspaces : thoughtWorkspaces)[card.ref.rawID].insert(workspace.id);
    }
  });

  // 3. To-dos that enclose a listed task are listed even when blank.
  QSet<QString> contextIDs;
  for (auto note = notes.cbegin(); note != notes.cend(); ++note) {
    if (note->thought->trashed || note->ancestors.empty()) continue;
    const Block* block = library.blocks.find(note.key());
    if (!block) continue;
    if (isEmptyText(*block) && note.key() != includingEmptyID) continue;
    // The list holds the whole chain, so one pass is enough: with blank A around blank B around
    // "Buy milk", the last adds both A and B.
    for (const QString& id : note->ancestors) contextIDs.insert(id);
  }

  // 4. Rows.
  QHash<QString, QString> names;
  std::vector<TaskRecord> rows;
  const bool walkedBlocks =
      forEachUnlessCancelled(library.blocks, cancelled, [&](const QString& id, const Block& block) {
        if (!isTodo(library, block)) return;
        const bool standalone = block.task && block.task->standalone;
        if (!standalone && id != includingEmptyID && !contextIDs.contains(id) && isEmptyText(block)) return;
        const auto note = notes.constFind(id);
        const bool noted = note != notes.cend();
        if (noted ? note->thought->trashed.has_value() : !standalone) return;

        TaskRecord row;
        row.block = block;
        row.text = plainText(library, block);
        if (noted) {
          const Thought& thought = *note->thought;
          // Display names are worked out once per thought and shared by all its rows.
          auto name = names.constFind(thought.id);
          if (name == names.cend())
            name = names.insert(thought.id, displayName(library, ContentRef::thought(thought.id)));
          row.sourceID = thought.id;
          row.sourceName = *name;
          row.sourceCreated = thought.created;
          row.position = note->index;
          row.parent = note->parent;
          row.ancestorIDs = note->ancestors;
          row.workspaces = thoughtWorkspaces.value(thought.id);
        } else {
          row.sourceCreated = block.task && block.task->created ? *block.task->created : kDistantPast;
        }
        // A card of the block adds to those of its thought; being a set, a workspace that keeps
        // both appears once.
        if (const auto own = blockWorkspaces.constFind(id); own != blockWorkspaces.cend()) row.workspaces.unite(*own);
        rows.push_back(std::move(row));
      });
  if (!walkedBlocks) return {};

  // 5. Base order.
  std::ranges::stable_sort(rows, [](const TaskRecord& a, const TaskRecord& b) {
    if (a.sourceID != b.sourceID) {
      if (!a.sourceID || !b.sourceID) return !a.sourceID;
      if (a.sourceCreated != b.sourceCreated) return a.sourceCreated > b.sourceCreated;
      return compareText(*a.sourceID, *b.sourceID) < 0;
    }
    // Without a thought the positions are all 0, so the creation times below decide. Within one
    // thought the places differ and settle it here.
    if (a.position != b.position) return a.position < b.position;
    if (a.sourceCreated != b.sourceCreated) return a.sourceCreated < b.sourceCreated;
    return compareText(a.id(), b.id()) < 0;
  });
  return rows;
}

} // namespace velmora::TaskCatalog
