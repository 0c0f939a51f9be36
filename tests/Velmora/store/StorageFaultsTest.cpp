// The store over a library under faults: what a leftover of an interrupted
// first start, a write-protected file, a damaged view-state record, a
// broken older JSON library, a folder held by another copy and a full disk
// look like once the store exists. Each failure is a sentence that names
// the file, with the storage layer's own words as the detail.
#include "StoreTestSupport.h"

#include "Velmora/store/LibraryOpening.h"

#include "core/storage/StorageSentences.h"
#include "tests/core/storage/StorageFixtures.h"
#include "tests/support/FullDiskVfs.h"
#include "tests/support/WriteProtection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmora::testing {
namespace {

// Writes a raw file for the store to find. The ASSERT needs a void function and ends this helper
// alone, not the calling test. The file is closed on return, so the bytes are on disk before a
// store opens.
void put(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// One thought, focused in the session, so that a test can tell a session that was read from one
// that fell back to no focus.
Archive sampleLibrary(Timestamp now) {
  Archive archive;
  archive.collection = libraryWithThoughts({QStringLiteral("Kept")}, now);
  archive.session.focused = ContentRef::thought(thoughtTitled(archive.collection, QStringLiteral("Kept")));
  return archive;
}

// A zero-byte database holds nothing to lose, so the store stays writable and starts a new
// library, unlike a file with unreadable content, which opens read-only.
TEST(StorageFaults, AnEmptyLeftoverIsSetAsideAndANewLibraryIsMadeWithANotice) {
  TemporaryLibrary library;
  put(library.databasePath(), {});
  AppStore& store = library.open();
  EXPECT_FALSE(store.readOnly());
  EXPECT_FALSE(store.saving().error().has_value());
  ASSERT_TRUE(store.interface().notice.has_value());
  // The notice has to carry the start of the set-aside file's name, the same prefix the folder is
  // searched for below.
  EXPECT_TRUE(store.interface().notice->contains(u"unreadable-before-restore-"))
      << store.interface().notice->toStdString();
  EXPECT_EQ(store.archive().collection.thoughts.size(), 1);
  EXPECT_EQ(store.interface().editorFocusIntent, EditorFocusIntent::editing);

  // The new library is saved at once, under the library's own name.
  ASSERT_TRUE(store.saving().scheduled());
  // The test's delays stand in for real time: moving them on by the save delay makes the scheduled
  // save due at once.
  library.delays.advance(velmora::SavePipeline::kSaveDelay);
  EXPECT_TRUE(await(store.saving().finishPendingSave()));
  EXPECT_EQ(library.readBack().collection, store.archive().collection);
  // The leftover is renamed, not deleted or reused: exactly one file with the prefix remains,
  // still zero bytes long.
  const QStringList kept = QDir(library.folder()).entryList({QStringLiteral("unreadable-before-restore-*")});
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(QFileInfo(QDir(library.folder()).filePath(kept[0])).size(), 0);
}

TEST(StorageFaults, AWriteProtectedLibraryOpensReadOnlyWithEverythingInIt) {
  TemporaryLibrary library;
  const Archive stored = sampleLibrary(library.clock.now());
  // The library must be written before the protection goes on, or there would be nothing to read
  // back.
  library.writeLibrary(stored);
  WriteProtection protection(library.databasePath());
  if (!protection.effective()) GTEST_SKIP() << "this process writes through any protection";

  AppStore& store = library.open();
  EXPECT_TRUE(store.readOnly());
  EXPECT_EQ(store.archive().collection, stored.collection);
  ASSERT_TRUE(store.saving().error().has_value());
  // The sentence is built from failure, activity and path, so this pins the cause as "not
  // writable" while opening, not just that some error stands.
  EXPECT_EQ(*store.saving().error(),
            storageSentence(StorageFailure::notWritable, StorageActivity::opening, library.databasePath()));
  EXPECT_TRUE(store.saving().error()->contains(library.databasePath()));
  EXPECT_EQ(store.openingHeadline(), QStringLiteral("The library is read-only"));
  ASSERT_TRUE(store.saving().errorDetail().has_value());
  EXPECT_FALSE(store.saving().errorDetail()->isEmpty());
  // No edit is accepted that could never be saved.
  EXPECT_FALSE(store.saving().scheduled());
  // An explicit flush reports failure rather than claiming success for a library it cannot write.
  EXPECT_FALSE(store.saving().flush());
}

TEST(StorageFaults, ADamagedSessionRecordFallsBackWithANoticeAndIsWrittenAgain) {
  TemporaryLibrary library;
  const Archive stored = sampleLibrary(library.clock.now());
  library.writeLibrary(stored);
  // The JSON is well formed but the focused thought is a number where an id string belongs, so the
  // record fails on its shape, not its syntax. It is written straight into the table, past the
  // store.
  RawTable(library.databasePath()).put("meta", "session", "{\"focused\": {\"thought\": 7}}");

  AppStore& store = library.open();
  EXPECT_FALSE(store.readOnly());
  EXPECT_FALSE(store.saving().error().has_value());
  EXPECT_EQ(store.archive().collection, stored.collection);
  // The sample had "Kept" focused; the whole session falls back while the collection above stays
  // intact. View state is replaceable, which is why this damage does not make the library
  // read-only.
  EXPECT_FALSE(store.archive().session.focused.has_value());
  ASSERT_TRUE(store.interface().notice.has_value());
  EXPECT_TRUE(store.interface().notice->contains(u"\u201cmeta/session\u201d"))
      << store.interface().notice->toStdString();
  // The fallback counts as a change, so the damaged record is replaced without waiting for an
  // edit.
  ASSERT_TRUE(store.saving().needsSave());
  library.delays.advance(velmora::SavePipeline::kSaveDelay);
  EXPECT_TRUE(await(store.saving().finishPendingSave()));

  // A second opening proves the repair reached the disk: no notice again, and nothing left to
  // save.
  AppStore& again = library.restart();
  EXPECT_FALSE(again.interface().notice.has_value());
  EXPECT_FALSE(again.saving().needsSave());
}

// A mistyped record opens the rest of the library, read-only, with the
// record named and a headline that says part of it is damaged.
TEST(StorageFaults, ADamagedContentRecordOpensTheRestReadOnlyAndNamesIt) {
  TemporaryLibrary library;
  const Archive stored = sampleLibrary(library.clock.now());
  library.writeLibrary(stored);
  // The id serves twice: as the key of the row to damage and as the name expected in the error.
  const QString thought = stored.collection.thoughts.begin()->first;
  RawTable(library.databasePath()).put("thoughts", thought.toUtf8().constData(), "{\"title\": 1}");
  AppStore& store = library.open();
  EXPECT_TRUE(store.readOnly());
  ASSERT_TRUE(store.saving().error().has_value());
  // A damaged record is named as table and key, here "thoughts/" followed by the id.
  EXPECT_EQ(*store.saving().error(), damagedRecordsSentence(QDir::toNativeSeparators(library.databasePath()),
                                                            {QStringLiteral("thoughts/") + thought}));
  EXPECT_EQ(store.openingHeadline(), QStringLiteral("Part of the library is damaged"));
  // The sample holds one thought, so none is left. Its blocks are still loaded, although the
  // thought that listed them is gone.
  EXPECT_EQ(store.archive().collection.thoughts.size(), stored.collection.thoughts.size() - 1);
  EXPECT_EQ(store.archive().collection.thoughts.find(thought), nullptr);
  EXPECT_EQ(store.archive().collection.blocks.size(), stored.collection.blocks.size());
}

TEST(StorageFaults, EveryMigrationErrorNamesTheOlderLibrary) {
  // The rows fail at successive stages: text that does not parse (behind a UTF-8 byte order mark),
  // JSON whose collection is a number, and a well-formed library with version 9.
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"not JSON", QByteArray("\xEF\xBB\xBF{ not json")},
      {"JSON of the wrong shape", QByteArray("{\"collection\": 3}")},
      {"an unknown version", QByteArray("{\"collection\": {\"version\": 9}, \"session\": {}, \"history\": {}}")},
  };
  for (const auto& c : cases) {
    // A fresh folder per row keeps one row's files from affecting the next.
    TemporaryLibrary library;
    const QString legacy = QDir(library.folder()).filePath(QStringLiteral("collection.json"));
    put(legacy, c.bytes);
    AppStore& store = library.open();
    EXPECT_TRUE(store.readOnly()) << c.name;
    ASSERT_TRUE(store.saving().error().has_value()) << c.name;
    EXPECT_TRUE(store.saving().error()->contains(u'\u201c' + legacy + u'\u201d'))
        << c.name << ": " << store.saving().error()->toStdString();
    // A failed migration must not leave a new database beside the older library.
    EXPECT_FALSE(QFileInfo::exists(library.databasePath())) << c.name;
  }
}

TEST(StorageFaults, AFolderHeldByAnotherCopyGetsNoSecondLibrary) {
  TemporaryLibrary library;
  LibraryDisk other;
  // The claim is taken before the store opens, and the disk object that took it lives to the end
  // of the test.
  ASSERT_TRUE(other.claimFolder(library.folder()).has_value());
  AppStore& store = library.open();
  EXPECT_TRUE(store.readOnly());
  EXPECT_EQ(*store.saving().error(),
            storageSentence(StorageFailure::inUse, StorageActivity::opening, library.databasePath()));
  EXPECT_EQ(store.openingHeadline(), QStringLiteral("The library is in use elsewhere"));
  // The folder is empty, where an unclaimed one would get a first thought and a save; here no
  // database may appear.
  EXPECT_FALSE(QFileInfo::exists(library.databasePath()));
}

// Another instance holds the folder (one whose single-instance guard lives
// in another temporary folder): this one shows the library as it is on
// disk, read-only, with the sentence that says so, and never writes it.
TEST(StorageFaults, ALibraryHeldByAnotherCopyIsShownReadOnly) {
  TemporaryLibrary library;
  library.writeLibrary(sampleLibrary(library.clock.now()));
  LibraryDisk other;
  ASSERT_TRUE(other.claimFolder(library.folder()).has_value());
  QFile file(library.databasePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The bytes are taken before the store opens, to compare the whole file afterwards.
  const QByteArray before = file.readAll();
  file.close();

  AppStore& store = library.open();
  EXPECT_TRUE(store.readOnly());
  EXPECT_EQ(*store.saving().error(),
            storageSentence(StorageFailure::inUse, StorageActivity::opening, library.databasePath()));
  EXPECT_EQ(store.openingHeadline(), QStringLiteral("The library is in use elsewhere"));
  EXPECT_FALSE(thoughtTitled(store.archive().collection, QStringLiteral("Kept")).isEmpty());
  EXPECT_EQ(store.archive().collection.thoughts.size(), 1u);

  // On a read-only library this answers false, even though no edit was made.
  EXPECT_FALSE(await(store.saving().finishPendingSave()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
}

TEST(StorageFaults, AFullDiskWhileSavingIsToldAsSuchAndTheChangesWait) {
  FullDiskVfs disk(FullDiskVfs::kUnlimited); // outlives the library's connections
  TemporaryLibrary library;
  const Archive stored = sampleLibrary(library.clock.now());
  library.writeLibrary(stored);
  AppStore& store = library.open();
  const QString block = firstBlockOf(store.archive().collection, thoughtTitled(store.archive().collection, "Kept"));

  // Room runs out after opening, so the failure belongs to the save and not to reading the
  // library.
  disk.setRoom(0);
  commitBlockText(store, block, QString(20000, u'x'));
  library.delays.advance(velmora::SavePipeline::kSaveDelay);
  EXPECT_FALSE(await(store.saving().finishPendingSave()));
  ASSERT_TRUE(store.saving().error().has_value());
  EXPECT_EQ(*store.saving().error(),
            storageSentence(StorageFailure::diskFull, StorageActivity::saving, library.databasePath()));
  // This is SQLite's own text for a full database, kept apart from the sentence shown as the
  // error.
  EXPECT_EQ(store.saving().errorDetail(), QStringLiteral("database or disk is full"));
  EXPECT_TRUE(store.saving().needsSave());

  // Once there is room, the same pending change is saved without a new edit, and both the error
  // and its detail go away.
  disk.setRoom(FullDiskVfs::kUnlimited);
  EXPECT_TRUE(await(store.saving().finishPendingSave()));
  EXPECT_FALSE(store.saving().error().has_value());
  EXPECT_FALSE(store.saving().errorDetail().has_value());
}

} // namespace
} // namespace velmora::testing
