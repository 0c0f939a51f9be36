#pragma once
// The undo and redo stacks of one undo scope, oldest first (the last element
// is the one the next undo or redo takes).
//
// record() is the only way a new step enters: an empty entry is ignored and
// leaves both stacks alone; an entry whose coalescing key equals that of the
// newest undo entry, and whose time is less than kMergeWindow seconds after
// that entry's time (a signed difference, so an earlier time passes), is
// merged into it (see EntryMerge.h); any other entry is appended. After a
// merge or an append only the newest kUndoCapacity undo entries remain and
// the redo stack is emptied. A merge that cancels out leaves an empty newest
// entry on the stack.
//
// The caller writes the "before" writing selection only on `appended`, so that
// undoing a merged burst of typing puts the caret where the burst began.
//
// Undo and redo move entries between the stacks directly (append and remove
// the last element), never merging, trimming or clearing.
//
// JSON: {"undo": [entries], "redo": [entries]}, both always written and
// required; read whole, longer than the capacity included.

#include "core/foundation/JsonCodingFwd.h"
#include "core/history/HistoryEntry.h"

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

enum class Recording { appended, merged, ignored };

template <>
struct RawStrings<Recording> {
  static constexpr const char* typeName = "Recording";
  static constexpr std::pair<Recording, std::string_view> entries[] = {
      {Recording::appended, "appended"}, {Recording::merged, "merged"}, {Recording::ignored, "ignored"}};
};

struct History {
  static constexpr double kMergeWindow = 1.1;
  static constexpr std::size_t kUndoCapacity = 60;

  std::vector<HistoryEntry> undo;
  std::vector<HistoryEntry> redo;

  Recording record(HistoryEntry entry);

  friend bool operator==(const History&, const History&) = default;
};

template <>
struct JsonCoding<History> {
  static History read(const JsonValue& v);
  static void write(JsonWriter& w, const History& history);
};

} // namespace velmora
