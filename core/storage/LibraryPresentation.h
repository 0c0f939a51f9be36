#pragma once
// The saved view state of a library: where each document was being read,
// the selected card of each canvas, the canvases that have been shown and the
// folded blocks of each document. Documents are keyed by content key ("t:" +
// thought id or "b:" + block id). Plain values, member-wise equality.
//
// `reading` and `foldedBlocks` hold an entry per document and are
// PersistentMaps (the archive that holds them is copied on every save); the
// per-workspace fields are small ordinary containers. An absent
// `foldedBlocks` is not the same value as an empty one.
//
// JSON (keys are the field names): every non-optional field is required when
// reading, even "visitedCanvases" which defaults to empty in memory;
// "selected" and "foldedBlocks" are written only when present and read as
// absent when missing or null. Integers must be integers ("blockIndex": 1.5
// fails).

#include "core/foundation/JsonCodingFwd.h"
#include "core/foundation/PersistentMap.h"
#include "core/model/ContentRef.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <set>

namespace velmora {

// A place in a document: the block that holds it, that block's position in the
// document when the anchor was taken (the fallback when the block is gone),
// and the distance from the start of the block's text.
struct ReadingAnchor {
  QString blockID;
  std::int64_t blockIndex = 0;
  std::int64_t offset = 0;

  friend bool operator==(const ReadingAnchor&, const ReadingAnchor&) = default;
};

// The caret, the text at the top of the visible area, how far (in points) the
// visible top lay below the top of that line, and whether the document was
// scrolled to its very beginning.
struct ReadingPosition {
  ReadingAnchor caret;
  ReadingAnchor visible;
  double lineOffset = 0;
  bool atTop = false;

  friend bool operator==(const ReadingPosition&, const ReadingPosition&) = default;
};

struct WorkspacePosition {
  std::optional<ContentRef> selected;

  friend bool operator==(const WorkspacePosition&, const WorkspacePosition&) = default;
};

struct LibraryPresentation {
  using Readings = PersistentMap<QString, ReadingPosition>;
  using FoldedBlocks = PersistentMap<QString, std::set<QString>>;

  Readings reading;
  std::map<QString, WorkspacePosition> workspaces;
  std::set<QString> visitedCanvases;
  std::optional<FoldedBlocks> foldedBlocks;

  friend bool operator==(const LibraryPresentation&, const LibraryPresentation&) = default;
};

template <>
struct JsonCoding<ReadingAnchor> {
  static ReadingAnchor read(const JsonValue& v);
  static void write(JsonWriter& w, const ReadingAnchor& anchor);
};

template <>
struct JsonCoding<ReadingPosition> {
  static ReadingPosition read(const JsonValue& v);
  static void write(JsonWriter& w, const ReadingPosition& position);
};

template <>
struct JsonCoding<WorkspacePosition> {
  static WorkspacePosition read(const JsonValue& v);
  static void write(JsonWriter& w, const WorkspacePosition& position);
};

template <>
struct JsonCoding<LibraryPresentation> {
  static LibraryPresentation read(const JsonValue& v);
  static void write(JsonWriter& w, const LibraryPresentation& presentation);
};

} // namespace velmora
