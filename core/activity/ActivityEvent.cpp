/*
 * Builds activity events and carries them to and from JSON. make() looks up the zone's offset
 * first, since the day number in the id rests on it, then joins the id and shortens the titles.
 * Reading JSON does none of this: id, offset and titles are taken as written, so a stored event
 * keeps its id even where make() would build another.
 */
#include "core/activity/ActivityEvent.h"

#include "core/foundation/Graphemes.h"
#include "core/foundation/JsonCoding.h"

#include <cmath>

namespace velmora {

QString cutActivityTitle(QStringView title) {
  // left() counts UTF-16 units, so the limit in characters is first turned into a length in units;
  // a plain left(320) could split an emoji.
  return title.left(graphemePrefixLength(title, ActivityEvent::kTitleLimit)).toString();
}

std::int64_t localDayNumber(Timestamp time, std::int64_t offset) {
  // floor matters before 1970: one second before it, at offset 0, gives day -1, where the cast
  // alone would give 0. At 86000 seconds and offset 3600, 89600 / 86400 gives day 1, though GMT is
  // still in day 0.
  return static_cast<std::int64_t>(std::floor((time.unixSeconds() + static_cast<double>(offset)) / 86400.0));
}

QString activityEventID(QStringView operationID, const ActivityTarget& target, ActivityKind kind, QStringView taskPart,
                        Timestamp time, std::int64_t offset) {
  const std::string_view raw = rawString(kind);
  QString id;
  // Only an estimate to save reallocations, with 48 for the separators, the kind and the day
  // number; a longer id still comes out whole.
  id.reserve(operationID.size() + target.rawID.size() + taskPart.size() + 48);
  id += operationID;
  id += u'/';
  id += target.id();
  id += u'/';
  id += QLatin1StringView(raw.data(), static_cast<qsizetype>(raw.size()));
  id += u'/';
  // Without a task this adds nothing, and the id has two slashes in a row before the day number.
  id += taskPart;
  id += u'/';
  id += QString::number(localDayNumber(time, offset));
  return id;
}

ActivityEvent ActivityEvent::make(QString operationID, QString generation, QString deviceID, ActivityTarget target,
                                  ActivityKind kind, QStringView title, Timestamp time, const DayCalendar& calendar,
                                  std::optional<QString> taskID, std::optional<QString> taskTitle,
                                  std::optional<QString> reverses) {
  ActivityEvent event;
  event.offset = calendar.offsetAt(time);
  // Comes before the moves below, because it still reads operationID, target and taskID.
  event.id =
      activityEventID(operationID, target, kind, taskID ? QStringView(*taskID) : QStringView(), time, event.offset);
  event.operationID = std::move(operationID);
  event.generation = std::move(generation);
  event.deviceID = std::move(deviceID);
  event.target = std::move(target);
  event.kind = kind;
  event.time = time;
  event.zone = calendar.zoneID();
  event.title = cutActivityTitle(title);
  event.taskID = std::move(taskID);
  if (taskTitle) event.taskTitle = cutActivityTitle(*taskTitle);
  event.reverses = std::move(reverses);
  return event;
}

ActivityEvent JsonCoding<ActivityEvent>::read(const JsonValue& v) {
  ActivityEvent event;
  event.id = v.required<QString>("id");
  event.sequence = v.optional<std::int64_t>("sequence");
  event.captureEpoch = v.optional<QString>("captureEpoch");
  event.operationID = v.required<QString>("operationID");
  event.generation = v.required<QString>("generation");
  event.deviceID = v.required<QString>("deviceID");
  event.target = v.required<ActivityTarget>("target");
  event.kind = v.required<ActivityKind>("kind");
  event.time = v.required<Timestamp>("time");
  event.zone = v.required<QString>("zone");
  event.offset = v.required<std::int64_t>("offset");
  event.title = v.required<QString>("title");
  event.taskID = v.optional<QString>("taskID");
  event.scheduledDay = v.optional<TaskDay>("scheduledDay");
  event.previousTitle = v.optional<QString>("previousTitle");
  event.taskTitle = v.optional<QString>("taskTitle");
  event.workspaceID = v.optional<QString>("workspaceID");
  event.workspaceTitle = v.optional<QString>("workspaceTitle");
  event.members = v.optional<std::vector<QString>>("members");
  event.reverses = v.optional<QString>("reverses");
  return event;
}

void JsonCoding<ActivityEvent>::write(JsonWriter& w, const ActivityEvent& event) {
  // Keys must match those in read(); a field added on one side only is lost in a round trip.
  w.beginObject();
  w.field("id", event.id);
  w.optionalField("sequence", event.sequence);
  w.optionalField("captureEpoch", event.captureEpoch);
  w.field("operationID", event.operationID);
  w.field("generation", event.generation);
  w.field("deviceID", event.deviceID);
  w.field("target", event.target);
  w.field("kind", event.kind);
  w.field("time", event.time);
  w.field("zone", event.zone);
  w.field("offset", event.offset);
  w.field("title", event.title);
  w.optionalField("taskID", event.taskID);
  w.optionalField("scheduledDay", event.scheduledDay);
  w.optionalField("previousTitle", event.previousTitle);
  w.optionalField("taskTitle", event.taskTitle);
  w.optionalField("workspaceID", event.workspaceID);
  w.optionalField("workspaceTitle", event.workspaceTitle);
  w.optionalField("members", event.members);
  w.optionalField("reverses", event.reverses);
  w.endObject();
}

} // namespace velmora
