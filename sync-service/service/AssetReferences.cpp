/*
 * Keeps a table of which attachment files each row names, derived from the text of the rows'
 * states. prepare() makes and fills it once; after that each change of a row goes through
 * update(), which compares the names in the old and new state and writes only the difference. of()
 * and forEachAccountCost() read the table alone, so they are right only as long as no change of a
 * row bypasses update().
 */
#include "sync-service/service/AssetReferences.h"

#include "sync-service/service/AccountUsage.h"

#include <algorithm>

namespace velmora::service {

namespace {

bool isHexDigit(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

} // namespace

// Takes each unbroken run of lower-case hexadecimal digits and keeps those of exactly 64. A run of
// 65 digits yields no name, rather than its first 64. The result is sorted without duplicates,
// which update() needs for its binary searches.
std::vector<QString> AssetReferences::namedIn(QStringView state) {
  std::vector<QString> names;
  for (qsizetype at = 0; at < state.size();) {
    if (!isHexDigit(state[at])) {
      ++at;
      continue;
    }
    qsizetype end = at;
    while (end < state.size() && isHexDigit(state[end])) ++end;
    if (end - at == 64) names.push_back(state.mid(at, 64).toString());
    at = end;
  }
  std::ranges::sort(names);
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// The table's existence is the sign that it was filled. Creating and filling it therefore share
// one transaction: otherwise a failure halfway would leave a partial table that the next start
// takes for complete.
Stored<void> AssetReferences::prepare() {
  auto exists = db_.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'asset_refs'");
  if (!exists) return std::unexpected(exists.error());
  auto found = exists->step();
  if (!found) return std::unexpected(found.error());
  if (*found) return {};
  auto filled = db_.transaction<bool>([&]() -> Stored<bool> {
    if (auto made = db_.exec("CREATE TABLE asset_refs (account TEXT NOT NULL, asset TEXT NOT NULL,"
                             " space INTEGER NOT NULL, key TEXT NOT NULL,"
                             " PRIMARY KEY (account, asset, space, key)) WITHOUT ROWID");
        !made)
      return std::unexpected(made.error());
    auto rows = db_.prepare("SELECT account, space, key, state FROM rows");
    if (!rows) return std::unexpected(rows.error());
    for (;;) {
      auto row = rows->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) return true;
      // The table starts empty, so each row is entered as if new, with no state before it.
      if (auto added = update(rows->text(0), RowSpace(rows->integer(1)), rows->text(2), std::nullopt, rows->text(3));
          !added)
        return std::unexpected(added.error());
    }
  });
  if (!filled) return std::unexpected(filled.error());
  return {};
}

// `before` must be the state the present entries were made from, or names it leaves out keep stale
// entries. Going from a state naming A and B to one naming B and C deletes A, inserts C and leaves
// B alone.
Stored<void> AssetReferences::update(const QString& accountID, RowSpace space, const QString& key,
                                     const std::optional<QString>& before, const std::optional<QString>& after) {
  const std::vector<QString> gone = before ? namedIn(*before) : std::vector<QString>{};
  const std::vector<QString> named = after ? namedIn(*after) : std::vector<QString>{};
  for (const QString& name : gone) {
    if (std::ranges::binary_search(named, name)) continue;
    auto s = db_.prepare("DELETE FROM asset_refs WHERE account = ?1 AND asset = ?2 AND space = ?3 AND key = ?4");
    if (!s) return std::unexpected(s.error());
    s->bind(1, accountID).bind(2, name).bind(3, std::int64_t(space)).bind(4, key);
    if (auto ran = s->run(); !ran) return std::unexpected(ran.error());
  }
  for (const QString& name : named) {
    if (std::ranges::binary_search(gone, name)) continue;
    auto s = db_.prepare("INSERT OR IGNORE INTO asset_refs (account, asset, space, key) VALUES (?1, ?2, ?3, ?4)");
    if (!s) return std::unexpected(s.error());
    s->bind(1, accountID).bind(2, name).bind(3, std::int64_t(space)).bind(4, key);
    if (auto ran = s->run(); !ran) return std::unexpected(ran.error());
  }
  return {};
}

Stored<std::set<QString>> AssetReferences::of(const QString& accountID) {
  auto s = db_.prepare("SELECT DISTINCT asset FROM asset_refs WHERE account = ?1");
  if (!s) return std::unexpected(s.error());
  s->bind(1, accountID);
  std::set<QString> names;
  for (;;) {
    auto row = s->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return names;
    names.insert(s->text(0));
  }
}

// The cast makes length() count UTF-8 bytes instead of characters. The division rounds down for
// each entry before the sum, as referenceCost() does: two entries with one-byte keys cost 223
// each, 446 together, where rounding once over both would give 447.
Stored<void> AssetReferences::forEachAccountCost(const std::function<void(const QString&, std::int64_t)>& visit) {
  // AccountUsage::referenceCost, entry by entry.
  return db_.forEachTextAndNumber("SELECT account, SUM((100 + length(CAST(key AS BLOB))) * 3 / 2 + 72) FROM asset_refs"
                                  " GROUP BY account",
                                  visit);
}

} // namespace velmora::service
