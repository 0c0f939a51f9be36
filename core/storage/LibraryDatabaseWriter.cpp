// LibraryDatabase::write: one transaction that brings the file from the
// connection's snapshot (`previous`) to the given archive, touching only the
// rows of records that differ. The persistent maps are compared with diff,
// which skips subtrees the snapshot shares with the archive, so a one-block
// edit walks and writes O(change), not the library. Without a snapshot, or
// after another connection committed, every row is deleted and rewritten.
//
// Inside this file failures travel as a thrown WriteFailure and are caught at
// write(), which rolls back.
#include "core/foundation/JsonCoding.h"
#include "core/storage/LibraryDatabase.h"

#include "core/foundation/JsonWriter.h"
#include "core/storage/LibraryDatabaseSchema.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <expected>
#include <utility>
#include <vector>

namespace velmora {

namespace {

struct WriteFailure {
  StorageError error;
};

template <class V>
using Map = PersistentMap<QString, V>;

// The upsert and delete statements of one write, and the encoder.
class RowWriter {
public:
  RowWriter(LibraryDatabase& database, LibraryDatabase::Statement upsert, LibraryDatabase::Statement remove)
      : database_(database), upsert_(std::move(upsert)), remove_(std::move(remove)) {}

  template <class T>
  void set(std::string_view section, const QString& id, const T& value) {
    JsonCoding<T>::write(encoder_, value);
    if (encoder_.failed()) {
      const JsonError failure = *encoder_.error();
      throw WriteFailure{
          StorageError::encoding(failure, QString::fromUtf8(section.data(), qsizetype(section.size())), id)};
    }
    setEncoded(section, id, encoder_.take());
  }

  // A value already in its stored form.
  void setEncoded(std::string_view section, const QString& id, const QByteArray& json) {
    sqlite3_stmt* statement = prepare(upsert_, section, id);
    // SQLite takes the length as an int: a longer value is refused, never cut.
    if (json.size() > INT_MAX)
      throw WriteFailure{{StorageErrorKind::database, SQLITE_TOOBIG, QStringLiteral("string or blob too big"), {}, {}}};
    if (sqlite3_bind_blob(statement, 3, json.constData(), int(json.size()), SQLITE_TRANSIENT) != SQLITE_OK)
      throw WriteFailure{database_.error()};
    step(statement);
    bytes_ += json.size();
  }

  std::int64_t bytesWritten() const { return bytes_; }
  // Undo entries encoded afresh for the rows written.
  void countEncodedEntries(std::size_t count) { entries_ += count; }
  std::size_t encodedEntries() const { return entries_; }

  void remove(std::string_view section, const QString& id) { step(prepare(remove_, section, id)); }

  template <class T>
  void setOrRemove(std::string_view section, const QString& id, const std::optional<T>& value) {
    if (value)
      set(section, id, *value);
    else
      remove(section, id);
  }

private:
  sqlite3_stmt* prepare(const LibraryDatabase::Statement& prepared, std::string_view section, const QString& id) {
    sqlite3_stmt* statement = prepared.get();
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    const QByteArray key = id.toUtf8();
    sqlite3_bind_text(statement, 1, section.data(), int(section.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    return statement;
  }

  void step(sqlite3_stmt* statement) {
    if (sqlite3_step(statement) != SQLITE_DONE) throw WriteFailure{database_.error()};
  }

  LibraryDatabase& database_;
  LibraryDatabase::Statement upsert_;
  LibraryDatabase::Statement remove_;
  JsonWriter encoder_;
  std::int64_t bytes_ = 0;
  std::size_t entries_ = 0;
};

enum class Order { upsertsFirst, deletionsFirst };

constexpr std::size_t kSortedWriteThreshold = 256;

// Every entry of a map, in key order: a full rewrite inserts into the table's
// B-tree sequentially instead of at random places.
template <class V>
std::vector<std::pair<QByteArray, const std::pair<QString, V>*>> sortedEntries(const Map<V>& map) {
  std::vector<std::pair<QByteArray, const std::pair<QString, V>*>> entries;
  entries.reserve(std::size_t(map.size()));
  for (const auto& entry : map) entries.emplace_back(entry.first.toUtf8(), &entry);
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return entries;
}

// Brings one section from the old map (absent: nothing to delete, everything
// to write) to the new one.
template <class V>
void syncSection(RowWriter& rows, std::string_view section, const Map<V>* old, const Map<V>& now,
                 Order order = Order::upsertsFirst) {
  if (!old) {
    for (const auto& [key, entry] : sortedEntries(now)) rows.set(section, entry->first, entry->second);
    return;
  }
  if (*old == now) return;
  std::vector<const QString*> removed;
  std::vector<std::pair<const QString*, const V*>> written;
  Map<V>::diff(
      *old, now, [&](const QString& key, const V& value) { written.emplace_back(&key, &value); },
      [&](const QString& key, const V&) { removed.push_back(&key); },
      [&](const QString& key, const V&, const V& value) { written.emplace_back(&key, &value); });
  if (order == Order::deletionsFirst)
    for (const QString* key : removed) rows.remove(section, *key);
  // Many rows (an import) go in in key order, so the table's B-tree is
  // walked once instead of at random places; a few are not worth sorting.
  if (written.size() > kSortedWriteThreshold) {
    std::vector<std::pair<QByteArray, std::size_t>> byKey(written.size());
    for (std::size_t i = 0; i < written.size(); ++i) byKey[i] = {written[i].first->toUtf8(), i};
    std::sort(byKey.begin(), byKey.end());
    for (const auto& [utf8, i] : byKey) rows.set(section, *written[i].first, *written[i].second);
  } else {
    for (const auto& [key, value] : written) rows.set(section, *key, *value);
  }
  if (order == Order::upsertsFirst)
    for (const QString* key : removed) rows.remove(section, *key);
}

// A pending-key section: a row holding true per key.
void syncKeys(RowWriter& rows, std::string_view section, const SyncKeySet* old, const SyncKeySet& now) {
  if (old && *old == now) return;
  now.forEach([&](const QString& key) {
    if (!old || !old->contains(key)) rows.set(section, key, true);
  });
  if (old)
    old->forEach([&](const QString& key) {
      if (!now.contains(key)) rows.remove(section, key);
    });
}

// A "meta" singleton: written when it differs, removed when it became absent.
template <class T>
void syncScalar(RowWriter& rows, std::string_view id, const std::optional<T>& old, const std::optional<T>& now) {
  if (old == now) return;
  rows.setOrRemove(schema::kMeta, QString::fromLatin1(id.data(), qsizetype(id.size())), now);
}

template <class Owner, class Field>
auto part(const std::optional<Owner>& owner, Field Owner::*field)
    -> std::optional<std::remove_cvref_t<decltype((*owner).*field)>> {
  if (!owner) return std::nullopt;
  return (*owner).*field;
}

std::optional<LibraryDatabaseSyncHeader> syncHeader(const std::optional<SyncReplica>& replica) {
  if (!replica) return std::nullopt;
  return LibraryDatabaseSyncHeader::of(*replica);
}

// Pointer to a replica's member, or null when the replica is absent.
template <class Field>
const Field* member(const std::optional<SyncReplica>* replica, Field SyncReplica::*field) {
  return replica && *replica ? &((**replica).*field) : nullptr;
}

// Undo scopes: a changed scope's row is joined from cached entry encodings.
void syncHistories(RowWriter& rows, HistoryRowCache& cache, const Archive::Histories* old,
                   const Archive::Histories& now) {
  auto write = [&](const QString& scope, const History& history) {
    std::expected<QByteArray, JsonError> json = cache.row(scope, history);
    if (!json)
      throw WriteFailure{StorageError::encoding(
          json.error(), QString::fromLatin1(schema::kHistory.data(), qsizetype(schema::kHistory.size())), scope)};
    rows.countEncodedEntries(cache.lastEncodedEntries());
    rows.setEncoded(schema::kHistory, scope, *json);
  };
  if (!old) {
    for (const auto& [key, entry] : sortedEntries(now)) write(entry->first, entry->second);
    return;
  }
  if (*old == now) return;
  Archive::Histories::diff(
      *old, now, [&](const QString& scope, const History& history) { write(scope, history); },
      [&](const QString& scope, const History&) {
        rows.remove(schema::kHistory, scope);
        cache.forget(scope);
      },
      [&](const QString& scope, const History&, const History& history) { write(scope, history); });
}

void writeRecords(RowWriter& rows, HistoryRowCache& historyRows, const Archive* old, const Archive& now) {
  using namespace schema;
  const Collection& collection = now.collection;
  const Collection* before = old ? &old->collection : nullptr;

  // 1. The header, only when what it says changed.
  if (!before || before->version != collection.version ||
      before->blockLocations.has_value() != collection.blockLocations.has_value())
    rows.set(kMeta, QStringLiteral("header"),
             LibraryDatabaseHeader{1, collection.version, collection.blockLocations.has_value()});

  // 2–5. The activity ledger's replica.
  static const SyncReplica::Registers noRegisters;
  static const SyncReplica::Texts noTexts;
  static const SyncKeySet noKeys;
  const std::optional<SyncReplica>* oldActivitySync = old ? &old->activitySync : nullptr;
  syncScalar(rows, kActivitySyncID, old ? syncHeader(old->activitySync) : std::nullopt, syncHeader(now.activitySync));
  syncSection(rows, kActivitySyncRecords, member(oldActivitySync, &SyncReplica::records),
              now.activitySync ? now.activitySync->records : noRegisters);
  syncSection(rows, kActivitySyncBaseline, member(oldActivitySync, &SyncReplica::baseline),
              now.activitySync ? now.activitySync->baseline : noTexts);
  syncKeys(rows, kActivitySyncPending, member(oldActivitySync, &SyncReplica::pending),
           now.activitySync ? now.activitySync->pending : noKeys);

  // 6–8. The activity ledger.
  static const ActivityLedger::Events noEvents;
  const std::optional<ActivityLedger> noLedger;
  const std::optional<ActivityLedger>& oldLedger = old ? old->activity : noLedger;
  syncScalar(rows, kActivitySequenceID, oldLedger ? oldLedger->sequence : std::nullopt,
             now.activity ? now.activity->sequence : std::nullopt);
  syncScalar(rows, kActivityPolicyID, part(oldLedger, &ActivityLedger::policy),
             part(now.activity, &ActivityLedger::policy));
  syncSection(rows, kActivity, oldLedger ? &oldLedger->events : nullptr, now.activity ? now.activity->events : noEvents,
              Order::deletionsFirst);

  // 9–11. Session, view state, the library replica's header.
  syncScalar(rows, kSessionID, old ? std::optional(old->session) : std::nullopt, std::optional(now.session));
  syncScalar(rows, kPresentationID, old ? old->presentation : std::nullopt, now.presentation);
  syncScalar(rows, kSyncID, old ? syncHeader(old->sync) : std::nullopt, syncHeader(now.sync));

  // 12–17. The library content.
  static const Collection::Locations noLocations;
  syncSection(rows, kBlocks, before ? &before->blocks : nullptr, collection.blocks);
  syncSection(rows, kThoughts, before ? &before->thoughts : nullptr, collection.thoughts);
  syncSection(rows, kWorkspaces, before ? &before->workspaces : nullptr, collection.workspaces);
  syncSection(rows, kConnections, before ? &before->connections : nullptr, collection.connections);
  syncSection(rows, kTrash, before ? &before->trashBlocks : nullptr, collection.trashBlocks);
  syncSection(rows, kLocations, before && before->blockLocations ? &*before->blockLocations : nullptr,
              collection.blockLocations ? *collection.blockLocations : noLocations);

  // 18. Undo histories: a changed scope rewrites its whole row, from the
  // cached encodings of the entries it held already.
  syncHistories(rows, historyRows, old ? &old->history : nullptr, now.history);

  // 19–22. The library replica.
  const std::optional<SyncReplica>* oldSync = old ? &old->sync : nullptr;
  syncSection(rows, kSyncRecords, member(oldSync, &SyncReplica::records), now.sync ? now.sync->records : noRegisters);
  syncSection(rows, kSyncBaseline, member(oldSync, &SyncReplica::baseline), now.sync ? now.sync->baseline : noTexts);
  syncSection(rows, kSyncPreferred, member(oldSync, &SyncReplica::preferredVersions),
              now.sync ? now.sync->preferredVersions : noTexts);
  syncKeys(rows, kSyncPending, member(oldSync, &SyncReplica::pending), now.sync ? now.sync->pending : noKeys);
}

} // namespace

StorageResult<void> LibraryDatabase::write(const Archive& archive) {
  if (auto begun = execute("BEGIN IMMEDIATE"); !begun) return begun;
  std::optional<std::int64_t> seen;
  std::int64_t written = 0;
  std::size_t encodedEntries = 0;
  try {
    auto current = version();
    if (!current) throw WriteFailure{current.error()};
    seen = *current;
    // Another connection committed since the snapshot was taken (or there is none).
    if (!dataVersion_ || *dataVersion_ != *seen) previous_.reset();
    auto upsert = statement(schema::kUpsert);
    if (!upsert) throw WriteFailure{upsert.error()};
    auto remove = statement(schema::kDelete);
    if (!remove) throw WriteFailure{remove.error()};
    {
      RowWriter rows(*this, std::move(*upsert), std::move(*remove));
      if (!previous_)
        if (auto emptied = execute(schema::kDeleteAll); !emptied) throw WriteFailure{emptied.error()};
      writeRecords(rows, historyRows_, previous_ ? &*previous_ : nullptr, archive);
      written = rows.bytesWritten();
      encodedEntries = rows.encodedEntries();
    } // statements finalized before the commit
    if (auto committed = execute("COMMIT"); !committed) throw WriteFailure{committed.error()};
  } catch (WriteFailure& failure) {
    sqlite3_exec(database_, "ROLLBACK", nullptr, nullptr, nullptr);
    return std::unexpected(std::move(failure.error));
  }
  previous_ = archive;
  dataVersion_ = seen;
  lastWriteBytes_ = written;
  lastWriteEncodedEntries_ = encodedEntries;
  return {};
}

} // namespace velmora
