#pragma once
// The task planner's state and rules: planning one task (its planned day,
// due date and a reminder with its day, time and zone, optionally following
// the planned day) or several at once (the planned day only). It works on
// copies of the first task's planning and reminder chips; nothing reaches
// the library before apply(), which records one step through the store.
//
// Days picked or typed are days of the environment's calendar; the reminder
// lives in its own zone (the one it opened with, else the current one): its
// day, its typed time and the zone it is written with. A typed date or time
// that does not read gives the messages below; a new or changed reminder
// must lie in the future, while an unchanged one can always be applied
// again. A reminder whose chip left the task's text since the planner opened
// becomes the task's own reminder rather than vanishing.
//
// Every change reports through `changed`. GUI thread only.

#include "core/dates/DateEnvironment.h"
#include "core/dates/DateMention.h"
#include "core/foundation/Timestamp.h"
#include "core/tasks/TaskDay.h"
#include "core/tasks/TaskPlanning.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace velmora {

class AppStore;

inline const QString kPlannerDateMessage = QStringLiteral("Enter a date, such as tomorrow or 12 October.");
inline const QString kPlannerTimeMessage = QStringLiteral("Choose a future reminder time, such as 9am or 14:30.");
inline const QString kPlannerClearedReminderNotice =
    QStringLiteral("Clearing the planned day also turns off its reminder.");
inline const QString kPlannerOrderNotice = QStringLiteral("The planned day is after the due date.");

class TaskPlannerState {
public:
  enum class Field { planned = 0, due = 1, reminder = 2 };

  TaskPlannerState(AppStore& store, std::vector<QString> ids, DateEnvironment dates);

  // ---- what the form shows ----
  const std::vector<QString>& ids() const { return ids_; }
  bool severalTasks() const { return ids_.size() >= 2; }
  // "Plan task", or "Plan 3 tasks".
  QString title() const;
  const TaskPlanning& planning() const { return planning_; }
  const std::vector<DateMention>& inlineReminders() const { return inline_; }
  Field field() const { return field_; }
  Timestamp month() const { return month_; }
  const QString& query() const { return query_; }
  const std::optional<QString>& error() const { return error_; }
  bool invalidDate() const { return invalidDate_; }
  bool invalidTime() const { return invalidTime_; }
  const QString& time() const { return time_; }
  bool reminderEnabled() const { return reminderEnabled_; }
  Timestamp reminderDate() const { return reminderDate_; }
  const std::optional<QString>& inlineID() const { return inlineID_; }
  // A zone database id, never empty.
  const QString& reminderZone() const { return reminderZone_; }
  bool removedFollowingReminder() const { return removedFollowingReminder_; }
  // The day the date controls show as chosen for the current field.
  std::optional<TaskDay> chosen() const;
  // The reminder's day, read in its zone.
  TaskDay reminderDay() const;
  // The zone's abbreviation at the reminder's moment, else its id.
  QString zoneLabel() const;
  // The label of a day ("Today", "12 Oct").
  QString dayLabel(const TaskDay& day) const;
  // "The planned day is after the due date." applies.
  bool plannedAfterDue() const;
  // Apply would write something: a writable library and an available to-do.
  bool canApply() const;
  const DateEnvironment& dates() const { return dates_; }

  // ---- what the controls do ----
  void select(std::optional<TaskDay> day);
  // The segments: 0 the planned day, 1 the due date.
  void setField(Field field);
  void backToPlan();
  void chooseReminderDay();
  void typeDate(const QString& text);
  void typeTime(const QString& text);
  void setReminderEnabled(bool enabled);
  void setFollowsPlan(bool follows);
  void pickReminder(const QString& chipID);
  // The calendar shows another month.
  void browseMonth(Timestamp month);
  // Reads a typed date into the current field; false (with its message)
  // when it names none.
  bool parse();
  // Checks and writes; true when the planner is done and closes.
  bool apply();

  std::function<void()> changed = [] {};

private:
  DateCalendar current() const { return dates_.currentCalendar(); }
  DateCalendar zoneCalendar() const { return dates_.calendar(reminderZone_); }
  Timestamp noonIn(const TaskDay& day, const DateCalendar& calendar) const;
  QString hourMinute(Timestamp moment, const DateCalendar& calendar) const;
  std::optional<Timestamp> reminderMoment() const;
  void clearMessages();
  void loadChip(const DateMention& chip);

  AppStore& store_;
  std::vector<QString> ids_;
  DateEnvironment dates_;

  TaskPlanning planning_;
  std::vector<DateMention> inline_;
  Field field_ = Field::planned;
  Timestamp month_;
  QString query_;
  std::optional<QString> error_;
  bool invalidDate_ = false;
  bool invalidTime_ = false;
  QString time_;
  bool reminderEnabled_ = false;
  Timestamp reminderDate_;
  std::optional<QString> inlineID_;
  QString reminderZone_;
  bool removedFollowingReminder_ = false;
};

} // namespace velmora
