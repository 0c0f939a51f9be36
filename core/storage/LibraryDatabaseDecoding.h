#pragma once
// Turning rows of a library database into records, one batch at a time. A
// pure function of the rows (no handle, no shared state), so batches decode
// on worker threads while the reader keeps stepping the table.
//
// A row's section (and, for "meta", its id) chooses the record kind; a
// section or "meta" id outside the schema fails with the corrupt-file error,
// a value the JSON reader rejects with the reader's error (path prefixed by
// section and id; the error names both). The view-state rows ("meta" /
// "session" and "presentation") are the exception: one that can't be read is
// marked defaulted instead of failing the batch. Pending rows are not
// decoded: any non-empty bytes do.
//
// A record whose value carries its own id (a block, a thought, a workspace)
// keys it by that same string, and with an IdentifierPool the block and
// thought ids of blocks, locations and thoughts' block lists share one
// string per id across the batches.

#include "core/activity/ActivityEvent.h"
#include "core/activity/ActivityPolicy.h"
#include "core/foundation/IdentifierPool.h"
#include "core/foundation/Timestamp.h"
#include "core/history/History.h"
#include "core/model/AppSession.h"
#include "core/model/Block.h"
#include "core/model/BlockLocation.h"
#include "core/model/Connection.h"
#include "core/model/Thought.h"
#include "core/model/Workspace.h"
#include "core/storage/LibraryDatabaseSchema.h"
#include "core/storage/LibraryPresentation.h"
#include "core/storage/StorageError.h"
#include "core/sync/SyncVersion.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmora {

// One row: views of its section, id and value bytes inside a RowBatch.
struct RawRecord {
  std::string_view section;
  std::string_view id;
  std::string_view data;
};

// Rows copied out of SQLite into one buffer: a batch costs a few allocations,
// not three per row.
class RowBatch {
public:
  void add(std::string_view section, std::string_view id, std::string_view value);
  // Room for `rows` rows of `bytes` bytes in all, made now.
  void reserve(std::size_t rows, std::size_t bytes);
  // Empties the batch and keeps its room, for the next batch to fill.
  void clear();
  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  // The sum of the value sizes, which closes a batch at about 1 MiB.
  std::int64_t valueBytes() const { return valueBytes_; }
  RawRecord operator[](std::size_t i) const;

private:
  struct Span {
    std::size_t offset;
    std::uint32_t section, id, value;
  };
  std::string bytes_;
  std::vector<Span> rows_;
  std::int64_t valueBytes_ = 0;
};

enum class RecordKind {
  header,
  session,
  presentation,
  sync,
  block,
  thought,
  workspace,
  connection,
  trash,
  location,
  history,
  activitySequence,
  activityPolicy,
  activity,
  activitySync,
  activityRecord,
  activityBaseline,
  activityPending,
  syncRecord,
  syncBaseline,
  syncPreferred,
  syncPending,
};

// The kind of the row at (section, id), or none outside the schema.
std::optional<RecordKind> recordKind(std::string_view section, std::string_view id);

struct DecodedRecord {
  RecordKind kind;
  QString id;
  std::variant<std::monostate, LibraryDatabaseHeader, AppSession, LibraryPresentation, LibraryDatabaseSyncHeader, Block,
               Thought, Workspace, Connection, Timestamp, BlockLocation, History, std::int64_t, ActivityPolicy,
               ActivityEvent, SyncRegister, QString>
      value;
  // A view-state row (session, presentation) that couldn't be read: its
  // value is left empty and the record takes its default.
  bool defaulted = false;
};

// The records of the rows, in row order, or the first failing row's error.
// With `damaged`, a row that can't be read is left out instead and named
// there ("section/id"), so the rest of a damaged library can still be shown.
StorageResult<std::vector<DecodedRecord>> decodeRecords(const RowBatch& rows, IdentifierPool* pool = nullptr,
                                                        std::vector<QString>* damaged = nullptr);

} // namespace velmora
