/*
 * Checks how an export, either a ZIP file or a folder, is read, vetted and stored as files named
 * by the digest of their contents. The tests go from the parts to the whole: path normalisation,
 * then the entry count from the ZIP end records, then full extraction with its limits, progress
 * and cancellation. Malformed archives are built field by field with RawEntry and RawOptions, so
 * that a case can lie about one value and leave the rest consistent. Outcomes are mostly compared
 * by error kind.
 */
#include "core/import/NotionArchive.h"

#include "bench/support/NotionExportGenerator.h"
#include "core/import/Sha256.h"
#include "core/import/ZipEndRecords.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::testexport;

namespace {

using Kind = NotionImportError::Kind;

// Each test gets its own temporary folder, which holds both the source and the "batch" folder that
// extract writes to. Tests that need a fresh target for a second run call NotionArchive::extract
// directly.
class NotionArchiveTest : public ::testing::Test {
protected:
  QTemporaryDir temp;
  QString path(const QString& name) const { return temp.path() + QLatin1Char('/') + name; }

  QString zipFile(const QByteArray& bytes, const QString& name = QStringLiteral("export.zip")) {
    writeFile(path(name), bytes);
    return path(name);
  }

  NotionOutcome<std::vector<NotionImportFile>> extract(const QString& source, NotionArchive::Limits limits = {},
                                                       NotionArchive::Progress progress = {},
                                                       NotionArchive::Cancelled cancelled = {}) {
    return NotionArchive::extract(source, path(QStringLiteral("batch")), limits, progress, cancelled);
  }

  // Hidden files are listed too, because unfinished files start with ".part-" and would otherwise
  // escape the counts.
  QStringList storedFiles() const {
    return QDir(path(QStringLiteral("batch/files"))).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  }
};

// Gives nullopt for success and also for a failure that carries no import error, such as a
// cancellation.
std::optional<Kind> kindOf(const NotionOutcome<std::vector<NotionImportFile>>& outcome) {
  if (outcome) return std::nullopt;
  if (const NotionImportError* error = outcome.error().importError()) return error->kind;
  return std::nullopt;
}

// Only the stored bytes and the method (8 is deflate in ZIP) are replaced. What file() derived
// from the plain bytes stays, as ZIP records the CRC of the uncompressed data.
RawEntry deflatedEntry(QByteArray name, const QByteArray& bytes) {
  RawEntry entry = RawEntry::file(std::move(name), bytes);
  entry.stored = deflated(bytes);
  entry.method = 8;
  return entry;
}

TEST(NotionArchivePaths, NormalisesOrRefuses) {
  struct Case {
    QString path;
    std::optional<QString> normalized;
  };
  // An "e" followed by a combining acute accent. The expected result is the single composed
  // letter, so both spellings of a name end up as one path.
  const QString decomposed = QStringLiteral("Cafe\u0301.md");
  for (const Case& c : {
           Case{QStringLiteral("a/b.md"), QStringLiteral("a/b.md")},
           Case{QStringLiteral("a\\b"), QStringLiteral("a/b")},
           Case{QStringLiteral("./a//b/"), QStringLiteral("a/b")},
           Case{QStringLiteral("...x"), QStringLiteral("...x")},
           Case{QStringLiteral("a..b"), QStringLiteral("a..b")},
           Case{QStringLiteral("A.txt"), QStringLiteral("A.txt")},
           Case{decomposed, QStringLiteral("Caf\u00E9.md")},
           Case{QStringLiteral("./."), QString()},
           Case{QString(), QString()},
           Case{QStringLiteral("../x"), std::nullopt},
           Case{QStringLiteral("a/../b"), std::nullopt},
           Case{QStringLiteral("/x"), std::nullopt},
           Case{QStringLiteral("\\x"), std::nullopt},
           Case{QStringLiteral("C:\\x"), std::nullopt},
           Case{QStringLiteral("c:x"), std::nullopt},
           Case{QStringLiteral("a") + QChar(0) + QStringLiteral("b"), std::nullopt},
           Case{QString(32767, QLatin1Char('a')), QString(32767, QLatin1Char('a'))},
           Case{QString(32768, QLatin1Char('a')), std::nullopt},
           // Two-byte letters: 16,384 of them are 32,768 bytes.
           Case{QString(16384, QChar(0x00E9)), std::nullopt},
       }) {
    // An empty path is a success with an empty string, not a refusal: "./." loses both of its
    // components and gives "". That is why the expectation is an optional string rather than just
    // a string. The length limit counts UTF-8 bytes: 32,767 letters "a" pass and 32,768 fail.
    const auto result = NotionArchive::normalizedPath(c.path);
    if (c.normalized) {
      ASSERT_TRUE(result) << c.path.left(40).toStdString();
      EXPECT_EQ(*result, *c.normalized);
    } else {
      ASSERT_FALSE(result) << c.path.left(40).toStdString();
      EXPECT_EQ(result.error(), NotionImportError::unsafePath());
    }
  }
}

TEST_F(NotionArchiveTest, EndRecordsGiveTheDeclaredEntryCount) {
  const std::vector<RawEntry> two = {RawEntry::file("a", "1"), RawEntry::file("b", "2")};
  struct Case {
    const char* name;
    QByteArray bytes;
    std::optional<std::uint64_t> count;
  };
  RawOptions comment;
  comment.comment = "a comment";
  RawOptions zip64;
  zip64.zip64 = true;
  // 100,001 doesn't fit the 16-bit count of the classic end record, so it has to come from the
  // ZIP64 record. The archive still holds two entries: the function reports what is declared and
  // doesn't count them.
  RawOptions zip64Many = zip64;
  zip64Many.declaredEntries = 100001;
  // 65535 (0xFFFF) in the 16-bit field means that the real count is in the ZIP64 record. With no
  // locator to lead there the count is unknown, and the archive is refused rather than read as
  // having 65,535 entries.
  RawOptions bare;
  bare.bareFFFF = true;
  bare.declaredEntries = 65535;
  RawOptions multiDisk;
  multiDisk.diskNumber = 1;
  // The end record holds two counts, entries on this disk and entries in total. Here they say 1
  // and 2, which can't both hold for an archive on a single disk.
  RawOptions disagreeing;
  disagreeing.declaredEntriesOnDisk = 1;
  // The locator points to byte 1,000,000 of a file that is far smaller, so the offset has to be
  // checked against the file size.
  RawOptions pastEnd = zip64;
  pastEnd.zip64RecordOffset = 1'000'000;
  RawOptions twoDisks = zip64;
  twoDisks.zip64Disks = 2;
  RawOptions trailing;
  trailing.trailing = "garbage";
  // Without entries, no file data or directory stands before the end record, so looking for a
  // locator in front of it must cope with the start of the file.
  QByteArray shortLocator = rawZip({}, bare);
  for (const Case& c : {
           Case{"empty", rawZip({}), 0},
           Case{"two", rawZip(two), 2},
           Case{"comment", rawZip(two, comment), 2},
           Case{"zip64", rawZip(two, zip64), 2},
           Case{"zip64 declaring many", rawZip(two, zip64Many), 100001},
           Case{"65535 without locator", rawZip(two, bare), std::nullopt},
           Case{"short file with 0xFFFF", shortLocator, std::nullopt},
           Case{"multi-disk", rawZip(two, multiDisk), std::nullopt},
           Case{"disagreeing counts", rawZip(two, disagreeing), std::nullopt},
           Case{"locator past the end", rawZip(two, pastEnd), std::nullopt},
           Case{"two disks in the locator", rawZip(two, twoDisks), std::nullopt},
           Case{"bytes after the comment", rawZip(two, trailing), std::nullopt},
           Case{"no end record", QByteArray(100, 'x'), std::nullopt},
           Case{"shorter than a record", QByteArray("PK\5\6"), std::nullopt},
       }) {
    const auto count = zipEntryCount(zipFile(c.bytes));
    if (c.count) {
      ASSERT_TRUE(count) << c.name;
      EXPECT_EQ(*count, *c.count) << c.name;
    } else {
      ASSERT_FALSE(count) << c.name;
      EXPECT_EQ(count.error(), NotionImportFailure(NotionImportError::invalidArchive())) << c.name;
    }
  }
}

TEST_F(NotionArchiveTest, StoresAnArchiveUnderDigestsWithPrivatePermissions) {
  const QByteArray same = "same bytes";
  writeZip(path(QStringLiteral("export.zip")), {{QStringLiteral("Page abc.html"), "<p>hi</p>"},
                                                {QStringLiteral("folder/Copy.txt"), same},
                                                {QStringLiteral("folder/Other.txt"), same},
                                                {QStringLiteral("Empty.txt"), QByteArray()}});
  std::vector<std::int64_t> progress;
  // Progress gets the running number of entries, and the duplicate counts as well: four entries
  // give 1, 2, 3, 4 although only three files are stored.
  const auto files =
      extract(path(QStringLiteral("export.zip")), {}, [&](std::int64_t count) { progress.push_back(count); });
  ASSERT_TRUE(files) << files.error().description().toStdString();
  ASSERT_EQ(files->size(), 4u);
  // The stored name is the SHA-256 of the contents in hex, so it reveals nothing of the original
  // path and equal contents share a name. "<p>hi</p>" is 9 bytes long.
  EXPECT_EQ((*files)[0], (NotionImportFile{QStringLiteral("Page abc.html"), Sha256::hexOf("<p>hi</p>"), 9}));
  EXPECT_EQ((*files)[1].storedName, (*files)[2].storedName);
  EXPECT_EQ((*files)[3].bytes, 0);
  EXPECT_EQ(progress, (std::vector<std::int64_t>{1, 2, 3, 4}));
  EXPECT_EQ(storedFiles().size(), 3) << "identical bytes are stored once, no temporary file is left";

  struct stat info {};
  // Checked on the folder and on one stored file: 0700 and 0600 leave group and others without
  // access, whatever mode the archive gives.
  ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("batch/files"))).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("batch/files/")) + (*files)[0].storedName).constData(), &info),
            0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(NotionArchiveTest, RefusesHostileArchives) {
  // 4 MiB of zeros that claim to be 1,000 bytes. Inflating to more than the declared size counts
  // as tooLarge, whereas the 5,000 bytes below that claim 6,000 are an invalidArchive.
  const QByteArray bomb(4 << 20, '\0');
  RawEntry lyingBomb = deflatedEntry("bomb.txt", bomb);
  lyingBomb.declaredSize = 1000;
  RawEntry shortDeflate = deflatedEntry("short.txt", QByteArray(5000, 'a'));
  shortDeflate.declaredSize = 6000;
  // Only the CRC is changed, so the sizes still agree and the checksum alone can cause the
  // refusal. The deflated twin below does the same for data that has to be inflated first.
  RawEntry wrongCrc = RawEntry::file("a.txt", "hello");
  wrongCrc.crc = 1234;
  RawEntry wrongDeflateCrc = deflatedEntry("a.txt", QByteArray(5000, 'b'));
  wrongDeflateCrc.crc = 99;
  // Bit 0 of the flags marks an entry as encrypted in ZIP.
  RawEntry encrypted = RawEntry::file("secret.txt", "xxxxxxxxxxxxxxxxxxxx");
  encrypted.flags |= 1;
  RawEntry unknownMethod = RawEntry::file("odd.txt", "data");
  unknownMethod.method = 99;
  RawEntry storedShort = RawEntry::file("s.txt", "abc");
  storedShort.declaredSize = 10;
  // Both are used with archives of two entries, so the declared count is wrong by one in each
  // direction.
  RawOptions moreDeclared;
  moreDeclared.declaredEntries = 3;
  RawOptions fewerDeclared;
  fewerDeclared.declaredEntries = 1;
  RawOptions trailing;
  trailing.trailing = "x";

  struct Case {
    const char* name;
    QByteArray archive;
    Kind kind;
  };
  const RawEntry ok = RawEntry::file("ok.txt", "fine");
  // Duplicates are judged after normalisation: "a/b" and "a\b" become the same path, as do the
  // composed and decomposed spellings of "Café". A directory entry stores nothing, yet its path is
  // still checked. In "truncated", the 30 bytes cut off include the whole 22-byte end record.
  const std::vector<Case> cases = {
      {"parent component", rawZip({ok, RawEntry::file("../evil.txt", "x")}), Kind::unsafePath},
      {"leading slash", rawZip({RawEntry::file("/etc/evil", "x")}), Kind::unsafePath},
      {"drive letter", rawZip({RawEntry::file("C:\\evil", "x")}), Kind::unsafePath},
      {"drive without slash", rawZip({RawEntry::file("c:evil", "x")}), Kind::unsafePath},
      {"NUL in a name", rawZip({RawEntry::file(QByteArray("a\0b", 3), "x")}), Kind::unsafePath},
      {"name over 32767 bytes", rawZip({RawEntry::file(QByteArray(32768, 'n'), "x")}), Kind::unsafePath},
      {"same path twice", rawZip({RawEntry::file("a/b", "1"), RawEntry::file("a\\b", "2")}), Kind::unsafePath},
      {"composition twins", rawZip({RawEntry::file("Caf\xC3\xA9", "1"), RawEntry::file("Cafe\xCC\x81", "2")}),
       Kind::unsafePath},
      {"symbolic link", rawZip({ok, RawEntry::symbolicLink("link", "/etc/passwd")}), Kind::unsafePath},
      {"directory climbing out", rawZip({RawEntry::directory("../up/"), ok}), Kind::unsafePath},
      {"zip bomb", rawZip({lyingBomb}), Kind::tooLarge},
      {"deflate shorter than declared", rawZip({shortDeflate}), Kind::invalidArchive},
      {"wrong CRC", rawZip({wrongCrc}), Kind::invalidArchive},
      {"wrong CRC of deflated data", rawZip({wrongDeflateCrc}), Kind::invalidArchive},
      {"encrypted", rawZip({encrypted}), Kind::invalidArchive},
      {"unknown method", rawZip({unknownMethod}), Kind::invalidArchive},
      {"stored size disagrees", rawZip({storedShort}), Kind::invalidArchive},
      {"more entries declared", rawZip({ok, RawEntry::file("b", "2")}, moreDeclared), Kind::invalidArchive},
      {"fewer entries declared", rawZip({ok, RawEntry::file("b", "2")}, fewerDeclared), Kind::invalidArchive},
      {"bytes after the end", rawZip({ok}, trailing), Kind::invalidArchive},
      {"truncated", rawZip({ok, RawEntry::file("b", "2")}).chopped(30), Kind::invalidArchive},
      {"not an archive", QByteArray("just some text that is long enough"), Kind::invalidArchive},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so that files left by one refused archive can't influence the
    // next.
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/export.zip");
    writeFile(source, c.archive);
    const auto outcome = NotionArchive::extract(source, dir.path() + QStringLiteral("/batch"), {}, {}, {});
    EXPECT_EQ(kindOf(outcome), c.kind) << c.name << ": "
                                       << (outcome ? "stored" : outcome.error().description().toStdString());
  }
}

TEST_F(NotionArchiveTest, DirectoriesAreSkippedAndAnEmptyArchiveIsEmpty) {
  const auto empty = extract(zipFile(rawZip({})));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  // Both runs write to the same batch folder, which works because the empty archive stored no
  // files. The directory entry adds nothing to the result, and the file keeps its folder in its
  // path.
  const auto files = extract(zipFile(rawZip({RawEntry::directory("Folder/"), RawEntry::file("Folder/a.md", "a")}),
                                     QStringLiteral("dirs.zip")));
  ASSERT_TRUE(files);
  ASSERT_EQ(files->size(), 1u);
  EXPECT_EQ((*files)[0].path, QStringLiteral("Folder/a.md"));
}

TEST_F(NotionArchiveTest, LimitsHoldAtTheirBoundaries) {
  // Three files of 4, 4 and 2 bytes, 10 in total. The limits {3, 4, 10} are met exactly and must
  // pass; each of the other cases lowers one of them by one.
  const std::vector<RawEntry> three = {RawEntry::file("a", "1234"), RawEntry::file("b", "5678"),
                                       RawEntry::file("c", "90")};
  const QString source = zipFile(rawZip(three));
  struct Case {
    NotionArchive::Limits limits;
    std::optional<Kind> kind;
  };
  for (const Case& c : {
           Case{{3, 4, 10}, std::nullopt},
           Case{{2, 4, 10}, Kind::tooLarge}, // declared entries above the file limit
           Case{{3, 3, 10}, Kind::tooLarge},
           Case{{3, 4, 9}, Kind::tooLarge},
       }) {
    QTemporaryDir dir;
    const auto outcome = NotionArchive::extract(source, dir.path(), c.limits, {}, {});
    EXPECT_EQ(kindOf(outcome), c.kind) << c.limits.files << " " << c.limits.fileBytes << " " << c.limits.totalBytes;
  }
  // Refused before anything is stored.
  QTemporaryDir dir;
  // The declared count of 3 is over the limit of 2, so the refusal comes from the end record,
  // before any entry is read.
  ASSERT_FALSE(NotionArchive::extract(source, dir.path(), {2, 100, 100}, {}, {}));
  EXPECT_TRUE(
      QDir(dir.path() + QStringLiteral("/files")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

  // A folder counts files as it stores them.
  writeFolder(path(QStringLiteral("folder")), {{QStringLiteral("a"), "1"}, {QStringLiteral("b"), "2"}});
  EXPECT_EQ(kindOf(extract(path(QStringLiteral("folder")), {1, 10, 10})), Kind::tooLarge);
}

TEST_F(NotionArchiveTest, ReadsAFolderWithHiddenFilesAndRefusesLinks) {
  writeFolder(path(QStringLiteral("export")), {{QStringLiteral("Page.md"), "# Page"},
                                               {QStringLiteral(".hidden"), "h"},
                                               {QStringLiteral("Sub/Child.md"), "child"}});
  const auto files = extract(path(QStringLiteral("export")));
  ASSERT_TRUE(files) << files.error().description().toStdString();
  // Sorted before comparing, so the test doesn't depend on the order in which the folder is
  // walked.
  QStringList paths;
  for (const NotionImportFile& file : *files) paths.append(file.path);
  paths.sort();
  EXPECT_EQ(paths, (QStringList{QStringLiteral(".hidden"), QStringLiteral("Page.md"), QStringLiteral("Sub/Child.md")}));

  // The link is added only after the same folder was read successfully, so it alone explains the
  // refusal. It sits in a subfolder to show that links are looked for below the top level too.
  ASSERT_EQ(::symlink("/etc/hostname", QFile::encodeName(path(QStringLiteral("export/Sub/link"))).constData()), 0);
  EXPECT_EQ(kindOf(NotionArchive::extract(path(QStringLiteral("export")), path(QStringLiteral("batch2")), {}, {}, {})),
            Kind::unsafePath);
}

TEST_F(NotionArchiveTest, AMissingSourceAsksToChooseAgain) {
  const auto outcome = extract(path(QStringLiteral("gone.zip")));
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().description(), QStringLiteral("The export is no longer available. Choose it again."));
}

TEST_F(NotionArchiveTest, CancellingBetweenChunksLeavesTheTemporaryFileToTheCaller) {
  // The file must span more than one chunk, or the fourth poll, the first to answer true, would
  // not fall between two chunks.
  writeZip(path(QStringLiteral("big.zip")), {{QStringLiteral("big.bin"), QByteArray(300000, 'z')}});
  int polls = 0;
  // Entry, file, then the first chunk pass; the second chunk stops.
  const auto outcome = extract(path(QStringLiteral("big.zip")), {}, {}, [&] { return ++polls > 3; });
  ASSERT_FALSE(outcome);
  EXPECT_TRUE(outcome.error().isCancellation());
  const QStringList left = storedFiles();
  // The partial file stays in place under its temporary name, so whoever cancels has to remove the
  // batch folder.
  ASSERT_EQ(left.size(), 1);
  EXPECT_TRUE(left[0].startsWith(QStringLiteral(".part-")));
}

} // namespace
