/*
 * Builds the text and buttons of the two removal questions as plain values, without changing the
 * library. Each picks a main sentence from the scope, then adds a paragraph with the nested block
 * count when the reference is a block and the count is above zero.
 */
#include "Velmora/store/WritingRemovalAlerts.h"

#include "core/model/BlockKind.h"
#include "core/model/Trash.h"

namespace velmora {

namespace {

QString blocksWord(qsizetype count) {
  return count == 1 ? QStringLiteral("block") : QStringLiteral("blocks");
}

} // namespace

RemovalAlert moveToTrashAlert(const Collection& library, const WritingRemovalScope& scope) {
  const ContentRef& ref = scope.ref;
  // Null for a thought and for a block without a record; both then get the general sentence that
  // names the title.
  const Block* block = ref.isBlock() ? library.blocks.find(ref.rawID) : nullptr;
  QString text;
  if (block && block->kind == BlockKind::todo)
    text = QStringLiteral("This removes the task from its original writing and every task view. You can restore it "
                          "from Trash.");
  else
    text = QStringLiteral("This removes “") + scope.title +
           QStringLiteral("” from every workspace. You can restore it and its connections from Trash.");
  if (ref.isBlock()) {
    if (const qsizetype nested = nestedBlockCount(library, ref.rawID); nested > 0)
      text += QStringLiteral("\n\nIts ") + QString::number(nested) + QStringLiteral(" nested ") + blocksWord(nested) +
              QStringLiteral(" will move to Trash with it and can be restored together.");
  }
  // The last value is the index of the confirming button: 0 here, 1 in the permanent alert, where
  // Cancel comes first.
  return {QStringLiteral("Move to Trash?"), text, {QStringLiteral("Move to Trash"), QStringLiteral("Cancel")}, 0};
}

RemovalAlert permanentDeletionAlert(const Collection& library, const WritingRemovalScope& scope) {
  const ContentRef& ref = scope.ref;
  QString text = QStringLiteral("“") + scope.title +
                 QStringLiteral("” and its connections will be deleted. This cannot be undone.");
  if (ref.isBlock()) {
    // The branch includes the block itself, hence the minus one: a branch of 3 ids reports 2
    // nested blocks. The cast to a signed type comes before the subtraction, so an empty branch
    // gives -1 and adds no sentence.
    const qsizetype nested = qsizetype(trashedBranchIDs(library, ref.rawID).size()) - 1;
    if (nested > 0)
      text += QStringLiteral("\n\nThis includes its ") + QString::number(nested) + QStringLiteral(" nested ") +
              blocksWord(nested) + QStringLiteral(".");
  }
  return {
      QStringLiteral("Delete permanently?"), text, {QStringLiteral("Cancel"), QStringLiteral("Delete permanently")}, 1};
}

} // namespace velmora
