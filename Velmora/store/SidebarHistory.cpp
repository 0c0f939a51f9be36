#include "Velmora/store/SidebarHistory.h"

#include "Velmora/store/Preferences.h"

#include "core/foundation/JsonReader.h"
#include "core/foundation/JsonWriter.h"

#include <QSet>

namespace velmora {

SidebarHistory SidebarHistory::read(const Preferences& preferences) {
  const QVariant stored = preferences.value(QLatin1String(kPreferenceKey));
  if (stored.typeId() != QMetaType::QByteArray) return {};
  auto decoded = decodeJson<SidebarHistory>(stored.toByteArray());
  return decoded ? std::move(*decoded) : SidebarHistory{};
}

void SidebarHistory::write(Preferences& preferences) const {
  if (auto encoded = encodeJson(*this)) preferences.setValue(QLatin1String(kPreferenceKey), *encoded);
}

std::vector<QString> sidebarOrder(const std::vector<QString>& recorded, const std::vector<QString>& available,
                                  int limit) {
  std::vector<QString> result;
  if (limit <= 0) return result;
  QSet<QString> offered;
  offered.reserve(static_cast<qsizetype>(available.size()));
  for (const QString& id : available) offered.insert(id);
  QSet<QString> kept;
  auto take = [&](const QString& id) {
    if (static_cast<int>(result.size()) >= limit || !offered.contains(id) || kept.contains(id)) return;
    kept.insert(id);
    result.push_back(id);
  };
  for (const QString& id : recorded) take(id);
  for (const QString& id : available) take(id);
  return result;
}

SidebarHistory JsonCoding<SidebarHistory>::read(const JsonValue& v) {
  return SidebarHistory{v.required<std::vector<QString>>("workspaces"), v.required<std::vector<QString>>("thoughts"),
                        v.required<std::set<QString>>("collapsed")};
}

void JsonCoding<SidebarHistory>::write(JsonWriter& w, const SidebarHistory& history) {
  w.beginObject();
  w.field("workspaces", history.workspaces);
  w.field("thoughts", history.thoughts);
  w.field("collapsed", history.collapsed);
  w.endObject();
}

} // namespace velmora
