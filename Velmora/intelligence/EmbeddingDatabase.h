#pragma once
// The embedding store: passage id → fingerprint and vector, in
// "semantic-index.sqlite" beside the library (WAL, synchronous NORMAL, two
// tables: `embeddings` and `metadata`). Vectors are little-endian float64
// blobs of 8 × n bytes; a stored vector is never empty and only finite.
// An older "semantic-index.json" is imported once, then marked done.
//
// It is a rebuildable cache, so the store mends what would otherwise stop it
// for good: legacy entries with an empty or non-finite vector are skipped
// (the rest imported), and a file SQLite reports as damaged or not a database
// is moved aside, with its -wal and -shm, and started afresh.
//
// Used by one thread only (the index's); each write is one transaction.

#include "Velmora/intelligence/EmbeddingsCall.h"
#include "Velmora/intelligence/IndexItems.h"
#include "Velmora/intelligence/ModelError.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <span>
#include <utility>
#include <vector>

struct sqlite3;

namespace velmora {

struct EmbeddingRecord {
  QString fingerprint;
  EmbeddingVector vector;
};

class EmbeddingDatabase {
public:
  EmbeddingDatabase(QString file, QString legacyFile);
  ~EmbeddingDatabase();
  EmbeddingDatabase(const EmbeddingDatabase&) = delete;
  EmbeddingDatabase& operator=(const EmbeddingDatabase&) = delete;

  // Makes sure a connection is held (creating the file, importing the legacy
  // index once).
  ModelResult<void> open();
  bool isOpen() const { return database_ != nullptr; }

  // Stores vector i under passage i, all or nothing.
  ModelResult<void> save(std::span<const IndexPassage> passages, std::span<const EmbeddingVector> vectors);
  // Deletes every vector; the legacy marker stays.
  ModelResult<void> clear();
  // Stored id → fingerprint. A failing read stops early: what was not read
  // counts as absent.
  QHash<QString, QString> fingerprints();
  // Deletes the rows of these ids, all or nothing.
  ModelResult<void> remove(const std::vector<QString>& ids);

  // Where a damaged file was moved, when one was (for tests and the log).
  const QString& setAside() const { return setAside_; }

  static QByteArray encode(const EmbeddingVector& vector);
  static EmbeddingVector decode(const QByteArray& blob);

private:
  ModelResult<void> openOnce(bool& damaged);
  ModelResult<void> write(const std::vector<std::pair<QString, EmbeddingRecord>>& rows);
  ModelResult<void> execute(const char* sql);
  ModelError storeError() const;
  void close();
  void importLegacy(std::vector<std::pair<QString, EmbeddingRecord>>& rows) const;

  QString file_;
  QString legacyFile_;
  sqlite3* database_ = nullptr;
  QString setAside_;
};

} // namespace velmora
