/*
 * Checks that preference changes are readable in memory at once and reach the file later, from
 * another thread, with the changes of one turn in a single write. Some tests pass in a
 * RecordingWriter to see exactly which changes were handed over and in what order; others write a
 * real INI file in a temporary folder and read it back with QSettings. Changes wait for a later
 * turn or a flush, so a test must wait for the write, or destroy the Preferences, before it looks
 * at the result. The last test makes its change through the store.
 */
#include "StoreTestSupport.h"

#include "Velmora/store/Preferences.h"
#include "Velmora/store/SidebarHistory.h"
#include "Velmora/store/SidebarRecents.h"

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

namespace velmora {

// Failures name the change.
[[maybe_unused]] static void PrintTo(const PreferenceChange& change, std::ostream* out) {
  *out << change.key.toStdString() << (change.value ? "=" + change.value->toString().toStdString() : " removed");
}

namespace {

using testing::await;
using testing::waitUntil;

// A writer that keeps every list of changes it is given, the thread it ran
// on, and fails while `failing` is set.
struct RecordingWriter {
  // Shared by the writing thread and the test, so writes, threads and failing are kept under the
  // mutex.
  struct Log {
    std::mutex mutex;
    std::vector<std::vector<PreferenceChange>> writes;
    std::vector<std::thread::id> threads;
    bool failing = false;
  };
  // Held by shared pointer, so the writers handed out record into the same log and keep it alive
  // for as long as they exist.
  std::shared_ptr<Log> log = std::make_shared<Log>();

  Preferences::Writer writer() const {
    return [log = log](const PreferenceChanges& changes) -> StorageResult<void> {
      const std::lock_guard lock(log->mutex);
      // Recorded before the failure is decided, so a failed attempt shows up in the log as well.
      log->writes.push_back(changes.inOrder());
      log->threads.push_back(std::this_thread::get_id());
      if (log->failing) return std::unexpected(StorageError::fileSystem(QStringLiteral("The disk is full.")));
      return {};
    };
  }
  // Returns a copy made under the lock, so a test can look through it while the worker goes on
  // writing.
  std::vector<std::vector<PreferenceChange>> writes() const {
    const std::lock_guard lock(log->mutex);
    return log->writes;
  }
  void setFailing(bool failing) {
    const std::lock_guard lock(log->mutex);
    log->failing = failing;
  }
};

struct PreferencesFixture : ::testing::Test {
  // Runs out events left by an earlier test, so they don't come up while this one waits.
  PreferencesFixture() { testing::drainEvents(); }
  QString path() const { return folder.filePath(QStringLiteral("Velmora.conf")); }
  QTemporaryDir folder;
  RecordingWriter recorder;
};

TEST_F(PreferencesFixture, ChangesOfOneTurnAreInMemoryAtOnceAndMakeOneWriteOffTheGuiThread) {
  {
    // QSettings writes its file at the latest when it is destroyed, so the inner scope makes sure
    // the values are on disk before Preferences reads them.
    QSettings existing(path(), QSettings::IniFormat);
    existing.setValue(QStringLiteral("kept"), QStringLiteral("from last run"));
    existing.setValue(QStringLiteral("gone"), 1);
    existing.setValue(QStringLiteral("gone/under"), 2);
  }
  Preferences preferences(path(), recorder.writer());
  preferences.setValue(QStringLiteral("libraryVisible"), false);
  preferences.setValue(QStringLiteral("libraryScope"), QStringLiteral("workspaces"));
  // A second value for the same key in the same turn. The expected list below holds just the later
  // one, thoughts.
  preferences.setValue(QStringLiteral("libraryScope"), QStringLiteral("thoughts"));
  preferences.remove(QStringLiteral("gone"));

  EXPECT_EQ(preferences.value(QStringLiteral("libraryVisible")), QVariant(false));
  EXPECT_EQ(preferences.value(QStringLiteral("libraryScope")), QVariant(QStringLiteral("thoughts")));
  EXPECT_FALSE(preferences.contains(QStringLiteral("gone")));
  EXPECT_FALSE(preferences.contains(QStringLiteral("gone/under"))) << "the file loses it with its parent";
  EXPECT_TRUE(recorder.writes().empty()) << "written inside the call that changed it";

  // The next turn writes, once, only what changed; a flush after it finds
  // nothing unwritten.
  ASSERT_TRUE(waitUntil([&] { return !recorder.writes().empty(); }));
  // The write has already happened, so this flush must not add a second one.
  await(preferences.flush());
  const std::vector<std::vector<PreferenceChange>> writes = recorder.writes();
  ASSERT_EQ(writes.size(), 1U) << "one turn's changes made several writes";
  // The list holds changes and not the whole set: kept is absent, gone has no value because it was
  // removed, and gone/under isn't named because it goes with its parent.
  const std::vector<PreferenceChange> expected{{QStringLiteral("libraryVisible"), false},
                                               {QStringLiteral("libraryScope"), QStringLiteral("thoughts")},
                                               {QStringLiteral("gone"), std::nullopt}};
  EXPECT_EQ(writes.front(), expected);
  EXPECT_NE(recorder.log->threads.front(), std::this_thread::get_id());
}

TEST_F(PreferencesFixture, AnUnchangedValueWritesNothing) {
  Preferences preferences(path(), recorder.writer());
  preferences.setValue(QStringLiteral("tasksVisible"), true);
  await(preferences.flush());
  // Setting a value it already has and removing a key that isn't there are not changes, so the
  // second flush finds nothing to write and the count stays at one.
  preferences.setValue(QStringLiteral("tasksVisible"), true);
  preferences.remove(QStringLiteral("absent"));
  await(preferences.flush());
  EXPECT_EQ(recorder.writes().size(), 1U);
}

// What the destructor finishes is what a quit leaves on disk.
TEST_F(PreferencesFixture, AChangeMadeJustBeforeTheEndIsOnDiskAfterIt) {
  {
    // There is no flush and no turn of the event loop before the scope ends, so the destructor
    // alone has to get the change to disk.
    Preferences preferences(path());
    preferences.setValue(QStringLiteral("sidebarHistory"), QByteArray(R"({"thoughts":["T1"]})"));
  }
  const QSettings reread(path(), QSettings::IniFormat);
  EXPECT_EQ(reread.value(QStringLiteral("sidebarHistory")).toByteArray(), QByteArray(R"({"thoughts":["T1"]})"));
}

TEST_F(PreferencesFixture, TheFileWrittenReadsBackWithTheSameValues) {
  // Picked to strain the INI form: a leading @ and a comma have a meaning of their own there, the
  // bytes include control characters, and one key lies in a group. The number ends in .25, which a
  // double holds exactly, so it can be compared with ==.
  const QVariantMap values{
      {QStringLiteral("flag"), true},
      {QStringLiteral("text"), QStringLiteral("@at, comma; \u201cquoted\u201d")},
      {QStringLiteral("list"), QStringList{QStringLiteral("W1"), QStringLiteral("W2")}},
      {QStringLiteral("bytes"), QByteArray("\x01\x02{json}", 8)},
      {QStringLiteral("seconds"), 812345678.25},
      {QStringLiteral("group/inner"), QStringLiteral("nested")},
  };
  {
    Preferences preferences(path());
    for (auto it = values.cbegin(); it != values.cend(); ++it) preferences.setValue(it.key(), it.value());
    // Blocks until the write is done, so the error read next is the outcome of this write.
    preferences.flushAndWait();
    EXPECT_FALSE(preferences.lastWriteError());
  }
  const QSettings reread(path(), QSettings::IniFormat);
  // The count shows that no key was lost or added; the lines after it compare the values by type.
  EXPECT_EQ(reread.allKeys().size(), values.size());
  EXPECT_EQ(reread.value(QStringLiteral("flag")).toBool(), true);
  EXPECT_EQ(reread.value(QStringLiteral("text")).toString(), values[QStringLiteral("text")].toString());
  EXPECT_EQ(reread.value(QStringLiteral("list")).toStringList(), values[QStringLiteral("list")].toStringList());
  EXPECT_EQ(reread.value(QStringLiteral("bytes")).toByteArray(), values[QStringLiteral("bytes")].toByteArray());
  EXPECT_EQ(reread.value(QStringLiteral("seconds")).toDouble(), 812345678.25);
  EXPECT_EQ(reread.value(QStringLiteral("group/inner")).toString(), QStringLiteral("nested"));

  // A new run reads the same set back, in the file's forms.
  const Preferences again(path());
  // Compared as text, because an INI file gives back text: a flag saved as true is read as the
  // string "true", not as a bool.
  for (auto it = values.cbegin(); it != values.cend(); ++it)
    EXPECT_EQ(again.value(it.key()).toString(), reread.value(it.key()).toString()) << it.key().toStdString();
}

TEST_F(PreferencesFixture, AFailedWriteKeepsTheChangesAndIsReportedThenWrittenAgain) {
  const auto change = [](const char* key, QVariant value) { return PreferenceChange{QString::fromLatin1(key), value}; };
  Preferences preferences(path(), recorder.writer());
  recorder.setFailing(true);
  preferences.setValue(QStringLiteral("backupFolder"), QStringLiteral("/backups"));
  await(preferences.flush());
  ASSERT_TRUE(preferences.lastWriteError());
  EXPECT_EQ(preferences.lastWriteError()->message, QStringLiteral("The disk is full."));
  // A failed write doesn't roll back memory: the value set is still the one read.
  EXPECT_EQ(preferences.value(QStringLiteral("backupFolder")).toString(), QStringLiteral("/backups"));

  // Nothing changed since, yet the flush writes again: the file is behind.
  recorder.setFailing(false);
  // No new change is made before this flush; it has to send the failed change again and clear the
  // error.
  await(preferences.flush());
  EXPECT_FALSE(preferences.lastWriteError());
  // A change after a failed write goes with the change that failed.
  recorder.setFailing(true);
  preferences.setValue(QStringLiteral("libraryVisible"), true);
  await(preferences.flush());
  recorder.setFailing(false);
  // libraryVisible is still unwritten from the failure before, so this change goes out with it,
  // the older one first.
  preferences.setValue(QStringLiteral("tasksVisible"), false);
  await(preferences.flush());
  // What was written is not written again.
  preferences.setValue(QStringLiteral("libraryVisible"), false);
  await(preferences.flush());

  using Changes = std::vector<PreferenceChange>;
  const Changes failedFirst{change("backupFolder", QStringLiteral("/backups"))};
  const Changes failedSecond{change("libraryVisible", true)};
  const Changes carried{change("libraryVisible", true), change("tasksVisible", false)};
  const Changes last{change("libraryVisible", false)};
  // Five writes in turn: the first change failing, the same one again, the second failing, that
  // one together with tasksVisible, and the last change alone. tasksVisible is not in the last
  // because it had already been written.
  EXPECT_EQ(recorder.writes(), (std::vector<Changes>{failedFirst, failedFirst, failedSecond, carried, last}));
}

// The program runs once per library folder, and every instance shares the
// one preferences file: each writes only what it changed, over what the other
// wrote.
TEST_F(PreferencesFixture, TwoInstancesOverOneFileKeepEachOthersChanges) {
  const auto key = [](const char* name) { return QString::fromLatin1(name); };
  {
    // The scope ends before the two instances are made, so both start from these values on disk.
    QSettings existing(path(), QSettings::IniFormat);
    existing.setValue(key("shared"), key("from last run"));
    existing.setValue(key("alsoShared"), key("from last run"));
  }
  // The user's alone, and it stays so.
  const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
  // Narrowed before any write, so the last check can tell whether writing the file loosened its
  // permissions.
  ASSERT_TRUE(QFile::setPermissions(path(), ownerOnly));
  // Both instances read the file before either changes it, so the second still remembers the old
  // value of shared when it writes.
  Preferences first(path());
  Preferences second(path());

  first.setValue(key("firstOnly"), 1);
  first.setValue(key("shared"), key("changed by the first"));
  first.flushAndWait();
  second.setValue(key("secondOnly"), 2);
  second.flushAndWait();
  {
    const QSettings reread(path(), QSettings::IniFormat);
    // The two keys from the last run plus one added by each instance.
    EXPECT_EQ(reread.allKeys().size(), 4);
    EXPECT_EQ(reread.value(key("firstOnly")).toInt(), 1);
    EXPECT_EQ(reread.value(key("secondOnly")).toInt(), 2);
    EXPECT_EQ(reread.value(key("shared")).toString(), key("changed by the first"))
        << "a value the second never touched was put back to what it read";
  }

  // A removal takes that key alone, and a later write of the other instance
  // doesn't bring it back.
  second.remove(key("alsoShared"));
  second.flushAndWait();
  // The first instance read alsoShared at its start and hasn't removed it itself. Its write must
  // carry firstOnly alone, or the key that the second removed would come back.
  first.setValue(key("firstOnly"), 3);
  first.flushAndWait();
  const QSettings reread(path(), QSettings::IniFormat);
  EXPECT_EQ(reread.allKeys(), (QStringList{key("firstOnly"), key("secondOnly"), key("shared")}));
  EXPECT_EQ(reread.value(key("firstOnly")).toInt(), 3);
  EXPECT_EQ(reread.value(key("shared")).toString(), key("changed by the first"));
  EXPECT_FALSE(first.lastWriteError());
  EXPECT_FALSE(second.lastWriteError());
  // On Unix, Qt also reports what the current user may do, in the User flags. These are masked
  // out, so only the owner, group and other bits are compared.
  EXPECT_EQ(QFile::permissions(path()) & ~(QFile::ReadUser | QFile::WriteUser), ownerOnly);
}

TEST_F(PreferencesFixture, TheFileWriterReportsAFileThatCannotBeMade) {
  // A regular file where the folder should be: no user, root included, can write there.
  QFile blocker(folder.filePath(QStringLiteral("config")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // The parent of this path is a regular file, so the folder can't be created and the write has to
  // fail.
  Preferences preferences(folder.filePath(QStringLiteral("config/Velmora.conf")));
  preferences.setValue(QStringLiteral("libraryVisible"), true);
  preferences.flushAndWait();
  ASSERT_TRUE(preferences.lastWriteError());
  EXPECT_EQ(preferences.lastWriteError()->kind, StorageErrorKind::fileSystem);
  // The change stays readable for this run although it could not be saved.
  EXPECT_EQ(preferences.value(QStringLiteral("libraryVisible")), QVariant(true));
}

// The first Return after opening moves its thought up the sidebar's recent
// list: the store's change reaches the file only through the worker.
TEST(PreferencesOfTheStore, ARememberedThoughtIsWrittenOffTheGuiThread) {
  testing::TemporaryLibrary library;
  RecordingWriter recorder;
  // Set before the library is opened, so that the writes made while opening are recorded too.
  library.writePreferencesThrough(recorder.writer());
  Archive stored;
  stored.collection = testing::libraryWithThoughts({"A", "B", "C", "D", "E", "F", "G", "H", "I"}, library.clock.now());
  library.writeLibrary(stored);
  AppStore& store = library.open();
  // Opening may change preferences itself. Flushing them first keeps them out of the count that
  // the remembered thought is measured against.
  await(library.preferences().flush());
  const std::size_t before = recorder.writes().size();

  // Eight thoughts are listed, newest first; A, the oldest, is not.
  const QString thought = testing::thoughtTitled(stored.collection, "A");
  // A is outside the eight listed, so remembering it really changes the stored history; an
  // unchanged value would write nothing.
  rememberSidebarThought(store, ContentRef::thought(thought));
  EXPECT_EQ(recorder.writes().size(), before) << "written inside the store's change";

  await(library.preferences().flush());
  const std::vector<std::vector<PreferenceChange>> writes = recorder.writes();
  // One write with one change: the store's step touches the sidebar history and no other key.
  ASSERT_EQ(writes.size(), before + 1);
  ASSERT_EQ(writes.back().size(), 1U);
  EXPECT_EQ(writes.back().front().key, QLatin1String(SidebarHistory::kPreferenceKey));
  EXPECT_TRUE(writes.back().front().value.value_or(QVariant()).toByteArray().contains(thought.toUtf8()));
  // Covers the writes from opening as well as the last one.
  for (const std::thread::id thread : recorder.log->threads) EXPECT_NE(thread, std::this_thread::get_id());
}

} // namespace
} // namespace velmora
