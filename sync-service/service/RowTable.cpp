/*
 * Reads and writes accounts' rows and their change counters through SQL statements prepared anew
 * for each call. A failed prepare or step comes back as the error of the returned Stored, so
 * finding nothing is not an error. No method opens a transaction or links a row's number to the
 * counter: a caller storing a change reads the counter, puts the row under a higher number and
 * sets the counter itself.
 */
#include "sync-service/service/RowTable.h"

namespace velmora::service {

namespace {
// These numbers are stored in the rows, so renumbering RowSpace would cut existing rows off from
// their space.
std::int64_t spaceNumber(RowSpace space) {
  return static_cast<std::int64_t>(space);
}
} // namespace

Stored<std::optional<QString>> RowTable::state(const QString& accountID, RowSpace space, const QString& key) {
  auto s = db_.prepare("SELECT state FROM rows WHERE account = ?1 AND space = ?2 AND key = ?3");
  if (!s) return std::unexpected(s.error());
  s->bind(1, accountID).bind(2, spaceNumber(space)).bind(3, key);
  auto found = s->step();
  if (!found) return std::unexpected(found.error());
  // An empty optional means no such row, as distinct from a row with empty text.
  if (!*found) return std::optional<QString>();
  return std::optional(s->text(0));
}

Stored<void> RowTable::put(const QString& accountID, RowSpace space, const StoredRow& row) {
  auto s = db_.prepare("INSERT OR REPLACE INTO rows (account, space, key, state, number) VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!s) return std::unexpected(s.error());
  s->bind(1, accountID).bind(2, spaceNumber(space)).bind(3, row.key).bind(4, row.state).bind(5, row.number);
  return s->run();
}

Stored<std::int64_t> RowTable::counter(const QString& accountID) {
  auto s = db_.prepare("SELECT counter FROM accounts WHERE id = ?1");
  if (!s) return std::unexpected(s.error());
  s->bind(1, accountID);
  auto found = s->step();
  if (!found) return std::unexpected(found.error());
  // An unknown account reads as 0, just like one whose counter is 0.
  return *found ? s->integer(0) : 0;
}

// An update only: for an account that isn't there it changes nothing and still succeeds.
Stored<void> RowTable::setCounter(const QString& accountID, std::int64_t counter) {
  auto s = db_.prepare("UPDATE accounts SET counter = ?2 WHERE id = ?1");
  if (!s) return std::unexpected(s.error());
  s->bind(1, accountID).bind(2, counter);
  return s->run();
}

Stored<void> RowTable::forEachAfter(const QString& accountID, RowSpace space, std::int64_t after,
                                    const std::function<bool(const StoredRow&)>& visit) {
  auto s = db_.prepare("SELECT key, state, number FROM rows WHERE account = ?1 AND space = ?2 AND number > ?3"
                       " ORDER BY number");
  if (!s) return std::unexpected(s.error());
  s->bind(1, accountID).bind(2, spaceNumber(space)).bind(3, after);
  for (;;) {
    auto row = s->step();
    if (!row) return std::unexpected(row.error());
    // The row on which `visit` returns false has been seen already; stopping there and running out
    // of rows both count as success.
    if (!*row || !visit(StoredRow{s->text(0), s->text(1), s->integer(2)})) return {};
  }
}

Stored<bool> RowTable::any(const QString& accountID, RowSpace space) {
  auto s = db_.prepare("SELECT 1 FROM rows WHERE account = ?1 AND space = ?2 LIMIT 1");
  if (!s) return std::unexpected(s.error());
  s->bind(1, accountID).bind(2, spaceNumber(space));
  return s->step();
}

// The casts make length count bytes, not characters. A 10-byte key with a 101-byte state costs 121
// * 3 / 2 + 72 = 253, the half dropped per row before summing. Accounts without rows are not
// visited.
Stored<void> RowTable::forEachAccountBytes(const std::function<void(const QString&, std::int64_t)>& visit) {
  // AccountUsage::rowCost, row by row.
  return db_.forEachTextAndNumber(
      "SELECT account, SUM((2 * length(CAST(key AS BLOB)) + length(CAST(state AS BLOB))) * 3 / 2 + 72)"
      " FROM rows GROUP BY account",
      visit);
}

} // namespace velmora::service
