#include "core/storage/WritingAssetStore.h"

#include "core/storage/Archive.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace velmora;

namespace {

const QString kAbcDigest = QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
const QString kEmptyDigest = QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

class WritingAssetStoreTest : public ::testing::Test {
protected:
  QString file(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // A sparse file: its size is set without writing its bytes.
  QString sparse(const QString& name, qint64 size) {
    const QString path = file(name, {});
    EXPECT_TRUE(QFile::resize(path, size));
    return path;
  }
  // Every entry under the store's folder, hidden ones included, relative.
  QStringList entries(const WritingAssetStore& s) const {
    QStringList found;
    QDir root(s.directory());
    const auto filter = QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System;
    for (const QString& name : root.entryList(filter)) {
      found << name;
      for (const QString& inner : QDir(root.filePath(name)).entryList(filter)) found << name + '/' + inner;
    }
    return found;
  }

  QTemporaryDir dir;
  WritingAssetStore store{dir.filePath(QStringLiteral("Attachments"))};
};

WritingMedia mediaFor(const QString& digest, const QString& name, std::optional<std::int64_t> bytes) {
  return {digest, std::nullopt, name, QStringLiteral("text/plain"), bytes};
}

TEST_F(WritingAssetStoreTest, DigestIsLowerCaseHexOfTheBytesAndHonoursTheLimit) {
  EXPECT_EQ(WritingAssetStore::digest(file("abc", "abc")), kAbcDigest);
  EXPECT_EQ(WritingAssetStore::digest(file("empty", {})), kEmptyDigest);
  QByteArray big(3 * 1024 * 1024 + 7, 'x');
  EXPECT_EQ(WritingAssetStore::digest(file("big", big)),
            QString::fromLatin1(QCryptographicHash::hash(big, QCryptographicHash::Sha256).toHex()));

  EXPECT_TRUE(WritingAssetStore::digest(file("ten", "0123456789"), 10));
  EXPECT_EQ(WritingAssetStore::digest(file("ten", "0123456789"), 9).error(),
            WritingAssetError::of(WritingAssetFailure::tooLarge));
  const auto missing = WritingAssetStore::digest(dir.filePath("missing"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().failure, WritingAssetFailure::fileSystem);
  EXPECT_EQ(missing.error().code, ENOENT);
}

TEST(WritingAssetSafeName, Table) {
  const QString longStem(300 - 5, QLatin1Char('n'));
  const QString longExtension = QStringLiteral(".") + QString(21, QLatin1Char('e'));
  struct Case {
    QString name;
    QString safe;
  } cases[] = {
      {QStringLiteral("a/b:c\\d.txt"), QStringLiteral("a_b_c_d.txt")},
      {QStringLiteral(".."), QStringLiteral("file")},
      {QStringLiteral("."), QStringLiteral("file")},
      {QString(), QStringLiteral("file")},
      {QStringLiteral("\n\r\n\u2028\u0007"), QStringLiteral("file")},
      {QStringLiteral("a\r\nb\u200Bc\u0085d.png"), QStringLiteral("abcd.png")},
      {QStringLiteral(".hidden"), QStringLiteral(".hidden")},
      {longStem + QStringLiteral(".abcd"), longStem.left(235) + QStringLiteral(".abcd")},
      {QString(250, QLatin1Char('x')) + longExtension, QString(240, QLatin1Char('x'))},
      // Two-byte characters are never split: 120 of them fill 240 bytes.
      {QString(130, QChar(0x00E9)), QString(120, QChar(0x00E9))},
      // A letter with its combining mark goes as one character.
      {QString(239, QLatin1Char('a')) + QStringLiteral("e\u0301"), QString(239, QLatin1Char('a'))},
  };
  for (const Case& c : cases) EXPECT_EQ(WritingAssetStore::safeName(c.name), c.safe) << c.name.toStdString();
}

TEST_F(WritingAssetStoreTest, ImportStoresByDigestOnceAndLeavesNoTemporaryFile) {
  const QString source = file("notes.txt", "abc");
  const auto first = store.importFile(source, QStringLiteral("text/plain"));
  ASSERT_TRUE(first) << first.error().message.toStdString();
  EXPECT_EQ(*first, mediaFor(kAbcDigest, QStringLiteral("notes.txt"), 3));
  EXPECT_TRUE(store.contains(*first));
  EXPECT_EQ(store.path(*first), store.directory() + '/' + kAbcDigest + QStringLiteral("/notes.txt"));

  EXPECT_EQ(store.importFile(source, QStringLiteral("text/plain")), first);
  const auto renamed = store.importFile(source, QStringLiteral("text/plain"), QStringLiteral("a/b.txt"));
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->name, QStringLiteral("a/b.txt"));
  EXPECT_EQ(entries(store), (QStringList{kAbcDigest, kAbcDigest + "/a_b.txt", kAbcDigest + "/notes.txt"}));

  const auto empty = store.importFile(file("empty", {}), QString());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->assetID, kEmptyDigest);
  EXPECT_EQ(empty->byteCount, 0);
}

TEST_F(WritingAssetStoreTest, ImportKeepsWhateverIsAlreadyAtTheDestination) {
  ASSERT_TRUE(QDir().mkpath(store.directory() + '/' + kAbcDigest));
  // Left untouched and unread, even when its bytes are not the asset's.
  const QString existing = file("Attachments/" + kAbcDigest + "/notes.txt", "xyz");
  const auto media = store.importFile(file("notes.txt", "abc"), QStringLiteral("text/plain"));
  ASSERT_TRUE(media);
  EXPECT_EQ(entries(store), (QStringList{kAbcDigest, kAbcDigest + "/notes.txt"}));
  QFile kept(existing);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("xyz"));
}

TEST_F(WritingAssetStoreTest, ImportRefusals) {
  const QString source = file("notes.txt", "abc");
  ASSERT_TRUE(QFile::link(source, dir.filePath("link.txt")));
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
  struct Case {
    const char* name;
    QString path;
    QString mimeType;
    std::optional<QString> displayName;
    WritingAssetFailure failure;
  } cases[] = {
      {"symbolic link", dir.filePath("link.txt"), QString(), std::nullopt, WritingAssetFailure::invalidFile},
      {"folder", dir.filePath("folder"), QString(), std::nullopt, WritingAssetFailure::invalidFile},
      {"missing", dir.filePath("missing"), QString(), std::nullopt, WritingAssetFailure::fileSystem},
      {"invalid media type", source, QString(151, QLatin1Char('x')), std::nullopt, WritingAssetFailure::invalidFile},
      {"empty name", source, QString(), QString(), WritingAssetFailure::invalidFile},
      {"one byte over 2 GiB", sparse("huge", WritingAssetStore::maximumBytes + 1), QString(), std::nullopt,
       WritingAssetFailure::tooLarge},
  };
  for (const Case& c : cases) {
    const auto result = store.importFile(c.path, c.mimeType, c.displayName);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().failure, c.failure) << c.name;
    // Nothing stays behind: no temporary copy, no asset folder.
    EXPECT_EQ(entries(store), QStringList()) << c.name;
  }
  EXPECT_EQ(store.importFile(dir.filePath("folder"), QString()).error().message,
            QStringLiteral("Choose a regular file that Velmora can read."));
  EXPECT_EQ(store.importFile(dir.filePath("huge"), QString()).error().message,
            QStringLiteral("This file is larger than 2 GB. Choose a smaller file or insert a web link."));
}

TEST_F(WritingAssetStoreTest, ContainsChecksTypeAndRecordedSize) {
  const WritingMedia sized = mediaFor(kAbcDigest, QStringLiteral("x.txt"), 3);
  const WritingMedia unsized = mediaFor(kAbcDigest, QStringLiteral("x.txt"), std::nullopt);
  const WritingMedia wrongSize = mediaFor(kAbcDigest, QStringLiteral("x.txt"), 4);
  EXPECT_FALSE(store.contains(unsized));

  ASSERT_TRUE(QDir().mkpath(store.directory() + '/' + kAbcDigest));
  file("Attachments/" + kAbcDigest + "/x.txt", "not abc at all");
  EXPECT_TRUE(store.contains(unsized));
  EXPECT_FALSE(store.contains(sized));
  file("Attachments/" + kAbcDigest + "/x.txt", "abc");
  EXPECT_TRUE(store.contains(sized));
  EXPECT_FALSE(store.contains(wrongSize));

  ASSERT_TRUE(QDir().mkpath(store.directory() + '/' + kAbcDigest + "/folder.txt"));
  EXPECT_FALSE(store.contains(mediaFor(kAbcDigest, QStringLiteral("folder.txt"), std::nullopt)));

  const WritingMedia remote{std::nullopt, QStringLiteral("https://example.com/x"), QStringLiteral("x"), QString()};
  EXPECT_FALSE(store.path(remote));
  EXPECT_FALSE(store.contains(remote));
}

TEST_F(WritingAssetStoreTest, InstallVerifiesThenReplaces) {
  const WritingMedia media = mediaFor(kAbcDigest, QStringLiteral("x.txt"), 3);
  const QString download = file("download", "abc");
  ASSERT_TRUE(store.installDownloadedFile(download, media));
  ASSERT_TRUE(store.installDownloadedFile(download, media)); // replaces identical bytes
  EXPECT_TRUE(store.contains(media));
  EXPECT_TRUE(QFile::exists(download));
  EXPECT_EQ(entries(store), (QStringList{kAbcDigest, kAbcDigest + "/x.txt"}));

  const WritingAssetStore empty(dir.filePath("Other"));
  const WritingMedia remote{std::nullopt, QStringLiteral("https://example.com/x"), QStringLiteral("x"), QString()};
  struct Case {
    const char* name;
    QString file;
    WritingMedia media;
    WritingAssetFailure failure;
  } cases[] = {
      {"other bytes", file("other", "abd"), media, WritingAssetFailure::invalidDigest},
      {"other size", download, mediaFor(kAbcDigest, QStringLiteral("x.txt"), 4), WritingAssetFailure::invalidDigest},
      {"over 2 GiB", sparse("huge", WritingAssetStore::maximumBytes + 1),
       mediaFor(kAbcDigest, QStringLiteral("x.txt"), std::nullopt), WritingAssetFailure::invalidDigest},
      {"remote address only", download, remote, WritingAssetFailure::invalidFile},
      {"not a regular file", dir.path(), media, WritingAssetFailure::invalidFile},
  };
  for (const Case& c : cases) {
    const auto result = empty.installDownloadedFile(c.file, c.media);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().failure, c.failure) << c.name;
    EXPECT_EQ(entries(empty), QStringList()) << c.name;
  }
  EXPECT_EQ(empty.installDownloadedFile(file("other", "abd"), media).error().message,
            QStringLiteral("The file could not be verified. Try transferring it again."));
}

TEST_F(WritingAssetStoreTest, CopyReferencedCopiesWhatIsMissingAndStopsWhenUnavailable) {
  const WritingAssetStore backup(dir.filePath("Backup/Attachments"));
  const auto one = store.importFile(file("one.txt", "one"), QStringLiteral("text/plain"));
  const auto two = store.importFile(file("two.txt", "two"), QStringLiteral("text/plain"));
  ASSERT_TRUE(one && two);

  auto blockWith = [](const WritingMedia& media) {
    Block block = Block::make(media.name, BlockKind::file, QString());
    block.media = media;
    return block;
  };
  Archive archive;
  archive.collection.blocks.set(QStringLiteral("1"), blockWith(*one));
  archive.collection.blocks.set(QStringLiteral("2"), blockWith(*two));
  ASSERT_TRUE(backup.copyReferenced(archive, store));
  EXPECT_TRUE(backup.contains(*one) && backup.contains(*two));
  ASSERT_TRUE(backup.copyReferenced(archive, WritingAssetStore(dir.filePath("nowhere"))));

  // A third attachment neither store holds: the copy fails, earlier copies stay.
  const WritingAssetStore fresh(dir.filePath("Fresh"));
  archive.collection.blocks.set(QStringLiteral("3"),
                                blockWith(mediaFor(QString(64, QLatin1Char('f')), QStringLiteral("z"), 1)));
  const auto copied = fresh.copyReferenced(archive, store);
  ASSERT_FALSE(copied);
  EXPECT_EQ(copied.error().message, QStringLiteral("This file isn't available on this computer yet."));
  EXPECT_TRUE(fresh.contains(*one) || fresh.contains(*two));

  // Copying what is there instead: the unavailable one and one whose source
  // copy no longer matches its id are listed, the rest copied.
  const WritingAssetStore partial(dir.filePath("Partial"));
  QFile changed(*store.path(*two));
  ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
  changed.write("owt");
  changed.close();
  const auto available = partial.copyAvailable(archive, store);
  ASSERT_TRUE(available.has_value());
  ASSERT_EQ(available->size(), 2u);
  EXPECT_EQ(std::ranges::count(*available, *two), 1);
  EXPECT_EQ(std::ranges::count(*available, *one), 0);
  EXPECT_TRUE(partial.contains(*one));
  EXPECT_FALSE(partial.contains(*two));
}

} // namespace
