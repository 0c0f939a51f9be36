/*
 * Files new steps on the undo stack, either merged into the newest entry or appended, and reads
 * and writes both stacks as JSON.
 */
#include "core/history/History.h"

#include "core/foundation/JsonCoding.h"
#include "core/history/EntryMerge.h"

namespace velmora {

namespace {

bool mergesInto(const HistoryEntry& top, const HistoryEntry& entry) {
  // A merge moves the top entry's time forward, so the window slides: steps at 0, 1 and 2 seconds
  // with one key all merge, though the last comes 2 seconds after the first.
  return entry.coalescingKey && top.coalescingKey && *top.coalescingKey == *entry.coalescingKey &&
         entry.time.secondsSince(top.time) < History::kMergeWindow;
}

} // namespace

Recording History::record(HistoryEntry entry) {
  if (entry.isEmpty()) return Recording::ignored;
  Recording outcome = Recording::appended;
  if (!undo.empty() && mergesInto(undo.back(), entry)) {
    mergeLaterEntry(undo.back(), entry);
    outcome = Recording::merged;
  } else {
    undo.push_back(std::move(entry));
  }
  // With 61 entries, the oldest one goes.
  if (undo.size() > kUndoCapacity) undo.erase(undo.begin(), undo.end() - std::ptrdiff_t(kUndoCapacity));
  redo.clear();
  return outcome;
}

History JsonCoding<History>::read(const JsonValue& v) {
  return {v.required<std::vector<HistoryEntry>>("undo"), v.required<std::vector<HistoryEntry>>("redo")};
}

void JsonCoding<History>::write(JsonWriter& w, const History& history) {
  w.beginOrderedObject();
  // In key order, so the writer has nothing to reorder.
  w.field("redo", history.redo);
  w.field("undo", history.undo);
  w.endObject();
}

} // namespace velmora
