/*
 * Turns a thought into a JSON object and back, with read and write naming the same eight keys so
 * that a written record reads back.
 */
#include "core/model/Thought.h"

#include "core/foundation/JsonRecord.h"

namespace velmora {

Thought JsonCoding<Thought>::read(const JsonValue& v) {
  const JsonRecord r(v);
  // The values fill Thought's members by position, so they must follow its declaration order;
  // swapping id and title would still compile.
  return {r.required<QString>("id"),
          r.required<QString>("title"),
          r.optional<bool>("titleIsUserChosen"),
          r.required<std::vector<QString>>("blocks"),
          r.required<Timestamp>("created"),
          r.required<Timestamp>("opened"),
          r.optional<Timestamp>("trashed"),
          r.optional<ImportedSource>("importedSource")};
}

void JsonCoding<Thought>::write(JsonWriter& w, const Thought& t) {
  w.beginObject();
  // In key order, so the writer has nothing to reorder.
  w.field("blocks", t.blocks);
  w.field("created", t.created);
  w.field("id", t.id);
  w.optionalField("importedSource", t.importedSource);
  w.field("opened", t.opened);
  w.field("title", t.title);
  w.optionalField("titleIsUserChosen", t.titleIsUserChosen);
  w.optionalField("trashed", t.trashed);
  w.endObject();
}

} // namespace velmora
