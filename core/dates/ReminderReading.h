#pragma once
// What a reminder reads of the library: which marks of a block are reminder
// chips, and the title and body of its notification. Shared by the
// whole-library collection (ScheduledReminder::collect) and the one that
// follows a library's changes (FollowedReminders), so both read alike.

#include "core/dates/DateMention.h"
#include "core/model/Collection.h"

#include <QString>

#include <vector>

namespace velmora::ReminderReading {

// A mark that really is a chip of its text: a date mention over exactly one
// U+FFFC.
const DateMention* chipOf(const TextMark& mark, const QString& text);

// Calls visit(text, marks) for each unit of a block that can hold reminder
// chips: every table cell (row by row), or the block's own text unless it is
// a checked to-do.
template <class F>
void forEachUnit(const Block& block, F&& visit) {
  if (block.kind == BlockKind::table) {
    static const std::vector<TextMark> noMarks;
    for (std::size_t row = 0; row < block.cells.size(); ++row) {
      for (std::size_t column = 0; column < block.cells[row].size(); ++column) {
        const std::vector<TextMark>* marks = &noMarks;
        if (block.cellMarks && row < block.cellMarks->size() && column < (*block.cellMarks)[row].size())
          marks = &(*block.cellMarks)[row][column];
        visit(block.cells[row][column], *marks);
      }
    }
    return;
  }
  if (block.kind == BlockKind::todo && block.checked) return;
  visit(block.text, block.marks);
}

// Whether any unit of the block holds a date mention with its reminder on
// (whatever its moment, and before the chip itself is checked).
bool holdsReminderMarks(const Block& block);

// A task block whose reminders count: an unchecked to-do with planning.
inline bool isOpenTask(const Block& block) {
  return block.kind == BlockKind::todo && !block.checked && block.task;
}

// Whether the block's readable text names another thought by its live title
// (a thought link without a stored title), so that it changes with that one.
bool readsLinkedThoughts(const Block& block);

// The notification's body for a chip in `block`.
QString body(const Collection& library, const Block& block);

// The notification's title for a chip written in `thought`.
QString thoughtTitle(const Collection& library, const Thought& thought);

// The notification's title for a task owned by `owner` (null: none).
QString taskTitle(const Collection& library, const Thought* owner);

} // namespace velmora::ReminderReading
