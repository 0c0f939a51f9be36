// The real program under faults, run in child processes as a user would run
// it: killed at random moments of its first start (seeded, reproducible), on
// a nearly full disk, with a write-protected library file, a damaged
// session row and leftovers of an interrupted run, and ended by SIGTERM while
// every save fails. After each run the library opens (read-write once the
// fault is gone), nothing committed is lost, no stray file stays, SQLite's
// integrity check passes, and a SIGTERM ended the process.
#include "FaultsTestSupport.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/import/ExportPicker.h"
#include "Velmora/import/InterruptedImports.h"
#include "Velmora/import/KeptBatches.h"
#include "Velmora/import/NotionImportController.h"
#include "Velmora/shell/ProgramEntry.h"
#include "Velmora/shell/RootView.h"
#include "Velmora/shell/ShellApplication.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/BackupRestore.h"
#include "Velmora/store/DailyBackups.h"
#include "Velmora/store/LibraryOpening.h"
#include "Velmora/store/Preferences.h"

#include "bench/support/NotionExportGenerator.h"
#include "core/model/Availability.h"
#include "core/model/ContentReplacement.h"
#include "core/storage/LeftoverFiles.h"
#include "core/storage/LibraryDisk.h"
#include "core/storage/StorageSentences.h"
#include "tests/core/storage/StorageFixtures.h"
#include "tests/support/Umask.h"
#include "tests/support/WriteProtection.h"

#include <QDirIterator>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>

namespace velmora::testing {
namespace {

// ---- the child: the program's own entry, saying what it sees ----
//
// "report": once the library is open, prints "opened readOnly=<0|1>
//   thoughts=<n>", an "error: " and a "notice: " line when there is one,
//   then "ready".
// "save": the same, then waits for the pending save and prints
//   "saved=<0|1>" (and "save error: " with the store's sentence).
// "write": the same as "report", then waits for a line on its input,
//   starts a new thought and reports the save like "save".
// "freeze": the same as "report", then starts a new thought and, before
//   anything can save it, keeps the GUI thread busy for two minutes, saying
//   "frozen" first.
// "import": the same as "report", then prepares the Notion export named by
//   VELMORA_FAULT_ARG, says "committing" and commits every page of it, then
//   "imported=<pages>" or "import error: ".
// "restore": the same as "report", then restores the backup named by
//   VELMORA_FAULT_ARG (confirming), saying "restoring" when its writing
//   starts and "restored" (or "restore error: ") when it ends.
// "backup": the same as "report", then chooses the folder VELMORA_FAULT_ARG
//   for backups, says "backing up", writes one and says "backed up".
// "type": the same as "report", then starts a new thought and types into it
//   steadily (SteadyTypist below), saying "typed <n>" every 100 keys, "save
//   error: " when saves start failing and "saves again" when one succeeds
//   after that; a line "stop" on its input stops the typing, says "stopped
//   after <n>" and reports the pending save like "save".
// The fault script (scripts/fault_rounds.py) kills these at random moments.
// Every later notice is printed as it comes ("notice: ").

void say(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

class ChosenExport final : public ExportPicker {
public:
  void pickExport(std::function<void(std::optional<QString>)> picked) override {
    picked(qEnvironmentVariable("VELMORA_FAULT_ARG"));
  }
};

class ConfirmingRestore final : public RestorePresenter {
public:
  void chooseFile(std::function<void(std::optional<QString>)> chosen) override {
    chosen(qEnvironmentVariable("VELMORA_FAULT_ARG"));
  }
  void confirm(const QString&, bool, bool, std::function<void(bool)> answered) override { answered(true); }
};

// Words typed into the focused editor, a key every 30 ms, as a person types
// fast; lives as long as the store.
class SteadyTypist final : public QObject {
public:
  static constexpr const char* kWords = "tide harbour rope north gull lantern keel mast ";

  explicit SteadyTypist(AppStore& store) : QObject(&store), store_(store), input_(0, QSocketNotifier::Read, this) {
    connect(&keys_, &QTimer::timeout, this, [this] { typeOne(); });
    keys_.start(30);
    connect(&store.saving(), &SavePipeline::errorChanged, this, [this] {
      const bool failing = store_.saving().error().has_value();
      if (failing && !failing_) say(QStringLiteral("save error: ") + *store_.saving().error());
      if (!failing && failing_) say(QStringLiteral("saves again"));
      failing_ = failing;
    });
    connect(&input_, &QSocketNotifier::activated, this, [this] {
      char line[64];
      if (std::fgets(line, sizeof line, stdin) && QByteArray(line).trimmed() == "stop") stop();
    });
  }

private:
  void typeOne() {
    // Only into the editor: keys sent before it has the keyboard would go
    // elsewhere and never count as typed.
    auto* editor = qobject_cast<QTextEdit*>(QApplication::focusWidget());
    if (!editor) return;
    const char letter = kWords[typed_ % std::strlen(kWords)];
    const int code = letter == ' ' ? int(Qt::Key_Space) : int(Qt::Key_A) + (letter - 'a');
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent key(type, code, Qt::NoModifier, QString(QLatin1Char(letter)));
      QCoreApplication::sendEvent(editor, &key);
    }
    if (++typed_ % 100 == 0) say(QStringLiteral("typed %1").arg(typed_));
  }

  void stop() {
    keys_.stop();
    say(QStringLiteral("stopped after %1").arg(typed_));
    store_.saving().finishPendingSave().then(this, [this](bool saved) {
      say(QStringLiteral("saved=%1").arg(int(saved)));
      if (store_.saving().error()) say(QStringLiteral("save error: ") + *store_.saving().error());
    });
  }

  AppStore& store_;
  QTimer keys_;
  QSocketNotifier input_;
  int typed_ = 0;
  bool failing_ = false;
};

// The long-running actions the fault script interrupts; each object lives
// until the process ends.
void startAction(ShellApplication& shell, const QString& mode) {
  AppStore& store = *shell.store();
  if (mode == QStringLiteral("import")) {
    // An export of 600 pages, 150 of them with a picture, made once.
    if (const QString path = qEnvironmentVariable("VELMORA_FAULT_ARG"); !QFileInfo::exists(path)) {
      testexport::NotionExportShape shape;
      shape.pages = 600;
      testexport::writeZip(path, testexport::generateExport(shape));
    }
    auto* picker = new ChosenExport;
    auto* controller = new NotionImportController(
        NotionImportControllerSetup{*picker, shell.disk(), shell.importWork(), {}, {}, {}}, &store);
    // Every page is chosen once the review is ready.
    QObject::connect(controller, &NotionImportController::changed, controller, [controller, &store] {
      if (controller->plan() && !controller->selected().isEmpty() && !controller->committing() &&
          !controller->result() && !controller->error()) {
        say(QStringLiteral("committing"));
        controller->commit(store);
      }
      if (controller->result()) say(QStringLiteral("imported=%1").arg(controller->result()->imported));
      if (controller->error()) say(QStringLiteral("import error: ") + *controller->error());
    });
    controller->choose();
  }
  if (mode == QStringLiteral("restore")) {
    auto* presenter = new ConfirmingRestore;
    auto* restore = new BackupRestoreController(store, shell.disk(), *presenter, nullptr, &store);
    QObject::connect(restore, &BackupRestoreController::changed, restore, [restore] {
      if (restore->phase() == BackupRestoreController::Phase::restoring) say(QStringLiteral("restoring"));
      if (restore->phase() != BackupRestoreController::Phase::idle) return;
      say(restore->error() ? QStringLiteral("restore error: ") + *restore->error() : QStringLiteral("restored"));
    });
    restore->choose();
  }
  if (mode == QStringLiteral("backup")) {
    store.preferences().setValue(QStringLiteral("backupFolder"), qEnvironmentVariable("VELMORA_FAULT_ARG"));
    say(QStringLiteral("backing up"));
    store.neighbours().backups().backupInBackground(store, store.archive(), false);
    auto* poll = new QTimer(&store);
    QObject::connect(poll, &QTimer::timeout, poll, [&store, poll] {
      const auto* backups = dynamic_cast<const DailyBackups*>(&store.neighbours().backups());
      if (backups && backups->writing()) return;
      poll->stop();
      say(QStringLiteral("backed up"));
    });
    poll->start(20);
  }
}

TEST(FaultChild, Runs) {
  const QString mode = qEnvironmentVariable("VELMORA_FAULT_CHILD");
  if (mode.isEmpty()) GTEST_SKIP() << "run by the fault tests below";
  widgetApplication();
  const int code = runProgram([mode](ShellApplication& shell) {
    QObject::connect(&shell, &ShellApplication::opened, &shell, [&shell, mode] {
      AppStore& store = *shell.store();
      say(QStringLiteral("opened readOnly=%1 thoughts=%2")
              .arg(int(store.readOnly()))
              .arg(int(store.archive().collection.thoughts.size())));
      if (store.saving().error()) say(QStringLiteral("error: ") + *store.saving().error());
      if (store.interface().notice) say(QStringLiteral("notice: ") + *store.interface().notice);
      QObject::connect(&store, &AppStore::noticeChanged, &store, [&store] {
        if (store.interface().notice) say(QStringLiteral("notice: ") + *store.interface().notice);
      });
      say(QStringLiteral("ready"));
      auto report = [&store](bool saved) {
        say(QStringLiteral("saved=%1").arg(int(saved)));
        if (store.saving().error()) say(QStringLiteral("save error: ") + *store.saving().error());
      };
      if (mode == QStringLiteral("save")) store.saving().finishPendingSave().then(&store, report);
      startAction(shell, mode);
      if (mode == QStringLiteral("freeze")) {
        shell.rootView()->startWritingButton()->click();
        say(QStringLiteral("frozen"));
        QThread::sleep(120);
      }
      if (mode == QStringLiteral("type")) {
        shell.rootView()->startWritingButton()->click();
        new SteadyTypist(store);
      }
      if (mode == QStringLiteral("write")) {
        char line[64];
        // The test says when: it changes the disk under the program first.
        if (!std::fgets(line, sizeof line, stdin)) return;
        shell.rootView()->startWritingButton()->click();
        store.saving().finishPendingSave().then(&store, report);
      }
    });
  });
  std::fflush(stdout);
  std::_Exit(code);
}

// ---- checks after a run ----

// A library written as an earlier run would have left it: `titles` thoughts
// (its folder made when missing).
void writeLibrary(const QString& folder, const QStringList& titles) {
  QDir().mkpath(folder);
  Archive archive;
  for (const QString& title : titles) addThought(archive.collection, title, Timestamp{1000});
  LibraryDisk disk;
  auto written = disk.write(archive, QDir(folder).filePath(QStringLiteral("collection.sqlite")));
  ASSERT_TRUE(written.has_value()) << written.error().message.toStdString();
}

// The error a child says after opening the library read-only with
// `thoughts` thoughts (empty when it said none).
QString readOnlyOpeningError(Run& run, int thoughts) {
  const std::optional<QString> opened = run.waitForLine(QStringLiteral("opened"));
  EXPECT_TRUE(opened) << run.output().toStdString();
  EXPECT_EQ(opened.value_or(QString()), QStringLiteral("opened readOnly=1 thoughts=%1").arg(thoughts));
  return run.waitForLine(QStringLiteral("error: ")).value_or(QString());
}

// The library in `folder` opens without error and can be written; it holds
// `thoughts` thoughts when given; its file passes the integrity check; and
// the folder holds nothing stray (`expected` names the extra files a test
// made on purpose, by prefix).
void expectSoundLibrary(const QString& folder, std::optional<int> thoughts, const QStringList& expected = {}) {
  const QString database = QDir(folder).filePath(QStringLiteral("collection.sqlite"));
  const bool hadDatabase = QFileInfo::exists(database);
  LibraryDisk disk;
  SystemClock clock;
  const LibraryOpening opening = LibraryOpening::read(folder, disk, clock);
  ASSERT_FALSE(opening.error.has_value()) << opening.error->toStdString();
  EXPECT_EQ(opening.existed, hadDatabase);
  if (thoughts) {
    EXPECT_EQ(int(opening.archive.collection.thoughts.size()), *thoughts);
  }
  if (hadDatabase) {
    EXPECT_EQ(integrity(database), QStringLiteral("ok"));
  }
  // Read-write: what was opened can be saved again.
  auto written = disk.write(opening.archive, opening.file);
  EXPECT_TRUE(written.has_value()) << written.error().message.toStdString();
  EXPECT_EQ(integrity(database), QStringLiteral("ok"));
  for (const QString& name : entries(folder)) {
    const bool known =
        name == QStringLiteral("collection.sqlite") || name == LibraryDisk::lockFileName() ||
        std::any_of(expected.begin(), expected.end(), [&](const QString& p) { return name.startsWith(p); });
    EXPECT_TRUE(known) << "stray file: " << name.toStdString();
  }
}

// ---- kill -9 during the first start ----

class KillsDuringFirstStart : public ::testing::TestWithParam<int> {};

TEST_P(KillsDuringFirstStart, NeverLeaveALibraryThatWontOpen) {
  constexpr int kRounds = 10;
  const unsigned seed = 20250601u + unsigned(GetParam());
  std::mt19937 random(seed);
  int temporaryAtKill = 0, libraryAtKill = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed << ", round " << round);
    ProgramHome home;
    const QString folder = home.libraryFolder();
    auto run = home.launch();
    const qint64 pid = run->process().processId();
    if (round % 2 == 0) {
      // Just after the first file appears in the folder: the lock, then the
      // temporary database, then the library.
      QElapsedTimer waited;
      waited.start();
      while (entries(folder).isEmpty() && waited.elapsed() < 10000) QThread::usleep(200);
      QThread::usleep(std::uniform_int_distribution<unsigned>(0, 40000)(random));
    } else {
      // Any moment of the start.
      QThread::usleep(std::uniform_int_distribution<unsigned>(0, 700000)(random));
    }
    run->process().kill();
    ASSERT_TRUE(run->process().waitForFinished(20000)) << "pid " << pid;
    const QStringList left = entries(folder);
    if (!left.filter(QStringLiteral(".library-create-")).isEmpty()) ++temporaryAtKill;
    if (left.contains(QStringLiteral("collection.sqlite"))) ++libraryAtKill;

    // Whatever was there is a whole library of one thought, or nothing.
    expectSoundLibrary(folder,
                       left.contains(QStringLiteral("collection.sqlite")) ? std::optional<int>(1) : std::nullopt);
    if (HasFailure()) return;
  }
  std::cout << "seed " << seed << ": " << kRounds << " kills, " << temporaryAtKill << " with a temporary database, "
            << libraryAtKill << " after the library appeared\n";
}

INSTANTIATE_TEST_SUITE_P(Seeds, KillsDuringFirstStart, ::testing::Range(0, 4));

// The path of the recovery copy a log line names, or empty.
QString recoveryCopyLogged(const QString& errors) {
  const QString marker = QStringLiteral("the unsaved changes were written to ");
  const qsizetype at = errors.indexOf(marker);
  if (at < 0) return {};
  return errors.mid(at + marker.size()).section(u'\n', 0, 0).trimmed();
}

// ---- SIGTERM while every save fails ----

TEST(ProgramFaults, SigtermWhileSavesFailKeepsARecoveryCopyAndEnds) {
  ProgramHome home;
  const QString folder = home.libraryFolder();
  QDir().mkpath(folder);
  writeLibrary(folder, {QStringLiteral("Committed")});
  auto run = home.launchChild("write");
  const std::optional<QString> opened = run->waitForLine(QStringLiteral("opened"));
  ASSERT_TRUE(opened) << run->output().toStdString();
  ASSERT_TRUE(opened->startsWith(QStringLiteral("opened readOnly=0")));

  // From now on nothing can be written in the library's folder.
  WriteProtection protection(folder);
  if (!protection.effective()) {
    run->terminateAndWait();
    GTEST_SKIP() << "this process writes through any protection";
  }
  run->say("go");
  const std::optional<QString> saved = run->waitForLine(QStringLiteral("saved="));
  ASSERT_TRUE(saved) << run->output().toStdString();
  ASSERT_EQ(*saved, QStringLiteral("saved=0")) << "the save had to fail";
  const std::optional<QString> why = run->waitForLine(QStringLiteral("save error: "));
  ASSERT_TRUE(why);
  EXPECT_TRUE(why->contains(folder)) << why->toStdString();

  ASSERT_TRUE(run->terminateAndWait()) << "SIGTERM was ignored";
  EXPECT_EQ(run->process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run->process().exitCode(), 0);
  // The log line says where the changes went: the program's data folder,
  // since the library's folder takes nothing; never the cache.
  const QString errors = run->errors();
  const qsizetype at = errors.indexOf(QStringLiteral("the unsaved changes were written to "));
  ASSERT_GE(at, 0) << errors.toStdString();
  const QString copy = errors.mid(at).section(QStringLiteral("written to "), 1).section(u'\n', 0, 0).trimmed();
  EXPECT_EQ(QFileInfo(copy).absolutePath(), home.recoveryFolder()) << copy.toStdString();
  EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(QStringLiteral("Unsaved changes ")));
  auto kept = LibraryDisk::readJSON(copy);
  ASSERT_TRUE(kept.has_value()) << kept.error().message.toStdString();
  EXPECT_EQ(kept->collection.thoughts.size(), 2) << "the new thought is in the copy";

  protection.lift();
  expectSoundLibrary(folder, 1);

  // The next start says where the changes were kept, once.
  auto next = home.launchChild("report");
  const std::optional<QString> told = next->waitForLine(QStringLiteral("notice: Velmora couldn\u2019t save"));
  ASSERT_TRUE(told) << next->output().toStdString();
  EXPECT_TRUE(told->contains(QDir::toNativeSeparators(copy))) << told->toStdString();
  ASSERT_TRUE(next->terminateAndWait());
}

// A window busy with long work doesn't hold up SIGTERM: the change it hasn't
// saved is kept in a recovery copy and the program ends.
TEST(ProgramFaults, SigtermWhileTheWindowIsBusyKeepsTheUnsavedChangeAndEnds) {
  ProgramHome home;
  const QString folder = home.libraryFolder();
  writeLibrary(folder, {QStringLiteral("Committed")});
  auto run = home.launchChild("freeze");
  ASSERT_TRUE(run->waitForLine(QStringLiteral("frozen"))) << run->output().toStdString();

  ASSERT_TRUE(run->terminateAndWait()) << "SIGTERM waited for the busy window";
  EXPECT_EQ(run->process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run->process().exitCode(), 0);
  const QString copy = recoveryCopyLogged(run->errors());
  ASSERT_FALSE(copy.isEmpty()) << run->errors().toStdString();
  EXPECT_EQ(QFileInfo(copy).absolutePath(), folder);
  auto kept = LibraryDisk::readJSON(copy);
  ASSERT_TRUE(kept.has_value()) << kept.error().message.toStdString();
  EXPECT_EQ(kept->collection.thoughts.size(), 2) << "the new thought is in the copy";
  expectSoundLibrary(folder, 1, {QStringLiteral("Unsaved changes ")});
}

// ---- a write-protected library file ----

TEST(ProgramFaults, AWriteProtectedLibraryOpensReadOnlyAndSaysWhy) {
  ProgramHome home;
  const QString folder = home.libraryFolder();
  QDir().mkpath(folder);
  writeLibrary(folder, {QStringLiteral("One"), QStringLiteral("Two")});
  WriteProtection protection(home.database());
  if (!protection.effective()) GTEST_SKIP() << "this process writes through any protection";

  auto run = home.launchChild("report");
  const QString error = readOnlyOpeningError(*run, 2);
  EXPECT_TRUE(error.contains(u'\u201c' + home.database() + u'\u201d')) << error.toStdString();
  EXPECT_TRUE(error.contains(u"read-only"));
  EXPECT_FALSE(error.contains(u"readonly database")) << "the engine's words are the detail";
  ASSERT_TRUE(run->waitForLine(QStringLiteral("ready")));
  ASSERT_TRUE(run->terminateAndWait());
  EXPECT_EQ(run->process().exitCode(), 0);

  protection.lift();
  expectSoundLibrary(folder, 2);
}

// ---- what a run writes ----

// Every file and folder under `root`, with its mode, and those of them that
// aren't their owner's alone (files 0600, folders 0700, anything else closed
// to others); `madeHere` are folders the test made itself.
struct Modes {
  QStringList all;
  QStringList open;
};
Modes modesUnder(const QString& root, const QStringList& madeHere) {
  Modes modes;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || S_ISLNK(info.st_mode)) continue;
    const mode_t mode = info.st_mode & 07777;
    const QString named = QStringLiteral("%1 %2").arg(QString::number(mode, 8), QDir(root).relativeFilePath(path));
    modes.all << named;
    if (madeHere.contains(path)) continue;
    // A socket (the single-instance guard's) needs only be closed to others.
    bool own = S_ISDIR(info.st_mode) ? mode == 0700u : S_ISREG(info.st_mode) ? mode == 0600u : (mode & 077) == 0;
    // The settings file's lock is made by Qt with the umask's mode, only
    // while a write holds it; its folder, the owner's alone, closes it to
    // others.
    const bool madeByALibrary = path.endsWith(QStringLiteral(".conf.lock"));
    if (!own && madeByALibrary) {
      struct stat folder {};
      own = ::stat(QFile::encodeName(QFileInfo(path).path()).constData(), &folder) == 0 &&
            (folder.st_mode & 07777) == 0700u;
    }
    if (!own) modes.open << named;
  }
  return modes;
}

// A run of the program under the usual umask (022) writes nothing another
// user could read: the library, its lock, the link cache, the settings file
// and its folder, the single-instance guard, the spell checker's personal
// word lists... are listed while it runs and after it ended.
TEST(ProgramFaults, EverythingARunWritesIsItsOwnersAlone) {
  ProgramHome home;
  const Umask umask(022);
  const QString folder = home.libraryFolder();
  // A chip linking to this machine: the refused fetch is noted in the link
  // cache, which is written.
  Block linked = Block::make(QStringLiteral("L"), BlockKind::paragraph, LinkMention::character());
  linked.marks.push_back(
      TextMark{.start = 0, .length = 1, .linkMention = LinkMention{QStringLiteral("http://127.0.0.1:9/page"), {}}});
  Archive archive;
  archive.session.focused = addThought(archive.collection, QStringLiteral("Linked"), {linked}, Timestamp{1000});
  {
    LibraryDisk disk;
    ASSERT_TRUE(disk.write(archive, home.database()).has_value());
  }
  QStringList madeHere{home.path()};
  for (const char* sub : {"data", "config", "cache", "runtime", "tmp"})
    madeHere << QDir(home.path()).filePath(QString::fromLatin1(sub));

  auto run = home.launch();
  const QString linkCache = QDir(folder).filePath(QStringLiteral("link-metadata.json"));
  ASSERT_TRUE(spinUntil([&] { return QFileInfo::exists(linkCache); }, 60000)) << "the link cache was never written";
  const Modes running = modesUnder(home.path(), madeHere);
  ASSERT_TRUE(run->terminateAndWait());
  const Modes ended = modesUnder(home.path(), madeHere);
  std::printf("while running:\n  %s\nafter:\n  %s\n", qPrintable(running.all.join(QStringLiteral("\n  "))),
              qPrintable(ended.all.join(QStringLiteral("\n  "))));
  EXPECT_TRUE(running.all.contains(QStringLiteral("600 data/Orvane/") + LibraryDisk::lockFileName()));
  EXPECT_TRUE(ended.all.contains(QStringLiteral("600 config/Velmora/Velmora.conf")));
  // Made before a file dialog first writes its history there.
  EXPECT_TRUE(ended.all.contains(QStringLiteral("600 config/QtProject.conf")));
  EXPECT_EQ(running.open, QStringList{});
  EXPECT_EQ(ended.open, QStringList{});
}

// ---- a library another instance holds ----

// A second instance that didn't meet the first (its temporary folder, where
// the single-instance guard lives, is another) finds the library's folder
// locked: it shows the library read-only, as its sentence says, and the
// first keeps writing it.
TEST(ProgramFaults, ALibraryAnotherInstanceHoldsIsShownReadOnly) {
  ProgramHome home;
  const QString folder = home.libraryFolder();
  writeLibrary(folder, {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
  auto first = home.launch();
  const QString lock = QDir(folder).filePath(LibraryDisk::lockFileName());
  ASSERT_TRUE(spinUntil([&] { return QFileInfo(lock).size() > 0; }, 60000)) << "the first never took the folder";

  const QTemporaryDir otherTemporary;
  QProcessEnvironment elsewhere;
  elsewhere.insert(QStringLiteral("TMPDIR"), otherTemporary.path());
  QProcessEnvironment child = elsewhere;
  child.insert(QStringLiteral("VELMORA_FAULT_CHILD"), QStringLiteral("report"));
  auto second =
      home.launch(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FaultChild.Runs")}, child);
  const QString error = readOnlyOpeningError(*second, 3);
  EXPECT_EQ(error, QStringLiteral("error: ") + storageSentence(StorageFailure::inUse, StorageActivity::opening,
                                                               QDir::toNativeSeparators(home.database())));
  ASSERT_TRUE(second->waitForLine(QStringLiteral("ready")));
  ASSERT_TRUE(second->terminateAndWait());
  EXPECT_EQ(first->process().state(), QProcess::Running);
  ASSERT_TRUE(first->terminateAndWait());
  expectSoundLibrary(folder, 3);
}

// ---- a damaged content row ----

// One mistyped thought row: the program shows the other two, read-only, names
// the row, and the file is left exactly as it was.
TEST(ProgramFaults, ADamagedThoughtRowOpensTheRestReadOnlyAndNamesIt) {
  ProgramHome home;
  const QString folder = home.libraryFolder();
  writeLibrary(folder, {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
  QString damaged;
  {
    RawTable table(home.database());
    for (const auto& [section, id] : table.keys())
      if (section == QStringLiteral("thoughts")) damaged = id;
    table.put("thoughts", damaged.toUtf8().constData(), "{\"title\": [1]}");
  }
  QFile original(home.database());
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const QByteArray before = original.readAll();
  original.close();

  auto run = home.launchChild("report");
  const QString error = readOnlyOpeningError(*run, 2);
  EXPECT_TRUE(error.contains(QStringLiteral("\u201cthoughts/") + damaged + QChar(0x201d))) << error.toStdString();
  ASSERT_TRUE(run->waitForLine(QStringLiteral("ready")));
  ASSERT_TRUE(run->terminateAndWait());
  EXPECT_EQ(run->process().exitCode(), 0);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  EXPECT_EQ(original.readAll(), before);
}

// ---- a damaged session row ----

TEST(ProgramFaults, ADamagedSessionRowFallsBackAndTheLibraryOpens) {
  ProgramHome home;
  const QString folder = home.libraryFolder();
  QDir().mkpath(folder);
  writeLibrary(folder, {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
  RawTable(home.database()).put("meta", "session", "{\"focused\": [");

  auto run = home.launchChild("save");
  const std::optional<QString> opened = run->waitForLine(QStringLiteral("opened"));
  ASSERT_TRUE(opened) << run->output().toStdString();
  EXPECT_EQ(*opened, QStringLiteral("opened readOnly=0 thoughts=3"));
  const std::optional<QString> notice = run->waitForLine(QStringLiteral("notice: "));
  ASSERT_TRUE(notice);
  EXPECT_TRUE(notice->contains(u"\u201cmeta/session\u201d")) << notice->toStdString();
  EXPECT_EQ(run->waitForLine(QStringLiteral("saved=")), QStringLiteral("saved=1"));
  ASSERT_TRUE(run->terminateAndWait());
  EXPECT_EQ(run->process().exitCode(), 0);

  // Written again: the next start reads it without falling back.
  LibraryDisk disk;
  auto read = disk.readForOpening(home.database());
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(read->defaultedRecords.empty());
  EXPECT_EQ(read->archive->collection.thoughts.size(), 3);
}

// ---- leftovers of an interrupted run ----

TEST(ProgramFaults, LeftoversOfAnInterruptedRunAreRemovedAtStart) {
  ProgramHome home;
  const QString folder = home.libraryFolder();
  QDir().mkpath(folder);
  writeLibrary(folder, {QStringLiteral("One")});
  const auto id = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); };
  const QStringList leftovers = {QStringLiteral(".library-migration-") + id() + QStringLiteral(".sqlite"),
                                 QStringLiteral(".library-restore-") + id() + QStringLiteral(".sqlite"),
                                 QStringLiteral(".library-restore-") + id() + QStringLiteral(".sqlite-journal")};
  for (const QString& name : leftovers) {
    QFile file(QDir(folder).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(5000, 'x'));
  }
  auto run = home.launchChild("report");
  ASSERT_TRUE(run->waitForLine(QStringLiteral("ready"))) << run->output().toStdString();
  for (const QString& name : leftovers)
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(name))) << name.toStdString();
  ASSERT_TRUE(run->terminateAndWait());
  EXPECT_EQ(run->process().exitCode(), 0);
  expectSoundLibrary(folder, 1);
}

// A Notion import killed during its commit leaves its note, the batch it
// moved beside the library and a journal of zeroes: the next start opens the
// library as it was, writable and whole, removes the batch and tells the user
// that nothing was added.
TEST(ProgramFaults, AnImportKilledDuringItsCommitIsToldAtTheNextStart) {
  ProgramHome home;
  const QString folder = home.libraryFolder();
  writeLibrary(folder, {QStringLiteral("One"), QStringLiteral("Two")});
  const QString batchID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  ASSERT_TRUE(interruptedImports::note(home.database(), batchID, {}).has_value());
  const QString batch = QDir(keptBatches::folderBeside(home.database())).filePath(batchID);
  ASSERT_TRUE(QDir().mkpath(batch + QStringLiteral("/files")));
  QFile journal(home.database() + QStringLiteral("-journal"));
  ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
  journal.write(QByteArray(8192, '\0'));
  journal.close();

  auto run = home.launchChild("report");
  const std::optional<QString> opened = run->waitForLine(QStringLiteral("opened"));
  EXPECT_EQ(opened.value_or(QString()), QStringLiteral("opened readOnly=0 thoughts=2"));
  EXPECT_TRUE(run->waitForLine(QStringLiteral("notice: ") + interruptedImports::notFinishedNotice()))
      << run->output().toStdString();
  EXPECT_FALSE(QFileInfo::exists(batch));
  EXPECT_FALSE(QFileInfo::exists(interruptedImports::notePath(home.database(), batchID)));
  ASSERT_TRUE(run->terminateAndWait());
  EXPECT_EQ(run->process().exitCode(), 0);
  expectSoundLibrary(folder, 2);
}

// ---- a nearly full disk ----

TEST(ProgramFaults, ANearlyFullDiskNeverLeavesAHalfMadeLibrary) {
  if (!SmallDisk::inside()) return SmallDisk::runInside();
  for (const qint64 free : {qint64(0), qint64(4), qint64(8), qint64(12), qint64(16), qint64(20), qint64(64)}) {
    SCOPED_TRACE(::testing::Message() << free << " KB free");
    SmallDisk disk(2 * 1024 * 1024);
    ASSERT_TRUE(disk.available());
    ProgramHome home(disk.path());
    disk.fill(free * 1024);

    auto run = home.launchChild("save");
    const std::optional<QString> saved = run->waitForLine(QStringLiteral("saved="));
    ASSERT_TRUE(saved) << run->output().toStdString() << run->errors().toStdString();
    const bool failed = *saved == QStringLiteral("saved=0");
    std::cout << free << " KB free: the first save " << (failed ? "failed" : "succeeded") << "\n";
    if (failed) {
      const std::optional<QString> why = run->waitForLine(QStringLiteral("save error: "));
      ASSERT_TRUE(why);
      EXPECT_TRUE(why->contains(u"disk is full")) << why->toStdString();
      EXPECT_FALSE(QFileInfo::exists(home.database())) << "nothing half-made under the library's name";
    }
    ASSERT_TRUE(run->terminateAndWait()) << "SIGTERM was ignored";
    EXPECT_EQ(run->process().exitCode(), 0);
    if (failed) {
      // Beside the library when even that fits, else in the cache.
      const QString copy = recoveryCopyLogged(run->errors());
      ASSERT_FALSE(copy.isEmpty()) << run->errors().toStdString();
      auto kept = LibraryDisk::readJSON(copy);
      ASSERT_TRUE(kept.has_value()) << copy.toStdString();
      EXPECT_EQ(kept->collection.thoughts.size(), 1);
    }
    disk.freeUp();
    expectSoundLibrary(home.libraryFolder(), failed ? std::nullopt : std::optional<int>(1),
                       {QStringLiteral("Unsaved changes ")});
  }
}

TEST(ProgramFaults, SavingOnAFullDiskLosesNothingCommitted) {
  if (!SmallDisk::inside()) return SmallDisk::runInside();
  SmallDisk disk(2 * 1024 * 1024);
  ASSERT_TRUE(disk.available());
  ProgramHome home(disk.path());
  QDir().mkpath(home.libraryFolder());
  writeLibrary(home.libraryFolder(), {QStringLiteral("One"), QStringLiteral("Two")});

  auto run = home.launchChild("write");
  ASSERT_TRUE(run->waitForLine(QStringLiteral("ready"))) << run->output().toStdString();
  disk.fill(0);
  run->say("go");
  const std::optional<QString> saved = run->waitForLine(QStringLiteral("saved="));
  ASSERT_TRUE(saved) << run->output().toStdString();
  EXPECT_EQ(*saved, QStringLiteral("saved=0"));
  const std::optional<QString> why = run->waitForLine(QStringLiteral("save error: "));
  ASSERT_TRUE(why);
  EXPECT_TRUE(why->contains(u"disk is full")) << why->toStdString();
  ASSERT_TRUE(run->terminateAndWait()) << "SIGTERM was ignored";
  EXPECT_EQ(run->process().exitCode(), 0);
  const QString copy = recoveryCopyLogged(run->errors());
  EXPECT_TRUE(copy.startsWith(home.cacheFolder())) << run->errors().toStdString();
  auto kept = LibraryDisk::readJSON(copy);
  ASSERT_TRUE(kept.has_value()) << copy.toStdString();
  EXPECT_EQ(kept->collection.thoughts.size(), 3) << "the new thought is in the copy";

  disk.freeUp();
  expectSoundLibrary(home.libraryFolder(), 2);
}

// A JSON document (a backup, a recovery copy) that doesn't fit fails and
// leaves the file it was to replace as it was.
TEST(ProgramFaults, AJsonDocumentThatDoesntFitLeavesThePreviousOne) {
  if (!SmallDisk::inside()) return SmallDisk::runInside();
  SmallDisk disk(256 * 1024);
  ASSERT_TRUE(disk.available());
  const QString document = disk.path() + QStringLiteral("/Velmora-2025-06-01.json");
  Archive small;
  addThought(small.collection, QStringLiteral("Small"), Timestamp{1});
  ASSERT_TRUE(LibraryDisk::writeJSON(small, document).has_value());
  disk.fill(0);
  Archive large = small;
  for (int i = 0; i < 200; ++i) addThought(large.collection, QString(100, u'x'), Timestamp{2});
  auto written = LibraryDisk::writeJSON(large, document);
  ASSERT_FALSE(written.has_value()) << "a full disk was reported as success";
  EXPECT_EQ(classify(written.error()), StorageFailure::diskFull) << written.error().message.toStdString();
  EXPECT_EQ(LibraryDisk::readJSON(document).value(), small);
  EXPECT_EQ(entries(disk.path()), (QStringList{QStringLiteral("Velmora-2025-06-01.json"), QStringLiteral("filler")}));
}

// How a child ended, for failure messages (the fault script counts "the
// program crashed").
std::string endOf(Run& run) {
  const char* how = run.process().state() != QProcess::NotRunning       ? "the program still runs"
                    : run.process().exitStatus() == QProcess::CrashExit ? "the program crashed"
                                                                        : "the program exited";
  return std::string(how) + "; it said:\n" + run.output().toStdString() + run.errors().toStdString();
}

// Typing on while the disk fills up and frees again: the program keeps
// running, says the saves fail, saves again once there is room, and the
// library ends up holding every key typed.
TEST(ProgramFaults, TypingThroughAFullDiskSavesEveryKeyOnceThereIsRoom) {
  if (!SmallDisk::inside()) return SmallDisk::runInside();
  SmallDisk disk(4 * 1024 * 1024);
  ASSERT_TRUE(disk.available());
  ProgramHome home(disk.path());
  writeLibrary(home.libraryFolder(), {QStringLiteral("One"), QStringLiteral("Two")});

  auto run = home.launchChild("type");
  ASSERT_TRUE(run->waitForLine(QStringLiteral("typed 100"), 60000)) << endOf(*run);
  disk.fill(0);
  ASSERT_TRUE(run->waitForLine(QStringLiteral("save error: "), 60000)) << endOf(*run);
  // Typing goes on against the full disk for a few hundred more keys.
  int typedWhenFull = 0;
  for (const QString& line : run->output().split(u'\n'))
    if (line.startsWith(QStringLiteral("typed "))) typedWhenFull = std::max(typedWhenFull, line.mid(6).toInt());
  ASSERT_TRUE(run->waitForLine(QStringLiteral("typed %1").arg(typedWhenFull + 300), 120000)) << endOf(*run);
  disk.freeUp();
  ASSERT_TRUE(run->waitForLine(QStringLiteral("saves again"), 180000)) << endOf(*run);

  run->say("stop");
  const std::optional<QString> stopped = run->waitForLine(QStringLiteral("stopped after "));
  ASSERT_TRUE(stopped) << endOf(*run);
  const int typed = stopped->mid(14).toInt();
  const std::optional<QString> saved = run->waitForLine(QStringLiteral("saved="), 60000);
  ASSERT_TRUE(saved) << endOf(*run);
  EXPECT_EQ(*saved, QStringLiteral("saved=1"));
  ASSERT_TRUE(run->terminateAndWait()) << "SIGTERM was ignored";
  EXPECT_EQ(run->process().exitStatus(), QProcess::NormalExit) << endOf(*run);
  EXPECT_EQ(run->process().exitCode(), 0);

  expectSoundLibrary(home.libraryFolder(), 3);
  LibraryDisk reader;
  SystemClock clock;
  const LibraryOpening opening = LibraryOpening::read(home.libraryFolder(), reader, clock);
  QString written;
  for (const auto& [id, thought] : opening.archive.collection.thoughts)
    for (const Block& block : content(opening.archive.collection, ContentRef::thought(id)))
      if (block.text.startsWith(QStringLiteral("tide harbour"))) written = block.text;
  EXPECT_EQ(written.size(), typed) << "every key typed is saved";
  EXPECT_TRUE(QString::fromLatin1(SteadyTypist::kWords).repeated(typed).startsWith(written));
}

TEST(ProgramFaults, AFullDiskAtLaunchOpensTheLibraryReadOnly) {
  if (!SmallDisk::inside()) return SmallDisk::runInside();
  SmallDisk disk(2 * 1024 * 1024);
  ASSERT_TRUE(disk.available());
  ProgramHome home(disk.path());
  QDir().mkpath(home.libraryFolder());
  writeLibrary(home.libraryFolder(), {QStringLiteral("One"), QStringLiteral("Two")});
  disk.fill(0);

  auto run = home.launchChild("report");
  const std::optional<QString> opened = run->waitForLine(QStringLiteral("opened"));
  ASSERT_TRUE(opened) << run->output().toStdString() << run->errors().toStdString();
  EXPECT_EQ(*opened, QStringLiteral("opened readOnly=1 thoughts=2"));
  const std::optional<QString> error = run->waitForLine(QStringLiteral("error: "));
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->contains(u"is full")) << error->toStdString();
  EXPECT_TRUE(error->contains(home.database())) << error->toStdString();
  ASSERT_TRUE(run->waitForLine(QStringLiteral("ready")));

  // Without its lock the library is still guarded: a second launch hands
  // over to this one.
  auto second = home.launch();
  ASSERT_TRUE(second->process().waitForFinished(20000));
  EXPECT_EQ(second->process().exitCode(), 0);
  EXPECT_EQ(run->process().state(), QProcess::Running);

  ASSERT_TRUE(run->terminateAndWait());
  EXPECT_EQ(run->process().exitCode(), 0);
  disk.freeUp();
  expectSoundLibrary(home.libraryFolder(), 2);
}

} // namespace
} // namespace velmora::testing
