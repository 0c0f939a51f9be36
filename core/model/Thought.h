#pragma once
// One document of the library: a title and the ids of its blocks in reading
// order (the blocks live in the library's block map), with the moments it was
// created, last opened and trashed, and the provenance of an imported page.
// Decoding does not check the block ids.
//
// JSON: keys are the field names; "id", "title", "blocks", "created" and
// "opened" always written and required; the optional fields written only when
// present.

#include "core/foundation/JsonCodingFwd.h"
#include "core/foundation/Timestamp.h"
#include "core/import/ImportedSource.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmora {

struct Thought {
  QString id;
  QString title;
  // True when the user chose the title; absent and false both mean automatic.
  std::optional<bool> titleIsUserChosen;
  std::vector<QString> blocks;
  Timestamp created;
  Timestamp opened;
  // Present while the thought is in the trash.
  std::optional<Timestamp> trashed;
  std::optional<ImportedSource> importedSource;

  // A new thought, created and opened now (two readings of the clock).
  static Thought make(QString id, QString title, std::vector<QString> blocks, const Clock& clock) {
    Thought thought;
    thought.id = std::move(id);
    thought.title = std::move(title);
    thought.blocks = std::move(blocks);
    thought.created = clock.now();
    thought.opened = clock.now();
    return thought;
  }

  friend bool operator==(const Thought&, const Thought&) = default;
};

template <>
struct JsonCoding<Thought> {
  static Thought read(const JsonValue& v);
  static void write(JsonWriter& w, const Thought& thought);
};

} // namespace velmora
