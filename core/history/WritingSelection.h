#pragma once
// The text selection of an editor, kept in a history entry so that undo and
// redo can put it back: the document (`ref`), the block and UTF-16 offset where
// it starts and the block and offset where it ends, or the blocks selected as
// whole blocks, which take the place of the range when present. Offsets are
// not checked against the text; the editor clamps them when it restores.
//
// JSON: "ref", "first", "start", "last" and "end" always written and required;
// "blocks" written only when present (an empty list as []).

#include "core/foundation/JsonCodingFwd.h"
#include "core/model/ContentRef.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora {

struct WritingSelection {
  ContentRef ref;
  QString first;
  std::int64_t start = 0;
  QString last;
  std::int64_t end = 0;
  std::optional<std::vector<QString>> blocks;

  friend bool operator==(const WritingSelection&, const WritingSelection&) = default;
};

template <>
struct JsonCoding<WritingSelection> {
  static WritingSelection read(const JsonValue& v);
  static void write(JsonWriter& w, const WritingSelection& selection);
};

} // namespace velmora
