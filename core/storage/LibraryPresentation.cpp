#include "core/storage/LibraryPresentation.h"

#include "core/foundation/PersistentMapJson.h"

namespace velmora {

ReadingAnchor JsonCoding<ReadingAnchor>::read(const JsonValue& v) {
  return {v.required<QString>("blockID"), v.required<std::int64_t>("blockIndex"), v.required<std::int64_t>("offset")};
}

void JsonCoding<ReadingAnchor>::write(JsonWriter& w, const ReadingAnchor& anchor) {
  w.beginObject();
  w.field("blockID", anchor.blockID);
  w.field("blockIndex", anchor.blockIndex);
  w.field("offset", anchor.offset);
  w.endObject();
}

ReadingPosition JsonCoding<ReadingPosition>::read(const JsonValue& v) {
  return {v.required<ReadingAnchor>("caret"), v.required<ReadingAnchor>("visible"), v.required<double>("lineOffset"),
          v.required<bool>("atTop")};
}

void JsonCoding<ReadingPosition>::write(JsonWriter& w, const ReadingPosition& position) {
  w.beginObject();
  w.field("caret", position.caret);
  w.field("visible", position.visible);
  w.field("lineOffset", position.lineOffset);
  w.field("atTop", position.atTop);
  w.endObject();
}

WorkspacePosition JsonCoding<WorkspacePosition>::read(const JsonValue& v) {
  return {v.optional<ContentRef>("selected")};
}

void JsonCoding<WorkspacePosition>::write(JsonWriter& w, const WorkspacePosition& position) {
  w.beginObject();
  w.optionalField("selected", position.selected);
  w.endObject();
}

LibraryPresentation JsonCoding<LibraryPresentation>::read(const JsonValue& v) {
  return {v.required<LibraryPresentation::Readings>("reading"),
          v.required<std::map<QString, WorkspacePosition>>("workspaces"),
          v.required<std::set<QString>>("visitedCanvases"),
          v.optional<LibraryPresentation::FoldedBlocks>("foldedBlocks")};
}

void JsonCoding<LibraryPresentation>::write(JsonWriter& w, const LibraryPresentation& presentation) {
  w.beginObject();
  w.field("reading", presentation.reading);
  w.field("workspaces", presentation.workspaces);
  w.field("visitedCanvases", presentation.visitedCanvases);
  w.optionalField("foldedBlocks", presentation.foldedBlocks);
  w.endObject();
}

} // namespace velmora
