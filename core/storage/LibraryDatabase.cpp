/*
 * Opens, checks and closes the SQLite connection, and gives the class's other code its prepared
 * statements, plain execution and error reports. `open` makes a usable object only once the handle
 * is open and its setup statements have run; on an earlier failure it closes the handle itself.
 * From then on the object owns the handle until `close`, which the destructor also calls. SQLite
 * failures are turned into a `StorageError` from the handle's current state, so an error is read
 * before another call on that handle can replace it.
 */
#include "core/storage/LibraryDatabase.h"

#include "core/foundation/PrivateFiles.h"
#include "core/storage/DetachedRelease.h"
#include "core/storage/LibraryDatabaseSchema.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <sqlite3.h>
#include <string_view>
#include <sys/stat.h>

namespace velmora {

namespace {

std::optional<std::uint64_t> fileNumber(const QString& path) {
  struct stat status {};
  if (::stat(QFile::encodeName(path).constData(), &status) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_ino);
}

} // namespace

LibraryDatabase::Statement& LibraryDatabase::Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (statement_) sqlite3_finalize(statement_);
    // The source is left null, so its destructor doesn't finalize the statement a second time.
    statement_ = std::exchange(other.statement_, nullptr);
  }
  return *this;
}

LibraryDatabase::Statement::~Statement() {
  if (statement_) sqlite3_finalize(statement_);
}

StorageError LibraryDatabase::error(sqlite3* handle) {
  if (!handle)
    return {StorageErrorKind::database,
            sqlite3_errcode(nullptr),
            QStringLiteral("The library database could not be opened."),
            {},
            {}};
  return {StorageErrorKind::database, sqlite3_errcode(handle), QString::fromUtf8(sqlite3_errmsg(handle)), {}, {}};
}

StorageResult<std::unique_ptr<LibraryDatabase>> LibraryDatabase::open(const QString& path, bool create) {
  if (create) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!PrivateFiles::makeFolders(folder))
      return std::unexpected(
          StorageError::fileSystem(QStringLiteral("The folder \u201c%1\u201d couldn\u2019t be created.").arg(folder)));
    // Made here, not by SQLite, so it is the user's alone from the start; its
    // journals take the same mode.
    if (auto made = PrivateFiles::createEmpty(path); !made && made.error().code != EEXIST)
      return std::unexpected(StorageError::posix(made.error().code));
  }
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, flags, nullptr) != SQLITE_OK) {
    // Read before closing, because the message belongs to the handle. SQLite usually hands back a
    // handle even when opening fails, and it must still be closed.
    StorageError failure = error(handle);
    if (handle) sqlite3_close(handle);
    return std::unexpected(std::move(failure));
  }
  const std::optional<std::uint64_t> inode = fileNumber(path);
  sqlite3_busy_timeout(handle, schema::kBusyTimeoutMs);
  // Runs after the busy timeout is set, so a lock held by another connection is waited for here
  // too. Without `create` the last entry is null and is skipped.
  for (const char* sql : {schema::kSynchronous, schema::kCacheSize, create ? schema::kCreateTable : nullptr}) {
    if (!sql) continue;
    if (sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
      StorageError failure = error(handle);
      sqlite3_close(handle);
      return std::unexpected(std::move(failure));
    }
  }
  return std::unique_ptr<LibraryDatabase>(new LibraryDatabase(path, handle, inode));
}

LibraryDatabase::LibraryDatabase(QString path, sqlite3* database, std::optional<std::uint64_t> inode)
    : path_(std::move(path)), database_(database), inode_(inode) {}

LibraryDatabase::~LibraryDatabase() {
  close();
}

void LibraryDatabase::close() {
  // Each `Statement` must be gone by now: `sqlite3_close` refuses while one is unfinalized. A
  // second call finds a null handle and does nothing.
  if (database_) sqlite3_close(database_);
  database_ = nullptr;
  // The last save's snapshot is most often the last holder of the whole
  // library (the program closes its database as it ends): freeing it is not
  // waited for.
  if (previous_) releaseOnDetachedThread(*std::exchange(previous_, std::nullopt));
  dataVersion_.reset();
}

bool LibraryDatabase::isCurrentFile() const {
  // Also false when the file number couldn't be read at opening, as there is nothing to compare
  // with.
  if (!database_ || !inode_) return false;
  const std::optional<std::uint64_t> now = fileNumber(path_);
  return now && *now == *inode_;
}

// SQLite changes this number when another connection commits, not for this connection's own
// commits. `readRows` asks for it inside its transaction, so it matches the rows read.
StorageResult<std::int64_t> LibraryDatabase::version() {
  auto prepared = statement(schema::kDataVersion);
  if (!prepared) return std::unexpected(prepared.error());
  if (sqlite3_step(prepared->get()) != SQLITE_ROW) return std::unexpected(error());
  return sqlite3_column_int64(prepared->get(), 0);
}

StorageResult<LibraryDatabase::Statement> LibraryDatabase::statement(const char* sql) {
  sqlite3_stmt* prepared = nullptr;
  // Text with no statement in it prepares successfully but yields null, hence the second test.
  if (sqlite3_prepare_v2(database_, sql, -1, &prepared, nullptr) != SQLITE_OK || !prepared) {
    if (prepared) sqlite3_finalize(prepared);
    return std::unexpected(error());
  }
  return Statement(prepared);
}

StorageResult<void> LibraryDatabase::execute(const char* sql) {
  if (sqlite3_exec(database_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return std::unexpected(error());
  return {};
}

bool LibraryDatabase::isReadOnly() const {
  // SQLite answers 1 for read-only, 0 for writable and -1 for an unknown database name, so only 1
  // counts.
  return database_ && sqlite3_db_readonly(database_, "main") == 1;
}

StorageResult<bool> LibraryDatabase::holdsNoLibrary() {
  auto names = statement("SELECT name FROM sqlite_master");
  if (!names) return std::unexpected(names.error());
  bool recordTable = false;
  for (;;) {
    const int step = sqlite3_step(names->get());
    if (step == SQLITE_DONE) break;
    if (step != SQLITE_ROW) return std::unexpected(error());
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(names->get(), 0));
    // Anything besides our table (and its key index) is some other file.
    const std::string_view entry = name ? std::string_view(name) : std::string_view();
    // Entries may come in either order: `archive_records` and `sqlite_autoindex_archive_records_1`
    // both pass, while a table named `notes` ends the check with false. A null name becomes empty
    // text and does too.
    if (entry == "archive_records")
      recordTable = true;
    else if (!entry.starts_with("sqlite_autoindex_archive_records"))
      return false;
  }
  // An empty schema is settled here, since the query below would fail to prepare without the
  // table.
  if (!recordTable) return true;
  auto any = statement("SELECT 1 FROM archive_records LIMIT 1");
  if (!any) return std::unexpected(any.error());
  const int step = sqlite3_step(any->get());
  if (step == SQLITE_ROW) return false;
  if (step != SQLITE_DONE) return std::unexpected(error());
  return true;
}

std::int64_t LibraryDatabase::rowsChanged() const {
  return database_ ? sqlite3_total_changes64(database_) : 0;
}

} // namespace velmora
