/*
 * Converts a library's saved view state to JSON and back, with a read and a write for each struct.
 * The outer struct hands its members to the codings of the inner ones, so a value nests from
 * library to document position to anchor. Each field name is spelled once in read and once in
 * write; the two must stay identical, or a saved state can't be read back.
 */
#include "core/storage/LibraryPresentation.h"

#include "core/foundation/JsonRecord.h"
#include "core/foundation/PersistentMapJson.h"

namespace velmora {

ReadingAnchor JsonCoding<ReadingAnchor>::read(const JsonValue& v) {
  const JsonRecord r(v);
  // The values fill the struct by position. blockIndex and offset have the same type, so swapping
  // them would still compile and silently exchange the two numbers.
  return {r.required<QString>("blockID"), r.required<std::int64_t>("blockIndex"), r.required<std::int64_t>("offset")};
}

void JsonCoding<ReadingAnchor>::write(JsonWriter& w, const ReadingAnchor& anchor) {
  w.beginObject();
  // Already in key order: after "blockI", the capital D sorts before the small n.
  w.field("blockID", anchor.blockID);
  w.field("blockIndex", anchor.blockIndex);
  w.field("offset", anchor.offset);
  w.endObject();
}

ReadingPosition JsonCoding<ReadingPosition>::read(const JsonValue& v) {
  const JsonRecord r(v);
  return {r.required<ReadingAnchor>("caret"), r.required<ReadingAnchor>("visible"), r.required<double>("lineOffset"),
          r.required<bool>("atTop")};
}

void JsonCoding<ReadingPosition>::write(JsonWriter& w, const ReadingPosition& position) {
  w.beginObject();
  // In key order, so the writer has nothing to reorder.
  w.field("atTop", position.atTop);
  w.field("caret", position.caret);
  w.field("lineOffset", position.lineOffset);
  w.field("visible", position.visible);
  w.endObject();
}

WorkspacePosition JsonCoding<WorkspacePosition>::read(const JsonValue& v) {
  return {v.optional<ContentRef>("selected")};
}

void JsonCoding<WorkspacePosition>::write(JsonWriter& w, const WorkspacePosition& position) {
  w.beginObject();
  // With nothing selected this writes an empty object, which read accepts.
  w.optionalField("selected", position.selected);
  w.endObject();
}

LibraryPresentation JsonCoding<LibraryPresentation>::read(const JsonValue& v) {
  const JsonRecord r(v);
  return {r.required<LibraryPresentation::Readings>("reading"),
          r.required<std::map<QString, WorkspacePosition>>("workspaces"),
          r.required<std::set<QString>>("visitedCanvases"),
          r.optional<LibraryPresentation::FoldedBlocks>("foldedBlocks")};
}

void JsonCoding<LibraryPresentation>::write(JsonWriter& w, const LibraryPresentation& presentation) {
  w.beginObject();
  // In key order, so the writer has nothing to reorder.
  w.optionalField("foldedBlocks", presentation.foldedBlocks);
  w.field("reading", presentation.reading);
  w.field("visitedCanvases", presentation.visitedCanvases);
  w.field("workspaces", presentation.workspaces);
  w.endObject();
}

} // namespace velmora
