#pragma once
// The sync service's SQLite file, one connection, used on one thread: open
// with the schema made, prepared statements with typed binding and
// reading, and transactions that either commit whole or roll back.
//
// WAL with full sync: an answered write survives a crash of the service
// and of the machine. The file is made its owner's only before SQLite opens
// it (its journals take its mode), and an existing one is made so. Closing
// moves everything from the WAL into the file, so a stopped service's data
// folder holds the database whole in `service.sqlite`.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace velmora::service {

// What the database said when it failed.
struct DatabaseFailure {
  QString detail;
  // The disk (or the file system's quota) had no room for a write.
  bool full = false;
};

template <class T>
using Stored = std::expected<T, DatabaseFailure>;

class ServiceDatabase;

class Statement {
public:
  Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) { other.stmt_ = nullptr; }
  Statement(const Statement&) = delete;
  ~Statement();

  using Value = std::variant<std::monostate, std::int64_t, QString, QByteArray>;
  Statement& bind(int index, const Value& value);
  Statement& bindOptional(int index, const std::optional<QString>& text);

  // True while a row is there to read; a failure is reported once.
  Stored<bool> step();
  // Steps to the end (a statement without rows).
  Stored<void> run();

  std::int64_t integer(int column) const;
  QString text(int column) const;
  std::optional<QString> optionalText(int column) const;
  QByteArray blob(int column) const;
  bool isNull(int column) const;

private:
  friend class ServiceDatabase;
  Statement(ServiceDatabase& db, sqlite3_stmt* stmt) : db_(&db), stmt_(stmt) {}
  ServiceDatabase* db_;
  sqlite3_stmt* stmt_;
};

class ServiceDatabase {
public:
  static Stored<std::unique_ptr<ServiceDatabase>> open(const QString& file);
  ~ServiceDatabase();
  ServiceDatabase(const ServiceDatabase&) = delete;
  ServiceDatabase& operator=(const ServiceDatabase&) = delete;

  Stored<Statement> prepare(const char* sql);
  Stored<void> exec(const char* sql);
  // Each row of a query without parameters whose columns are a text and a
  // number (an account and a sum, say).
  Stored<void> forEachTextAndNumber(const char* sql, const std::function<void(const QString&, std::int64_t)>& visit);

  // BEGIN IMMEDIATE, `work`, COMMIT; any failure (the work's own included)
  // rolls everything back. Not nested.
  template <class T, class Work>
  std::expected<T, DatabaseFailure> transaction(Work&& work);

  DatabaseFailure failure() const;
  // Copies the WAL into the database file and empties it.
  Stored<void> checkpoint();

private:
  ServiceDatabase() = default;
  Stored<bool> hasColumn(const char* table, const char* column);
  Stored<void> addColumns();
  sqlite3* db_ = nullptr;
};

template <class T, class Work>
std::expected<T, DatabaseFailure> ServiceDatabase::transaction(Work&& work) {
  if (auto begun = exec("BEGIN IMMEDIATE"); !begun) return std::unexpected(begun.error());
  std::expected<T, DatabaseFailure> result = work();
  if (!result) {
    (void)exec("ROLLBACK");
    return result;
  }
  if (auto committed = exec("COMMIT"); !committed) {
    (void)exec("ROLLBACK");
    return std::unexpected(committed.error());
  }
  return result;
}

} // namespace velmora::service
