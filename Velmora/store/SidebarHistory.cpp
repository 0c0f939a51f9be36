/*
 * Carries the sidebar record between the preferences and memory as JSON bytes. Reading checks the
 * stored type and then decodes, and a failure at either step gives the empty record. Encoding and
 * decoding go through the JsonCoding functions below, so their key names must match.
 */
#include "Velmora/store/SidebarHistory.h"

#include "Velmora/store/Preferences.h"

#include "core/foundation/JsonReader.h"
#include "core/foundation/JsonWriter.h"

#include <QSet>

namespace velmora {

SidebarHistory SidebarHistory::read(const Preferences& preferences) {
  const QVariant stored = preferences.value(QLatin1String(kPreferenceKey));
  // An unset preference has no byte array type either, so it ends here too.
  if (stored.typeId() != QMetaType::QByteArray) return {};
  auto decoded = decodeJson<SidebarHistory>(stored.toByteArray());
  return decoded ? std::move(*decoded) : SidebarHistory{};
}

void SidebarHistory::write(Preferences& preferences) const {
  if (auto encoded = encodeJson(*this)) preferences.setValue(QLatin1String(kPreferenceKey), *encoded);
}

std::vector<QString> sidebarOrder(const std::vector<QString>& recorded, const std::vector<QString>& available,
                                  int limit) {
  // The set spares a scan of the available ids for each recorded one. Recorded c, a with available
  // a, b and limit 2 gives a, b: c is not offered.
  QSet<QString> offered;
  offered.reserve(static_cast<qsizetype>(available.size()));
  for (const QString& id : available) offered.insert(id);
  return sidebarOrder(
      recorded, available, [&](const QString& id) { return offered.contains(id); }, limit);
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
