// The embedding store on disk and the index actor over it.

#include "Velmora/intelligence/EmbeddingDatabase.h"
#include "Velmora/intelligence/SemanticIndex.h"

#include "tests/Velmora/intelligence/IntelligenceTestSupport.h"
#include "tests/support/Umask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <limits>

#include <sys/stat.h>

namespace velmora {
namespace {

using testing::addThought;
using testing::textBlock;

// Reads the database file with a connection of the test's own.
class StoreFile {
public:
  // A read-only open does not create a missing file, so looking at the store cannot bring it into
  // being. A failed open is not reported here; it shows up as -1 from count().
  explicit StoreFile(const QString& path) {
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READONLY, nullptr);
  }
  ~StoreFile() { sqlite3_close(db_); }
  // The value starts at -1 and changes when the query yields a row. A missing table therefore
  // gives -1 while an empty one gives 0, so expecting rows() to be 0 also proves that the table
  // exists.
  int count(const char* sql) const {
    sqlite3_stmt* statement = nullptr;
    int value = -1;
    if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
      value = sqlite3_column_int(statement, 0);
    // Finalizing a null statement is harmless, so a failed prepare needs no branch. A statement
    // left open would make sqlite3_close refuse to close the connection.
    sqlite3_finalize(statement);
    return value;
  }
  int rows() const { return count("SELECT count(*) FROM embeddings"); }
  bool marked() const { return count("SELECT count(*) FROM metadata WHERE key = 'legacy-migrated'") == 1; }
  // Gives the stored bytes undecoded, so a test can check the byte order itself. An id without a
  // row gives an empty array.
  QByteArray blob(const QString& id) const {
    sqlite3_stmt* statement = nullptr;
    QByteArray bytes;
    sqlite3_prepare_v2(db_, "SELECT vector FROM embeddings WHERE id = ?", -1, &statement, nullptr);
    const QByteArray key = id.toUtf8();
    // Parameters count from 1 while result columns count from 0. SQLITE_TRANSIENT makes SQLite
    // take its own copy of the key.
    sqlite3_bind_text(statement, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    // The column's memory belongs to the statement, so the bytes are copied out before it is
    // finalized.
    if (sqlite3_step(statement) == SQLITE_ROW)
      bytes =
          QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, 0)), sqlite3_column_bytes(statement, 0));
    sqlite3_finalize(statement);
    return bytes;
  }

private:
  sqlite3* db_ = nullptr;
};

// The directory is deleted along with this object. Declare it before the databases and readers
// that use it, so that they close their files first.
struct StoreFolder {
  QTemporaryDir dir;
  QString file() const { return dir.filePath(QStringLiteral("semantic-index.sqlite")); }
  QString legacy() const { return dir.filePath(QStringLiteral("semantic-index.json")); }
  // ASSERT_TRUE needs a function returning void, and on failure it leaves this helper, not the
  // calling test. The file is flushed and closed when f goes out of scope, before a database looks
  // for it.
  void writeLegacy(const QByteArray& json) const {
    QFile f(legacy());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(json);
  }
};

// The fingerprint is derived from the id, "p" giving "f-p", so a test can tell which passage a
// stored fingerprint came from.
IndexPassage passageNamed(const QString& id) {
  return IndexPassage{id, QStringLiteral("text"), QStringLiteral("f-") + id, {}};
}

// The marker is expected although there is no legacy file to import. The database stays open
// during the checks because SQLite normally removes the -wal file when the last connection closes.
TEST(EmbeddingStore, AFreshFolderGetsBothTablesAndTheMarker) {
  StoreFolder folder;
  EmbeddingDatabase database(folder.file(), folder.legacy());
  ASSERT_TRUE(database.open().has_value());
  StoreFile file(folder.file());
  EXPECT_EQ(file.rows(), 0);
  EXPECT_TRUE(file.marked());
  EXPECT_EQ(file.count("SELECT count(*) FROM sqlite_master WHERE type = 'table'"), 2);
  EXPECT_TRUE(QFile::exists(folder.file() + QStringLiteral("-wal")));
}

// The mask drops the file type bits and keeps the permission bits. If stat fails, the expectation
// records it and the zeroed struct gives mode 0.
mode_t modeOf(const QString& path) {
  struct stat info {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
  return info.st_mode & 07777;
}

// The index holds passages of the user's writing: it, its log and its
// shared memory are the user's alone whatever the umask, and so is a folder
// it makes; an index an older version left readable is closed when opened.
TEST(EmbeddingStore, TheIndexAndItsSideFilesAreTheOwnersAloneWhateverTheUmask) {
  // The database gets a subfolder that does not exist yet, so the folder's mode is the one the
  // store gave it and not the one QTemporaryDir chose.
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("Orvane"));
  const QString file = folder + QStringLiteral("/semantic-index.sqlite");
  // Under 022 an ordinary create would give 0755 for a folder and 0644 for a file, so 0700 and
  // 0600 below must be set on purpose.
  const testing::Umask umask(022);
  {
    EmbeddingDatabase database(file, folder + QStringLiteral("/semantic-index.json"));
    // save() is called without open(), so it has to create the folder and the tables itself. The
    // modes are read inside this block, while the log and the shared memory still exist.
    ASSERT_TRUE(
        database.save(std::vector<IndexPassage>{passageNamed(QStringLiteral("p"))}, std::vector<EmbeddingVector>{{1.0}})
            .has_value());
    EXPECT_EQ(modeOf(folder), 0700u);
    for (const QString& path : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")})
      EXPECT_EQ(modeOf(path), 0600u) << path.toStdString();
  }
  // With the first connection closed, the file is loosened to 0644; opening it again must bring it
  // back to 0600.
  ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                              QFileDevice::ReadOther));
  {
    EmbeddingDatabase database(file, folder + QStringLiteral("/semantic-index.json"));
    ASSERT_TRUE(database.open().has_value());
    EXPECT_EQ(modeOf(file), 0600u);
  }
}

TEST(EmbeddingStore, TheLegacyIndexIsImportedOnce) {
  StoreFolder folder;
  folder.writeLegacy(R"({"t:A:0":{"fingerprint":"fa","vector":[1,2,3]},
                         "t:B:0":{"fingerprint":"fb","vector":[4,5,6]}})");
  {
    EmbeddingDatabase database(folder.file(), folder.legacy());
    ASSERT_TRUE(database.open().has_value());
  }
  {
    StoreFile file(folder.file());
    EXPECT_EQ(file.rows(), 2);
    EXPECT_TRUE(file.marked());
    // Three doubles of eight bytes make 24.
    EXPECT_EQ(file.blob(QStringLiteral("t:A:0")).size(), 24);
  }
  // A second store on the same file imports nothing again.
  EmbeddingDatabase again(folder.file(), folder.legacy());
  // The zero after clear() would hold even if the import had run again. The third open is the real
  // proof: the legacy file still lists two entries, so an empty table means the marker outlived
  // the clear.
  ASSERT_TRUE(again.clear().has_value());
  EXPECT_EQ(StoreFile(folder.file()).rows(), 0);
  EmbeddingDatabase third(folder.file(), folder.legacy());
  ASSERT_TRUE(third.open().has_value());
  EXPECT_EQ(StoreFile(folder.file()).rows(), 0);
  // The legacy file itself is never touched.
  EXPECT_TRUE(QFile::exists(folder.legacy()));
}

// The first entry is valid and the second is empty, so zero rows shows that the import keeps
// nothing of a partly usable file. Without the marker the next open tries again, hence the second
// attempt with the same error.
TEST(EmbeddingStore, ALegacyIndexWithAnUnusableVectorFailsEveryOpen) {
  StoreFolder folder;
  folder.writeLegacy(R"({"t:A:0":{"fingerprint":"fa","vector":[1,2,3]},
                         "t:C:0":{"fingerprint":"fc","vector":[]}})");
  EmbeddingDatabase database(folder.file(), folder.legacy());
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(testing::errorOf(database.open()), ModelError::message(modelTexts::invalidEmbedding()));
    EXPECT_FALSE(database.isOpen());
  }
  StoreFile file(folder.file());
  EXPECT_EQ(file.rows(), 0);
  EXPECT_FALSE(file.marked());
}

TEST(EmbeddingStore, VectorsAreLittleEndianDoublesAndBatchesAreAllOrNothing) {
  StoreFolder folder;
  EmbeddingDatabase database(folder.file(), folder.legacy());
  const std::vector<IndexPassage> one{passageNamed(QStringLiteral("p"))};
  ASSERT_TRUE(database.save(one, std::vector<EmbeddingVector>{{1.0, 2.0}}).has_value());
  // 1.0 is 3FF0000000000000 and 2.0 is 4000000000000000 in hexadecimal; stored low byte first they
  // give these 16 bytes.
  EXPECT_EQ(StoreFile(folder.file()).blob(QStringLiteral("p")),
            QByteArray::fromHex("000000000000F03F0000000000000040"));
  EXPECT_EQ(EmbeddingDatabase::decode(EmbeddingDatabase::encode({1.0, -2.5})), (EmbeddingVector{1.0, -2.5}));

  // Writing the same id again replaces it.
  ASSERT_TRUE(database.save(one, std::vector<EmbeddingVector>{{3.0}}).has_value());
  EXPECT_EQ(StoreFile(folder.file()).rows(), 1);
  EXPECT_EQ(database.fingerprints().value(QStringLiteral("p")), QStringLiteral("f-p"));

  const std::vector<IndexPassage> three{passageNamed(QStringLiteral("a")), passageNamed(QStringLiteral("b")),
                                        passageNamed(QStringLiteral("c"))};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Both batches begin with a valid vector for "a", so writing row by row without a rollback would
  // leave a row behind. One fails on an empty vector, the other on a value that is not a number.
  for (const auto& vectors :
       {std::vector<EmbeddingVector>{{1}, {}, {3}}, std::vector<EmbeddingVector>{{1}, {2}, {nan}}}) {
    auto saved = database.save(three, vectors);
    EXPECT_EQ(testing::errorOf(saved), ModelError::message(modelTexts::invalidEmbedding()));
  }
  // Two vectors for three passages is a separate error from a bad vector. The single row counted
  // afterwards is still "p" from the earlier saves.
  auto incomplete = database.save(three, std::vector<EmbeddingVector>{{1}, {2}});
  EXPECT_EQ(testing::errorOf(incomplete), ModelError::message(modelTexts::incompleteEmbeddings()));
  EXPECT_EQ(StoreFile(folder.file()).rows(), 1);
}

TEST(EmbeddingStore, AFileThatIsNoDatabaseFailsEveryOperationAndStaysAsItIs) {
  StoreFolder folder;
  {
    // The inner scope closes the file, so all 4096 bytes are on disk before the database opens it.
    QFile junk(folder.file());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
  }
  EmbeddingDatabase database(folder.file(), folder.legacy());
  const std::vector<IndexPassage> one{passageNamed(QStringLiteral("p"))};
  const ModelError expected = ModelError::message(modelTexts::indexStore(QStringLiteral("file is not a database")));
  EXPECT_EQ(testing::errorOf(database.save(one, std::vector<EmbeddingVector>{{1.0}})), expected);
  EXPECT_EQ(testing::errorOf(database.clear()), expected);
  EXPECT_FALSE(database.isOpen());
  QFile junk(folder.file());
  ASSERT_TRUE(junk.open(QIODevice::ReadOnly));
  EXPECT_EQ(junk.readAll(), QByteArray(4096, 'x'));
  // The listing would reveal a log, a journal or a replacement file left beside the original.
  EXPECT_EQ(QDir(folder.dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("semantic-index.sqlite")});
}

TEST(SemanticIndex, PendingDropsUnwantedRowsAndReturnsOnlyWhatIsMissing) {
  StoreFolder folder;
  SemanticIndex index(folder.file(), folder.legacy());
  Collection library;
  // A was opened at 2 and B at 1, so A's passages come first below. The last number in an id such
  // as "t:A:0" is the passage's place within its item.
  addThought(library, QStringLiteral("A"), QStringLiteral("Alpha"), 2,
             {textBlock(QStringLiteral("A1"), QStringLiteral("one"))});
  addThought(library, QStringLiteral("B"), QStringLiteral("Beta"), 1, {});
  const QString model = QStringLiteral("m");

  auto pending = testing::awaitFuture(index.pending(library, 1, model));
  ASSERT_TRUE(pending.has_value());
  QStringList ids;
  for (const auto& p : *pending) ids << p.id;
  EXPECT_EQ(ids, (QStringList{QStringLiteral("t:A:0"), QStringLiteral("b:A1:0"), QStringLiteral("t:B:0")}));
  std::vector<EmbeddingVector> vectors(pending->size(), EmbeddingVector{1.0, 2.0});
  ASSERT_TRUE(testing::awaitFuture(index.save(*pending, vectors)).has_value());
  // Nothing changed since the save, so the stored fingerprints match and no passage is left to
  // embed.
  auto again = testing::awaitFuture(index.pending(library, 1, model));
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->empty());

  // A thought moved to the Trash: its rows go at the next call.
  Thought a = *library.thoughts.find(QStringLiteral("A"));
  a.trashed = Timestamp{9};
  library.thoughts.set(a.id, a);
  // The changed library comes with a new revision number. Of the three rows, "t:A:0" and "b:A1:0"
  // go, the block's along with its thought's, and "t:B:0" stays.
  auto afterTrash = testing::awaitFuture(index.pending(library, 2, model));
  ASSERT_TRUE(afterTrash.has_value());
  EXPECT_TRUE(afterTrash->empty());
  EXPECT_EQ(StoreFile(folder.file()).rows(), 1);

  // A reset empties the store and the corpus but keeps the marker.
  ASSERT_TRUE(testing::awaitFuture(index.reset()).has_value());
  StoreFile file(folder.file());
  EXPECT_EQ(file.rows(), 0);
  EXPECT_TRUE(file.marked());
  // The revision is still 2, yet "t:B:0" is pending again: after a reset, an unchanged library
  // must not be taken as already indexed.
  auto afterReset = testing::awaitFuture(index.pending(library, 2, model));
  ASSERT_TRUE(afterReset.has_value());
  EXPECT_EQ(afterReset->size(), 1u);
}

} // namespace
} // namespace velmora
