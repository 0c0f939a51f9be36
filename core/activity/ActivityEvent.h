#pragma once
// One recorded activity: who recorded it (device, operation, policy
// generation, and once stored, the device's sequence number and capture
// epoch), what it is about, what happened and when (with the device's time
// zone and its offset at that time), and the titles and context copied at
// recording. Storing it (sequence, capture epoch, the id's last part) belongs
// to the ledger.
//
// make() is the one way recorders build an event: the id is the operation id,
// the target's text id, the kind, the task part (empty when there is none)
// and the local day number, joined by "/". The day number counts days since
// 1970 in the recording zone: (seconds since 1970 + offset) / 86400, rounded
// towards negative infinity. Titles are cut to their first 320 characters
// (grapheme clusters).
//
// JSON: keys are the field names. "id", "operationID", "generation",
// "deviceID", "target", "kind", "time", "zone", "offset" and "title" are
// always written and required; every other key is written only when present
// and read as absent when missing or null. Equality compares every field.

#include "core/activity/ActivityKind.h"
#include "core/activity/ActivityTarget.h"
#include "core/activity/DayCalendar.h"
#include "core/foundation/JsonCodingFwd.h"
#include "core/foundation/Timestamp.h"
#include "core/tasks/TaskDay.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora {

struct ActivityEvent {
  // Longest stored title, task title and workspace title, in characters.
  static constexpr int kTitleLimit = 320;

  QString id;
  std::optional<std::int64_t> sequence;
  std::optional<QString> captureEpoch;
  QString operationID;
  QString generation;
  QString deviceID;
  ActivityTarget target;
  ActivityKind kind = ActivityKind::opened;
  Timestamp time;
  QString zone;
  // Seconds east of GMT of `zone` at `time`.
  std::int64_t offset = 0;
  QString title;
  std::optional<QString> taskID;
  std::optional<TaskDay> scheduledDay;
  std::optional<QString> previousTitle;
  std::optional<QString> taskTitle;
  std::optional<QString> workspaceID;
  std::optional<QString> workspaceTitle;
  std::optional<std::vector<QString>> members;
  std::optional<QString> reverses;

  // A new event, not yet stored: zone and offset from `calendar` at `time`;
  // the id's task part is `taskID`; every field not named is absent.
  static ActivityEvent make(QString operationID, QString generation, QString deviceID, ActivityTarget target,
                            ActivityKind kind, QStringView title, Timestamp time, const DayCalendar& calendar,
                            std::optional<QString> taskID = std::nullopt,
                            std::optional<QString> taskTitle = std::nullopt,
                            std::optional<QString> reverses = std::nullopt);

  friend bool operator==(const ActivityEvent&, const ActivityEvent&) = default;
};

// The first 320 characters of a title.
QString cutActivityTitle(QStringView title);

// Days since 1970-01-01 of the local day `time` falls on at `offset`.
std::int64_t localDayNumber(Timestamp time, std::int64_t offset);

// The id an event is built with (before the ledger extends it).
QString activityEventID(QStringView operationID, const ActivityTarget& target, ActivityKind kind, QStringView taskPart,
                        Timestamp time, std::int64_t offset);

template <>
struct JsonCoding<ActivityEvent> {
  static ActivityEvent read(const JsonValue& v);
  static void write(JsonWriter& w, const ActivityEvent& event);
};

} // namespace velmora
