/*
 * Turns a TaskListSnapshot into JSON and back. The encode and decode functions hand the work to
 * the JsonCoding read and write pair, which must agree on key names and on which keys are
 * optional, and they turn a failure into an empty result.
 */
#include "Velmora/tasks/TaskListSavedState.h"

#include "core/foundation/JsonCoding.h"
#include "core/foundation/JsonReader.h"
#include "core/foundation/JsonRecord.h"
#include "core/foundation/JsonWriter.h"

#include <algorithm>
#include <vector>

namespace velmora {

TaskListSnapshot JsonCoding<TaskListSnapshot>::read(const JsonValue& v) {
  const JsonRecord r(v);
  TaskListSnapshot snapshot;
  snapshot.page = r.required<TaskListPage>("page");
  snapshot.workspaceID = r.optional<QString>("workspaceID");
  snapshot.query = r.required<QString>("query");
  const auto selected = r.required<std::vector<QString>>("selected");
  // The array becomes a set, so an id listed twice is kept once.
  snapshot.selected = QSet<QString>(selected.begin(), selected.end());
  snapshot.scrollID = r.optional<QString>("scrollID");
  snapshot.todaySort = r.optional<TaskListSort>("todaySort");
  snapshot.allSort = r.optional<TaskListSort>("allSort");
  return snapshot;
}

void JsonCoding<TaskListSnapshot>::write(JsonWriter& w, const TaskListSnapshot& snapshot) {
  std::vector<QString> selected(snapshot.selected.begin(), snapshot.selected.end());
  // A QSet has no fixed order, so the ids are sorted to give the same selection the same JSON: a
  // set holding b and a is written as a, b.
  std::ranges::sort(selected);
  w.beginObject();
  w.field("page", snapshot.page);
  w.optionalField("workspaceID", snapshot.workspaceID);
  w.field("query", snapshot.query);
  w.field("selected", selected);
  w.optionalField("scrollID", snapshot.scrollID);
  w.optionalField("todaySort", snapshot.todaySort);
  w.optionalField("allSort", snapshot.allSort);
  w.endObject();
}

std::optional<TaskListSnapshot> decodeTaskListState(QByteArrayView json) {
  auto decoded = decodeJson<TaskListSnapshot>(json);
  if (!decoded) return std::nullopt;
  return std::move(*decoded);
}

std::optional<QByteArray> encodeTaskListState(const TaskListSnapshot& snapshot) {
  auto encoded = encodeJson(snapshot);
  if (!encoded) return std::nullopt;
  return std::move(*encoded);
}

} // namespace velmora
