/*
 * Orders, applies and serialises changes to single cells. A change names its block by key and its
 * cell by row and column, and carries the text before and after, so one record serves both
 * directions of traversal.
 */
#include "core/history/CellChange.h"

#include "core/foundation/JsonCoding.h"
#include "core/foundation/TextOrder.h"

#include <algorithm>

namespace velmora {

void sortCellChanges(std::vector<CellChange>& changes) {
  // Stable, so changes to the same cell keep their relative order.
  std::stable_sort(changes.begin(), changes.end(), [](const CellChange& a, const CellChange& b) {
    if (a.key != b.key) return textLess(a.key, b.key);
    return std::pair(a.at.row, a.at.column) < std::pair(b.at.row, b.at.column);
  });
}

Block withCellChanges(Block block, const std::vector<CellChange>& changes, Traversal direction) {
  for (const CellChange& change : changes)
    if (change.key == block.id && cellText(block, change.at))
      block = cellWith(std::move(block), change.at, toSide(change, direction));
  return block;
}

CellChange JsonCoding<CellChange>::read(const JsonValue& v) {
  const auto index = [&](std::string_view key) {
    const std::int64_t value = v.required<std::int64_t>(key);
    // Tested before the cast, which would turn -1 into the largest size_t.
    if (value < 0) v.fail(QStringLiteral("A cell's place is never negative."));
    return static_cast<std::size_t>(value);
  };
  CellChange change;
  change.key = v.required<QString>("key");
  change.at = {index("row"), index("column")};
  change.before = v.required<CellText>("before");
  change.after = v.required<CellText>("after");
  return change;
}

void JsonCoding<CellChange>::write(JsonWriter& w, const CellChange& change) {
  w.beginObject();
  // Fields are written in alphabetical order; read looks them up by name.
  w.field("after", change.after);
  w.field("before", change.before);
  w.field("column", static_cast<std::int64_t>(change.at.column));
  w.field("key", change.key);
  w.field("row", static_cast<std::int64_t>(change.at.row));
  w.endObject();
}

} // namespace velmora
