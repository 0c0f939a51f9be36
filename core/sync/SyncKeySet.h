#pragma once
// A set of sync keys with value semantics and O(1) copies (a PersistentMap
// underneath), for the replica's pending keys: the replica is copied with the
// archive on every save, and the pending set can hold every key of a library.
//
// JSON: an array of strings. The order carries no meaning; it is written in
// the sync model's key order (SyncProjection::idLess) so that the same set
// always gives the same text. Duplicates collapse on reading.

#include "core/foundation/JsonCodingFwd.h"
#include "core/foundation/PersistentMap.h"

#include <QString>

#include <vector>

namespace velmora {

class SyncKeySet {
public:
  SyncKeySet() = default;
  SyncKeySet(std::initializer_list<QString> keys) {
    for (const QString& key : keys) insert(key);
  }

  bool contains(const QString& key) const { return keys_.contains(key); }
  void insert(const QString& key) { keys_.set(key, true); }
  // Whether the key was present.
  bool remove(const QString& key) { return keys_.remove(key); }
  qsizetype size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }

  // f(const QString&) for each key, in the map's fixed but arbitrary order.
  template <class F>
  void forEach(F&& f) const {
    keys_.forEach([&](const QString& key, bool) { f(key); });
  }
  // The keys in the sync model's key order.
  std::vector<QString> sorted() const;

  friend bool operator==(const SyncKeySet&, const SyncKeySet&) = default;

private:
  PersistentMap<QString, bool> keys_;
};

template <>
struct JsonCoding<SyncKeySet> {
  static SyncKeySet read(const JsonValue& v);
  static void write(JsonWriter& w, const SyncKeySet& keys);
};

} // namespace velmora
