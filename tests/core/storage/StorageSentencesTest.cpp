// The words a storage failure is told in: every kind of failure, for every
// activity, is a sentence of its own that names the file and never repeats
// the engine's words, which stay as the detail.
#include "core/storage/StorageSentences.h"

#include <gtest/gtest.h>

#include <QSet>

#include <cerrno>
#include <sqlite3.h>

using namespace velmora;

namespace {

// Builds an error the way SQLite would report it, a result code with the engine's own text. The
// last two members stay empty, so no record is attached to it.
StorageError database(int code, const char* message) {
  return {StorageErrorKind::database, code, QString::fromUtf8(message), {}, {}};
}

// One row of the table below; the name serves only to tell which row failed.
struct Classified {
  const char* name;
  StorageError error;
  StorageFailure failure;
};

TEST(StorageSentences, EveryStorageErrorHasAMeaning) {
  // The same trouble can arrive as a SQLite code or as an errno, and both must end in one meaning:
  // SQLITE_FULL, ENOSPC and EDQUOT are all diskFull. Extended SQLite codes keep the primary code
  // in their low byte: SQLITE_FULL | (1 << 8) is 13 + 256 = 269, and 269 & 0xff is 13 again, so
  // classify can't compare the raw number. A JSON error counts as damaged by itself but as
  // unsavableRecord once about() ties it to a record. SQLITE_MISUSE stands for codes with no
  // meaning of their own, which fall to other.
  const Classified cases[] = {
      {"malformed", database(SQLITE_CORRUPT, "database disk image is malformed"), StorageFailure::damaged},
      {"not a database", database(SQLITE_NOTADB, "file is not a database"), StorageFailure::damaged},
      {"corrupt record layout", StorageError::corruptFile(), StorageFailure::damaged},
      {"refused overwrite", StorageError::unreadableFile(), StorageFailure::damaged},
      {"undecodable json", StorageError::json(JsonError{QStringLiteral("a"), QStringLiteral("expected a string")}),
       StorageFailure::damaged},
      {"undecodable record",
       StorageError::json(JsonError{{}, QStringLiteral("x")}).about(QStringLiteral("thoughts"), QStringLiteral("T1")),
       StorageFailure::unsavableRecord},
      {"no such table", StorageError::notALibrary(QStringLiteral("no such table: archive_records")),
       StorageFailure::notALibrary},
      {"sqlite full", database(SQLITE_FULL, "database or disk is full"), StorageFailure::diskFull},
      {"extended full code", database(SQLITE_FULL | (1 << 8), "database or disk is full"), StorageFailure::diskFull},
      {"no space", StorageError::posix(ENOSPC), StorageFailure::diskFull},
      {"over quota", StorageError::posix(EDQUOT), StorageFailure::diskFull},
      {"readonly database", database(SQLITE_READONLY, "attempt to write a readonly database"),
       StorageFailure::notWritable},
      {"readonly directory", database(SQLITE_READONLY | (6 << 8), "attempt to write a readonly database"),
       StorageFailure::notWritable},
      {"permission", StorageError::posix(EACCES), StorageFailure::notWritable},
      {"read-only file system", StorageError::posix(EROFS), StorageFailure::notWritable},
      {"another instance", StorageError::libraryInUse(QStringLiteral("/f")), StorageFailure::inUse},
      {"busy", database(SQLITE_BUSY, "database is locked"), StorageFailure::inUse},
      {"i/o", database(SQLITE_IOERR, "disk I/O error"), StorageFailure::diskError},
      {"posix i/o", StorageError::posix(EIO), StorageFailure::diskError},
      {"cannot open", database(SQLITE_CANTOPEN, "unable to open database file"), StorageFailure::cantOpen},
      {"anything else", database(SQLITE_MISUSE, "bad parameter or other API misuse"), StorageFailure::other},
      {"file system without a code", StorageError::fileSystem(QStringLiteral("Couldn\u2019t")), StorageFailure::other},
  };
  for (const Classified& c : cases) EXPECT_EQ(classify(c.error), c.failure) << c.name;
}

// Kept by hand: a kind added to StorageFailure goes untested by the loop below until it is listed
// here as well.
constexpr StorageFailure kFailures[] = {
    StorageFailure::damaged,     StorageFailure::notALibrary,     StorageFailure::diskFull,
    StorageFailure::notWritable, StorageFailure::inUse,           StorageFailure::diskError,
    StorageFailure::cantOpen,    StorageFailure::unsavableRecord, StorageFailure::other};

TEST(StorageSentences, EachFailureIsASentenceThatNamesTheFile) {
  // The path has no straight apostrophe of its own, so the apostrophe check below judges only the
  // wording.
  const QString file = QStringLiteral("/home/ada/.local/share/Orvane/collection.sqlite");
  for (StorageActivity activity : {StorageActivity::opening, StorageActivity::migrating, StorageActivity::saving}) {
    // Starts empty for each activity, since sentences are compared only within one. Nine failures
    // must give at least seven different sentences, which leaves room for two repeats.
    QSet<QString> seen;
    for (StorageFailure failure : kFailures) {
      const QString sentence = storageSentence(failure, activity, file);
      // Names the failing pair, because one test body covers 27 combinations.
      const std::string what = std::string(rawString(failure)) + " while " +
                               (activity == StorageActivity::opening     ? "opening"
                                : activity == StorageActivity::migrating ? "migrating"
                                                                         : "saving");
      // The path must appear whole and directly inside curly quotes; a bare file name or straight
      // quotes would fail.
      EXPECT_TRUE(sentence.contains(u'\u201c' + file + u'\u201d')) << what << ": " << sentence.toStdString();
      EXPECT_TRUE(sentence.endsWith(u'.')) << what;
      EXPECT_FALSE(sentence.contains(u'\'')) << what << ": typographic apostrophes only";
      seen.insert(sentence);
    }
    // The kinds the user can act on differently read differently.
    EXPECT_GE(seen.size(), 7);
  }
  // Opening says the library is read-only; saving says the changes wait.
  EXPECT_TRUE(storageSentence(StorageFailure::diskFull, StorageActivity::opening, file).contains(u"read-only"));
  EXPECT_TRUE(storageSentence(StorageFailure::diskFull, StorageActivity::saving, file).contains(u"disk is full"));
  EXPECT_TRUE(storageSentence(StorageFailure::notWritable, StorageActivity::opening, file).contains(u"read-only"));
}

TEST(StorageSentences, TheEngineTextIsTheDetailAndARecordIsNamed) {
  const QString file = QStringLiteral("/lib/collection.sqlite");
  // Goes the whole way from error to words: the error's kind picks the sentence, and the engine's
  // message is carried over unchanged as the detail.
  const StorageProblem full =
      describe(database(SQLITE_FULL, "database or disk is full"), StorageActivity::saving, file);
  EXPECT_EQ(full.sentence,
            QStringLiteral("Your latest changes couldn\u2019t be saved to \u201c/lib/collection.sqlite\u201d "
                           "because the disk is full. Free some space and Velmora will save them."));
  EXPECT_EQ(full.detail, QStringLiteral("database or disk is full"));
  // The sentence does say "disk is full", but not the engine's complete "database or disk is
  // full", so this holds only while the two wordings stay apart.
  EXPECT_FALSE(full.sentence.contains(full.detail));

  const StorageProblem malformed =
      describe(database(SQLITE_CORRUPT, "database disk image is malformed"), StorageActivity::opening, file);
  EXPECT_EQ(malformed.sentence,
            QStringLiteral("The library file \u201c/lib/collection.sqlite\u201d is damaged, so Velmora opened it "
                           "read-only and left it as it is. You can restore a backup from Library settings."));
  EXPECT_EQ(malformed.detail, QStringLiteral("database disk image is malformed"));

  // The JSON path reaches down to the title field, while about() supplies the section and the id.
  // The checks below include the closing quote right after T1, so the sentence must name the
  // record as thoughts/T1, without the field.
  const StorageError record =
      StorageError::json(JsonError{QStringLiteral("thoughts/T1.title"), QStringLiteral("expected a string")})
          .about(QStringLiteral("thoughts"), QStringLiteral("T1"));
  // An error tied to a record is classified as unsavableRecord even when it turns up while
  // opening. The sentence for opening must then speak of damage, since nothing is being saved.
  EXPECT_TRUE(describe(record, StorageActivity::opening, file).sentence.contains(u"\u201cthoughts/T1\u201d"));
  EXPECT_TRUE(describe(record, StorageActivity::opening, file).sentence.contains(u"damaged"));
  EXPECT_TRUE(describe(record, StorageActivity::saving, file).sentence.contains(u"\u201cthoughts/T1\u201d"));

  // The missing table is an engine matter and belongs in the detail; the sentence says only that
  // the file isn't a library.
  const StorageProblem table = describe(StorageError::notALibrary(QStringLiteral("no such table: archive_records")),
                                        StorageActivity::opening, file);
  EXPECT_EQ(table.sentence,
            QStringLiteral("\u201c/lib/collection.sqlite\u201d isn\u2019t a Velmora library, so Velmora "
                           "opened it read-only and left it as it is."));
  EXPECT_EQ(table.detail, QStringLiteral("no such table: archive_records"));
}

// Above the sentence, a few words say what happened; the kinds a person acts
// on differently never share one, and none is the catch-all "couldn't open".
TEST(StorageSentences, TheHeadlineOfAReadOnlyOpeningSaysWhatHappened) {
  // The headlines are zero-terminated UTF-16 literals, which is why fromUtf16 can be called
  // without a length.
  const struct {
    StorageFailure failure;
    const char16_t* headline;
  } cases[] = {{StorageFailure::damaged, u"The library is damaged"},
               {StorageFailure::notWritable, u"The library is read-only"},
               {StorageFailure::diskFull, u"The disk is full"},
               {StorageFailure::inUse, u"The library is in use elsewhere"},
               {StorageFailure::notALibrary, u"This isn\u2019t a Velmora library"},
               {StorageFailure::diskError, u"A disk error stopped the library"}};
  for (const auto& c : cases)
    EXPECT_EQ(openingHeadline(c.failure, StorageActivity::opening), QString::fromUtf16(c.headline))
        << rawString(c.failure);
  // The third argument narrows the claim: with true, only a part of the library is called damaged.
  EXPECT_EQ(openingHeadline(StorageFailure::damaged, StorageActivity::opening, true),
            QStringLiteral("Part of the library is damaged"));
  // The activity matters as well as the failure: the same damage found while migrating is blamed
  // on the older library.
  EXPECT_EQ(openingHeadline(StorageFailure::damaged, StorageActivity::migrating),
            QStringLiteral("The older library is damaged"));
  // The general headline is left for a failure that has nothing more exact to say.
  EXPECT_EQ(openingHeadline(StorageFailure::other, StorageActivity::opening),
            QStringLiteral("Library couldn\u2019t open"));
}

TEST(StorageSentences, DamagedRecordsAreNamedAFewAtATime) {
  const QString file = QStringLiteral("/lib/collection.sqlite");
  // Every case ends in these same words, so the table holds only the part that varies between
  // "Velmora couldn't read" and this tail.
  const QString tail = QStringLiteral(" in the library file \u201c/lib/collection.sqlite\u201d, so it opened the rest "
                                      "read-only and left the file as it is. You can restore a backup from Library "
                                      "settings.");
  // One record is named in the singular and two are joined with "and". Of five, the first three
  // are named and the rest counted, 5 - 3 = 2 more. An entry ending in a space and an ellipsis
  // isn't a record but a gap: "blocks/B9 …" means the file couldn't be read past that key. "/ …",
  // with nothing on either side of the slash, means the gap begins at the start of the file.
  const struct {
    std::vector<QString> damaged;
    QString named;
  } cases[] = {
      {{QStringLiteral("thoughts/T1")}, QStringLiteral("the record \u201cthoughts/T1\u201d")},
      {{QStringLiteral("blocks/B1"), QStringLiteral("thoughts/T1")},
       QStringLiteral("the records \u201cblocks/B1\u201d and \u201cthoughts/T1\u201d")},
      {{QStringLiteral("a/1"), QStringLiteral("a/2"), QStringLiteral("a/3"), QStringLiteral("a/4"),
        QStringLiteral("a/5")},
       QStringLiteral("the records \u201ca/1\u201d, \u201ca/2\u201d, \u201ca/3\u201d and 2 more")},
      {{QStringLiteral("blocks/B1"), QStringLiteral("blocks/B9 \u2026")},
       QStringLiteral("the record \u201cblocks/B1\u201d and part of the file after \u201cblocks/B9\u201d")},
      {{QStringLiteral("/ \u2026")}, QStringLiteral("part of the file at its start")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(damagedRecordsSentence(file, c.damaged), QStringLiteral("Velmora couldn\u2019t read ") + c.named + tail);

  // The details list each of them in words, a line each.
  EXPECT_EQ(damagedRecordsDetail({QStringLiteral("/ \u2026")}),
            QStringLiteral("Part of the file at its start couldn\u2019t be read."));
  // Entries keep their order and are parted by a line break, with none after the last. The
  // ellipsis that marks a gap is turned into words and must not show up in the text.
  EXPECT_EQ(damagedRecordsDetail({QStringLiteral("blocks/B1"), QStringLiteral("blocks/B9 \u2026")}),
            QStringLiteral("The record \u201cblocks/B1\u201d couldn\u2019t be read.\nPart of the file after "
                           "\u201cblocks/B9\u201d couldn\u2019t be read."));
}

// The original file is named by its full path, the kept copy by its file name alone, just as each
// is passed in.
TEST(StorageSentences, NoticesNameWhatWasKeptAndWhatWasReset) {
  EXPECT_EQ(
      setAsideNotice(QStringLiteral("/lib/collection.sqlite"), QStringLiteral("unreadable-before-restore-X.sqlite")),
      QStringLiteral("\u201c/lib/collection.sqlite\u201d held no library, most likely because an earlier start "
                     "was interrupted. It was kept as \u201cunreadable-before-restore-X.sqlite\u201d, and a new "
                     "library was started."));
  // Only the parts that matter are checked here, not the full text: both keys, joined with "and"
  // in the order given, and the assurance that the writing wasn't touched.
  const QString notice = viewStateResetNotice({QStringLiteral("meta/presentation"), QStringLiteral("meta/session")});
  EXPECT_TRUE(notice.contains(u"\u201cmeta/presentation\u201d and \u201cmeta/session\u201d"));
  EXPECT_TRUE(notice.contains(u"Your writing is unchanged."));
}

} // namespace
