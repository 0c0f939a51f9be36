/*
 * Picks the one date text a task row shows and sizes the button that carries it. The line comes
 * from the first rule that matches, so the order of the tests is the priority. Labels for due and
 * planned days are cached by day alone although their wording depends on the current date, so
 * dayChanged() has to run when the day turns. Button widths depend only on the text and outlive
 * that reset.
 */
#include "Velmora/tasks/views/TaskDateLines.h"

#include "Velmora/tasks/views/TaskCellLayout.h"

#include "core/tasks/TaskCalendar.h"

#include <algorithm>

namespace velmora {

// Comparisons use `today` while the labels are worded from dates_.now(), so the caller has to keep
// both on the same day.
std::optional<QString> TaskDateLines::line(const TaskRecord& item, std::optional<TaskListPage> page,
                                           const TaskDay& today) {
  const Timestamp now = dates_.now();
  const QTimeZone zone = timeZone(dates_.currentCalendar());
  const QLocale& locale = dates_.locale;
  const std::optional<TaskDay> due = item.block.task ? item.block.task->due : std::nullopt;
  const std::optional<TaskDay> planned = item.block.task ? item.block.task->planned : std::nullopt;
  const bool onToday = page == TaskListPage::today;

  if (onToday) {
    std::optional<TaskDay> earliest = due;
    // Only a strictly earlier planned day replaces the due day, so when both fall on the same past
    // day the row reads "Due".
    if (planned && (!earliest || *planned < *earliest)) earliest = planned;
    if (earliest && *earliest < today)
      return (earliest == due ? QStringLiteral("Due ") : QStringLiteral("Planned ")) +
             earliest->contextLabel(now, zone, locale);
    std::optional<DateMention> first;
    for (const DateMention& reminder : item.reminders())
      if (reminder.dayOffset(now, dates_) == 0 && (!first || reminder.date < first->date)) first = reminder;
    if (first) return first->displayLabel(now, dates_);
  }
  if (due) {
    auto cached = dueLabels_.find(*due);
    if (cached == dueLabels_.end())
      cached = dueLabels_.emplace(*due, QStringLiteral("Due ") + due->contextLabel(now, zone, locale)).first;
    return cached->second;
  }
  // Without a page a planned day is passed over, and on Today a plan for today is too; the row's
  // reminders then get their turn.
  if (planned && page && (!onToday || *planned != today)) {
    auto cached = plannedLabels_.find(*planned);
    if (cached == plannedLabels_.end()) {
      QString label = planned->label(now, zone, locale);
      if (*planned < today) label = QStringLiteral("Planned ") + label;
      cached = plannedLabels_.emplace(*planned, std::move(label)).first;
    }
    return cached->second;
  }
  if (!item.reminders().empty()) return item.dateLabel(now, onToday, dates_);
  return std::nullopt;
}

int TaskDateLines::planWidth(const std::optional<QString>& line) {
  if (!line) return 28;
  auto cached = planWidths_.constFind(*line);
  if (cached != planWidths_.constEnd()) return *cached;
  // Counts real measurements only; a repeated text is answered from the cache above.
  ++measuredWidths_;
  return *planWidths_.insert(*line, datePlanWidth(*line));
}

void TaskDateLines::dayChanged() {
  dueLabels_.clear();
  plannedLabels_.clear();
}

// Only the due day counts: a task merely planned for a past day is not overdue, nor is one due
// today.
bool taskOverdue(const TaskRecord& item, const TaskDay& today) {
  return !item.block.checked && item.block.task && item.block.task->due && *item.block.task->due < today;
}

} // namespace velmora
