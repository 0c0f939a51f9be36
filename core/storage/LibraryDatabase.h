#pragma once
// One open connection to a library database file (SQLite, one table of
// records; layout in LibraryDatabaseSchema.h).
//
// The connection remembers the archive it last read or wrote (`previous`)
// together with SQLite's data version of that moment, so that a write stores
// only the records that differ (LibraryDatabaseWriter.cpp) unless another
// connection has committed to the file since, which forces a full rewrite.
// read() (LibraryDatabaseReader.cpp) assembles the archive from all rows,
// decoding row batches on the given worker queue.
//
// Opened without SQLite's own mutex: one connection is used by one thread at
// a time (the library writer queue). Destroying it closes the handle.

#include "core/storage/Archive.h"
#include "core/storage/HistoryRowCache.h"
#include "core/storage/StorageError.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace velmora {

class TaskQueue;

class LibraryDatabase {
public:
  // A prepared statement, finalized when it goes away.
  class Statement {
  public:
    Statement() = default;
    explicit Statement(sqlite3_stmt* statement) : statement_(statement) {}
    Statement(Statement&& other) noexcept : statement_(std::exchange(other.statement_, nullptr)) {}
    Statement& operator=(Statement&& other) noexcept;
    ~Statement();
    sqlite3_stmt* get() const { return statement_; }

  private:
    sqlite3_stmt* statement_ = nullptr;
  };

  // Opens the database at `path`. With `create`, first creates its folder and
  // the file and table when missing; without, a missing file fails with
  // SQLite's cannot-open error (code 14).
  static StorageResult<std::unique_ptr<LibraryDatabase>> open(const QString& path, bool create);

  ~LibraryDatabase();
  LibraryDatabase(const LibraryDatabase&) = delete;
  LibraryDatabase& operator=(const LibraryDatabase&) = delete;

  const QString& path() const { return path_; }
  bool isOpen() const { return database_ != nullptr; }

  // Whether the file at path() is still the file this connection opened (same
  // file number); false once it was removed or replaced.
  bool isCurrentFile() const;

  // The whole archive; on success `previous` becomes it. Batches decode on
  // `decoders` while this thread steps the table. A file without the
  // library's table fails with notALibrary. A view-state record ("meta/session",
  // "meta/presentation") that can't be decoded takes its default instead of
  // failing the read; defaultedRecords() then names it, and no snapshot is
  // kept, so the next write stores every row again. Once `abandoned` asks
  // to stop, the read stops within a batch of rows and fails as abandoned,
  // keeping nothing.
  StorageResult<Archive> read(TaskQueue& decoders, std::stop_token abandoned = {});
  const std::vector<QString>& defaultedRecords() const { return defaultedRecords_; }
  // read() of a damaged file: every record that can be read. A row that
  // doesn't decode is left out; a stretch of unreadable pages is passed over.
  // Missing records the library needs (its header, the session) take their
  // defaults.
  // damagedRecords() names what was left out, "section/id" for a row and
  // "section/id …" for the stretch after that row ("/ …" at the start). Fails
  // as read() does otherwise, and with the corrupt-file error when nothing
  // could be read. Never keeps a snapshot.
  StorageResult<Archive> readWhatCanBeRead(TaskQueue& decoders, std::stop_token abandoned = {});
  const std::vector<QString>& damagedRecords() const { return damagedRecords_; }

  // Whether the connection can only read (a write-protected file).
  bool isReadOnly() const;
  // Whether the file holds no library at all: no table, or only the
  // library's table with no row (what an interrupted first save leaves).
  StorageResult<bool> holdsNoLibrary();

  // Stores the archive in one transaction: only records that differ from
  // `previous`, or every record after a foreign commit. On failure the file
  // is rolled back and the snapshot kept (or cleared by a foreign commit).
  StorageResult<void> write(const Archive& archive);

  // SQLite's "PRAGMA data_version" now.
  StorageResult<std::int64_t> version();
  StorageResult<Statement> statement(const char* sql);
  StorageResult<void> execute(const char* sql);

  // Closes the handle and forgets the snapshot (freed on a thread of its own,
  // see DetachedRelease.h); the object stays but is unusable.
  void close();

  const std::optional<Archive>& previous() const { return previous_; }
  std::optional<std::int64_t> dataVersion() const { return dataVersion_; }

  // Rows inserted, updated or deleted through this connection since it opened.
  std::int64_t rowsChanged() const;
  // Bytes of record JSON the last successful write() stored, and how many
  // undo entries it encoded afresh (the rest of a changed undo scope's row
  // comes from cached encodings).
  std::int64_t lastWriteBytes() const { return lastWriteBytes_; }
  std::size_t lastWriteEncodedEntries() const { return lastWriteEncodedEntries_; }

  // The library-storage error for the handle's current state, or "could not
  // be opened" when there is no handle.
  static StorageError error(sqlite3* handle);
  StorageError error() const { return error(database_); }

private:
  LibraryDatabase(QString path, sqlite3* database, std::optional<std::uint64_t> inode);
  StorageResult<Archive> readRows(TaskQueue& decoders, bool salvaging, std::stop_token abandoned);

  QString path_;
  sqlite3* database_ = nullptr;
  std::optional<std::uint64_t> inode_;
  std::optional<Archive> previous_;
  std::optional<std::int64_t> dataVersion_;
  std::vector<QString> defaultedRecords_;
  std::vector<QString> damagedRecords_;
  HistoryRowCache historyRows_;
  std::int64_t lastWriteBytes_ = 0;
  std::size_t lastWriteEncodedEntries_ = 0;
};

} // namespace velmora
