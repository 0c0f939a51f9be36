// Library files under faults: a new library appears only complete (a full
// disk leaves nothing half-made), leftovers of interrupted runs go when the
// folder is ours, a file holding no library is set aside at opening, a
// damaged view-state record falls back while a damaged content record names
// itself, a library that can be read but not saved says why, and an older
// JSON library may start with a byte-order mark.
#include "core/storage/LeftoverFiles.h"
#include "core/storage/LibraryDisk.h"
#include "core/storage/StorageSentences.h"
#include "tests/core/storage/StorageFixtures.h"
#include "tests/core/storage/StorageTestFiles.h"
#include "tests/support/FullDiskVfs.h"
#include "tests/support/WriteProtection.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <future>
#include <stop_token>

using namespace velmora;
using namespace velmora::testing;

namespace {

QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using velmora::test_support::entries;
using velmora::test_support::put;

QString uuid() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// SQLite's verdict on a database file.
QString integrity(const QString& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  QString verdict = QStringLiteral("no answer");
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
    verdict = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  sqlite3_finalize(s);
  sqlite3_close(db);
  return verdict;
}

class LibraryFaultsTest : public ::testing::Test {
protected:
  QString file(const QString& name) const { return dir.filePath(name); }
  QString library() const { return file(QStringLiteral("collection.sqlite")); }

  QTemporaryDir dir;
};

// ---- a new library appears only complete ----

TEST_F(LibraryFaultsTest, ANewLibraryAppearsOnlyComplete) {
  const Archive archive = fullArchive();
  // However little room is left, a first save either fails and leaves no
  // library file (and nothing temporary), or leaves the whole library.
  for (const std::int64_t room : {std::int64_t(0), std::int64_t(1024), std::int64_t(4096), std::int64_t(8192),
                                  std::int64_t(12288), std::int64_t(16384), std::int64_t(20480)}) {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("collection.sqlite"));
    {
      // The layer outlives every connection opened through it.
      FullDiskVfs full(room);
      LibraryDisk disk;
      auto written = disk.write(archive, path);
      if (!written) {
        EXPECT_EQ(classify(written.error()), StorageFailure::diskFull)
            << room << ": " << written.error().message.toStdString();
        EXPECT_EQ(entries(folder.path()), QStringList{LibraryDisk::lockFileName()}) << room;
        continue;
      }
      EXPECT_EQ(disk.read(path).value(), archive);
    }
    EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("collection.sqlite")}) << room;
    EXPECT_EQ(integrity(path), QStringLiteral("ok"));
  }

  // With room again the same save succeeds, and the one after it is
  // incremental.
  FullDiskVfs full(0);
  LibraryDisk disk;
  ASSERT_FALSE(disk.write(archive, library()).has_value());
  full.setRoom(FullDiskVfs::kUnlimited);
  ASSERT_TRUE(disk.write(archive, library()).has_value());
  Archive edited = archive;
  edited.collection.blocks.set(QStringLiteral("B1"), paragraph(QStringLiteral("B1"), QStringLiteral("edited")));
  const std::int64_t before = disk.liveRowsChanged().value();
  ASSERT_TRUE(disk.write(edited, library()).has_value());
  EXPECT_EQ(disk.liveRowsChanged().value() - before, 1);
  EXPECT_EQ(disk.read(library()).value(), edited);
}

TEST_F(LibraryFaultsTest, AStrayJournalIsKeptAsideBeforeANewLibraryTakesTheName) {
  put(library() + QStringLiteral("-journal"), QByteArray("journal of a file long gone").repeated(100));
  LibraryDisk disk;
  ASSERT_TRUE(disk.write(fullArchive(), library()).has_value());
  const QStringList kept = entries(dir.path()).filter(QStringLiteral("unreadable-before-restore-"));
  ASSERT_EQ(kept.size(), 1);
  EXPECT_TRUE(kept[0].endsWith(QStringLiteral(".sqlite-journal")));
  EXPECT_FALSE(QFile::exists(library() + QStringLiteral("-journal")));
  EXPECT_EQ(disk.read(library()).value(), fullArchive());
}

// ---- leftovers ----

TEST(LeftoverFiles, OnlyTheTemporaryDatabaseNamesCount) {
  const QString id = uuid();
  const struct {
    QString name;
    bool leftover;
  } cases[] = {
      {QStringLiteral(".library-migration-") + id + QStringLiteral(".sqlite"), true},
      {QStringLiteral(".library-restore-") + id + QStringLiteral(".sqlite"), true},
      {QStringLiteral(".library-create-") + id + QStringLiteral(".sqlite-journal"), true},
      {QStringLiteral(".library-migration-") + id.toLower() + QStringLiteral(".sqlite"), true},
      {QStringLiteral(".library-migration-abc.sqlite"), false},
      {QStringLiteral(".library-restore-") + id + QStringLiteral(".sqlite-wal"), false},
      {QStringLiteral(".library-restore-") + id + QStringLiteral(".json"), false},
      {QStringLiteral("library-restore-") + id + QStringLiteral(".sqlite"), false},
      {QStringLiteral("unreadable-before-restore-") + id + QStringLiteral(".sqlite"), false},
      {QStringLiteral("collection.sqlite"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(isLeftoverTemporaryName(c.name), c.leftover) << c.name.toStdString();
}

TEST_F(LibraryFaultsTest, LeftoversGoOnlyOnceTheFolderIsOurs) {
  {
    LibraryDisk writer;
    ASSERT_TRUE(writer.write(minimalArchive(), library()).has_value());
  }
  const QStringList leftovers = {QStringLiteral(".library-create-") + uuid() + QStringLiteral(".sqlite"),
                                 QStringLiteral(".library-migration-") + uuid() + QStringLiteral(".sqlite"),
                                 QStringLiteral(".library-restore-") + uuid() + QStringLiteral(".sqlite-journal")};
  const QStringList kept = {QStringLiteral(".library-notes.txt"),
                            QStringLiteral("unreadable-before-restore-") + uuid() + QStringLiteral(".sqlite")};
  for (const QString& name : leftovers + kept) put(file(name), "bytes");

  {
    // While another instance holds the folder, its temporary files are its own.
    LibraryDisk running;
    ASSERT_TRUE(running.claimFolder(dir.path()).has_value());
    for (const QString& name : leftovers) put(file(name), "bytes");
    LibraryDisk second;
    EXPECT_EQ(second.read(library()).error().kind, StorageErrorKind::libraryInUse);
    for (const QString& name : leftovers) EXPECT_TRUE(QFile::exists(file(name))) << name.toStdString();
  }

  LibraryDisk disk;
  ASSERT_TRUE(disk.read(library()).has_value());
  for (const QString& name : leftovers) EXPECT_FALSE(QFile::exists(file(name))) << name.toStdString();
  for (const QString& name : kept) EXPECT_EQ(contents(file(name)), QByteArray("bytes")) << name.toStdString();
}

// ---- a file that holds no library ----

// What an interrupted first save of an older version left: the table made,
// its rows never committed, and the journal of that first write still hot.
void interruptedFirstWrite(const QString& path) {
  const QString scratch = path + QStringLiteral(".scratch");
  sqlite3* db = nullptr;
  sqlite3_open_v2(scratch.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  sqlite3_exec(db,
               "CREATE TABLE IF NOT EXISTS archive_records (section TEXT NOT NULL, id TEXT NOT NULL, value BLOB NOT "
               "NULL, PRIMARY KEY(section,id)) WITHOUT ROWID",
               nullptr, nullptr, nullptr);
  // A tiny cache makes SQLite spill the write into the file before commit.
  sqlite3_exec(db, "PRAGMA cache_size=1; BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  const QByteArray value(2000, 'x');
  for (int i = 0; i < 200; ++i) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO archive_records VALUES ('blocks', ?, ?)", -1, &s, nullptr);
    const QByteArray id = QByteArray::number(i);
    sqlite3_bind_text(s, 1, id.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(s, 2, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    sqlite3_step(s);
    sqlite3_finalize(s);
  }
  // The moment of the kill, copied while the transaction is open.
  QFile::copy(scratch, path);
  QFile::copy(scratch + QStringLiteral("-journal"), path + QStringLiteral("-journal"));
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  QFile::remove(scratch);
}

void emptyTable(const QString& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  sqlite3_exec(db,
               "CREATE TABLE archive_records (section TEXT NOT NULL, id TEXT NOT NULL, value BLOB NOT NULL, PRIMARY "
               "KEY(section,id)) WITHOUT ROWID",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

TEST_F(LibraryFaultsTest, AFileHoldingNoLibraryIsSetAsideAtOpening) {
  const struct {
    const char* name;
    std::function<void(const QString&)> make;
  } cases[] = {
      {"an empty file", [](const QString& path) { put(path, {}); }},
      {"the table without rows", emptyTable},
      {"a first write cut short", interruptedFirstWrite},
  };
  for (const auto& c : cases) {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("collection.sqlite"));
    c.make(path);
    const QByteArray original = contents(path);
    LibraryDisk disk;
    auto read = disk.readForOpening(path);
    ASSERT_TRUE(read.has_value()) << c.name << ": " << read.error().message.toStdString();
    EXPECT_FALSE(read->archive.has_value()) << c.name;
    ASSERT_TRUE(read->keptAsideAs.startsWith(QStringLiteral("unreadable-before-restore-"))) << c.name;
    const QString keptAside = QDir(folder.path()).filePath(read->keptAsideAs);
    EXPECT_FALSE(QFile::exists(path)) << c.name;
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal"))) << c.name;
    EXPECT_TRUE(QFile::exists(keptAside)) << c.name;
    if (original.isEmpty()) {
      EXPECT_TRUE(contents(keptAside).isEmpty()) << c.name;
    }

    // The first save then makes the new library.
    ASSERT_TRUE(disk.write(fullArchive(), path).has_value()) << c.name;
    EXPECT_EQ(disk.read(path).value(), fullArchive()) << c.name;
    EXPECT_EQ(integrity(path), QStringLiteral("ok"));
  }
}

TEST_F(LibraryFaultsTest, AFileWithSomethingInItIsNeverSetAside) {
  const struct {
    const char* name;
    std::function<void(const QString&)> make;
    StorageFailure failure;
  } cases[] = {
      {"bytes that are no database", [](const QString& path) { put(path, QByteArray("not a database").repeated(300)); },
       StorageFailure::damaged},
      {"another program's database",
       [](const QString& path) {
         sqlite3* db = nullptr;
         sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
         sqlite3_exec(db, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine')", nullptr, nullptr,
                      nullptr);
         sqlite3_close(db);
       },
       StorageFailure::notALibrary},
      {"rows without a header",
       [](const QString& path) {
         emptyTable(path);
         RawTable(path).put("trash", "B1", "1.5");
       },
       StorageFailure::damaged},
  };
  for (const auto& c : cases) {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("collection.sqlite"));
    c.make(path);
    const QByteArray original = contents(path);
    LibraryDisk disk;
    auto read = disk.readForOpening(path);
    ASSERT_FALSE(read.has_value()) << c.name;
    EXPECT_EQ(classify(read.error()), c.failure) << c.name << ": " << read.error().message.toStdString();
    EXPECT_EQ(contents(path), original) << c.name;
    EXPECT_TRUE(entries(folder.path()).filter(QStringLiteral("unreadable")).isEmpty()) << c.name;
    // Nothing but the replacement may overwrite it.
    EXPECT_EQ(disk.write(fullArchive(), path).error().kind, StorageErrorKind::unreadableFile) << c.name;
  }
}

// An opening given up (the program ends while it reads) does nothing to the
// file whatever it holds: nothing set aside, nothing salvaged, and the file
// may still be written by a later opening.
TEST_F(LibraryFaultsTest, AnOpeningGivenUpLeavesTheFileAsItWas) {
  const struct {
    const char* name;
    std::function<void(const QString&)> make;
  } cases[] = {
      {"a library", [](const QString& path) { ASSERT_TRUE(LibraryDisk().write(fullArchive(), path).has_value()); }},
      {"the table without rows", emptyTable},
      {"bytes that are no database",
       [](const QString& path) { put(path, QByteArray("not a database").repeated(300)); }},
  };
  for (const auto& c : cases) {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("collection.sqlite"));
    c.make(path);
    const QByteArray original = contents(path);
    const QStringList before = entries(folder.path());
    std::stop_source ending;
    ending.request_stop();
    {
      LibraryDisk disk;
      auto read = disk.readForOpening(path, ending.get_token());
      ASSERT_FALSE(read.has_value()) << c.name;
      EXPECT_EQ(read.error().kind, StorageErrorKind::abandoned) << c.name;
    }
    EXPECT_EQ(contents(path), original) << c.name;
    EXPECT_EQ(entries(folder.path()), before) << c.name;
  }
}

// ---- damaged records ----

TEST_F(LibraryFaultsTest, ADamagedViewStateRecordFallsBackAndIsWrittenAgain) {
  const Archive archive = fullArchive();
  {
    LibraryDisk writer;
    ASSERT_TRUE(writer.write(archive, library()).has_value());
  }
  RawTable(library()).put("meta", "session", "{\"focused\": 12");
  RawTable(library()).put("meta", "presentation", "[]");

  auto disk = std::make_unique<LibraryDisk>();
  auto read = disk->readForOpening(library());
  ASSERT_TRUE(read.has_value()) << read.error().message.toStdString();
  ASSERT_TRUE(read->archive.has_value());
  EXPECT_EQ(read->defaultedRecords,
            (std::vector<QString>{QStringLiteral("meta/presentation"), QStringLiteral("meta/session")}));
  EXPECT_EQ(read->archive->session, AppSession{});
  EXPECT_FALSE(read->archive->presentation.has_value());
  EXPECT_EQ(read->archive->collection, archive.collection);
  EXPECT_EQ(read->archive->history, archive.history);

  // The next save writes the records again, so the fallback happens once.
  ASSERT_TRUE(disk->write(*read->archive, library()).has_value());
  disk.reset();
  LibraryDisk later;
  auto again = later.readForOpening(library());
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->defaultedRecords.empty());
  EXPECT_EQ(again->archive, read->archive);
}

// One record that doesn't read (bad JSON, or a value of the wrong type)
// hides nothing else: the rest opens, the record is named, and the file is
// never written over until something replaces it whole.
TEST_F(LibraryFaultsTest, ADamagedContentRecordIsLeftOutAndNamedAndTheRestIsRead) {
  const Archive archive = fullArchive();
  {
    LibraryDisk writer;
    ASSERT_TRUE(writer.write(archive, library()).has_value());
  }
  const struct {
    const char* section;
    const char* id;
    const char* value;
  } cases[] = {{"thoughts", "T1", "{\"broken"},
               {"blocks", "B2", "{\"id\": 12}"},
               {"workspaces", "W1", "[]"},
               {"history", "t:T1", "{\"broken"},
               {"meta", "header", "{\"format\": \"1\"}"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    RawTable table(library());
    const QByteArray good = table.value(c.section, c.id);
    table.put(c.section, c.id, c.value);
    const QByteArray before = contents(library());
    LibraryDisk disk;
    ASSERT_FALSE(disk.read(library()).has_value());
    auto read = disk.readForOpening(library());
    ASSERT_TRUE(read.has_value()) << read.error().message.toStdString();
    ASSERT_TRUE(read->archive.has_value());
    EXPECT_EQ(read->damagedRecords, std::vector<QString>{QStringLiteral("%1/%2").arg(c.section, c.id)});
    const Collection& opened = read->archive->collection;
    const QString id = QString::fromUtf8(c.id);
    const std::string_view section(c.section);
    EXPECT_EQ(opened.thoughts.find(QStringLiteral("T1")) == nullptr, section == "thoughts");
    EXPECT_EQ(opened.blocks.find(QStringLiteral("B2")) == nullptr, section == "blocks");
    EXPECT_EQ(opened.workspaces.find(QStringLiteral("W1")) == nullptr, section == "workspaces");
    EXPECT_EQ(read->archive->history.find(QStringLiteral("t:T1")) == nullptr, section == "history");
    EXPECT_NE(opened.blocks.find(QStringLiteral("B1")), nullptr);
    EXPECT_EQ(read->archive->session, archive.session);
    EXPECT_EQ(opened.version, archive.collection.version); // a lost header is told by the replica
    // Nothing but a replacement writes over it.
    auto written = disk.write(*read->archive, library());
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().kind, StorageErrorKind::unreadableFile);
    EXPECT_EQ(contents(library()), before);
    table.put(c.section, c.id, good);
  }
}

// Bytes damaged in the middle of the file: the pages SQLite can't read are
// passed over, what lies before and after them is read, and the stretch is
// named by the last record before it.
TEST_F(LibraryFaultsTest, DamagedPagesArePassedOverAndTheRecordsAroundThemRead) {
  Archive archive = fullArchive();
  constexpr int kBlocks = 4000;
  Thought& thought = const_cast<Thought&>(*archive.collection.thoughts.find(QStringLiteral("T1")));
  for (int i = 0; i < kBlocks; ++i) {
    const QString id = QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0'));
    archive.collection.blocks.set(id, paragraph(id, QString(120, QLatin1Char('a' + i % 26))));
    thought.blocks.push_back(id);
  }
  {
    LibraryDisk writer;
    ASSERT_TRUE(writer.write(archive, library()).has_value());
  }
  // A leaf page of the blocks in the middle of the file loses its header.
  QFile file(library());
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  const qint64 pageSize = 4096;
  const qint64 pages = file.size() / pageSize;
  bool damaged = false;
  for (qint64 page = pages / 2; page < pages && !damaged; ++page) {
    file.seek(page * pageSize);
    const QByteArray head = file.read(16);
    if (head.at(0) != char(0x0a) && head.at(0) != char(0x0d)) continue; // a leaf of an index-keyed table
    file.seek(page * pageSize);
    file.write(QByteArray(64, char(0x5a)));
    damaged = true;
  }
  file.close();
  ASSERT_TRUE(damaged);

  LibraryDisk disk;
  ASSERT_FALSE(disk.read(library()).has_value());
  auto read = disk.readForOpening(library());
  ASSERT_TRUE(read.has_value()) << read.error().message.toStdString();
  ASSERT_TRUE(read->archive.has_value());
  const std::size_t blocks = read->archive->collection.blocks.size();
  EXPECT_GT(blocks, std::size_t(kBlocks / 2));
  EXPECT_LT(blocks, std::size_t(kBlocks + 3));
  ASSERT_FALSE(read->damagedRecords.empty());
  EXPECT_TRUE(read->damagedRecords.back().endsWith(QStringLiteral(" \u2026")));
  EXPECT_NE(read->archive->collection.thoughts.find(QStringLiteral("T1")), nullptr);
  EXPECT_NE(integrity(library()), QStringLiteral("ok"));
}

// ---- readable but not writable ----

TEST_F(LibraryFaultsTest, AWriteProtectedFileIsReadAndSaysWhyItCantBeSaved) {
  {
    LibraryDisk writer;
    ASSERT_TRUE(writer.write(fullArchive(), library()).has_value());
  }
  WriteProtection protection(library());
  if (!protection.effective()) GTEST_SKIP() << "this process writes through any protection";
  const QByteArray original = contents(library());
  LibraryDisk disk;
  auto read = disk.readForOpening(library());
  ASSERT_TRUE(read.has_value()) << read.error().message.toStdString();
  ASSERT_TRUE(read->archive.has_value());
  EXPECT_EQ(*read->archive, fullArchive());
  ASSERT_TRUE(read->readOnlyBecause.has_value());
  EXPECT_EQ(classify(*read->readOnlyBecause), StorageFailure::notWritable);
  Archive edited = fullArchive();
  edited.collection.blocks.set(QStringLiteral("B1"), paragraph(QStringLiteral("B1"), QStringLiteral("edited")));
  EXPECT_FALSE(disk.write(edited, library()).has_value());
  protection.lift();
  EXPECT_EQ(contents(library()), original);
}

TEST_F(LibraryFaultsTest, AWriteProtectedFolderIsReadWithoutItsLock) {
  const QString folder = file(QStringLiteral("Orvane"));
  const QString path = QDir(folder).filePath(QStringLiteral("collection.sqlite"));
  {
    LibraryDisk writer;
    ASSERT_TRUE(writer.write(fullArchive(), path).has_value());
  }
  WriteProtection protection(folder);
  if (!protection.effective()) GTEST_SKIP() << "this process writes through any protection";
  LibraryDisk disk;
  auto read = disk.readForOpening(path);
  ASSERT_TRUE(read.has_value()) << read.error().message.toStdString();
  EXPECT_EQ(read->archive.value(), fullArchive());
  ASSERT_TRUE(read->readOnlyBecause.has_value());
  EXPECT_EQ(classify(*read->readOnlyBecause), StorageFailure::notWritable);
  // Nothing could be saved there either, and no lock or journal was left.
  EXPECT_FALSE(disk.write(fullArchive(), path).has_value());
  protection.lift();
  EXPECT_EQ(entries(folder), QStringList{QStringLiteral("collection.sqlite")});
}

// ---- the older JSON library ----

TEST_F(LibraryFaultsTest, AJsonLibraryMayStartWithAByteOrderMark) {
  Archive archive = fullArchive();
  const QString json = file(QStringLiteral("collection.json"));
  ASSERT_TRUE(LibraryDisk::writeJSON(archive, json).has_value());
  put(json, QByteArray("\xEF\xBB\xBF") + contents(json));
  EXPECT_EQ(LibraryDisk::readJSON(json).value(), archive);
  LibraryDisk disk;
  auto migrated = disk.migrateJSON(json, library());
  ASSERT_TRUE(migrated.has_value()) << migrated.error().message.toStdString();
  EXPECT_EQ(*migrated, archive);
  // A mark alone, or one in the middle, is still no library.
  put(json, QByteArray("\xEF\xBB\xBF"));
  EXPECT_FALSE(LibraryDisk::readJSON(json).has_value());
  put(json, QByteArray("{\xEF\xBB\xBF}"));
  EXPECT_FALSE(LibraryDisk::readJSON(json).has_value());
}

} // namespace
