#pragma once
// The rows each account holds, in two spaces: the library's records and the
// activity ledger's. Every stored change of an account takes the next
// number of that account's counter, so "the rows changed after n" is what a
// device has not seen since it was answered n.

#include "sync-service/service/ServiceDatabase.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace velmora::service {

enum class RowSpace { library = 0, activity = 1 };

struct StoredRow {
  QString key;
  QString state;
  std::int64_t number = 0;
};

class RowTable {
public:
  explicit RowTable(ServiceDatabase& db) : db_(db) {}

  Stored<std::optional<QString>> state(const QString& accountID, RowSpace space, const QString& key);
  Stored<void> put(const QString& accountID, RowSpace space, const StoredRow& row);
  Stored<std::int64_t> counter(const QString& accountID);
  Stored<void> setCounter(const QString& accountID, std::int64_t counter);
  // The rows numbered above `after`, lowest first, while `visit` returns true.
  Stored<void> forEachAfter(const QString& accountID, RowSpace space, std::int64_t after,
                            const std::function<bool(const StoredRow&)>& visit);
  Stored<bool> any(const QString& accountID, RowSpace space);
  // Each account's rows' cost in its quota (AccountUsage::rowCost), both spaces.
  Stored<void> forEachAccountBytes(const std::function<void(const QString& accountID, std::int64_t bytes)>& visit);

private:
  ServiceDatabase& db_;
};

} // namespace velmora::service
