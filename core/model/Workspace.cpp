/*
 * Builds new workspaces and converts them to and from JSON. Reading and writing name the same
 * keys, so a field added to one side has to be added to the other and to the struct.
 */
#include "core/model/Workspace.h"

#include "core/foundation/JsonRecord.h"

namespace velmora {

Workspace Workspace::make(QString id, QString title, std::optional<ContentRef> center, std::vector<Card> cards,
                          const Clock& clock) {
  // Fields not assigned below keep the struct's defaults: zoom 1.0, pan 0, the flags false, both
  // sets empty and no trash date.
  Workspace workspace;
  workspace.id = std::move(id);
  workspace.title = std::move(title);
  workspace.center = std::move(center);
  workspace.cards = std::move(cards);
  workspace.opened = clock.now();
  return workspace;
}

Workspace JsonCoding<Workspace>::read(const JsonValue& v) {
  const JsonRecord r(v);
  // The values fill the struct by position, so they have to follow the declaration order of its
  // fields. Swapping two neighbours of one type, such as panX and panY, would still compile and
  // exchange their values.
  return {r.required<QString>("id"),
          r.required<QString>("title"),
          r.required<bool>("manualTitle"),
          r.required<bool>("saved"),
          r.required<bool>("curated"),
          r.optional<ContentRef>("center"),
          r.required<std::vector<Card>>("cards"),
          r.required<std::set<ContentRef>>("excluded"),
          r.required<std::set<ContentRef>>("declined"),
          r.required<double>("zoom"),
          r.required<double>("panX"),
          r.required<double>("panY"),
          r.required<Timestamp>("opened"),
          r.optional<Timestamp>("trashed")};
}

void JsonCoding<Workspace>::write(JsonWriter& w, const Workspace& workspace) {
  w.beginObject();
  // In key order, so the writer has nothing to reorder.
  w.field("cards", workspace.cards);
  w.optionalField("center", workspace.center);
  w.field("curated", workspace.curated);
  w.field("declined", workspace.declined);
  w.field("excluded", workspace.excluded);
  w.field("id", workspace.id);
  w.field("manualTitle", workspace.manualTitle);
  w.field("opened", workspace.opened);
  w.field("panX", workspace.panX);
  w.field("panY", workspace.panY);
  w.field("saved", workspace.saved);
  w.field("title", workspace.title);
  w.optionalField("trashed", workspace.trashed);
  w.field("zoom", workspace.zoom);
  w.endObject();
}

} // namespace velmora
