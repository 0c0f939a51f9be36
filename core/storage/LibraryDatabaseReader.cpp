// LibraryDatabase::read: all rows, in key order, into one archive. The reader
// steps the table and copies rows into batches (at most 1024 rows or about
// 1 MiB of values); each closed batch decodes on a worker while stepping goes
// on, with at most as many batches in flight as there are workers (the last
// partial batch decodes on the reader). A worker merges its decoded records
// into the archive under construction under one lock, so that merging
// overlaps stepping instead of adding to it; batches hold distinct keys, so
// the order of merging does not matter. A decoded batch hands its room back
// for a later batch to fill. On any failure every started batch is waited for
// first, so no job outlives the read.
//
// Reading what can be read (a damaged library being opened): rows that don't
// decode are left out and named; where stepping meets pages SQLite can't read,
// the scan starts again at later and later keys until it finds rows again,
// and the stretch passed over is named by the last row before it. Records the
// library can't do without (its header, the session) fall back to defaults.
// Block locations are kept as read: one that names a block left out is
// passed over by the look-ups, as for any block not in the library.
#include "core/storage/LibraryDatabase.h"

#include "core/storage/LibraryDatabaseDecoding.h"
#include "core/storage/LibraryDatabaseSchema.h"
#include "core/storage/TaskQueue.h"

#include <sqlite3.h>

#include <algorithm>
#include <deque>
#include <future>
#include <mutex>

namespace velmora {

namespace {

using Batch = std::future<StorageResult<void>>;

// Each map is loaded in one pass: its entries are gathered as batches come
// in and linked into the trie once, at the end, with every node made at its
// final size.
template <class V>
using Loader = typename PersistentMap<QString, V>::Loader;

struct ReplicaParts {
  std::optional<LibraryDatabaseSyncHeader> header;
  Loader<SyncRegister> records;
  Loader<QString> baseline;
  Loader<QString> preferred;
  SyncKeySet pending;
  bool hasRows = false;

  // `keepsPreferred`: whether the replica keeps preferred versions at all.
  SyncReplica build(bool keepsPreferred) && {
    SyncReplica replica;
    replica.binding = header->binding;
    replica.peerID = header->peerID;
    replica.counter = header->counter;
    replica.records = std::move(records).build();
    if (keepsPreferred) replica.preferredVersions = std::move(preferred).build();
    replica.pending = std::move(pending);
    replica.baseline = std::move(baseline).build();
    return replica;
  }
};

// The archive under construction.
struct ReadingState {
  std::optional<LibraryDatabaseHeader> header;
  std::optional<AppSession> session;
  std::optional<LibraryPresentation> presentation;
  Loader<Thought> thoughts;
  Loader<Block> blocks;
  Loader<Workspace> workspaces;
  Loader<Connection> connections;
  Loader<Timestamp> trash;
  Loader<BlockLocation> locations;
  Loader<History> history;
  std::optional<ActivityPolicy> policy;
  std::optional<std::int64_t> sequence;
  Loader<ActivityEvent> events;
  ReplicaParts sync;
  ReplicaParts activitySync;
  std::vector<QString> defaulted;
  std::vector<QString> damaged;
  std::size_t read = 0;
  bool sawLocations = false;

  void accept(std::vector<DecodedRecord>&& records) {
    for (DecodedRecord& record : records) accept(record);
  }

  void accept(DecodedRecord& r) {
    ++read;
    auto take = [&]<class T>(std::type_identity<T>) -> T&& { return std::move(std::get<T>(r.value)); };
    if (r.defaulted) {
      // The view starts from its default; the row is written again at the
      // next save.
      defaulted.push_back(QStringLiteral("meta/") + r.id);
      if (r.kind == RecordKind::session) session = AppSession{};
      return;
    }
    switch (r.kind) {
    case RecordKind::header: header = take(std::type_identity<LibraryDatabaseHeader>{}); break;
    case RecordKind::session: session = take(std::type_identity<AppSession>{}); break;
    case RecordKind::presentation: presentation = take(std::type_identity<LibraryPresentation>{}); break;
    case RecordKind::sync: sync.header = take(std::type_identity<LibraryDatabaseSyncHeader>{}); break;
    case RecordKind::block: blocks.add(std::move(r.id), take(std::type_identity<Block>{})); break;
    case RecordKind::thought: thoughts.add(std::move(r.id), take(std::type_identity<Thought>{})); break;
    case RecordKind::workspace: workspaces.add(std::move(r.id), take(std::type_identity<Workspace>{})); break;
    case RecordKind::connection: connections.add(std::move(r.id), take(std::type_identity<Connection>{})); break;
    case RecordKind::trash: trash.add(std::move(r.id), take(std::type_identity<Timestamp>{})); break;
    case RecordKind::location:
      sawLocations = true;
      locations.add(std::move(r.id), take(std::type_identity<BlockLocation>{}));
      break;
    case RecordKind::history: history.add(std::move(r.id), take(std::type_identity<History>{})); break;
    case RecordKind::activitySequence: sequence = take(std::type_identity<std::int64_t>{}); break;
    case RecordKind::activityPolicy: policy = take(std::type_identity<ActivityPolicy>{}); break;
    case RecordKind::activity: events.add(std::move(r.id), take(std::type_identity<ActivityEvent>{})); break;
    case RecordKind::activitySync: activitySync.header = take(std::type_identity<LibraryDatabaseSyncHeader>{}); break;
    case RecordKind::activityRecord:
      activitySync.records.add(std::move(r.id), take(std::type_identity<SyncRegister>{}));
      break;
    case RecordKind::activityBaseline:
      activitySync.baseline.add(std::move(r.id), take(std::type_identity<QString>{}));
      break;
    case RecordKind::activityPending: activitySync.pending.insert(r.id); break;
    case RecordKind::syncRecord:
      sync.hasRows = true;
      sync.records.add(std::move(r.id), take(std::type_identity<SyncRegister>{}));
      break;
    case RecordKind::syncBaseline:
      sync.hasRows = true;
      sync.baseline.add(std::move(r.id), take(std::type_identity<QString>{}));
      break;
    case RecordKind::syncPreferred:
      sync.hasRows = true;
      sync.preferred.add(std::move(r.id), take(std::type_identity<QString>{}));
      break;
    case RecordKind::syncPending:
      sync.hasRows = true;
      sync.pending.insert(r.id);
      break;
    }
  }

  // Checks that the rows make a complete library and puts it together. The
  // two largest maps, the blocks and their locations, are linked on
  // `helpers` while this thread links the rest.
  // `salvaging`: a damaged library is put together from what was read.
  StorageResult<Archive> assemble(TaskQueue& helpers, bool salvaging) && {
    if (salvaging) {
      if (!header) header = LibraryDatabaseHeader{1, sync.header ? 2 : 1, sawLocations};
      if (!session) session = AppSession{};
    }
    if (!header || header->format != 1 || (header->collectionVersion != 1 && header->collectionVersion != 2) ||
        !session)
      return std::unexpected(StorageError::corruptFile());
    // Replica rows without the replica's own record can't be used; a damaged
    // library is shown without them.
    if (!sync.header && sync.hasRows && !salvaging) return std::unexpected(StorageError::corruptFile());
    std::packaged_task<PersistentMap<QString, Block>()> linkBlocks([this] { return std::move(blocks).build(); });
    std::packaged_task<PersistentMap<QString, BlockLocation>()> linkLocations(
        [this] { return std::move(locations).build(); });
    auto linkedBlocks = linkBlocks.get_future();
    auto linkedLocations = linkLocations.get_future();
    helpers.post([&linkBlocks] { linkBlocks(); });
    helpers.post([&linkLocations] { linkLocations(); });
    // Whatever happens below, the helpers are done with this state first.
    struct AwaitLinking {
      std::future<PersistentMap<QString, Block>>& blocks;
      std::future<PersistentMap<QString, BlockLocation>>& locations;
      ~AwaitLinking() {
        if (blocks.valid()) blocks.wait();
        if (locations.valid()) locations.wait();
      }
    } awaitLinking{linkedBlocks, linkedLocations};

    Archive archive;
    Collection& collection = archive.collection;
    collection.version = header->collectionVersion;
    collection.thoughts = std::move(thoughts).build();
    collection.workspaces = std::move(workspaces).build();
    collection.connections = std::move(connections).build();
    collection.endpoints.follow(collection.connections);
    collection.trashBlocks = std::move(trash).build();
    archive.session = std::move(*session);
    archive.history = std::move(history).build();
    archive.presentation = std::move(presentation);
    if (policy) archive.activity = ActivityLedger{std::move(*policy), sequence, std::move(events).build()};
    // The activity replica keeps no preferred versions.
    if (activitySync.header) archive.activitySync = std::move(activitySync).build(false);
    if (sync.header) archive.sync = std::move(sync).build(true);
    collection.blocks = linkedBlocks.get();
    auto linked = linkedLocations.get();
    if (header->hasLocations)
      collection.blockLocations = std::move(linked);
    else
      collection.blockLocations.reset();
    return archive;
  }
};

// The reading state and the lock under which decoded batches enter it.
struct Assembly {
  std::mutex mutex;
  ReadingState state;
  IdentifierPool identifiers;

  StorageResult<void> accept(StorageResult<std::vector<DecodedRecord>> decoded, std::vector<QString> damaged = {}) {
    if (!decoded) return std::unexpected(std::move(decoded.error()));
    std::lock_guard lock(mutex);
    state.accept(std::move(*decoded));
    state.damaged.insert(state.damaged.end(), std::make_move_iterator(damaged.begin()),
                         std::make_move_iterator(damaged.end()));
    return {};
  }

  // Decodes a batch into the state; with `salvaging`, rows that don't decode
  // are named instead of failing it.
  StorageResult<void> decode(const RowBatch& rows, bool salvaging) {
    std::vector<QString> damaged;
    auto decoded = decodeRecords(rows, &identifiers, salvaging ? &damaged : nullptr);
    return accept(std::move(decoded), std::move(damaged));
  }
};

// Whether the file's schema can be read and lacks the library's table;
// asked only once reading failed.
bool lacksRecordTable(LibraryDatabase& database) {
  auto query = database.statement("SELECT 1 FROM sqlite_master WHERE type='table' AND name='archive_records'");
  return query && sqlite3_step(query->get()) == SQLITE_DONE;
}

// Row batches already decoded, kept with their room for the reader to fill
// again: a new batch's megabyte would otherwise be fresh memory each time,
// faulted in page by page while the reader waits.
class SpareBatches {
public:
  RowBatch take() {
    {
      std::lock_guard lock(mutex_);
      if (!spare_.empty()) {
        RowBatch batch = std::move(spare_.back());
        spare_.pop_back();
        return batch;
      }
    }
    RowBatch batch;
    // A batch closes past its value bytes; its sections and ids come on top.
    batch.reserve(std::size_t(schema::kBatchRows), std::size_t(schema::kBatchBytes) + kKeyRoom);
    return batch;
  }

  void give(RowBatch&& batch) {
    batch.clear();
    std::lock_guard lock(mutex_);
    spare_.push_back(std::move(batch));
  }

private:
  static constexpr std::size_t kKeyRoom = 128 * 1024;
  std::mutex mutex_;
  std::vector<RowBatch> spare_;
};

// Whether a failed step met damage in the file (rather than, say, a lock).
bool isDamage(int result) {
  const int primary = result & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

// The first key after every key that starts with `prefix`, or none.
std::optional<std::string> pastPrefix(std::string prefix) {
  while (!prefix.empty()) {
    auto& last = reinterpret_cast<unsigned char&>(prefix.back());
    if (last < 0xff) {
      ++last;
      return prefix;
    }
    prefix.pop_back();
  }
  return std::nullopt;
}

// Where a scan that met unreadable pages after (section, id) might go on:
// past ever shorter prefixes of the id, then at the start of each later
// section. Stretches near the damage are tried first, so as little as
// possible is passed over.
std::vector<std::pair<std::string, std::string>> resumingKeys(const std::string& section, const std::string& id) {
  std::vector<std::pair<std::string, std::string>> keys;
  for (std::size_t length = id.size(); length > 0; --length)
    if (std::optional<std::string> past = pastPrefix(id.substr(0, length))) keys.emplace_back(section, *past);
  for (std::string_view later :
       {schema::kActivity, schema::kActivitySyncBaseline, schema::kActivitySyncPending, schema::kActivitySyncRecords,
        schema::kBlocks, schema::kConnections, schema::kHistory, schema::kLocations, schema::kMeta,
        schema::kSyncBaseline, schema::kSyncPending, schema::kSyncPreferred, schema::kSyncRecords, schema::kThoughts,
        schema::kTrash, schema::kWorkspaces})
    if (later > section) keys.emplace_back(std::string(later), std::string());
  return keys;
}

// A scan from the first of `keys` where a row can be read again, stepped onto
// that row; none when no later row can be read.
std::optional<LibraryDatabase::Statement> resumeScan(LibraryDatabase& database,
                                                     const std::vector<std::pair<std::string, std::string>>& keys) {
  for (const auto& [section, id] : keys) {
    auto scan = database.statement(
        "SELECT section,id,value FROM archive_records WHERE (section,id)>=(?1,?2) ORDER BY section,id");
    if (!scan) return std::nullopt;
    sqlite3_bind_text(scan->get(), 1, section.data(), int(section.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(scan->get(), 2, id.data(), int(id.size()), SQLITE_TRANSIENT);
    const int result = sqlite3_step(scan->get());
    if (result == SQLITE_ROW) return std::move(*scan);
    if (result == SQLITE_DONE) return std::nullopt;
  }
  return std::nullopt;
}

// Reads every row; batches decode on `decoders`. `defaulted` receives the
// view-state records that fell back to their defaults. With `damaged`, what
// can't be read is named there and passed over.
StorageResult<Archive> readRecords(LibraryDatabase& database, TaskQueue& decoders, std::vector<QString>& defaulted,
                                   std::vector<QString>* damaged, const std::stop_token& abandoned) {
  const bool salvaging = damaged != nullptr;
  auto select = database.statement(schema::kSelectAll);
  if (!select) {
    // Without the table this is some other database, not a damaged library.
    if (database.isOpen() && lacksRecordTable(database))
      return std::unexpected(StorageError::notALibrary(select.error().message));
    return std::unexpected(select.error());
  }
  LibraryDatabase::Statement scan = std::move(*select);

  Assembly assembly;
  const std::size_t limit = std::size_t(readWorkerCount());
  SpareBatches spares;
  std::deque<Batch> inFlight;
  RowBatch rows = spares.take();
  // The last row read, where a salvaging scan goes on from.
  std::string lastSection, lastID;
  std::vector<QString> lost;

  auto drain = [&](StorageError error) -> StorageResult<Archive> {
    for (Batch& batch : inFlight) batch.wait();
    return std::unexpected(std::move(error));
  };
  auto startBatch = [&] {
    auto job = std::make_shared<std::packaged_task<StorageResult<void>()>>(
        [batch = std::exchange(rows, spares.take()), &assembly, &spares, salvaging]() mutable {
          auto accepted = assembly.decode(batch, salvaging);
          spares.give(std::move(batch));
          return accepted;
        });
    inFlight.push_back(job->get_future());
    decoders.post([job] { (*job)(); });
  };

  int result = sqlite3_step(scan.get());
  for (;;) {
    if (result == SQLITE_DONE) break;
    if (result != SQLITE_ROW) {
      if (!salvaging || !isDamage(result)) return drain(database.error());
      lost.push_back(QString::fromStdString(lastSection) + u'/' + QString::fromStdString(lastID));
      std::optional<LibraryDatabase::Statement> resumed =
          resumeScan(database, lastSection.empty() && lastID.empty() ? resumingKeys(std::string(), std::string())
                                                                     : resumingKeys(lastSection, lastID));
      if (!resumed) break;
      scan = std::move(*resumed);
      result = SQLITE_ROW;
    }
    sqlite3_stmt* statement = scan.get();
    const auto* section = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    const int sectionSize = sqlite3_column_bytes(statement, 0);
    const auto* id = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
    const int idSize = sqlite3_column_bytes(statement, 1);
    const int size = sqlite3_column_bytes(statement, 2);
    const void* value = sqlite3_column_blob(statement, 2);
    if (salvaging && section && id) {
      lastSection.assign(section, std::size_t(sectionSize));
      lastID.assign(id, std::size_t(idSize));
    }
    if (!section || !id || !value || size <= 0) {
      if (!salvaging) return drain(StorageError::corruptFile());
      damaged->push_back(QString::fromStdString(lastSection) + u'/' + QString::fromStdString(lastID));
      result = sqlite3_step(statement);
      continue;
    }
    rows.add({section, std::size_t(sectionSize)}, {id, std::size_t(idSize)},
             {static_cast<const char*>(value), std::size_t(size)});
    result = sqlite3_step(statement);
    if (rows.size() < std::size_t(schema::kBatchRows) && rows.valueBytes() <= schema::kBatchBytes) continue;

    // Given up between batches: what is in flight ends first.
    if (abandoned.stop_requested()) return drain(StorageError::abandoned());
    startBatch();
    if (inFlight.size() < limit) continue;
    auto accepted = inFlight.front().get();
    inFlight.pop_front();
    if (!accepted) return drain(std::move(accepted.error()));
  }

  // The last partial batch is decoded right here, then the ones in flight.
  if (!rows.empty())
    if (auto accepted = assembly.decode(rows, salvaging); !accepted) return drain(std::move(accepted.error()));
  while (!inFlight.empty()) {
    auto accepted = inFlight.front().get();
    inFlight.pop_front();
    if (!accepted) return drain(std::move(accepted.error()));
  }
  if (abandoned.stop_requested()) return std::unexpected(StorageError::abandoned());
  defaulted = std::move(assembly.state.defaulted);
  std::sort(defaulted.begin(), defaulted.end());
  if (salvaging) {
    std::vector<QString>& named = assembly.state.damaged;
    std::sort(named.begin(), named.end());
    damaged->insert(damaged->end(), named.begin(), named.end());
    // A stretch passed over is named by the row before it, and marked so.
    for (const QString& before : lost) damaged->push_back(before + QStringLiteral(" \u2026"));
    // Nothing read at all is no library to show, and rows without a header
    // that no damage explains are no library of ours.
    if (assembly.state.read == 0 || (!assembly.state.header && damaged->empty()))
      return std::unexpected(StorageError::corruptFile());
  }
  return std::move(assembly.state).assemble(decoders, salvaging);
}

} // namespace

StorageResult<Archive> LibraryDatabase::read(TaskQueue& decoders, std::stop_token abandoned) {
  return readRows(decoders, false, std::move(abandoned));
}

StorageResult<Archive> LibraryDatabase::readWhatCanBeRead(TaskQueue& decoders, std::stop_token abandoned) {
  return readRows(decoders, true, std::move(abandoned));
}

StorageResult<Archive> LibraryDatabase::readRows(TaskQueue& decoders, bool salvaging, std::stop_token abandoned) {
  if (auto begun = execute("BEGIN"); !begun) return std::unexpected(begun.error());
  auto fail = [&](StorageError error) -> StorageResult<Archive> {
    sqlite3_exec(database_, "ROLLBACK", nullptr, nullptr, nullptr);
    return std::unexpected(std::move(error));
  };
  auto seen = version();
  if (!seen) return fail(seen.error());
  defaultedRecords_.clear();
  damagedRecords_.clear();
  auto archive = readRecords(*this, decoders, defaultedRecords_, salvaging ? &damagedRecords_ : nullptr, abandoned);
  if (!archive) return fail(archive.error());
  // Damage met on the way may have ended the read transaction already; what
  // was read stands.
  if (auto committed = execute("COMMIT"); !committed) {
    if (!salvaging) return fail(committed.error());
    sqlite3_exec(database_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  // The page cache now holds the last pages of a whole-table scan, which the
  // next write rarely needs: megabytes the open library would otherwise keep.
  sqlite3_db_release_memory(database_);
  // With a record replaced by its default, or left out, the file no longer
  // matches what was read, so no snapshot: a write rewrites everything.
  if (defaultedRecords_.empty() && !salvaging) {
    previous_ = *archive;
    dataVersion_ = *seen;
  } else {
    previous_.reset();
    dataVersion_.reset();
  }
  return archive;
}

} // namespace velmora
