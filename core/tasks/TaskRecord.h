#pragma once
// One row of the task list: a to-do block with where it comes from (its
// thought, that thought's name and creation, its place in the thought's
// list), the to-dos that enclose it and the workspaces it is kept on. Rows
// are derived from the library (TaskCatalog) and never stored.
//
// The date questions a row answers read days in the environment's zone and
// a reminder's day in the reminder's own zone.

#include "core/dates/DateEnvironment.h"
#include "core/dates/DateMention.h"
#include "core/foundation/Timestamp.h"
#include "core/model/Block.h"
#include "core/tasks/TaskDay.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora {

struct TaskRecord {
  Block block;
  // The task's words as its row shows them: chips read as their titles and
  // dates (plainText in the library).
  QString text;
  // The thought whose list holds the block; none for a standalone task.
  std::optional<QString> sourceID;
  std::optional<QString> sourceName;
  // The thought's creation; without one the task's own, else the distant past.
  Timestamp sourceCreated;
  // Index in the thought's list, dangling ids counted; 0 without a thought.
  std::int64_t position = 0;
  // The words of the nearest enclosing to-do, read as `text` is.
  std::optional<QString> parent;
  QSet<QString> workspaces;
  // Enclosing to-dos, outermost first.
  std::vector<QString> ancestorIDs;
  // Listed only to show the context of a matching descendant.
  bool isContext = false;

  const QString& id() const { return block.id; }

  // The task's own reminder, then its inline chips, those with the reminder on.
  std::vector<DateMention> reminders() const;

  // Planned or due on or before today, or a reminder on its own today.
  bool isToday(Timestamp now, const TaskDay& today, const DateEnvironment& environment) const;

  // "Due " and the due day; else the planned day ("Planned " before it when
  // past), unless it is today on the Today page; else the label of the first
  // reminder from today on; else none.
  std::optional<QString> dateLabel(Timestamp now, bool inToday, const DateEnvironment& environment) const;

  friend bool operator==(const TaskRecord&, const TaskRecord&) = default;
};

} // namespace velmora
