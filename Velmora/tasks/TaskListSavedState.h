#pragma once
// The task list's state as kept between runs under "taskListState": one
// JSON object with "page" ("Today", "All", "Completed"), "query" and
// "selected" always, and "workspaceID", "scrollID", "todaySort" and
// "allSort" ("dueDate", "recentlyAdded") when set.
//
// Reading is strict: the three required keys present and not null, every
// value of its type, the page and sorts exact (case included); the optional
// keys may be missing or null; unknown keys are ignored. Anything else
// fails the whole value, and then nothing of it is used.

#include "Velmora/store/NavigationSnapshots.h"

#include "core/foundation/JsonCodingFwd.h"
#include "core/foundation/RawStrings.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <string_view>

namespace velmora {

template <>
struct RawStrings<TaskListPage> {
  static constexpr const char* typeName = "TaskListPage";
  static constexpr std::pair<TaskListPage, std::string_view> entries[] = {
      {TaskListPage::today, "Today"}, {TaskListPage::all, "All"}, {TaskListPage::completed, "Completed"}};
};

template <>
struct RawStrings<TaskListSort> {
  static constexpr const char* typeName = "TaskListSort";
  static constexpr std::pair<TaskListSort, std::string_view> entries[] = {
      {TaskListSort::dueDate, "dueDate"}, {TaskListSort::recentlyAdded, "recentlyAdded"}};
};

template <>
struct JsonCoding<TaskListSnapshot> {
  static TaskListSnapshot read(const JsonValue& v);
  static void write(JsonWriter& w, const TaskListSnapshot& snapshot);
};

// None for anything that fails to decode.
std::optional<TaskListSnapshot> decodeTaskListState(QByteArrayView json);
// None when it cannot be encoded (nothing is then written).
std::optional<QByteArray> encodeTaskListState(const TaskListSnapshot& snapshot);

} // namespace velmora
