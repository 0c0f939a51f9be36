#pragma once
// The stored form of undo-scope rows, built from cached encodings of their
// entries. An entry never changes once a newer one follows it, so a save
// after a step encodes only the entries it has not met before (the newest,
// merged one, as a rule) and joins the rest from the cache: the row costs the
// new entry plus a copy of the others' bytes instead of encoding every entry
// of the scope again. The row is byte for byte what JsonCoding<History>
// writes.
//
// Used by the library writer on its own thread; one value per connection.

#include "core/foundation/JsonError.h"
#include "core/history/History.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <expected>
#include <map>
#include <vector>

namespace velmora {

class HistoryRowCache {
public:
  // The row of `scope` holding `history`; the scope's cache keeps the
  // encodings of exactly its entries afterwards.
  std::expected<QByteArray, JsonError> row(const QString& scope, const History& history);

  // Drops a scope's encodings (its row was removed).
  void forget(const QString& scope) { scopes_.erase(scope); }

  // How many entries the last row() encoded afresh.
  std::size_t lastEncodedEntries() const { return lastEncoded_; }

private:
  struct Encoded {
    HistoryEntry entry;
    QByteArray json;
  };
  std::map<QString, std::vector<Encoded>> scopes_;
  std::size_t lastEncoded_ = 0;
};

} // namespace velmora
