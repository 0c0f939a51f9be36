/*
 * Carries out duplicating, moving and trashing of whole blocks, each as one history step. An
 * action first asks mayChangeBlocks(), widens the given ids with expandedSelection() and captures
 * the selection before anything changes. Duplicates and moves within the writing then build a new
 * block list, which goes through settled() and renderAndPersist(). Moving to another thought and
 * trashing change a copy of the whole archive instead, and commitLibraryChange() shows and commits
 * it. batchMoveBoundary() changes nothing and only works out a target for a move.
 */
#include "Velmora/editor/BlockActions.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/WritingTrashChange.h"

#include "core/foundation/Identifiers.h"
#include "core/history/EntryComputation.h"
#include "core/model/Availability.h"
#include "core/model/BlockMoves.h"
#include "core/model/TaskMetadata.h"
#include "core/model/Trash.h"
#include "core/model/WritingStructure.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace velmora::BlockActions {

namespace {

// Callers pass true for `refusedInTaskRows` when the action must not run during task editing;
// moveBlocks() passes false and stays available there.
bool mayChangeBlocks(const BlockEditorCoordinator& editor, bool refusedInTaskRows) {
  if (!editor.canEditBlockControls()) return false;
  return !(refusedInTaskRows && editor.taskEditing);
}

// A copied block shares no date chip (and so no reminder) with its source.
void renewDateIdentities(Block& block) {
  // Maps each old chip id to one new id for this block. If two marks carry `a`, both get the same
  // new id, and a task reminder that refers to `a` is pointed to it below, so the links inside the
  // copy hold.
  QHash<QString, QString> renewed;
  const auto renew = [&](std::vector<TextMark>& marks) {
    for (TextMark& mark : marks) {
      if (!mark.dateMention) continue;
      auto found = renewed.find(mark.dateMention->id);
      if (found == renewed.end()) found = renewed.insert(mark.dateMention->id, newIdentifier());
      mark.dateMention->id = *found;
    }
  };
  renew(block.marks);
  if (block.cellMarks)
    for (auto& row : *block.cellMarks)
      for (auto& cell : row) renew(cell);
  if (!block.task) return;
  TaskPlanning& task = *block.task;
  if (task.followingInlineReminderID) {
    if (const auto found = renewed.constFind(*task.followingInlineReminderID); found != renewed.constEnd())
      task.followingInlineReminderID = *found;
  }
  if (task.reminder) {
    if (const auto found = renewed.constFind(task.reminder->id); found != renewed.constEnd())
      task.reminder->id = *found;
  }
}

// Folded content put back, task data settled against the library.
std::vector<Block> settled(const BlockEditorCoordinator& editor, std::vector<Block> blocks) {
  // Folded content goes back before the task data is settled, so the settling sees the full list
  // that is about to be shown and persisted.
  if (!editor.collapsedBlocks().isEmpty())
    blocks = WritingStructure::retainingFoldedContent(std::move(blocks), editor.lastBlocks(), editor.collapsedBlocks());
  AppStore& store = editor.store();
  return preservingTaskMetadata(store.archive().collection, std::move(blocks), store.clock().now(), true);
}

// Shows `blocks` and persists them as one step; `select` then sets the
// selection the step ends with.
template <class Select>
void renderAndPersist(BlockEditorCoordinator& editor, std::vector<Block> blocks, const QString& label,
                      const std::optional<WritingSelection>& before, Select&& select) {
  // A copy, taken before render() changes the editor's list, since persist() needs the state on
  // both sides of the step.
  const std::vector<Block> previous = editor.lastBlocks();
  const bool rendered = editor.render(std::move(blocks), true, {}, true);
  // Runs before the persist so that the captured after-selection is the one set here. It runs even
  // if render() returns false; then nothing is persisted.
  select();
  if (rendered)
    editor.persist(editor.lastBlocks(), previous, label, false,
                   WritingEditSelections{before, editor.captureWritingSelection()});
}

// Commits a change of the library made outside the writing's own list: the
// editor shows the writing as it then stands, and the step carries the
// selection from before and the one the new text leaves.
void commitLibraryChange(BlockEditorCoordinator& editor, Archive next, const QString& label,
                         const std::optional<WritingSelection>& before) {
  AppStore& store = editor.store();
  // Comes before the entry is computed, so whatever it changes in `next` falls into the same
  // history step.
  store.neighbours().contentOperations().reconcileChangedSuggestedCards(store.archive().collection, next.collection);
  HistoryEntry entry =
      historyEntryBetween(store.archive().collection, next.collection, label, std::nullopt, store.clock().now());
  // No difference means no step: nothing is shown, noted or committed.
  if (entry.isEmpty()) return;
  // The render must come before the commit, which moves `next` away, and before the
  // after-selection is captured from the new text.
  editor.render(content(next.collection, editor.ref()), true, {}, false);
  entry.writingSelectionBefore = before;
  entry.writingSelectionAfter = editor.captureWritingSelection();
  store.noteKnownWritingChange();
  store.transactions().commit(std::move(next), entry);
  // Read after the commit, so the noted revision is the one the commit left.
  editor.noteShownRevision(store.revisions().collection);
}

} // namespace

void duplicateBlocks(BlockEditorCoordinator& editor, const std::vector<QString>& ids, std::optional<qsizetype> at) {
  if (!mayChangeBlocks(editor, true)) return;
  const std::vector<Block>& blocks = editor.lastBlocks();
  const std::vector<QString> expanded = WritingStructure::expandedSelection(ids, blocks);
  const std::optional<WritingSelection> before = editor.captureWritingSelection();
  if (blocks.empty()) return;
  const QSet<QString> chosen(expanded.begin(), expanded.end());
  std::vector<Block> copies;
  std::optional<qsizetype> lastChosen;
  // Walking the list rather than the ids keeps the copies in document order and takes a block once
  // even if its id was given twice.
  for (qsizetype i = 0; i < static_cast<qsizetype>(blocks.size()); ++i) {
    if (!chosen.contains(blocks[static_cast<std::size_t>(i)].id)) continue;
    copies.push_back(blocks[static_cast<std::size_t>(i)]);
    lastChosen = i;
  }
  if (!lastChosen) return;

  const auto count = static_cast<qsizetype>(blocks.size());
  if (at) {
    // The copies shift together so their shallowest takes the indent of the block they land
    // before. With copies at indents 2 and 3 and a target of 1, the shift is -1 and they become 1
    // and 2. At the end of the list the target is 0.
    const qsizetype position = std::clamp<qsizetype>(*at, 0, count);
    const std::int64_t target = position < count ? blocks[static_cast<std::size_t>(position)].indent : 0;
    const std::int64_t shallowest = std::ranges::min(copies, {}, &Block::indent).indent;
    for (Block& copy : copies) copy.indent += target - shallowest;
  }
  std::vector<QString> copyIDs;
  for (Block& copy : copies) {
    copy.id = newIdentifier();
    renewDateIdentities(copy);
    // Settling the task data stamps the copy as created now.
    if (copy.task) copy.task->created.reset();
    copyIDs.push_back(copy.id);
  }
  // Without a position the copies follow the last chosen block: with the blocks at indexes 1 and 3
  // chosen, they start at index 4.
  const qsizetype insertAt = std::clamp<qsizetype>(at.value_or(*lastChosen + 1), 0, count);
  std::vector<Block> next = blocks;
  next.insert(next.begin() + insertAt, std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
  renderAndPersist(editor, settled(editor, std::move(next)), kDuplicateLabel, before,
                   [&] { editor.selectWritingBlocks(copyIDs); });
}

void duplicateSelectedBlocks(BlockEditorCoordinator& editor) {
  duplicateBlocks(editor, editor.selectedBlockIDs());
}

void moveBlocks(BlockEditorCoordinator& editor, const std::vector<QString>& ids, qsizetype to,
                std::optional<std::int64_t> indent) {
  if (!mayChangeBlocks(editor, false)) return;
  const std::vector<QString> expanded = WritingStructure::expandedSelection(ids, editor.lastBlocks());
  const std::optional<WritingSelection> before = editor.captureWritingSelection();
  std::vector<Block> moved = WritingStructure::moving(editor.lastBlocks(), expanded, to, indent);
  if (moved == editor.lastBlocks()) return;
  renderAndPersist(editor, settled(editor, std::move(moved)), kMoveLabel, before,
                   [&] { editor.selectWritingBlocks(expanded); });
  if (BlockTextView* view = editor.textView()) view->scrollRangeToVisible(editor.selectedRange());
}

std::optional<qsizetype> batchMoveBoundary(const BlockEditorCoordinator& editor, const std::vector<QString>& ids,
                                           bool down) {
  const std::vector<Block>& blocks = editor.lastBlocks();
  const std::vector<BlockRange> subtrees =
      WritingStructure::selectedSubtrees(QSet<QString>(ids.begin(), ids.end()), blocks);
  if (subtrees.empty()) return std::nullopt;
  // Only subtrees that touch move as one batch: with exclusive ends, ranges 2 to 4 and 4 to 6 do,
  // while 2 to 4 and 5 to 6 leave a gap at 4 and give no boundary.
  for (std::size_t i = 1; i < subtrees.size(); ++i)
    if (subtrees[i].begin != subtrees[i - 1].end) return std::nullopt;
  const qsizetype root = down ? subtrees.back().begin : subtrees.front().begin;
  return WritingStructure::siblingMoveBoundary(blocks[static_cast<std::size_t>(root)].id, blocks, down);
}

void moveBlocksToThought(BlockEditorCoordinator& editor, const std::vector<QString>& ids, const QString& thoughtID) {
  if (!mayChangeBlocks(editor, true)) return;
  AppStore& store = editor.store();
  const Collection& library = store.archive().collection;
  const Thought* holder = source(library, editor.ref());
  if (!holder) return;
  const Thought* target = library.thoughts.find(thoughtID);
  if ((target && target->trashed) || thoughtID == holder->id) return;
  const std::vector<QString> expanded = WritingStructure::expandedSelection(ids, editor.lastBlocks());
  const std::optional<WritingSelection> before = editor.captureWritingSelection();
  if (expanded.empty() || !target) return;

  // Changed in a copy, because commitLibraryChange() compares it with the store's archive, which
  // must still be as it was. The qualified call below names the library's function rather than the
  // moveBlocks() of this namespace.
  Archive next = store.archive();
  velmora::moveBlocks(next.collection, expanded, holder->id, thoughtID);
  commitLibraryChange(editor, std::move(next), kMoveLabel, before);
}

// `count` includes nested blocks, as trashBlocks() passes the size of the expanded list: one
// selected block with two nested ones asks about 3 blocks.
RemovalAlert trashBlocksAlert(std::size_t count) {
  RemovalAlert alert;
  alert.message = QStringLiteral("Move %1 %2 to Trash?")
                      .arg(count)
                      .arg(count == 1 ? QStringLiteral("block") : QStringLiteral("blocks"));
  alert.informative = QStringLiteral(
      "This includes nested blocks in the highlighted selection. Undo restores the whole action; the writing and "
      "connections also remain recoverable in Trash.");
  alert.buttons[0] = QStringLiteral("Move to Trash");
  alert.buttons[1] = QStringLiteral("Cancel");
  alert.destructiveButton = 0;
  return alert;
}

namespace {

void trashExpanded(BlockEditorCoordinator& editor, const std::vector<QString>& expanded,
                   const std::optional<WritingSelection>& before) {
  AppStore& store = editor.store();
  Archive next = store.archive();
  const Timestamp now = store.clock().now();
  for (const QString& id : expanded) trashBlock(next.collection, id, now);
  // Workspaces showing what went lay their cards out again.
  arrangeWorkspacesAroundUnavailableCards(next.collection);
  commitLibraryChange(editor, std::move(next), kTrashLabel, before);
}

} // namespace

void trashBlocks(BlockEditorCoordinator& editor, const std::vector<QString>& ids, bool confirming) {
  if (!mayChangeBlocks(editor, true)) return;
  const std::vector<QString> expanded = WritingStructure::expandedSelection(ids, editor.lastBlocks());
  const std::optional<WritingSelection> before = editor.captureWritingSelection();
  if (expanded.empty()) return;
  if (!confirming) {
    trashExpanded(editor, expanded, before);
    return;
  }
  // Once answered, only when the writing is still what was shown.
  editor.whenConfirmed(trashBlocksAlert(expanded.size()), [expanded, before](BlockEditorCoordinator& confirmed) {
    trashExpanded(confirmed, expanded, before);
  });
}

} // namespace velmora::BlockActions
