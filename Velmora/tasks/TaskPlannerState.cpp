/*
 * Edits copies of a task's planning and reminder chips and hands them to the store in one call.
 * Typed text is only stored until it is parsed, a date then going through select() as if picked.
 * The reminder is held in two halves, a moment that supplies the day and a text that supplies the
 * time, joined when apply() needs the result. apply() reads the typed date first, then the
 * reminder, and writes last.
 */
#include "Velmora/tasks/TaskPlannerState.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/TaskOperations.h"

#include "core/dates/DateMentionDraft.h"
#include "core/dates/WallTime.h"
#include "core/foundation/Identifiers.h"
#include "core/foundation/TextTrim.h"
#include "core/model/Availability.h"
#include "core/tasks/TaskCalendar.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>

namespace velmora {

namespace {

// A zone id that names a zone: the given one, else the current one.
QString resolvedZone(const QString& id, const DateEnvironment& dates) {
  const DateCalendar calendar = dates.calendar(id);
  return calendar.zoneID.isEmpty() ? QString::fromUtf8(QTimeZone::systemTimeZoneId()) : calendar.zoneID;
}

// Looked up afresh on each use, as the block may have changed or gone since the planner opened;
// callers handle null.
const Block* blockOf(const AppStore& store, const QString& id) {
  return store.archive().collection.blocks.find(id);
}

} // namespace

TaskPlannerState::TaskPlannerState(AppStore& store, std::vector<QString> ids, DateEnvironment dates)
    : store_(store), ids_(std::move(ids)), dates_(std::move(dates)) {
  const Block* block = ids_.empty() ? nullptr : blockOf(store_, ids_.front());
  planning_ = block && block->task ? *block->task : TaskPlanning{};
  if (block)
    for (const TextMark& mark : block->marks)
      if (mark.dateMention && mark.dateMention->reminder) inline_.push_back(*mark.dateMention);

  // The task's own reminder has precedence. inlineID_ is set here only when a chip supplies the
  // reminder, and apply() uses it to pick where to write.
  std::optional<DateMention> source = planning_.reminder;
  if (!source && !inline_.empty()) source = inline_.front();
  if (!planning_.reminder && !inline_.empty()) inlineID_ = inline_.front().id;
  reminderEnabled_ = source.has_value();
  // Must precede the calls to zoneCalendar(), which reads reminderZone_.
  reminderZone_ = resolvedZone(source ? source->timeZoneID : QString(), dates_);

  const Timestamp now = dates_.now();
  const Timestamp inAnHour = now.adding(3600);
  time_ = source ? hourMinute(source->date, zoneCalendar()) : hourMinute(inAnHour, current());
  if (source)
    reminderDate_ = source->date;
  else
    reminderDate_ = planning_.planned ? noonIn(*planning_.planned, current()) : inAnHour;
  month_ = planning_.planned ? noonIn(*planning_.planned, current()) : now;
}

// ---- what the form shows ----

QString TaskPlannerState::title() const {
  if (!severalTasks()) return QStringLiteral("Plan task");
  return QStringLiteral("Plan %1 tasks").arg(ids_.size());
}

std::optional<TaskDay> TaskPlannerState::chosen() const {
  switch (field_) {
  case Field::planned: return planning_.planned;
  case Field::due: return planning_.due;
  case Field::reminder: return reminderDay();
  }
  return std::nullopt;
}

TaskDay TaskPlannerState::reminderDay() const {
  return taskDay(reminderDate_, zoneCalendar());
}

QString TaskPlannerState::zoneLabel() const {
  const QTimeZone zone(reminderZone_.toUtf8());
  const QString abbreviation = zone.isValid() ? zone.abbreviation(reminderDate_.toDateTime()) : QString();
  return abbreviation.isEmpty() ? reminderZone_ : abbreviation;
}

QString TaskPlannerState::dayLabel(const TaskDay& day) const {
  const DateCalendar calendar = current();
  return day.label(dates_.now(), timeZone(calendar), calendar.locale);
}

bool TaskPlannerState::plannedAfterDue() const {
  return planning_.planned && planning_.due && *planning_.due < *planning_.planned;
}

// One available to-do among several is enough. With no ids the answer is false, which lets apply()
// go on to use ids_.front().
bool TaskPlannerState::canApply() const {
  if (store_.readOnly()) return false;
  const Collection& library = store_.archive().collection;
  return std::ranges::any_of(ids_, [&](const QString& id) {
    const Block* block = library.blocks.find(id);
    return block && block->kind == BlockKind::todo && isAvailable(library, ContentRef::block(id));
  });
}

// Noon stands for a whole day where a moment is stored; a day without one gives the distant past.
Timestamp TaskPlannerState::noonIn(const TaskDay& day, const DateCalendar& calendar) const {
  return noon(day, calendar).value_or(kDistantPast);
}

QString TaskPlannerState::hourMinute(Timestamp moment, const DateCalendar& calendar) const {
  const WallFields fields = WallTime::fields(moment, calendar);
  return QStringLiteral("%1:%2").arg(fields.hour, 2, 10, QLatin1Char('0')).arg(fields.minute, 2, 10, QLatin1Char('0'));
}

// ---- what the controls do ----

void TaskPlannerState::clearMessages() {
  error_.reset();
  invalidDate_ = false;
  invalidTime_ = false;
}

void TaskPlannerState::select(std::optional<TaskDay> day) {
  clearMessages();
  // The picked day replaces typed text. parse() also ends here, so a date once read is not read
  // again.
  query_.clear();
  const auto finish = [&] {
    if (day) month_ = noonIn(*day, current());
    changed();
  };
  switch (field_) {
  case Field::planned: {
    // Read before setPlan(), so the choice rests on the state before the new day.
    const bool following = planning_.reminderFollowsPlan;
    planning_.setPlan(day);
    if (following) {
      // A following reminder has no day without a plan, so it goes off. The explicit changed() is
      // needed because setReminderEnabled() returns silently when nothing switches.
      if (!day) {
        removedFollowingReminder_ = true;
        setReminderEnabled(false);
        changed();
        return;
      }
      // Noon in the reminder's zone keeps reminderDay() on the picked day; the time stays in
      // time_.
      reminderDate_ = noonIn(*day, zoneCalendar());
    }
    break;
  }
  case Field::due: planning_.due = day; break;
  case Field::reminder:
    // Clearing is ignored for the reminder, which keeps its day.
    if (!day) break;
    reminderDate_ = noonIn(*day, zoneCalendar());
    planning_.reminderFollowsPlan = false;
    break;
  }
  finish();
}

void TaskPlannerState::setField(Field field) {
  field_ = field;
  query_.clear();
  // The reminder field gets the planned day's month here; chooseReminderDay() opens on the
  // reminder's own.
  const std::optional<TaskDay>& day = field == Field::due ? planning_.due : planning_.planned;
  month_ = day ? noonIn(*day, current()) : dates_.now();
  clearMessages();
  changed();
}

void TaskPlannerState::browseMonth(Timestamp month) {
  if (month == month_) return;
  month_ = month;
  changed();
}

void TaskPlannerState::backToPlan() {
  field_ = Field::planned;
  month_ = planning_.planned ? noonIn(*planning_.planned, current()) : dates_.now();
  query_.clear();
  changed();
}

void TaskPlannerState::chooseReminderDay() {
  field_ = Field::reminder;
  // The day is read in the reminder's zone but placed at noon in the current calendar, so the
  // month view shows the same date.
  month_ = noonIn(reminderDay(), current());
  query_.clear();
  changed();
}

void TaskPlannerState::typeDate(const QString& text) {
  query_ = text;
  invalidDate_ = false;
  error_.reset();
  changed();
}

void TaskPlannerState::typeTime(const QString& text) {
  time_ = text;
  invalidTime_ = false;
  error_.reset();
  changed();
}

// Does nothing for several tasks, which share only a planned day. When turned on without a planned
// day, the reminder keeps the date it had.
void TaskPlannerState::setReminderEnabled(bool enabled) {
  if (reminderEnabled_ == enabled || severalTasks()) return;
  reminderEnabled_ = enabled;
  if (enabled) {
    if (planning_.planned) {
      reminderDate_ = noonIn(*planning_.planned, zoneCalendar());
      planning_.reminderFollowsPlan = true;
    }
  } else if (field_ == Field::reminder) {
    field_ = Field::planned;
  }
  changed();
}

void TaskPlannerState::setFollowsPlan(bool follows) {
  if (planning_.reminderFollowsPlan == follows) return;
  planning_.reminderFollowsPlan = follows;
  if (follows && planning_.planned) reminderDate_ = noonIn(*planning_.planned, zoneCalendar());
  changed();
}

// The zone is set before the time, since zoneCalendar() depends on it.
void TaskPlannerState::loadChip(const DateMention& chip) {
  reminderDate_ = chip.date;
  reminderZone_ = resolvedZone(chip.timeZoneID, dates_);
  time_ = hourMinute(chip.date, zoneCalendar());
}

void TaskPlannerState::pickReminder(const QString& chipID) {
  if (inlineID_ == chipID) return;
  inlineID_ = chipID;
  const auto chip = std::ranges::find_if(inline_, [&](const DateMention& c) { return c.id == chipID; });
  // An id with no chip in inline_ leaves date, zone and time as they were.
  if (chip != inline_.end()) loadChip(*chip);
  changed();
}

// A blank field counts as read. On failure the text stays in query_ to be corrected; on success
// the day lands in the current field, so with the due date open, "tomorrow" typed on the 11th sets
// the due date to the 12th.
bool TaskPlannerState::parse() {
  if (isBlank(query_)) return true;
  const std::optional<Timestamp> read = DateMentionDraft::parse(query_, current(), dates_.now());
  if (!read) {
    invalidDate_ = true;
    error_ = kPlannerDateMessage;
    changed();
    return false;
  }
  select(taskDay(*read, current()));
  return true;
}

// Joins the day of reminderDate_ with time_ in the reminder's zone. Empty means the time did not
// read or is not in the future; apply() gives both the same message.
std::optional<Timestamp> TaskPlannerState::reminderMoment() const {
  const Block* block = blockOf(store_, ids_.front());
  std::optional<DateMention> existing;
  if (block && inlineID_)
    for (const TextMark& mark : block->marks)
      if (mark.dateMention && mark.dateMention->id == *inlineID_) {
        existing = *mark.dateMention;
        break;
      }
  if (block && !existing && block->task) existing = block->task->reminder;

  const DateCalendar calendar = zoneCalendar();
  const std::optional<Timestamp> parsed = DateMentionDraft::parseTime(time_, calendar, reminderDate_);
  if (!parsed) return std::nullopt;
  // time_ has no seconds, so an unchanged reminder is recognised by its minute and keeps its
  // stored moment: one saved for 09:00:30 and shown as 09:00 comes back as 09:00:30, even when
  // past.
  if (existing) {
    const WallFields a = WallTime::fields(*parsed, calendar);
    const WallFields b = WallTime::fields(existing->date, calendar);
    if (a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute)
      return existing->date;
  }
  if (*parsed > dates_.now()) return parsed;
  return std::nullopt;
}

bool TaskPlannerState::apply() {
  if (!canApply()) return false;
  // Runs before the reminder is read, since a typed planned day also moves a following reminder.
  if (!parse()) return false;
  if (severalTasks()) {
    planTasks(store_, ids_, planning_.planned);
    return true;
  }

  const auto chipInPlanner = [&]() -> DateMention* {
    if (!inlineID_) return nullptr;
    const auto found = std::ranges::find_if(inline_, [&](const DateMention& c) { return c.id == *inlineID_; });
    return found == inline_.end() ? nullptr : &*found;
  };
  if (reminderEnabled_) {
    const std::optional<Timestamp> at = reminderMoment();
    if (!at) {
      invalidTime_ = true;
      error_ = kPlannerTimeMessage;
      changed();
      return false;
    }
    // The chip must still be in the task's text; otherwise the reminder
    // would be written nowhere, so it becomes the task's own.
    const Block* block = blockOf(store_, ids_.front());
    const bool inText = block && inlineID_ && std::ranges::any_of(block->marks, [&](const TextMark& mark) {
                          return mark.dateMention && mark.dateMention->id == *inlineID_;
                        });
    // The edited reminder lands in one place: writing to the chip drops the task's own, and the
    // link to the plan names the chip only if it follows.
    if (DateMention* chip = chipInPlanner(); chip && inText) {
      chip->date = *at;
      chip->reminder = true;
      chip->timeZoneID = reminderZone_;
      planning_.reminder.reset();
      planning_.followingInlineReminderID = planning_.reminderFollowsPlan ? inlineID_ : std::nullopt;
    } else {
      // A reminder the task already has keeps its id; otherwise a new id is made.
      DateMention own = planning_.reminder.value_or(DateMention{newIdentifier(), *at, true, reminderZone_});
      own.date = *at;
      own.reminder = true;
      own.timeZoneID = reminderZone_;
      planning_.reminder = own;
      planning_.followingInlineReminderID.reset();
    }
  } else {
    // Turning off keeps the chip's date and clears only its reminder flag; other chips are left
    // alone.
    planning_.reminderFollowsPlan = false;
    planning_.followingInlineReminderID.reset();
    planning_.reminder.reset();
    if (DateMention* chip = chipInPlanner()) chip->reminder = false;
  }
  updateTaskPlan(store_, ids_.front(), planning_, inline_);
  return true;
}

} // namespace velmora
