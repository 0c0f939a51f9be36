/*
 * Gives the storage tests known archives to save, and a way to inspect or alter the saved rows
 * without going through the storage layer. The archive builders return a fresh value on each call,
 * so a test may change its own freely. RawTable opens its own SQLite connection to a file that
 * must already exist, and its row helpers rely on an archive_records table with section, id and
 * value columns. Its reading helpers copy what they find before the statement is finalized, so
 * results outlive the query.
 */
#pragma once
// Small archives and raw-table helpers for the storage tests.

#include "core/storage/Archive.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <set>
#include <utility>

namespace velmora::testing {

// A file's bytes, or none when it cannot be read.
inline QByteArray fileContents(const QString& path) {
  // An empty file gives the same empty result as one that can't be opened, so a test that needs
  // the difference must check for the file itself.
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline Block paragraph(const QString& id, const QString& text) {
  return Block::make(id, BlockKind::paragraph, text);
}

// An archive that fills every section of the database.
inline Archive fullArchive() {
  Archive archive;
  Collection& c = archive.collection;
  c.version = 2;
  Thought thought;
  thought.id = QStringLiteral("T1");
  thought.title = QStringLiteral("First");
  // This order has to agree with the block locations set below: B1 at 0, B2 at 1.
  thought.blocks = {QStringLiteral("B1"), QStringLiteral("B2")};
  // The fractions used here, .5 and .25, are exact in binary, so a time can be compared for
  // equality after a round trip.
  thought.created = thought.opened = Timestamp{700000000.5};
  c.thoughts.set(thought.id, thought);
  c.blocks.set(QStringLiteral("B1"), paragraph(QStringLiteral("B1"), QStringLiteral("Hello")));
  c.blocks.set(QStringLiteral("B2"), paragraph(QStringLiteral("B2"), QStringLiteral("World")));
  // B3 stays among the blocks while its id is also in the trash, and it has no location and no
  // place in T1's list.
  c.blocks.set(QStringLiteral("B3"), paragraph(QStringLiteral("B3"), QStringLiteral("Trashed")));
  c.trashBlocks.set(QStringLiteral("B3"), Timestamp{700000100.25});
  c.blockLocations->set(QStringLiteral("B1"), {QStringLiteral("T1"), 0});
  c.blockLocations->set(QStringLiteral("B2"), {QStringLiteral("T1"), 1});
  Workspace workspace;
  workspace.id = QStringLiteral("W1");
  workspace.title = QStringLiteral("Canvas");
  c.workspaces.set(workspace.id, workspace);
  const Connection connection{ContentRef::thought(QStringLiteral("T1")), ContentRef::thought(QStringLiteral("T2")),
                              true, std::nullopt};
  // The key is computed from the connection itself, so its ends must be final before it is stored.
  c.connections.set(connection.id(), connection);

  archive.session.focused = ContentRef::thought(QStringLiteral("T1"));
  History history;
  HistoryEntry entry;
  entry.label = QStringLiteral("Typing");
  entry.time = Timestamp{700000200};
  history.undo.push_back(entry);
  archive.history.set(QStringLiteral("t:T1"), history);

  SyncReplica sync =
      SyncReplica::make({QStringLiteral("https://sync.example"), QStringLiteral("A1")}, QStringLiteral("P1"));
  sync.counter = 7;
  // One key ties the sync maps together: block:B1 has a record, a baseline and a preferred
  // version, and the preferred V1 is the version held in that record. block:B2 is only pending.
  sync.records.set(QStringLiteral("block:B1"),
                   SyncRegister{{SyncVersion{QStringLiteral("V1"), {}, QStringLiteral("{}")}}});
  sync.baseline.set(QStringLiteral("block:B1"), QStringLiteral("{}"));
  sync.preferredVersions.set(QStringLiteral("block:B1"), QStringLiteral("V1"));
  sync.pending.insert(QStringLiteral("block:B2"));
  archive.sync = sync;

  archive.presentation = LibraryPresentation{};
  archive.presentation->visitedCanvases.insert(QStringLiteral("W1"));

  ActivityLedger ledger;
  ledger.policy = ActivityPolicy::fresh(Timestamp{700000000}, true);
  ledger.sequence = 3;
  ActivityEvent event;
  event.id = QStringLiteral("E1");
  event.target = ActivityTarget::thought(QStringLiteral("T1"));
  event.time = Timestamp{700000300};
  ledger.events.set(event.id, event);
  archive.activity = ledger;

  // A second replica, separate from the one for the writing. Its event:E1 keys refer to the
  // ledger's event E1, and its register is left empty to cover a record without versions.
  SyncReplica activitySync =
      SyncReplica::make({QStringLiteral("https://sync.example"), QStringLiteral("A1")}, QStringLiteral("P2"));
  activitySync.records.set(QStringLiteral("event:E1"), SyncRegister{});
  activitySync.baseline.set(QStringLiteral("event:E1"), QStringLiteral("x"));
  activitySync.pending.insert(QStringLiteral("event:E1"));
  archive.activitySync = activitySync;
  return archive;
}

// The smallest readable library: a header and a session.
inline Archive minimalArchive() {
  Archive archive;
  archive.collection.version = 2;
  return archive;
}

// Direct access to a database file, as another connection.
class RawTable {
public:
  explicit RawTable(const QString& path) {
    // Without the create flag a wrong path doesn't leave a new, empty database behind; exec then
    // returns false.
    sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
  }
  // sqlite3_close refuses while a statement is still open, so each helper that prepares one
  // finalizes it before returning.
  ~RawTable() { sqlite3_close(db_); }

  bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

  std::set<std::pair<QString, QString>> keys() {
    std::set<std::pair<QString, QString>> result;
    query("SELECT section,id FROM archive_records", [&](sqlite3_stmt* s) { result.emplace(text(s, 0), text(s, 1)); });
    return result;
  }

  // An absent row and an empty value both come back as an empty array. The bytes are copied out
  // before the finalize, which ends the life of SQLite's own buffer.
  QByteArray value(const char* section, const char* id) {
    QByteArray result;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, "SELECT value FROM archive_records WHERE section=? AND id=?", -1, &s, nullptr);
    // Parameters count from 1, result columns from 0. The -1 makes SQLite read up to the
    // terminating zero.
    sqlite3_bind_text(s, 1, section, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, id, -1, SQLITE_TRANSIENT);
    if (sqlite3_step(s) == SQLITE_ROW)
      result = QByteArray(static_cast<const char*>(sqlite3_column_blob(s, 0)), sqlite3_column_bytes(s, 0));
    sqlite3_finalize(s);
    return result;
  }

  // Takes any bytes, so a test can plant a value that doesn't decode. The three values fill the
  // table's columns by position.
  void put(const char* section, const char* id, const QByteArray& value) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO archive_records VALUES (?,?,?)", -1, &s, nullptr);
    sqlite3_bind_text(s, 1, section, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, id, -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(s, 3, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    sqlite3_step(s);
    sqlite3_finalize(s);
  }

  // SQLite keeps no SQL text for the indexes it makes by itself, so those rows appear as null
  // strings.
  QStringList schema() {
    QStringList result;
    query("SELECT sql FROM sqlite_master", [&](sqlite3_stmt* s) { result << text(s, 0); });
    return result;
  }

private:
  // Calls row once per result, while the statement still stands on it; column pointers die at the
  // next step, so the callback must copy what it keeps. Anything but SQLITE_ROW ends the loop, a
  // failed prepare included, so no rows can also mean the query didn't run.
  template <class F>
  void query(const char* sql, F&& row) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, sql, -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) row(s);
    sqlite3_finalize(s);
  }
  static QString text(sqlite3_stmt* s, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, column)));
  }

  sqlite3* db_ = nullptr;
};

} // namespace velmora::testing
