#pragma once
// The date line of a task row (the title of its plan button) and the width
// of that button, with the label caches the table keeps: due and planned
// labels per day until the day changes, button widths per text for good.
//
// On the Today page what is overdue or was planned for an earlier day comes
// first, then a reminder due today; on every page the due day, then a
// planned day (not today's on Today), then the row's own reminder line.

#ifndef Q_MOC_RUN
#include "Velmora/store/NavigationSnapshots.h"

#include "core/dates/DateEnvironment.h"
#include "core/tasks/TaskDay.h"
#include "core/tasks/TaskRecord.h"
#endif

#include <QHash>
#include <QString>

#include <optional>
#include <unordered_map>

namespace velmora {

class TaskDateLines {
public:
  explicit TaskDateLines(DateEnvironment dates) : dates_(std::move(dates)) {}

  // `page` and `today` are those of the table's input (none before it).
  std::optional<QString> line(const TaskRecord& item, std::optional<TaskListPage> page, const TaskDay& today);
  // 28 without a line, else the measured caption plus its margins.
  int planWidth(const std::optional<QString>& line);
  // Every label is relative to today.
  void dayChanged();

  const DateEnvironment& dates() const { return dates_; }
  int measuredWidths() const { return measuredWidths_; }

private:
  DateEnvironment dates_;
  std::unordered_map<TaskDay, QString> dueLabels_;
  std::unordered_map<TaskDay, QString> plannedLabels_;
  QHash<QString, int> planWidths_;
  int measuredWidths_ = 0;
};

// Whether the plan button shows the overdue tint: due before today, not done.
bool taskOverdue(const TaskRecord& item, const TaskDay& today);

} // namespace velmora
