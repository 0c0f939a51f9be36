#pragma once
// One recorded activity: who recorded it (device, operation, policy
// generation, and once stored, the device's sequence number and capture
// epoch), what it is about, what happened and when (with the device's time
// zone and its offset at that time), and the titles and context copied at
// recording. Building an event and its id, and storing it, belong to the
// recorders and the ledger.
//
// JSON: keys are the field names. "id", "operationID", "generation",
// "deviceID", "target", "kind", "time", "zone", "offset" and "title" are
// always written and required; every other key is written only when present
// and read as absent when missing or null. Equality compares every field.

#include "core/activity/ActivityKind.h"
#include "core/activity/ActivityTarget.h"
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

  friend bool operator==(const ActivityEvent&, const ActivityEvent&) = default;
};

template <>
struct JsonCoding<ActivityEvent> {
  static ActivityEvent read(const JsonValue& v);
  static void write(JsonWriter& w, const ActivityEvent& event);
};

} // namespace velmora
