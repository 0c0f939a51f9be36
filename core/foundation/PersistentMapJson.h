#pragma once
// JSON form of a PersistentMap keyed by string: an object whose member names
// are the keys, exactly like an ordinary dictionary. Members are written in
// UTF-8 key order so the writer's sorted-key check passes without reordering.

#include "core/foundation/JsonCoding.h"
#include "core/foundation/JsonEscape.h"
#include "core/foundation/PersistentMap.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velmora {

namespace persistent_map_json {

// Whether the ASCII text `utf8` is `text`; false for any other UTF-8.
inline bool isSameAsciiText(const QString& text, std::string_view utf8) {
  if (static_cast<std::size_t>(text.size()) != utf8.size()) return false;
  const char16_t* units = QStringView(text).utf16();
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte >= 0x80 || units[i] != byte) return false;
  }
  return true;
}

inline bool hasSurrogates(QStringView text) {
  bool found = false;
  const char16_t* units = text.utf16();
  for (qsizetype i = 0; i < text.size(); ++i) found |= (units[i] & 0xF800) == 0xD800; // no early exit: vectorises
  return found;
}

// Whether the key is written escaped ('"', '\\' or a control character), so
// its order among the written keys is not its text's order.
inline bool hasEscapes(QStringView text) {
  bool found = false;
  const char16_t* units = text.utf16();
  for (qsizetype i = 0; i < text.size(); ++i) found |= units[i] < 0x20 || units[i] == u'"' || units[i] == u'\\';
  return found;
}

// Records filed under their own id (blocks, thoughts, ...): the key and the
// record's id then share one string instead of holding two equal ones.
template <class V>
concept FiledUnderId = std::is_same_v<decltype(V::id), QString>;

template <class V>
QString keyOf(std::string_view utf8, const V& value) {
  if constexpr (FiledUnderId<V>) {
    if (isSameAsciiText(value.id, utf8)) return value.id;
  }
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace persistent_map_json

template <class V>
struct JsonCoding<PersistentMap<QString, V>> {
  static PersistentMap<QString, V> read(const JsonValue& v) {
    const std::size_t count = v.memberCount();
    typename PersistentMap<QString, V>::Loader loader;
    loader.reserve(count);
    // Records are read a batch at a time and then made leaves together, so a
    // record's strings and the leaves lie in separate runs of memory: the
    // allocator frees (and later merges the freed chunks of) such runs much
    // faster than strings and leaves interleaved one by one.
    constexpr std::size_t kBatch = 256;
    std::vector<std::pair<QString, V>> batch;
    batch.reserve(std::min(count, kBatch));
    auto flush = [&] {
      for (auto& [key, record] : batch) loader.add(std::move(key), std::move(record));
      batch.clear();
    };
    v.forEachMember([&](std::string_view key, const JsonValue& value) {
      V record = JsonCoding<V>::read(value);
      QString name = persistent_map_json::keyOf(key, record);
      batch.emplace_back(std::move(name), std::move(record));
      if (batch.size() == kBatch) flush();
    });
    flush();
    return std::move(loader).build();
  }

  static void write(JsonWriter& w, const PersistentMap<QString, V>& map) {
    // Without surrogates, UTF-16 code-unit order is UTF-8 byte order, so the
    // keys sort as they are. Each entry carries its first eight units as two
    // numbers, so nearly every comparison is one or two integer compares.
    struct Entry {
      std::uint64_t head, next;
      const QString* key;
      const V* value;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(map.size()));
    bool surrogates = false;
    map.forEach([&](const QString& key, const V& value) {
      const char16_t* units = QStringView(key).utf16();
      const qsizetype size = key.size();
      auto pack = [&](qsizetype from) {
        std::uint64_t packed = 0;
        for (qsizetype i = from; i < from + 4; ++i) packed = (packed << 16) | (i < size ? units[i] : 0u);
        return packed;
      };
      entries.push_back({pack(0), pack(4), &key, &value});
      surrogates = surrogates || persistent_map_json::hasSurrogates(key) || persistent_map_json::hasEscapes(key);
    });
    if (surrogates) return writeByUtf8(w, entries);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      if (a.head != b.head) return a.head < b.head;
      if (a.next != b.next) return a.next < b.next;
      return QStringView(*a.key).compare(QStringView(*b.key)) < 0;
    });
    // In the writer's order, so a streaming writer sends entries as they come.
    w.beginOrderedObject();
    for (const Entry& entry : entries) {
      w.key(QStringView(*entry.key));
      JsonCoding<V>::write(w, *entry.value);
    }
    w.endObject();
  }

private:
  // A key with a surrogate or one written escaped: written by its UTF-8
  // bytes as QString gives them (a lone surrogate becomes '?'), sorted as the
  // writer compares keys, by their escaped bytes.
  template <class Entry>
  static void writeByUtf8(JsonWriter& w, const std::vector<Entry>& entries) {
    struct Keyed {
      QByteArray utf8;
      std::string escaped;
      const V* value;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(entries.size());
    for (const Entry& entry : entries) {
      Keyed item{entry.key->toUtf8(), {}, entry.value};
      item.escaped.resize(static_cast<std::size_t>(item.utf8.size()) * kJsonEscapedBytesPerUnit);
      const std::string_view raw(item.utf8.constData(), static_cast<std::size_t>(item.utf8.size()));
      item.escaped.resize(static_cast<std::size_t>(escapeJsonText(raw, item.escaped.data()) - item.escaped.data()));
      keyed.push_back(std::move(item));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.escaped < b.escaped; });
    w.beginOrderedObject();
    for (const Keyed& item : keyed) {
      w.key(std::string_view(item.utf8.constData(), static_cast<std::size_t>(item.utf8.size())));
      JsonCoding<V>::write(w, *item.value);
    }
    w.endObject();
  }
};

} // namespace velmora
