#pragma once
// A look-up from a thought id to the keys of the connections with that thought
// at either end, derived from a library's connection map. It follows the map
// by diffing it against the one it last looked at, so keeping it current costs
// the connections that changed since, and a thought's keys cost its own
// degree, never the library's connection count. The first follow of a map
// with nothing shared reads it whole.
//
// Derived data: it is never stored, and two indexes always compare equal, so
// a Collection's equality stays that of its content.

#include "core/foundation/PersistentMap.h"
#include "core/model/Connection.h"

#include <QString>

#include <vector>

namespace velmora {

class ConnectionEndpoints {
public:
  using Connections = PersistentMap<QString, Connection>;
  using Keys = std::vector<QString>;

  // Brings the index in line with `connections`.
  void follow(const Connections& connections);

  // The keys whose connection has the thought at an end, in the map last
  // followed; in no particular order, each once.
  Keys keysOf(const QString& thoughtID) const;

  friend bool operator==(const ConnectionEndpoints&, const ConnectionEndpoints&) { return true; }

private:
  void add(const QString& key, const Connection& connection);
  void drop(const QString& key, const Connection& connection);

  Connections followed_;
  PersistentMap<QString, Keys> keys_;
};

} // namespace velmora
