/*
 * Answers a row's date questions from its block's task data and inline chips. reminders() gathers
 * the reminders that are switched on, and both isToday() and dateLabel() build on it after looking
 * at the planned and due days. Whether the task is completed plays no part in any of them.
 */
#include "core/tasks/TaskRecord.h"

#include "core/dates/WallTime.h"
#include "core/tasks/TaskCalendar.h"

namespace velmora {

std::vector<DateMention> TaskRecord::reminders() const {
  std::vector<DateMention> found;
  if (block.task && block.task->reminder && block.task->reminder->reminder) found.push_back(*block.task->reminder);
  for (const TextMark& mark : block.marks)
    if (mark.dateMention && mark.dateMention->reminder) found.push_back(*mark.dateMention);
  return found;
}

bool TaskRecord::isToday(Timestamp now, const TaskDay& today, const DateEnvironment& environment) const {
  if (block.task) {
    // Past days count too, so a task planned for the 3rd is still here on the 5th, whereas a
    // reminder counts only on its own day.
    if (block.task->planned && *block.task->planned <= today) return true;
    if (block.task->due && *block.task->due <= today) return true;
  }
  for (const DateMention& reminder : reminders())
    if (reminder.dayOffset(now, environment) == 0) return true;
  return false;
}

std::optional<QString> TaskRecord::dateLabel(Timestamp now, bool inToday, const DateEnvironment& environment) const {
  const DateCalendar calendar = environment.currentCalendar();
  const QTimeZone zone = timeZone(calendar);
  if (block.task && block.task->due)
    return QStringLiteral("Due ") + block.task->due->contextLabel(now, zone, calendar.locale);
  const TaskDay current = taskDay(now, calendar);
  // On the Today page a plan for today falls through, leaving room for a reminder's label.
  if (block.task && block.task->planned && !(inToday && *block.task->planned == current)) {
    const QString label = block.task->planned->label(now, zone, calendar.locale);
    return *block.task->planned < current ? QStringLiteral("Planned ") + label : label;
  }
  // Measured from the start of the day, not from now: at 15:00 a reminder set for 09:00 today can
  // still give the label. On equal times the first found wins, the task's own before its chips.
  const Timestamp start = WallTime::startOfDay(now, calendar);
  std::optional<DateMention> earliest;
  for (const DateMention& reminder : reminders())
    if (reminder.date >= start && (!earliest || reminder.date < earliest->date)) earliest = reminder;
  if (!earliest) return std::nullopt;
  return earliest->displayLabel(now, environment);
}

} // namespace velmora
