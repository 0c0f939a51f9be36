#pragma once
// JSON form of a PersistentMap keyed by string: an object whose member names
// are the keys, exactly like an ordinary dictionary. Members are written in
// UTF-8 key order so the writer's sorted-key check passes without reordering.

#include "core/foundation/JsonCoding.h"
#include "core/foundation/PersistentMap.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

template <class V>
struct JsonCoding<PersistentMap<QString, V>> {
  static PersistentMap<QString, V> read(const JsonValue& v) {
    std::vector<std::pair<QString, V>> entries;
    entries.reserve(v.memberCount());
    v.forEachMember([&](std::string_view key, const JsonValue& value) {
      entries.emplace_back(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())), JsonCoding<V>::read(value));
    });
    return PersistentMap<QString, V>::fromEntries(std::move(entries));
  }

  static void write(JsonWriter& w, const PersistentMap<QString, V>& map) {
    // Keys are sorted by their UTF-8 bytes, the order the writer wants. The
    // bytes live in one arena and each entry carries its first eight bytes as
    // a number, so nearly every comparison is one integer compare.
    struct Entry {
      std::uint64_t prefix;
      std::size_t offset, length;
      const V* value;
    };
    std::string arena;
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(map.size()));
    map.forEach([&](const QString& key, const V& value) {
      const QByteArray utf8 = key.toUtf8();
      std::uint64_t prefix = 0;
      for (qsizetype i = 0; i < 8; ++i)
        prefix = (prefix << 8) | (i < utf8.size() ? static_cast<unsigned char>(utf8[i]) : 0u);
      entries.push_back({prefix, arena.size(), static_cast<std::size_t>(utf8.size()), &value});
      arena.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    });
    const std::string_view bytes(arena);
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
      if (a.prefix != b.prefix) return a.prefix < b.prefix;
      return bytes.substr(a.offset, a.length) < bytes.substr(b.offset, b.length);
    });
    w.beginObject();
    for (const Entry& entry : entries) {
      w.key(bytes.substr(entry.offset, entry.length));
      JsonCoding<V>::write(w, *entry.value);
    }
    w.endObject();
  }
};

} // namespace velmora
