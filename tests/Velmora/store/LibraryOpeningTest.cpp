// Reading the library at launch: the folder, the database, the older JSON
// library migrated once, a new library made in memory, and failures carried
// in the result.
#include "StoreTestSupport.h"

#include "Velmora/store/LibraryOpening.h"

#include "core/model/Availability.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stop_token>

namespace velmora::testing {
namespace {

Archive sampleArchive(Timestamp now, const QString& title) {
  Archive archive;
  archive.collection = libraryWithThoughts({title}, now);
  return archive;
}

TEST(LibraryOpening, AnEmptyFolderGivesANewLibraryAndWritesNothing) {
  QTemporaryDir dir;
  LibraryDisk disk;
  ManualClock clock(Timestamp{5000});
  const LibraryOpening opening = LibraryOpening::read(dir.path(), disk, clock);
  EXPECT_FALSE(opening.existed);
  EXPECT_FALSE(opening.error.has_value());
  EXPECT_EQ(opening.file, QDir(dir.path()).filePath(QStringLiteral("collection.sqlite")));
  ASSERT_EQ(opening.archive.collection.thoughts.size(), 1);
  const Thought& thought = opening.archive.collection.thoughts.begin()->second;
  EXPECT_EQ(thought.title, QString());
  EXPECT_EQ(thought.created, clock.now());
  EXPECT_EQ(opening.archive.session, (AppSession{ContentRef::thought(thought.id), std::nullopt, false}));
  EXPECT_TRUE(opening.archive.history.empty());
  EXPECT_FALSE(opening.archive.activity || opening.archive.sync || opening.archive.presentation);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
}

TEST(LibraryOpening, AnOlderJsonLibraryIsMigratedAndLeftInPlace) {
  QTemporaryDir dir;
  const QString legacy = QDir(dir.path()).filePath(QStringLiteral("collection.json"));
  const Archive stored = sampleArchive(Timestamp{10}, QStringLiteral("Legacy"));
  ASSERT_TRUE(LibraryDisk::writeJSON(stored, legacy).has_value());
  LibraryDisk disk;
  ManualClock clock;
  const LibraryOpening opening = LibraryOpening::read(dir.path(), disk, clock);
  EXPECT_TRUE(opening.existed);
  EXPECT_FALSE(opening.error.has_value());
  EXPECT_EQ(opening.archive.collection, stored.collection);
  EXPECT_TRUE(QFileInfo::exists(opening.file));
  EXPECT_TRUE(QFileInfo::exists(legacy));
}

TEST(LibraryOpening, TheDatabaseWinsOverAJsonFileBesideIt) {
  QTemporaryDir dir;
  const QString database = QDir(dir.path()).filePath(QStringLiteral("collection.sqlite"));
  const QString legacy = QDir(dir.path()).filePath(QStringLiteral("collection.json"));
  const Archive current = sampleArchive(Timestamp{10}, QStringLiteral("Current"));
  {
    LibraryDisk writer;
    ASSERT_TRUE(writer.write(current, database).has_value());
  }
  QFile json(legacy);
  ASSERT_TRUE(json.open(QIODevice::WriteOnly));
  json.write("not even json");
  json.close();

  LibraryDisk disk;
  ManualClock clock;
  const LibraryOpening opening = LibraryOpening::read(dir.path(), disk, clock);
  EXPECT_TRUE(opening.existed);
  EXPECT_EQ(opening.archive.collection, current.collection);
  EXPECT_TRUE(QFileInfo::exists(legacy));
}

TEST(LibraryOpening, AnUnreadableDatabaseGivesAnEmptyLibraryAndTheError) {
  QTemporaryDir dir;
  const QString database = QDir(dir.path()).filePath(QStringLiteral("collection.sqlite"));
  QFile damaged(database);
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write(QByteArray(2048, '\x7f'));
  damaged.close();
  LibraryDisk disk;
  ManualClock clock;
  const LibraryOpening opening = LibraryOpening::read(dir.path(), disk, clock);
  EXPECT_TRUE(opening.existed);
  ASSERT_TRUE(opening.error.has_value());
  EXPECT_FALSE(opening.error->isEmpty());
  EXPECT_EQ(opening.archive, Archive{});
  EXPECT_EQ(opening.file, database);
}

// A paragraph too long to lay out (what an older version or an import could
// store) is split before anything shows it, said in the notice and saved by
// the store as a repair; the store opened over it saves the split.
TEST(LibraryOpening, ParagraphsTooLongToShowAreSplitWhenTheLibraryOpens) {
  TemporaryLibrary library;
  Archive stored;
  const ContentRef thought =
      addThought(stored.collection, QStringLiteral("Log"),
                 {Block::make(QStringLiteral("L"), BlockKind::paragraph, QString(45000, u'x')),
                  Block::make(QStringLiteral("S"), BlockKind::paragraph, QStringLiteral("short"))},
                 library.clock.now());
  library.writeLibrary(stored);
  const LibraryOpening opening = LibraryOpening::read(library.folder(), library.disk(), library.clock);
  ASSERT_FALSE(opening.error.has_value());
  EXPECT_TRUE(opening.repaired);
  EXPECT_EQ(opening.notice, longParagraphsSplitNotice(1));
  const std::vector<Block> shown = content(opening.archive.collection, thought);
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown.front().id, QStringLiteral("L"));
  EXPECT_EQ(shown.back().text, QStringLiteral("short"));

  AppStore& store = library.open();
  library.delays.advance(velmora::SavePipeline::kSaveDelay);
  ASSERT_TRUE(await(store.saving().finishPendingSave()));
  EXPECT_EQ(content(library.readBack().collection, thought).size(), 6u);
}

// A paragraph so long that its thought could not show whole even split
// (more characters than a thought shows at once) is left as it was: a split
// would rewrite the library at start-up and still leave the thought shown
// in part. The thought's other long paragraphs stay too; other thoughts are
// split as ever.
TEST(LibraryOpening, AThoughtTooLongToShowWholeEvenSplitIsLeftAsItWas) {
  TemporaryLibrary library;
  Archive stored;
  std::vector<Block> blocks{Block::make(QStringLiteral("Huge"), BlockKind::paragraph, QString(2'500'000, u'h'))};
  for (int i = 0; i < 8; ++i)
    blocks.push_back(Block::make(QString::number(i), BlockKind::paragraph, QString(12000, u'o')));
  const ContentRef huge = addThought(stored.collection, QStringLiteral("Huge"), blocks, library.clock.now());
  const ContentRef other =
      addThought(stored.collection, QStringLiteral("Other"),
                 {Block::make(QStringLiteral("L"), BlockKind::paragraph, QString(45000, u'x'))}, library.clock.now());
  library.writeLibrary(stored);

  const LibraryOpening opening = LibraryOpening::read(library.folder(), library.disk(), library.clock);
  ASSERT_FALSE(opening.error.has_value());
  EXPECT_EQ(content(opening.archive.collection, huge), blocks);
  EXPECT_EQ(content(opening.archive.collection, other).size(), 5u);
  EXPECT_EQ(opening.notice, longParagraphsSplitNotice(1));
}

TEST(LibraryOpening, TheDefaultFolderIsOrvaneInTheDataFolder) {
  QTemporaryDir dir;
  const QByteArray previous = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", dir.path().toUtf8());
  EXPECT_EQ(LibraryOpening::defaultFolder(), QDir(dir.path()).filePath(QStringLiteral("Orvane")));
  qputenv("XDG_DATA_HOME", previous);
}

TEST(LibraryOpening, ReadingInTheBackgroundDeliversOnTheGuiThread) {
  QTemporaryDir dir;
  LibraryDisk disk;
  ManualClock clock;
  QObject context;
  bool delivered = false;
  Pending<void> done =
      LibraryOpening::readInBackground(dir.path(), disk, clock).then(&context, [&](LibraryOpening opening) {
        EXPECT_EQ(QThread::currentThread(), context.thread());
        EXPECT_FALSE(opening.existed);
        delivered = true;
      });
  await(done);
  EXPECT_TRUE(delivered);
}

// An opening given up (the program ends while it reads) comes back empty and
// marked abandoned, whatever the folder holds, and leaves the folder as it
// was: no new library claimed, no older JSON library migrated.
TEST(LibraryOpening, AnOpeningGivenUpComesBackAbandonedAndLeavesTheFolderAlone) {
  const struct {
    const char* name;
    const char* file;
  } cases[] = {
      {"a library", "collection.sqlite"},
      {"an older JSON library", "collection.json"},
      {"an empty folder", nullptr},
  };
  for (const auto& c : cases) {
    QTemporaryDir dir;
    if (c.file) {
      const QString path = QDir(dir.path()).filePath(QString::fromLatin1(c.file));
      const Archive stored = sampleArchive(Timestamp{10}, QStringLiteral("Kept"));
      LibraryDisk writer;
      ASSERT_TRUE(
          (path.endsWith(u".json") ? LibraryDisk::writeJSON(stored, path) : writer.write(stored, path)).has_value())
          << c.name;
    }
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    std::stop_source ending;
    ending.request_stop();
    LibraryDisk disk;
    ManualClock clock;
    QObject context;
    std::optional<LibraryOpening> opened;
    await(LibraryOpening::readInBackground(dir.path(), disk, clock, ending.get_token())
              .then(&context, [&](LibraryOpening opening) { opened = std::move(opening); }));
    ASSERT_TRUE(opened) << c.name;
    EXPECT_TRUE(opened->abandoned) << c.name;
    EXPECT_EQ(opened->archive, Archive{}) << c.name;
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before) << c.name;
  }
}

} // namespace
} // namespace velmora::testing
