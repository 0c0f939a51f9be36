#pragma once
// The transport's store file: one SQLite database per account holding every
// row by key with its delivery state, and the service's cursor. Owned by the
// transport's worker thread; not thread-safe.
//
// A written row is dirty until an exchange that carried it succeeds and the
// row was not written again meanwhile (each write takes a new sequence
// number, and delivery clears only the number that was sent). Received
// rows are joined into the stored register, never put over it: a replayed
// or older state joins to nothing new, and a dirty row keeps its unsent
// versions.

#include "Velmora/sync/transport/SyncServiceError.h"

#include "core/sync/SyncRow.h"

#include <QString>

#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <vector>

struct sqlite3;

namespace velmora {

class SyncRowStore {
public:
  struct Outgoing {
    SyncRow row;
    std::int64_t sequence = 0;
  };

  SyncRowStore() = default;
  ~SyncRowStore();
  SyncRowStore(const SyncRowStore&) = delete;
  SyncRowStore& operator=(const SyncRowStore&) = delete;

  std::expected<void, SyncServiceError> open(const QString& path);
  bool isOpen() const { return db_ != nullptr; }
  void close();

  std::expected<std::vector<QString>, SyncServiceError> keys();
  // Every row, or only those a receive stamped after `changedAfter`.
  std::expected<std::vector<SyncRow>, SyncServiceError> rows(std::optional<std::int64_t> changedAfter = std::nullopt);
  // One transaction: committed when this returns success.
  std::expected<void, SyncServiceError> write(const std::vector<SyncRow>& rows);

  // At most `limit` dirty rows in key order, stopping before the row that
  // would take their keys and states past `byteLimit` UTF-8 bytes (the
  // first row always goes).
  std::expected<std::vector<Outgoing>, SyncServiceError> dirty(int limit, qsizetype byteLimit = kUnboundedBytes);
  static constexpr qsizetype kUnboundedBytes = std::numeric_limits<qsizetype>::max();
  // Clears the rows still at the sequence that was sent.
  std::expected<void, SyncServiceError> delivered(const std::vector<Outgoing>& sent);
  // Joins received rows in, and stores the cursor, in one transaction; true
  // when a stored state changed. Each changed row is stamped with `stamp`.
  // A row that does not read as a register or does not join is skipped (it
  // changes nothing here).
  std::expected<bool, SyncServiceError> receive(const std::vector<SyncRow>& rows, const QString& cursor,
                                                std::int64_t stamp = 0);
  // The highest stamp a receive left.
  std::int64_t lastChanged();

  QString cursor();
  std::int64_t pendingCount();

private:
  std::expected<void, SyncServiceError> exec(const char* sql);
  SyncServiceError failure() const;

  sqlite3* db_ = nullptr;
  // Sequence numbers only rise; a failed write may skip some.
  std::int64_t lastSequence_ = 0;
};

} // namespace velmora
