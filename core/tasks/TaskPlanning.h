#pragma once
// The task data a to-do block carries: whether it stands outside any thought,
// when it was created and completed, its planned and due days, its own
// reminder, and whether that reminder moves with the planned day. Fields are
// independent; only setPlan keeps two of them in step.
//
// JSON: keys are the field names; "standalone" and "reminderFollowsPlan" are
// always written and required, the rest written only when present.

#include "core/dates/DateMention.h"
#include "core/foundation/JsonCodingFwd.h"
#include "core/foundation/Timestamp.h"
#include "core/tasks/TaskDay.h"

#include <QString>

#include <optional>

namespace velmora {

struct TaskPlanning {
  bool standalone = false;
  std::optional<Timestamp> created;
  std::optional<TaskDay> planned;
  std::optional<TaskDay> due;
  std::optional<DateMention> reminder;
  bool reminderFollowsPlan = false;
  // The id of the inline date chip of the same block that the reminder follows.
  std::optional<QString> followingInlineReminderID;
  std::optional<Timestamp> completed;

  // Every other field at its default: absent, and reminderFollowsPlan false.
  static TaskPlanning make(bool standalone, std::optional<Timestamp> created) {
    TaskPlanning planning;
    planning.standalone = standalone;
    planning.created = created;
    return planning;
  }

  // Stores the plan. When the reminder follows the plan it moves to the new
  // day at the same hour and minute (seconds dropped) in its own zone (the
  // system zone when its id names none); clearing the plan then removes it.
  void setPlan(std::optional<TaskDay> day);

  friend bool operator==(const TaskPlanning&, const TaskPlanning&) = default;
};

template <>
struct JsonCoding<TaskPlanning> {
  static TaskPlanning read(const JsonValue& v);
  static void write(JsonWriter& w, const TaskPlanning& planning);
};

} // namespace velmora
