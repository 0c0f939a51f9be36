#include "core/model/ConnectionEndpoints.h"

#include <QHash>

#include <algorithm>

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
    // Nothing to diff against: gathered in a scratch table in one pass, each
    // thought's list stored once.
    QHash<QString, Keys> gathered;
    gathered.reserve(connections.size());
    connections.forEach([&](const QString& key, const Connection& connection) {
      for (const QString* end : thoughtEnds(connection)) gathered[*end].push_back(key);
    });
    PersistentMap<QString, Keys>::Builder built;
    for (auto it = gathered.begin(); it != gathered.end(); ++it) built.set(it.key(), std::move(it.value()));
    keys_ = std::move(built).build();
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
