#include "core/model/ConnectionEndpoints.h"

#include <algorithm>
#include <cstdint>

namespace velmora {

namespace {

// The thought ids at the connection's ends, each once.
std::vector<const QString*> thoughtEnds(const Connection& connection) {
  std::vector<const QString*> ends;
  if (connection.a.isThought()) ends.push_back(&connection.a.rawID);
  if (connection.b.isThought() && !(ends.size() == 1 && *ends.front() == connection.b.rawID))
    ends.push_back(&connection.b.rawID);
  return ends;
}

} // namespace

void ConnectionEndpoints::add(const QString& key, const Connection& connection) {
  for (const QString* end : thoughtEnds(connection)) {
    Keys keys = keys_.value(*end);
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
    keys.push_back(key);
    keys_.set(*end, std::move(keys));
  }
}

void ConnectionEndpoints::drop(const QString& key, const Connection& connection) {
  for (const QString* end : thoughtEnds(connection)) {
    const Keys* found = keys_.find(*end);
    if (!found) continue;
    Keys keys = *found;
    keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end());
    if (keys.empty())
      keys_.remove(*end);
    else
      keys_.set(*end, std::move(keys));
  }
}

void ConnectionEndpoints::follow(const Connections& connections) {
  if (followed_.empty() && keys_.empty()) {
    // Nothing to diff against: every (thought, key) pair in one list, grouped
    // by the thought's hash (texts compared only where hashes meet, which is
    // almost only within one thought), each thought's list then loaded into
    // the map in one pass. A stable sort keeps each list in map order.
    struct End {
      std::uint64_t hash;
      const QString* thought;
      const QString* key;
    };
    std::vector<End> ends;
    ends.reserve(std::size_t(connections.size()) * 2);
    connections.forEach([&](const QString& key, const Connection& connection) {
      for (const QString* end : thoughtEnds(connection))
        ends.push_back({PersistentMap<QString, Keys>::hashOf(*end), end, &key});
    });
    std::ranges::stable_sort(ends, [](const End& x, const End& y) {
      if (x.hash != y.hash) return x.hash < y.hash;
      return *x.thought < *y.thought;
    });
    PersistentMap<QString, Keys>::Loader loader;
    for (std::size_t i = 0; i < ends.size();) {
      const End& first = ends[i];
      Keys keys;
      for (; i < ends.size() && ends[i].hash == first.hash && *ends[i].thought == *first.thought; ++i)
        keys.push_back(*ends[i].key);
      loader.add(QString(*first.thought), std::move(keys));
    }
    keys_ = std::move(loader).build();
    followed_ = connections;
    return;
  }
  Connections::diff(
      followed_, connections, [&](const QString& key, const Connection& added) { add(key, added); },
      [&](const QString& key, const Connection& removed) { drop(key, removed); },
      [&](const QString& key, const Connection& was, const Connection& now) {
        if (was.a == now.a && was.b == now.b) return;
        drop(key, was);
        add(key, now);
      });
  followed_ = connections;
}

ConnectionEndpoints::Keys ConnectionEndpoints::keysOf(const QString& thoughtID) const {
  return keys_.value(thoughtID);
}

} // namespace velmora
