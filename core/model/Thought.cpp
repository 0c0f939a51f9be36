#include "core/model/Thought.h"

namespace velmora {

Thought JsonCoding<Thought>::read(const JsonValue& v) {
  return {v.required<QString>("id"),
          v.required<QString>("title"),
          v.optional<bool>("titleIsUserChosen"),
          v.required<std::vector<QString>>("blocks"),
          v.required<Timestamp>("created"),
          v.required<Timestamp>("opened"),
          v.optional<Timestamp>("trashed"),
          v.optional<ImportedSource>("importedSource")};
}

void JsonCoding<Thought>::write(JsonWriter& w, const Thought& t) {
  w.beginObject();
  w.field("id", t.id);
  w.field("title", t.title);
  w.optionalField("titleIsUserChosen", t.titleIsUserChosen);
  w.field("blocks", t.blocks);
  w.field("created", t.created);
  w.field("opened", t.opened);
  w.optionalField("trashed", t.trashed);
  w.optionalField("importedSource", t.importedSource);
  w.endObject();
}

} // namespace velmora
