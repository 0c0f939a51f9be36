/*
 * Gives the block's chips new ids in place, text marks first and then table cells, noting old to
 * new in one map. The task's link is looked up in that map, so it must be handled after all the
 * chips.
 */
#include "core/dates/DateIdentities.h"

#include "core/foundation/Identifiers.h"

#include <QHash>

namespace velmora {

namespace {

void renewIn(std::vector<TextMark>& marks, QHash<QString, QString>& renewed) {
  for (TextMark& mark : marks) {
    if (!mark.dateMention) continue;
    QString fresh = newIdentifier();
    // Insert before the move below: the old id is the key, and fresh must still hold its text.
    renewed.insert(mark.dateMention->id, fresh);
    mark.dateMention->id = std::move(fresh);
  }
}

} // namespace

void renewDateIdentities(Block& block) {
  QHash<QString, QString> renewed;
  renewIn(block.marks, renewed);
  if (block.cellMarks)
    for (auto& row : *block.cellMarks)
      for (auto& cell : row) renewIn(cell, renewed);
  if (!block.task) return;
  if (block.task->reminder) block.task->reminder->id = newIdentifier();
  if (block.task->followingInlineReminderID) {
    const auto found = renewed.constFind(*block.task->followingInlineReminderID);
    if (found == renewed.constEnd())
      block.task->followingInlineReminderID.reset();
    else
      block.task->followingInlineReminderID = *found;
  }
}

} // namespace velmora
