#include "core/tasks/TaskPlanning.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace velmora {

void TaskPlanning::setPlan(std::optional<TaskDay> day) {
  planned = day;
  if (!reminderFollowsPlan) return;
  if (!day) {
    reminder.reset();
    reminderFollowsPlan = false;
    return;
  }
  if (!reminder) return;

  const QByteArray zoneID = reminder->timeZoneID.toUtf8();
  const QTimeZone zone =
      QTimeZone::isTimeZoneIdAvailable(zoneID) ? QTimeZone(zoneID) : QTimeZone::systemTimeZone();
  const QDateTime old = QDateTime::fromMSecsSinceEpoch(
      static_cast<qint64>(std::floor(reminder->date.unixSeconds() * 1000.0)), zone);
  const QDate newDay(day->year, day->month, day->day);
  if (!newDay.isValid()) return;
  const QDateTime moved(newDay, QTime(old.time().hour(), old.time().minute()), zone);
  if (!moved.isValid()) return;
  reminder->date = Timestamp::fromUnixSeconds(static_cast<double>(moved.toMSecsSinceEpoch()) / 1000.0);
}

TaskPlanning JsonCoding<TaskPlanning>::read(const JsonValue& v) {
  return {v.required<bool>("standalone"),
          v.optional<Timestamp>("created"),
          v.optional<TaskDay>("planned"),
          v.optional<TaskDay>("due"),
          v.optional<DateMention>("reminder"),
          v.required<bool>("reminderFollowsPlan"),
          v.optional<QString>("followingInlineReminderID"),
          v.optional<Timestamp>("completed")};
}

void JsonCoding<TaskPlanning>::write(JsonWriter& w, const TaskPlanning& p) {
  w.beginObject();
  w.field("standalone", p.standalone);
  w.optionalField("created", p.created);
  w.optionalField("planned", p.planned);
  w.optionalField("due", p.due);
  w.optionalField("reminder", p.reminder);
  w.field("reminderFollowsPlan", p.reminderFollowsPlan);
  w.optionalField("followingInlineReminderID", p.followingInlineReminderID);
  w.optionalField("completed", p.completed);
  w.endObject();
}

} // namespace velmora
