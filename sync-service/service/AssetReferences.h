#pragma once
// Which attachment files each account's rows name. A row names a file when
// its state holds the file's name, 64 lower-case hexadecimal digits, in any
// of its versions (a block's media, also one in the Trash or in a version
// not yet reviewed), so a file is referred to for as long as any version
// of any row may still show it. The entries are kept beside the rows, in
// the same transaction as each change, and made from the rows once when
// a database from before them is opened.
//
// A file no row names is garbage once it is older than the time a device
// takes to send the rows that name it after the file (see AssetStore's
// collect()).

#include "sync-service/service/RowTable.h"
#include "sync-service/service/ServiceDatabase.h"

#include <QString>

#include <set>
#include <vector>

namespace velmora::service {

class AssetReferences {
public:
  explicit AssetReferences(ServiceDatabase& db) : db_(db) {}

  // The file names a state holds, each once.
  static std::vector<QString> namedIn(QStringView state);

  // Makes the table, filled from the rows, when the database has none.
  Stored<void> prepare();
  // A row's state went from `before` to `after` (none: no row).
  Stored<void> update(const QString& accountID, RowSpace space, const QString& key,
                      const std::optional<QString>& before, const std::optional<QString>& after);
  // The files the account's rows name.
  Stored<std::set<QString>> of(const QString& accountID);
  // Each account's entries' cost in its quota (AccountUsage::referenceCost).
  Stored<void> forEachAccountCost(const std::function<void(const QString& accountID, std::int64_t bytes)>& visit);

private:
  ServiceDatabase& db_;
};

} // namespace velmora::service
