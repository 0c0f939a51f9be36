#include "core/model/Workspace.h"

namespace velmora {

Workspace Workspace::make(QString id, QString title, std::optional<ContentRef> center, std::vector<Card> cards,
                          const Clock& clock) {
  Workspace workspace;
  workspace.id = std::move(id);
  workspace.title = std::move(title);
  workspace.center = std::move(center);
  workspace.cards = std::move(cards);
  workspace.opened = clock.now();
  return workspace;
}

Workspace JsonCoding<Workspace>::read(const JsonValue& v) {
  return {v.required<QString>("id"),
          v.required<QString>("title"),
          v.required<bool>("manualTitle"),
          v.required<bool>("saved"),
          v.required<bool>("curated"),
          v.optional<ContentRef>("center"),
          v.required<std::vector<Card>>("cards"),
          v.required<std::set<ContentRef>>("excluded"),
          v.required<std::set<ContentRef>>("declined"),
          v.required<double>("zoom"),
          v.required<double>("panX"),
          v.required<double>("panY"),
          v.required<Timestamp>("opened"),
          v.optional<Timestamp>("trashed")};
}

void JsonCoding<Workspace>::write(JsonWriter& w, const Workspace& workspace) {
  w.beginObject();
  w.field("id", workspace.id);
  w.field("title", workspace.title);
  w.field("manualTitle", workspace.manualTitle);
  w.field("saved", workspace.saved);
  w.field("curated", workspace.curated);
  w.optionalField("center", workspace.center);
  w.field("cards", workspace.cards);
  w.field("excluded", workspace.excluded);
  w.field("declined", workspace.declined);
  w.field("zoom", workspace.zoom);
  w.field("panX", workspace.panX);
  w.field("panY", workspace.panY);
  w.field("opened", workspace.opened);
  w.optionalField("trashed", workspace.trashed);
  w.endObject();
}

} // namespace velmora
