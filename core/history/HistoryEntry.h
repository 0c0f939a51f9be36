#pragma once
// One undoable step of the library: for each map of the library, the records
// that differ between the value before the step and the value after it, with
// the step's name, its coalescing key, when it was made and last traversed,
// what the window showed and the text selection on either side, and the id
// under which the activity ledger records it.
//
// Entries made by historyEntryBetween or by merging keep every change list
// sorted by key (compareText) with each key once, and `blockLocations`
// present. A default-constructed entry has no activity id: only
// historyEntryBetween draws a new one, so a decoded entry never gains one.
//
// A step that only retyped parts of table cells holds those cells in `cells`
// rather than the table blocks in `blocks` (see CellChange.h); a block is
// named in at most one of the two lists.
//
// isEmpty() looks at the change lists only; an entry whose sole content is a
// label, a session or a selection is empty.
//
// JSON: "label", "time" and the arrays "thoughts", "blocks", "connections",
// "workspaces", "trashBlocks" always written (empty too) and required; every
// other key written only when present ("blockLocations": [] when present and
// empty) and read as absent when missing or null. Arrays keep their stored
// order both ways. "cells" is written only when it holds changes and read
// as empty when missing (entries stored before it existed).

#include "core/foundation/JsonCodingFwd.h"
#include "core/foundation/Timestamp.h"
#include "core/history/CellChange.h"
#include "core/history/ObjectChange.h"
#include "core/history/WritingSelection.h"
#include "core/model/AppSession.h"
#include "core/model/Block.h"
#include "core/model/BlockLocation.h"
#include "core/model/Connection.h"
#include "core/model/Thought.h"
#include "core/model/Workspace.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmora {

struct HistoryEntry {
  std::optional<QString> activityOperationID;
  QString label;
  // Entries with equal keys made in quick succession merge; absent never merges.
  std::optional<QString> coalescingKey;
  Timestamp time;
  std::optional<Timestamp> traversedAt;
  std::optional<AppSession> sessionBefore;
  std::optional<AppSession> sessionAfter;
  std::optional<WritingSelection> writingSelectionBefore;
  std::optional<WritingSelection> writingSelectionAfter;
  std::vector<ObjectChange<Thought>> thoughts;
  std::vector<ObjectChange<Block>> blocks;
  std::vector<ObjectChange<Connection>> connections;
  std::vector<ObjectChange<Workspace>> workspaces;
  std::vector<ObjectChange<Timestamp>> trashBlocks;
  std::optional<std::vector<ObjectChange<BlockLocation>>> blockLocations;
  std::vector<CellChange> cells;

  bool isEmpty() const {
    return thoughts.empty() && blocks.empty() && connections.empty() && workspaces.empty() && trashBlocks.empty() &&
           (!blockLocations || blockLocations->empty()) && cells.empty();
  }

  friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
};

template <>
struct JsonCoding<HistoryEntry> {
  static HistoryEntry read(const JsonValue& v);
  static void write(JsonWriter& w, const HistoryEntry& entry);
};

} // namespace velmora
