#pragma once
// The embedding store: passage id → fingerprint and vector, in
// "semantic-index.sqlite" beside the library (WAL, synchronous NORMAL, two
// tables: `embeddings` and `metadata`). Vectors are little-endian float64
// blobs of 8 × n bytes; a stored vector is never empty and only finite.
// An older "semantic-index.json" is imported once, then marked done; an
// entry in it with an empty or non-finite vector fails the open (nothing
// imported, no mark), so every open tries it again.
//
// A file SQLite cannot read is left as it is: every operation reports the
// store message until the file is replaced.
//
// Used by one thread only (the index's); each write is one transaction.

#include "Velmora/intelligence/EmbeddingsCall.h"
#include "Velmora/intelligence/IndexItems.h"
#include "Velmora/intelligence/ModelError.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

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

  // Every stored row in one sequential read, the vector handed over as it
  // lies in the blob (valid during the call). Rows with a NULL column or a
  // blob that is not whole doubles are skipped. False when the read failed.
  using RowVisitor = std::function<void(const QString& id, const QString& fingerprint, std::span<const double>)>;
  bool forEachRow(const RowVisitor& visit);
  // The number of stored rows (0 after a failure).
  qsizetype rowCount();

  // Look-ups by passage id over one prepared statement, finalized when the
  // lookup goes; it must not outlive the store.
  class Lookup {
  public:
    ~Lookup();
    Lookup(const Lookup&) = delete;
    Lookup& operator=(const Lookup&) = delete;
    // The row's fingerprint and vector (copied out), or nothing.
    std::optional<EmbeddingRecord> find(const QString& id);

  private:
    friend class EmbeddingDatabase;
    explicit Lookup(sqlite3* database);
    sqlite3_stmt* statement_ = nullptr;
  };
  std::unique_ptr<Lookup> lookup();

  static QByteArray encode(const EmbeddingVector& vector);
  static EmbeddingVector decode(const QByteArray& blob);

private:
  ModelResult<void> write(const std::vector<std::pair<QString, EmbeddingRecord>>& rows);
  ModelResult<void> execute(const char* sql);
  ModelError storeError() const;
  void close();
  void importLegacy(std::vector<std::pair<QString, EmbeddingRecord>>& rows) const;

  QString file_;
  QString legacyFile_;
  sqlite3* database_ = nullptr;
};

} // namespace velmora
