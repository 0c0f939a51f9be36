// The library database: file and schema, the rows each section gets, the
// incremental writer against its snapshot, and the batched reader.
#include "core/storage/LibraryDatabase.h"
#include "core/foundation/JsonCoding.h"
#include "core/storage/LibraryDatabaseSchema.h"
#include "core/storage/TaskQueue.h"
#include "tests/core/storage/StorageFixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stop_token>

using namespace velmora;
using namespace velmora::testing;

namespace {

// Each test gets a temporary folder with one database path in it, and two decoding workers that
// its reads share.
class LibraryDatabaseTest : public ::testing::Test {
protected:
  QString path() const { return dir.filePath(QStringLiteral("collection.sqlite")); }

  // Opens a new connection on each call. Written as open()->write(...), the connection closes at
  // the end of the statement, so a later open starts with no snapshot and has to take its content
  // from the file. A failure is reported here and gives a null pointer, which callers use without
  // a check.
  std::unique_ptr<LibraryDatabase> open(bool create = true) {
    auto db = LibraryDatabase::open(path(), create);
    EXPECT_TRUE(db.has_value()) << (db ? "" : db.error().message.toStdString());
    return db ? std::move(*db) : nullptr;
  }

  QTemporaryDir dir;
  TaskQueue decoders{2};
};

using Keys = std::set<std::pair<QString, QString>>;
std::pair<QString, QString> key(const char* section, const char* id) {
  return {QString::fromUtf8(section), QString::fromUtf8(id)};
}

TEST_F(LibraryDatabaseTest, CreatesFolderAndTheOneTable) {
  const QString nested = dir.filePath(QStringLiteral("a/b/collection.sqlite"));
  ASSERT_TRUE(LibraryDatabase::open(nested, true).has_value());
  QString expected = QString::fromUtf8(schema::kCreateTable);
  // SQLite stores the text of a CREATE TABLE without IF NOT EXISTS, so the phrase is taken out
  // before comparing.
  expected.remove(QStringLiteral("IF NOT EXISTS "));
  EXPECT_EQ(RawTable(nested).schema(), QStringList{expected});

  // Without the create flag a missing file is an error, and the folder is not made either.
  auto missing = LibraryDatabase::open(dir.filePath(QStringLiteral("none/collection.sqlite")), false);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, StorageErrorKind::database);
  EXPECT_EQ(missing.error().code, 14);
  EXPECT_EQ(missing.error().domain(), QStringLiteral("Velmora library storage"));

  // An empty table has no header: not a library until something was written.
  auto fresh = open();
  auto read = fresh->read(decoders);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().kind, StorageErrorKind::corruptFile);
}

TEST_F(LibraryDatabaseTest, NoticesTheFileBeingReplacedOrRemoved) {
  auto db = open();
  EXPECT_TRUE(db->isCurrentFile());
  // The copy is made while the original still exists, so that the same bytes can be put back at
  // the path later.
  ASSERT_TRUE(QFile::copy(path(), path() + QStringLiteral(".copy")));
  ASSERT_TRUE(QFile::remove(path()));
  EXPECT_FALSE(db->isCurrentFile());
  ASSERT_TRUE(QFile::rename(path() + QStringLiteral(".copy"), path()));
  // The path holds the same content again but another file. The check goes by the file itself,
  // since the open connection still belongs to the removed one.
  EXPECT_FALSE(db->isCurrentFile());
}

TEST_F(LibraryDatabaseTest, EverySectionGetsItsRows) {
  Archive archive = fullArchive();
  auto db = open();
  ASSERT_TRUE(db->write(archive).has_value());

  RawTable table(path());
  // A connection's row is keyed by an id worked out from its two ends, so the test derives it the
  // same way.
  const QString connection =
      Connection::idBetween(ContentRef::thought(QStringLiteral("T1")), ContentRef::thought(QStringLiteral("T2")));
  // The complete set of keys, 25 rows in all. B3 appears twice, as a block and as a trash entry,
  // because being in the trash is a row of its own beside the block's.
  const Keys expected{key("meta", "header"),
                      key("meta", "session"),
                      key("meta", "presentation"),
                      key("meta", "sync"),
                      key("meta", "activity-policy"),
                      key("meta", "activity-sequence"),
                      key("meta", "activity-sync"),
                      key("thoughts", "T1"),
                      key("blocks", "B1"),
                      key("blocks", "B2"),
                      key("blocks", "B3"),
                      key("workspaces", "W1"),
                      {QStringLiteral("connections"), connection},
                      key("trash", "B3"),
                      key("locations", "B1"),
                      key("locations", "B2"),
                      key("history", "t:T1"),
                      key("activity", "E1"),
                      key("sync-records", "block:B1"),
                      key("sync-baseline", "block:B1"),
                      key("sync-preferred", "block:B1"),
                      key("sync-pending", "block:B2"),
                      key("activity-sync-records", "event:E1"),
                      key("activity-sync-baseline", "event:E1"),
                      key("activity-sync-pending", "event:E1")};
  EXPECT_EQ(table.keys(), expected);
  // Small values are stored bare, without an object around them: a trash entry is just its time.
  EXPECT_EQ(table.value("trash", "B3"), QByteArray("700000100.25"));
  // For a pending key the row's existence is the information, so its value is a plain true.
  EXPECT_EQ(table.value("sync-pending", "block:B2"), QByteArray("true"));
  EXPECT_EQ(table.value("meta", "activity-sequence"), QByteArray("3"));
  EXPECT_EQ(decodeJson<LibraryDatabaseHeader>(table.value("meta", "header")).value(),
            (LibraryDatabaseHeader{1, 2, true}));
  EXPECT_EQ(decodeJson<LibraryDatabaseSyncHeader>(table.value("meta", "sync")).value(),
            LibraryDatabaseSyncHeader::of(*archive.sync));

  // Reading through a second connection shows what reached the file, not what the writer
  // remembers.
  auto fresh = LibraryDatabase::open(path(), false);
  auto read = (*fresh)->read(decoders);
  ASSERT_TRUE(read.has_value()) << read.error().message.toStdString();
  EXPECT_EQ(*read, archive);

  // The activity replica has no section for preferred versions.
  archive.activitySync->preferredVersions.set(QStringLiteral("event:E1"), QStringLiteral("V9"));
  ASSERT_TRUE(db->write(archive).has_value());
  // The write succeeds, but the preferred version is not stored, so the replica reads back without
  // it.
  EXPECT_TRUE((*fresh)->read(decoders)->activitySync->preferredVersions.empty());
}

// Each case edits the stored archive; the write must touch exactly these rows.
struct WriteCase {
  const char* name;
  std::function<void(Archive&)> edit;
  // Rows inserted, updated or deleted, each counted once.
  Keys touched;
};

TEST_F(LibraryDatabaseTest, WritesOnlyTheRowsThatDiffer) {
  // Cases that drop a whole part list each of its rows, the header-like ones in "meta" included.
  // Without the location index the library header changes too, because it records whether there
  // are locations. The pending key that moves costs two rows, one deleted and one inserted.
  const std::vector<WriteCase> cases{
      {"unchanged", [](Archive&) {}, {}},
      {"one block",
       [](Archive& a) {
         a.collection.blocks.set(QStringLiteral("B1"), paragraph(QStringLiteral("B1"), QStringLiteral("Hello!")));
       },
       {key("blocks", "B1")}},
      {"block and its undo step",
       [](Archive& a) {
         a.collection.blocks.set(QStringLiteral("B2"), paragraph(QStringLiteral("B2"), QStringLiteral("W")));
         // The stored history is copied, changed and set again, so the row for t:T1 differs while
         // the base archive keeps its own.
         History h = *a.history.find(QStringLiteral("t:T1"));
         h.redo = h.undo;
         a.history.set(QStringLiteral("t:T1"), h);
       },
       {key("blocks", "B2"), key("history", "t:T1")}},
      {"block removed",
       [](Archive& a) {
         a.collection.blocks.remove(QStringLiteral("B3"));
         a.collection.trashBlocks.remove(QStringLiteral("B3"));
       },
       {key("blocks", "B3"), key("trash", "B3")}},
      {"sync disconnected",
       [](Archive& a) { a.sync.reset(); },
       {key("meta", "sync"), key("sync-records", "block:B1"), key("sync-baseline", "block:B1"),
        key("sync-preferred", "block:B1"), key("sync-pending", "block:B2")}},
      {"pending key moves",
       [](Archive& a) { a.sync->pending = SyncKeySet{QStringLiteral("block:B1")}; },
       {key("sync-pending", "block:B1"), key("sync-pending", "block:B2")}},
      {"no ledger",
       [](Archive& a) { a.activity.reset(); },
       {key("meta", "activity-policy"), key("meta", "activity-sequence"), key("activity", "E1")}},
      {"no location index",
       [](Archive& a) { a.collection.blockLocations.reset(); },
       {key("meta", "header"), key("locations", "B1"), key("locations", "B2")}},
      {"counter only", [](Archive& a) { a.sync->counter += 1; }, {key("meta", "sync")}},
      {"view state", [](Archive& a) { a.presentation.reset(); }, {key("meta", "presentation")}},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from a new file. The connection of the case before was closed at the end
    // of its round.
    QFile::remove(path());
    auto db = open();
    const Archive base = fullArchive();
    ASSERT_TRUE(db->write(base).has_value());
    // Edited from a copy, so the writer's snapshot still equals the base and the edit is the only
    // difference it can find.
    Archive edited = base;
    c.edit(edited);

    RawTable table(path());
    const Keys before = table.keys();
    std::map<std::pair<QString, QString>, QByteArray> values;
    // The raw bytes of every row before the second write, to compare with afterwards.
    for (const auto& [section, id] : before) values[{section, id}] = table.value(section.toUtf8(), id.toUtf8());

    // The counter runs on over the life of the connection, so only the difference belongs to this
    // write.
    const std::int64_t changesBefore = db->rowsChanged();
    ASSERT_TRUE(db->write(edited).has_value());
    // The exact count also catches rows rewritten with the same bytes, which the comparison below
    // could not notice.
    EXPECT_EQ(db->rowsChanged() - changesBefore, std::int64_t(c.touched.size()));
    // Rows outside the touched set are byte for byte what they were.
    for (const auto& [rowKey, value] : values) {
      // A touched row may have changed or gone. A newly inserted row is not in this map; the count
      // above and the reading below cover it.
      if (c.touched.contains(rowKey)) continue;
      EXPECT_EQ(table.value(rowKey.first.toUtf8(), rowKey.second.toUtf8()), value) << rowKey.first.toStdString();
    }
    auto read = LibraryDatabase::open(path(), false).value()->read(decoders);
    ASSERT_TRUE(read.has_value()) << read.error().message.toStdString();
    EXPECT_EQ(*read, edited);
  }
}

TEST_F(LibraryDatabaseTest, AForeignCommitForcesAFullRewrite) {
  auto db = open();
  const Archive archive = fullArchive();
  ASSERT_TRUE(db->write(archive).has_value());

  // Rows of sections this writer does not know survive its own writes...
  ASSERT_TRUE(db->execute("INSERT INTO archive_records VALUES ('notes','n1',x'31')").has_value());
  // The archive equals the snapshot, so the writer finds nothing to change and never looks at the
  // unknown row.
  ASSERT_TRUE(db->write(archive).has_value());
  EXPECT_TRUE(RawTable(path()).keys().contains(key("notes", "n1")));

  // ...until another connection commits: then every row is rewritten.
  RawTable(path()).put("blocks", "B1", QByteArray(R"({"garbage":true})"));
  const std::int64_t before = db->rowsChanged();
  ASSERT_TRUE(db->write(archive).has_value());
  // The archive is still equal to the snapshot, so an incremental write would change nothing. A
  // full one has to put back all 25 rows of the archive.
  EXPECT_GT(db->rowsChanged() - before, 20);
  // The full rewrite empties the table first, so rows of unknown sections go as well.
  EXPECT_FALSE(RawTable(path()).keys().contains(key("notes", "n1")));
  EXPECT_EQ(LibraryDatabase::open(path(), false).value()->read(decoders).value(), archive);

  // A second connection writing counts as foreign too.
  Archive other = archive;
  // If the commit went unnoticed, the writer would find its snapshot equal to the archive, write
  // nothing and leave "elsewhere" in the file.
  other.collection.blocks.set(QStringLiteral("B1"), paragraph(QStringLiteral("B1"), QStringLiteral("elsewhere")));
  ASSERT_TRUE(LibraryDatabase::open(path(), false).value()->write(other).has_value());
  ASSERT_TRUE(db->write(archive).has_value());
  EXPECT_EQ(LibraryDatabase::open(path(), false).value()->read(decoders).value(), archive);
}

TEST_F(LibraryDatabaseTest, AFailedWriteRollsBackAndNamesTheRecord) {
  auto db = open();
  const Archive base = fullArchive();
  ASSERT_TRUE(db->write(base).has_value());
  const Keys stored = RawTable(path()).keys();

  Archive bad = base;
  // A good change beside the bad one: it must not reach the file by itself when the write fails.
  bad.collection.blocks.set(QStringLiteral("B1"), paragraph(QStringLiteral("B1"), QStringLiteral("changed first")));
  Workspace workspace = *bad.collection.workspaces.find(QStringLiteral("W1"));
  // JSON has no way to write infinity, so encoding this workspace fails.
  workspace.zoom = std::numeric_limits<double>::infinity();
  bad.collection.workspaces.set(QStringLiteral("W1"), workspace);

  // The second attempt shows that a failure leaves the snapshot where it was. Had it moved on to
  // the bad archive, the workspace would seem unchanged and the write would appear to succeed.
  for (int attempt = 0; attempt < 2; ++attempt) { // every later write fails the same way
    auto failed = db->write(bad);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().kind, StorageErrorKind::json);
    // Section and record id are given as fields as well as in the message, so a caller can find
    // the record without taking the text apart.
    EXPECT_EQ(failed.error().section, QStringLiteral("workspaces"));
    EXPECT_EQ(failed.error().recordID, QStringLiteral("W1"));
    EXPECT_TRUE(failed.error().message.contains(QStringLiteral("W1"))) << failed.error().message.toStdString();
    EXPECT_TRUE(failed.error().message.contains(QStringLiteral("zoom"))) << failed.error().message.toStdString();
  }
  // Read through a new connection, so this is what the rollback left in the file.
  EXPECT_EQ(LibraryDatabase::open(path(), false).value()->read(decoders).value(), base); // B1 untouched too
  EXPECT_EQ(RawTable(path()).keys(), stored);

  // The next good write carries the changes of both.
  Archive fixed = bad;
  workspace.zoom = 2;
  fixed.collection.workspaces.set(QStringLiteral("W1"), workspace);
  fixed.collection.blocks.set(QStringLiteral("B2"), paragraph(QStringLiteral("B2"), QStringLiteral("later")));
  ASSERT_TRUE(db->write(fixed).has_value());
  EXPECT_EQ(LibraryDatabase::open(path(), false).value()->read(decoders).value(), fixed);

  // A failing full rewrite (fresh connection) leaves the old rows in place.
  ASSERT_FALSE(LibraryDatabase::open(path(), false).value()->write(bad).has_value());
  EXPECT_EQ(LibraryDatabase::open(path(), false).value()->read(decoders).value(), fixed);
}

// Each case edits the table of the minimal library, then reads it.
struct ReadCase {
  const char* name;
  std::function<void(RawTable&)> edit;
  // Without a value the read must succeed, and then check looks at the result.
  std::optional<StorageErrorKind> failure;
  // Does nothing unless a case sets it, so the failing cases can leave it out.
  std::function<void(const Archive&)> check = [](const Archive&) {};
};

TEST_F(LibraryDatabaseTest, ReadsOnlyCompleteLibraries) {
  // Builds an edit that replaces the header row. Only the pointer is captured, so the text must
  // outlive the case; string literals do.
  auto header = [](const char* json) { return [json](RawTable& t) { t.put("meta", "header", json); }; };
  // Collection versions 1 and 2 are accepted, while 0 and 3 are refused. The replicas are treated
  // differently: rows of the sync replica without their header make the file corrupt, but rows of
  // the activity replica without theirs just read as no replica. Events without a policy likewise
  // read as no ledger.
  const std::vector<ReadCase> cases{
      {"header and session", [](RawTable&) {}, std::nullopt,
       [](const Archive& a) {
         EXPECT_EQ(a.collection.version, 2);
         // The index is present but empty, which is not the same as a library without one.
         EXPECT_TRUE(a.collection.blockLocations && a.collection.blockLocations->empty());
         EXPECT_TRUE(a.history.empty());
         EXPECT_FALSE(a.sync || a.presentation || a.activity || a.activitySync);
       }},
      {"no location index",
       [](RawTable& t) {
         t.put("meta", "header", R"({"format":1,"collectionVersion":1,"hasLocations":false})");
         // A location row is there on purpose: the header says there is no index, and the header
         // decides.
         t.put("locations", "B1", R"({"thoughtID":"T1","index":0})");
       },
       std::nullopt, [](const Archive& a) { EXPECT_FALSE(a.collection.blockLocations.has_value()); }},
      {"format 2", header(R"({"format":2,"collectionVersion":1,"hasLocations":true})"), StorageErrorKind::corruptFile},
      {"version 0", header(R"({"format":1,"collectionVersion":0,"hasLocations":true})"), StorageErrorKind::corruptFile},
      {"version 3", header(R"({"format":1,"collectionVersion":3,"hasLocations":true})"), StorageErrorKind::corruptFile},
      {"header missing a field", header(R"({"format":1,"collectionVersion":1})"), StorageErrorKind::json},
      {"no session", [](RawTable& t) { t.exec("DELETE FROM archive_records WHERE id='session'"); },
       StorageErrorKind::corruptFile},
      {"unknown section", [](RawTable& t) { t.put("notes", "n1", "{}"); }, StorageErrorKind::corruptFile},
      {"unknown meta id", [](RawTable& t) { t.put("meta", "settings", "{}"); }, StorageErrorKind::corruptFile},
      {"empty value", [](RawTable& t) { t.put("trash", "B1", QByteArray("")); }, StorageErrorKind::corruptFile},
      {"unreadable block", [](RawTable& t) { t.put("blocks", "B1", R"({"id":"B1"})"); }, StorageErrorKind::json},
      {"sync rows without header", [](RawTable& t) { t.put("sync-pending", "k", "true"); },
       StorageErrorKind::corruptFile},
      {"pending value is not read",
       [](RawTable& t) {
         // The sync header has to be present here, or the pending row alone would already fail the
         // read.
         t.put("meta", "sync", R"({"binding":{"server":"s","accountID":"a"},"peerID":"p","counter":1})");
         t.put("sync-pending", "k", "not json");
       },
       std::nullopt, [](const Archive& a) { EXPECT_TRUE(a.sync && a.sync->pending.contains(QStringLiteral("k"))); }},
      {"activity replica rows without header",
       [](RawTable& t) { t.put("activity-sync-records", "k", R"({"versions":[]})"); }, std::nullopt,
       [](const Archive& a) { EXPECT_FALSE(a.activitySync.has_value()); }},
      {"events without policy",
       [](RawTable& t) {
         // A real event, encoded as the writer would, so the missing policy is the only thing out
         // of the ordinary.
         t.put("activity", "E1", encodeJson(*fullArchive().activity->events.find(QStringLiteral("E1"))).value());
         t.put("meta", "activity-sequence", "4");
       },
       std::nullopt, [](const Archive& a) { EXPECT_FALSE(a.activity.has_value()); }},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(path());
    ASSERT_TRUE(open()->write(minimalArchive()).has_value());
    {
      // The inner scope closes the raw connection before the library is opened again.
      RawTable table(path());
      c.edit(table);
    }
    auto db = open(false);
    auto read = db->read(decoders);
    if (c.failure) {
      ASSERT_FALSE(read.has_value());
      EXPECT_EQ(read.error().kind, *c.failure) << read.error().message.toStdString();
      // A failed read leaves no snapshot, so a later write cannot be compared with half a library.
      EXPECT_FALSE(db->previous().has_value());
    } else {
      ASSERT_TRUE(read.has_value()) << read.error().message.toStdString();
      c.check(*read);
      // After a good read the snapshot is exactly what was read, and the next write can be limited
      // to the differences.
      EXPECT_EQ(db->previous(), *read);
    }
  }
}

// Many batches, decoded by one worker or several; a bad row deep in the table
// fails the read after every batch in flight has finished.
TEST_F(LibraryDatabaseTest, ReadsAcrossManyBatches) {
  Archive archive = minimalArchive();
  for (int i = 0; i < 3000; ++i) {
    // Padded to five digits, so the ids sort as text in the same order as their numbers.
    const QString id = QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0'));
    // One block has 1,100,000 characters among rows of 20, so batches differ widely in size and a
    // single row can outweigh thousands of others.
    archive.collection.blocks.set(id, paragraph(id, QString(i == 7 ? 1100000 : 20, QLatin1Char('x'))));
  }
  ASSERT_TRUE(open()->write(archive).has_value());
  // With three workers the batches may finish in another order than they were read, and the result
  // must be the same as with one.
  for (int workers : {1, 3}) {
    TaskQueue pool(workers);
    EXPECT_EQ(open(false)->read(pool).value(), archive);
  }
  // The id is a number where a string is needed, in a row with 2500 blocks before it, so batches
  // are already under way when it fails.
  RawTable(path()).put("blocks", "B02500", R"({"id":1})");
  TaskQueue pool(3);
  auto read = open(false)->read(pool);
  ASSERT_FALSE(read.has_value());
  // The message names section and id, which must come from the row's key because the value itself
  // could not be read.
  EXPECT_TRUE(read.error().message.contains(QStringLiteral("blocks/B02500"))) << read.error().message.toStdString();
}

// A read given up (the program ending while its library opens) stops at the
// end of a batch of rows, fails as abandoned and keeps no snapshot; the
// connection reads whole afterwards.
TEST_F(LibraryDatabaseTest, AReadGivenUpStopsWithinABatchAndKeepsNothing) {
  Archive archive = minimalArchive();
  for (int i = 0; i < 3000; ++i) {
    const QString id = QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0'));
    archive.collection.blocks.set(id, paragraph(id, QString(20, QLatin1Char('x'))));
  }
  ASSERT_TRUE(open()->write(archive).has_value());
  auto db = open(false);
  std::stop_source ending;
  // The stop is asked for before the read begins, so the outcome does not depend on timing.
  ending.request_stop();
  // The salvaging read puts up with damage, but being given up is not damage: it has to fail as
  // well and not return the part it had read.
  for (bool salvaging : {false, true}) {
    auto read =
        salvaging ? db->readWhatCanBeRead(decoders, ending.get_token()) : db->read(decoders, ending.get_token());
    ASSERT_FALSE(read.has_value()) << salvaging;
    EXPECT_EQ(read.error().kind, StorageErrorKind::abandoned) << salvaging;
    EXPECT_FALSE(db->previous().has_value()) << salvaging;
  }
  // The same connection is used again, so the abandoned reads must have left no statement or
  // transaction open that gets in the way.
  EXPECT_EQ(db->read(decoders).value(), archive);
}

// The journeys read the saved library in a process that has started many
// child processes. Under ThreadSanitizer, the first child started by a thread
// used to hide that thread's locks and waits from it for good, and the
// hand-off of every batch to the decoders read as a race (with other threads
// running, the process died at the next thread it started). No fixture: its
// decoders would be running already.
TEST(LibraryDatabaseChildProcess, ReadsAfterTheThreadStartedAChildProcess) {
  Archive archive = minimalArchive();
  for (int i = 0; i < 3000; ++i) {
    const QString id = QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0'));
    archive.collection.blocks.set(id, paragraph(id, QString(20, QLatin1Char('x'))));
  }
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("collection.sqlite"));
  // The connection is a temporary and closes here, before the child process starts.
  ASSERT_TRUE(LibraryDatabase::open(path, true).value()->write(archive).has_value());
  QProcess child;
  child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")});
  ASSERT_TRUE(child.waitForFinished());
  // An unusual exit code proves that the shell really ran the command.
  EXPECT_EQ(child.exitCode(), 3);
  // The workers are made only after this thread has started its child, the order this test is
  // about.
  TaskQueue decoders(3);
  EXPECT_EQ(LibraryDatabase::open(path, false).value()->read(decoders).value(), archive);
}

// A whole-table scan fills the connection's page cache with pages the next
// write rarely needs; the read hands them back.
TEST_F(LibraryDatabaseTest, AReadLeavesThePageCacheEmpty) {
  Archive archive = minimalArchive();
  for (int i = 0; i < 2000; ++i) {
    const QString id = QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0'));
    // 2000 texts of 1000 characters make about two megabytes, well above the limit checked at the
    // end.
    archive.collection.blocks.set(id, paragraph(id, QString(1000, QLatin1Char('x'))));
  }
  ASSERT_TRUE(open()->write(archive).has_value());
  auto db = open(false);
  ASSERT_EQ(db->read(decoders).value(), archive);
  // The statement is only a way to the connection's handle, and SELECT 1 reads no page of the
  // table.
  auto statement = db->statement("SELECT 1");
  ASSERT_TRUE(statement.has_value());
  int cached = 0, highest = 0;
  sqlite3_db_status(sqlite3_db_handle(statement->get()), SQLITE_DBSTATUS_CACHE_USED, &cached, &highest, 0);
  // The scan went through megabytes of pages.
  EXPECT_LT(cached, 256 * 1024);
}

// A read library holds one string per identifier: a block's key, its own id,
// its location entry and its place in its thought's list share it, and so do
// a thought's key, its id and the locations naming it. A row keyed other than
// its value's id (a damaged file) keeps the row's key, as it always did.
TEST_F(LibraryDatabaseTest, ReadRecordsShareOneStringPerIdentifier) {
  Archive archive = fullArchive();
  // An id outside ASCII, so sharing is tested for text that takes more than one byte per character
  // in the file.
  const QString accented = QStringLiteral("B\u00e9");
  archive.collection.blocks.set(accented, paragraph(accented, QStringLiteral("Caf\u00e9")));
  // The connection names the block B9, which exists only as a row's key further down, never as a
  // block's own id.
  const Connection written{ContentRef::thought(QStringLiteral("T1")), ContentRef::block(QStringLiteral("B2")), false,
                           std::vector<QString>{QStringLiteral("B1"), QStringLiteral("B9")}};
  archive.collection.connections.set(written.id(), written);
  // Two blocks repeating the same media type, code language, callout icon
  // and chip time zone, each text made apart.
  for (const char* id : {"R1", "R2"}) {
    Block block = paragraph(QString::fromLatin1(id), QStringLiteral("\uFFFC"));
    WritingMedia media;
    // The name is a literal, but the values compared for sharing below are built at run time. Each
    // block then has its own buffer before the write, and sharing after the read is the reader's
    // work.
    media.name = QStringLiteral("a.png");
    media.mimeType = QString::fromLatin1("image/png");
    block.media = media;
    block.setCodeLanguage(QString::fromLatin1("swift"));
    block.setCalloutIcon(QString::fromUtf8("\xF0\x9F\x92\xA1"));
    block.marks.push_back(TextMark{.start = 0,
                                   .length = 1,
                                   .dateMention = DateMention{QString::fromLatin1(id) + u'D', Timestamp{700000000},
                                                              false, QString::fromLatin1("Europe/Berlin")}});
    archive.collection.blocks.set(block.id, block);
  }
  ASSERT_TRUE(open()->write(archive).has_value());
  // Written past the library's own writer to get a row whose key is B9 while its value says B1.
  RawTable(path()).put(
      "blocks", "B9",
      R"({"cells":[],"checked":false,"id":"B1","indent":0,"kind":"paragraph","marks":[],"text":"stray"})");
  Archive expected = archive;
  // The row's key decides where the block is filed; its own id is kept as it was read.
  expected.collection.blocks.set(QStringLiteral("B9"), paragraph(QStringLiteral("B1"), QStringLiteral("stray")));

  // With three workers the two uses of an id may be decoded on different threads and still have to
  // end up as one string.
  for (int workers : {1, 3}) {
    TaskQueue pool(workers);
    const Archive read = open(false)->read(pool).value();
    EXPECT_EQ(read, expected);
    const Collection& c = read.collection;
    // Equal text is not enough: both strings must point at the same characters in memory.
    auto same = [](const QString& a, const QString& b) { return a == b && a.constData() == b.constData(); };
    c.blocks.forEach([&](const QString& key, const Block& block) {
      // Sharing is expected for every block but B9, where key and id are different texts.
      EXPECT_EQ(same(key, block.id), key != QStringLiteral("B9")) << key.toStdString();
    });
    // find gives the block and not its key, so the address of the stored key is picked up while
    // walking the map. B1 has to be taken by its key, as the block under B9 carries the same id.
    const QString* b1Key = nullptr;
    c.blocks.forEach([&](const QString& key, const Block&) {
      if (key == QStringLiteral("B1")) b1Key = &key;
    });
    ASSERT_NE(b1Key, nullptr);
    const Thought& thought = *c.thoughts.find(QStringLiteral("T1"));
    EXPECT_TRUE(same(thought.blocks[0], *b1Key));
    EXPECT_TRUE(same(thought.blocks[1], c.blocks.find(QStringLiteral("B2"))->id));
    // A string shared between two sections: the thought's own row and the location row that names
    // it.
    EXPECT_TRUE(
        same(c.thoughts.find(QStringLiteral("T1"))->id, c.blockLocations->find(QStringLiteral("B1"))->thoughtID));
    c.blockLocations->forEach([&](const QString& key, const BlockLocation& location) {
      // Each located block must exist, because the block found is used without a check.
      EXPECT_TRUE(same(key, c.blocks.find(key)->id)) << key.toStdString();
      EXPECT_TRUE(same(location.thoughtID, thought.id));
    });
    // A connection's ends and writing blocks share the ids they name; an id
    // no record has ("B9" is only a key) is still read whole.
    const Connection& connection = *c.connections.find(written.id());
    EXPECT_TRUE(same(connection.a.rawID, thought.id));
    EXPECT_TRUE(same(connection.b.rawID, c.blocks.find(QStringLiteral("B2"))->id));
    EXPECT_TRUE(same(connection.referenceBlocks->at(0), *b1Key));
    // Only the text is compared: no record has B9 as its own id, so no particular string is
    // promised.
    EXPECT_EQ(connection.referenceBlocks->at(1), QStringLiteral("B9"));
    const Block& r1 = *c.blocks.find(QStringLiteral("R1"));
    const Block& r2 = *c.blocks.find(QStringLiteral("R2"));
    // These are not identifiers, but the same few values recur in many blocks, so they are shared
    // between records as well.
    EXPECT_TRUE(same(r1.media->mimeType, r2.media->mimeType));
    EXPECT_TRUE(same(*r1.codeLanguage(), *r2.codeLanguage()));
    EXPECT_TRUE(same(*r1.calloutIcon(), *r2.calloutIcon()));
    EXPECT_TRUE(same(r1.marks[0].dateMention->timeZoneID, r2.marks[0].dateMention->timeZoneID));
    // The mentions' ids are different texts, so this guards against one being put in place of the
    // other.
    EXPECT_FALSE(same(r1.marks[0].dateMention->id, r2.marks[0].dateMention->id));
  }
}

} // namespace
