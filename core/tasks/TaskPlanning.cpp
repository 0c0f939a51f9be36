/*
 * Keeps a task's own reminder in step with its planned day, and maps the task data to JSON and
 * back. setPlan() stores the day first and then, if the reminder follows it, reads the reminder's
 * hour and minute in its own zone and sets them on the new day. Inline chips are not touched here.
 */
#include "core/tasks/TaskPlanning.h"

#include "core/foundation/JsonRecord.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace velmora {

void TaskPlanning::setPlan(std::optional<TaskDay> day) {
  planned = day;
  if (!reminderFollowsPlan) return;
  // With no day left to follow, the link goes together with the reminder, so a day planned later
  // starts without either.
  if (!day) {
    reminder.reset();
    reminderFollowsPlan = false;
    return;
  }
  if (!reminder) return;

  const QByteArray zoneID = reminder->timeZoneID.toUtf8();
  const QTimeZone zone = QTimeZone::isTimeZoneIdAvailable(zoneID) ? QTimeZone(zoneID) : QTimeZone::systemTimeZone();
  const QDateTime old =
      QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(reminder->date.unixSeconds() * 1000.0)), zone);
  const QDate newDay(day->year, day->month, day->day);
  // The plan is already stored by now, so a day such as 30 February is kept as the plan while the
  // reminder stays at its old time.
  if (!newDay.isValid()) return;
  const QDateTime moved(newDay, QTime(old.time().hour(), old.time().minute()), zone);
  if (!moved.isValid()) return;
  reminder->date = Timestamp::fromUnixSeconds(static_cast<double>(moved.toMSecsSinceEpoch()) / 1000.0);
}

TaskPlanning JsonCoding<TaskPlanning>::read(const JsonValue& v) {
  const JsonRecord r(v);
  // Filled by position in the struct's member order, not the key order write() uses. `planned` and
  // `due` share a type, so swapping them would still compile.
  return {r.required<bool>("standalone"),
          r.optional<Timestamp>("created"),
          r.optional<TaskDay>("planned"),
          r.optional<TaskDay>("due"),
          r.optional<DateMention>("reminder"),
          r.required<bool>("reminderFollowsPlan"),
          r.optional<QString>("followingInlineReminderID"),
          r.optional<Timestamp>("completed")};
}

void JsonCoding<TaskPlanning>::write(JsonWriter& w, const TaskPlanning& p) {
  w.beginObject();
  // In key order, so the writer has nothing to reorder.
  w.optionalField("completed", p.completed);
  w.optionalField("created", p.created);
  w.optionalField("due", p.due);
  w.optionalField("followingInlineReminderID", p.followingInlineReminderID);
  w.optionalField("planned", p.planned);
  w.optionalField("reminder", p.reminder);
  w.field("reminderFollowsPlan", p.reminderFollowsPlan);
  w.field("standalone", p.standalone);
  w.endObject();
}

} // namespace velmora
