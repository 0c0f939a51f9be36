#pragma once
// The journeys' fixture: the real program on an X display of the test's own,
// driven from outside one named step at a time as a person drives it (keys,
// clicks and the clipboard through the X tools), on a new library or on one
// the library generator wrote.
//
// Every step starts by checking the one before it: the program still runs,
// and no sanitizer wrote a report (a sanitized program writes its reports
// into the test's home, where each step looks; an ordinary one ignores the
// options). A failure names the journey and the step. What a person notices
// is what the journeys assert: what the program says it shows (its
// "velmora.window" log), what the saved library holds (read back from a
// copy of the file, taken under SQLite's own lock so a save in progress is
// never torn), and that Ctrl+Q or SIGTERM ends it with status 0.
//
// VELMORA_JOURNEY_SCREENSHOTS names a folder: each failed journey leaves a
// screenshot of its display there.
#include "tests/Velmora/shell/EndToEndFixture.h"

#include "core/storage/LibraryDatabase.h"
#include "core/storage/TaskQueue.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace velmora::testing {

// The log categories the journeys read.
inline const QString kJourneyLogging =
    QStringLiteral("velmora.window.info=true;velmora.library.info=true;velmora.history.info=true;"
                   "velmora.dialogs.info=true;velmora.save.info=true");

// How long an outcome may take: the end-to-end patience, slowed() for a
// program slowed down by a sanitizer or valgrind.
inline int journeyPatience() {
  return slowed(kPatience);
}

inline QString libraryGeneratorPath() {
  return QDir(QCoreApplication::applicationDirPath())
      .filePath(QStringLiteral("../bench/support/velmora_generate_library"));
}

// A copy of the library file taken with SQLite's backup (under its shared
// lock, so never halfway through a save), read as the program reads it.
inline std::optional<Archive> readLibraryCopy(const QString& file, const QString& copy) {
  QFile::remove(copy);
  sqlite3* source = nullptr;
  sqlite3* target = nullptr;
  bool copied = false;
  if (sqlite3_open_v2(QFile::encodeName(file).constData(), &source, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_open_v2(QFile::encodeName(copy).constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(source, 10000);
    if (sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main")) {
      copied = sqlite3_backup_step(backup, -1) == SQLITE_DONE;
      copied = sqlite3_backup_finish(backup) == SQLITE_OK && copied;
    }
  }
  sqlite3_close(source);
  sqlite3_close(target);
  if (!copied) return std::nullopt;
  auto database = LibraryDatabase::open(copy, false);
  if (!database) return std::nullopt;
  TaskQueue decoders(2);
  auto read = (*database)->read(decoders);
  if (!read) return std::nullopt;
  return std::move(*read);
}

// Copies every file of the folder `from` into the folder `to` (made when
// missing), each under its own name; the files that could not be copied.
inline QStringList keepFiles(const QString& from, const QString& to) {
  QStringList missed;
  QDir().mkpath(to);
  QDirIterator files(from, QDir::Files | QDir::Hidden);
  while (files.hasNext()) {
    // The name is read after next() moved onto the file, in a statement of
    // its own: as two arguments of one call their order is unspecified.
    const QString file = files.next();
    const QString kept = QDir(to).filePath(files.fileName());
    QFile::remove(kept);
    if (!QFile::copy(file, kept)) missed << file;
  }
  return missed;
}

class Journey : public EndToEnd {
protected:
  void SetUp() override {
    EndToEnd::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("sanitizer")));
    // Reports go to files the steps read; UndefinedBehaviorSanitizer halts at
    // its first report (the build also refuses to recover), and leaks are
    // looked for at exit with the suppressions of libraries that are not ours.
    const QByteArray reports = QFile::encodeName(home.filePath(QStringLiteral("sanitizer/report")));
    const QByteArray support = QByteArray(VELMORA_SOURCE_DIR) + "/tests/support/";
    qputenv("ASAN_OPTIONS", "log_path=" + reports + ":detect_leaks=1:handle_abort=1:allow_user_segv_handler=1");
    qputenv("UBSAN_OPTIONS", "log_path=" + reports + ":print_stacktrace=1:halt_on_error=1");
    // The leak check does not follow threads' dynamic TLS blocks by watching
    // __tls_get_addr: this toolchain's sanitizer guesses such a block's bounds
    // from a header glibc no longer writes, and now and then the guess sends
    // the check's tracer into unmapped memory at exit ("Tracer caught signal
    // 11"). The blocks are still found, as heap blocks reached from each
    // thread's vector of them, so no leak goes unreported.
    qputenv("LSAN_OPTIONS", "suppressions=" + support + "lsan.supp:print_suppressions=0:intercept_tls_get_addr=0");
    qputenv("TSAN_OPTIONS", "log_path=" + reports + ":suppressions=" + support +
                                "tsan.supp:second_deadlock_stack=1:print_suppressions=0");
    // Where a wrapper's own log goes (scripts/journeys-valgrind.sh names it).
    qputenv("VELMORA_SANITIZER_LOG", QFile::encodeName(home.filePath(QStringLiteral("sanitizer/"))));
  }

  void TearDown() override {
    if (!IsSkipped()) {
      healthy();
      if (HasFailure()) keepFailureScreenshot();
      keepReports();
    }
    EndToEnd::TearDown();
  }

  // ---- libraries ----

  // A library of `blocks` generated blocks, its 200-block first thought
  // focused, written where the program reads its library.
  void useGeneratedLibrary(int blocks) {
    QProcess generator;
    QFile::remove(libraryFile());
    generator.start(libraryGeneratorPath(), {libraryFolder(), QString::number(blocks)});
    ASSERT_TRUE(generator.waitForFinished(600000)) << "the library generator did not finish";
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
  }

  // Changes the library on disk before the program opens it.
  void editLibrary(const std::function<void(Archive&, Timestamp now)>& edit) {
    LibraryDisk disk;
    SystemClock clock;
    LibraryOpening opening = LibraryOpening::read(libraryFolder(), disk, clock);
    edit(opening.archive, clock.now());
    const auto written = disk.write(opening.archive, opening.file);
    ASSERT_TRUE(written.has_value()) << written.error().message.toStdString();
  }

  // The saved library as it is now, or none while it can't be read.
  std::optional<Archive> savedLibrary() {
    return readLibraryCopy(libraryFile(), home.filePath(QStringLiteral("read-back.sqlite")));
  }

  // Waits until the saved library holds what `holds` looks for: read again
  // each time the program says something more (it says when a save ends,
  // and what its window shows after an import or a merge wrote the file).
  bool waitForSaved(const std::function<bool(const Archive&)>& holds, int ms = journeyPatience()) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
      const qsizetype heard = said().size();
      if (const std::optional<Archive> saved = savedLibrary(); saved && holds(*saved)) return true;
      if (timer.elapsed() > ms || !running()) return false;
      if (!waitUntil([&] { return said().size() > heard; }, static_cast<int>(ms - timer.elapsed()))) return false;
    }
  }

  // ---- the program ----

  // `logging` adds rules for more of the program's categories.
  void launchProgram(const QString& logging = {}) {
    launch(logging.isEmpty() ? kJourneyLogging : kJourneyLogging + u';' + logging);
    running_ = true;
  }

  bool running() const { return program && program->state() == QProcess::Running; }

  // Ctrl+Q: the program saves and ends with status 0.
  // A gathered workspace left unsaved asks whether to keep it: Return keeps
  // it, as its default button says.
  void quitWithKeys() {
    ASSERT_TRUE(step(QStringLiteral("Ctrl+Q")));
    listenFromNow();
    running_ = false;
    ASSERT_TRUE(key(QStringLiteral("ctrl+q")));
    if (const std::optional<QRegularExpressionMatch> question = waitForKeepWorkspaceQuestion(slowed(3000))) {
      ASSERT_TRUE(answerWithTheDefault(*question));
    }
    expectCleanEnd();
  }

  // The keep-workspace question once it says where its name field is (on
  // the screen).
  std::optional<QRegularExpressionMatch> waitForKeepWorkspaceQuestion(int ms = journeyPatience()) {
    return waitForLog(QStringLiteral("keep-workspace question: name at (\\d+),(\\d+), .*"), ms);
  }

  // Its name field clicked, as a person gives it the keyboard (no window
  // manager does), then Return: the default button keeps the workspace.
  bool answerWithTheDefault(const QRegularExpressionMatch& question) {
    return click(QPoint(question.captured(1).toInt(), question.captured(2).toInt())) && key(QStringLiteral("Return"));
  }

  // SIGTERM, as a session's end sends it: the same clean end.
  void quitWithSigterm() {
    ASSERT_TRUE(step(QStringLiteral("SIGTERM")));
    running_ = false;
    program->terminate();
    expectCleanEnd();
  }

  // The program ends by `cause` (its display going away, a signal) as the
  // step `name`, with status 0.
  void endBy(const QString& name, const std::function<void()>& cause) {
    ASSERT_TRUE(step(name));
    running_ = false;
    cause();
    expectCleanEnd();
  }

  // The program killed outright (SIGKILL, as a crash or the out-of-memory
  // killer ends it), its end awaited: nothing of it runs after.
  bool killOutright() {
    running_ = false;
    return ::kill(pid_t(program->processId()), SIGKILL) == 0 && program->waitForFinished(journeyPatience());
  }

  // ---- steps ----

  // Starts the next step, first checking the one before it. Prints the step
  // so a run's log shows the way it went.
  bool step(const QString& name) {
    const bool fine = healthy();
    steps_.push_back(name);
    std::printf("[ journey  ] step %zu: %s\n", steps_.size(), qUtf8Printable(name));
    std::fflush(stdout);
    return fine;
  }

  // Leaves out the current step's check, saying why: for an outcome that
  // waits on a fault being mended. The journey goes on another way.
  void skipStep(const QString& why) {
    std::printf("[ journey  ] step %zu skipped: %s\n", steps_.size(), qUtf8Printable(why));
    std::fflush(stdout);
    RecordProperty(QStringLiteral("skipped_step_%1").arg(steps_.size()).toStdString(), why.toStdString());
  }

  std::size_t stepCount() const { return steps_.size(); }

  // "journey X, step N "..."", for failure messages.
  std::string where() const {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return QStringLiteral("journey %1.%2, step %3 \"%4\"")
        .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()))
        .arg(steps_.size())
        .arg(steps_.empty() ? QString() : steps_.back())
        .toStdString();
  }

  // Whether the program runs when it should and no sanitizer spoke; a
  // failure is added otherwise, once.
  bool healthy() {
    if (reported_) return false;
    QString report = sanitizerReport();
    // VELMORA_JOURNEY_KEEP_REPORTS names a folder: the reports are copied
    // there at the end, and only the program's end fails the journey (a long
    // ThreadSanitizer run gathers every report in one go).
    if (!qEnvironmentVariableIsEmpty("VELMORA_JOURNEY_KEEP_REPORTS")) report.clear();
    if (!report.isEmpty()) {
      reported_ = true;
      // The rest of the report, its stack, follows; a halting sanitizer ends
      // the program after it.
      if (program && program->state() == QProcess::Running) program->waitForFinished(15000);
      report = sanitizerReport();
      ADD_FAILURE() << "a sanitizer report during " << where() << ":\n" << report.toStdString();
      return false;
    }
    if (running_ && !running()) {
      reported_ = true;
      ADD_FAILURE() << "the program ended during " << where() << " ("
                    << (program->exitStatus() == QProcess::CrashExit ? "crashed" : "exited") << ", code "
                    << program->exitCode() << "): " << describe();
      return false;
    }
    return true;
  }

  // Everything the sanitizers wrote so far: their files, and what they said
  // on the program's error channel (UndefinedBehaviorSanitizer beside
  // AddressSanitizer writes there whatever its options say).
  QString sanitizerReport() {
    QString report;
    QDirIterator files(home.filePath(QStringLiteral("sanitizer")), QDir::Files);
    while (files.hasNext()) {
      QFile file(files.next());
      if (!file.open(QIODevice::ReadOnly)) continue;
      const QString text = QString::fromUtf8(file.readAll());
      report += files.fileName().startsWith(QStringLiteral("valgrind")) ? memcheckErrors(text) : text;
    }
    if (!program) return report;
    static const QRegularExpression spoke(
        QStringLiteral("^.*(runtime error: |ERROR: AddressSanitizer|ERROR: LeakSanitizer|WARNING: ThreadSanitizer|"
                       "ThreadSanitizer: reported)"),
        QRegularExpression::MultilineOption);
    if (const QRegularExpressionMatch first = spoke.match(said()); first.hasMatch())
      report += said().mid(first.capturedStart(), 20000);
    return report;
  }

  // The errors of a valgrind log (its header and summary always come). An
  // error whose every frame is unknown code is the script engine's generated
  // code, which memcheck cannot follow.
  static QString memcheckErrors(const QString& log) {
    static const QRegularExpression error(
        QStringLiteral("^==\\d+== (Invalid (read|write|free)|Conditional jump|Use of uninitialised|Mismatched free|"
                       "Source and destination overlap|Syscall param|Jump to the invalid|Process terminating)"));
    static const QRegularExpression frame(QStringLiteral("^==\\d+==    (at|by) 0x[0-9A-F]+: (.*)$"));
    static const QRegularExpression blank(QStringLiteral("^==\\d+== $"));
    QString errors;
    QStringList block;
    bool known = false;
    const auto flush = [&] {
      if (!block.isEmpty() && known) errors += block.join(u'\n') + u'\n';
      block.clear();
      known = false;
    };
    for (const QString& line : log.split(u'\n')) {
      if (error.match(line).hasMatch()) {
        flush();
        block << line;
      } else if (!block.isEmpty()) {
        block << line;
        if (const QRegularExpressionMatch found = frame.match(line); found.hasMatch() && found.captured(2) != u"???")
          known = true;
        if (blank.match(line).hasMatch()) flush();
      }
    }
    flush();
    return errors.left(20000);
  }

  // ---- what the program says ----

  // Forgets what was said so far: the next wait looks only at what follows.
  void listenFromNow() { program->listenFromNow(); }

  // Waits until a line said after the mark matches `pattern` (the line's
  // part after the category), and moves the mark past it.
  std::optional<QRegularExpressionMatch> waitForLog(const QString& pattern, int ms = journeyPatience()) {
    return program->waitForLine(QStringLiteral("velmora\\.[a-z.]+: ") + pattern, ms);
  }

  // Waits until the editor took the keyboard after the mark (for editing or
  // reading): the keys typed next reach the writing.
  bool waitForEditorKeyboard(int ms = journeyPatience()) {
    return waitForLog(QStringLiteral("editor took the keyboard for (editing|reading)"), ms).has_value();
  }

  // Waits until `holds` answers true, hearing the program and serving this
  // test's events meanwhile; false once the patience ran out or the program
  // ended.
  bool waitUntil(const std::function<bool()>& holds, int ms = journeyPatience()) {
    return program->waitUntil(holds, ms);
  }

  // The last "window shows" line: which page and writing the window shows.
  QString windowShows() {
    const QString& heard = said();
    const qsizetype at = heard.lastIndexOf(QStringLiteral("velmora.window: window shows "));
    if (at < 0) return {};
    const qsizetype end = heard.indexOf(u'\n', at);
    return heard.mid(at + 29, end < 0 ? -1 : end - at - 29);
  }

  // Waits until the window shows what `pattern` matches whole.
  bool waitUntilShows(const QString& pattern, int ms = journeyPatience()) {
    const QRegularExpression shows(QStringLiteral("^") + pattern + QStringLiteral("$"));
    return waitUntil([&] { return shows.match(windowShows()).hasMatch(); }, ms);
  }

  // The thought the window shows, or none.
  std::optional<QString> shownThought() {
    const QRegularExpressionMatch shown =
        QRegularExpression(QStringLiteral("^Thought t:([^ ]+) ")).match(windowShows());
    return shown.hasMatch() ? std::optional<QString>(shown.captured(1)) : std::nullopt;
  }

  // Ctrl+N, and the new thought shows with the keyboard; its id.
  std::optional<QString> newThought() {
    const std::optional<QString> before = shownThought();
    listenFromNow();
    if (!key(QStringLiteral("ctrl+n"))) return std::nullopt;
    if (!waitUntilShows(
            QStringLiteral("Thought t:(?!%1 )\\S+ \"Untitled thought\"").arg(before.value_or(QStringLiteral("none")))))
      return std::nullopt;
    if (!waitForEditorKeyboard()) return std::nullopt;
    return shownThought();
  }

  // Clicks the sidebar row named `name` (see sidebarRow); false when the
  // program never said where it is or the click failed.
  bool clickSidebarRow(const QString& name) {
    const std::optional<QPoint> row = sidebarRow(name);
    return row && click(*row);
  }

  // Where the program last said a sidebar row named `name` (its object
  // name, such as "thought-<id>", or its title) shows, on the screen.
  std::optional<QPoint> sidebarRow(const QString& name, int ms = journeyPatience()) {
    const QRegularExpression row(
        QStringLiteral("sidebar row (?:%1 \"[^\"]*\"|[^ ]+ \"%1\") at (\\d+),(\\d+) in the window")
            .arg(QRegularExpression::escape(name)));
    std::optional<QPoint> place;
    waitUntil(
        [&] {
          QRegularExpressionMatch last;
          for (auto it = row.globalMatch(said()); it.hasNext();) last = it.next();
          const std::optional<QPoint> origin = last.hasMatch() ? windowOrigin() : std::nullopt;
          if (origin) place = *origin + QPoint(last.captured(1).toInt(), last.captured(2).toInt());
          return place.has_value();
        },
        ms);
    return place;
  }

  // Waits until the program says where a control matching `pattern` shows,
  // after the mark; the last place it said once the screen stopped
  // changing (its layout settled, as a person waits for before clicking).
  std::optional<QPoint> waitForPlace(const QString& pattern, int ms = journeyPatience()) {
    if (!waitForLog(pattern + QStringLiteral(" in the window"), ms)) return std::nullopt;
    stillScreen(ms);
    return lastPlaceSaid(pattern);
  }

  // Moves the pointer down the page and back up, as a person looks for a
  // line, until the program says the handle of `block` shows (it says a
  // place once, and again for a block hovered after another); that place.
  std::optional<QPoint> hoverUntilHandle(const QString& block) {
    const std::optional<QPoint> origin = windowOrigin();
    if (!origin) return std::nullopt;
    const QString handle = QStringLiteral("gutter handle of %1 at (\\d+),(\\d+)").arg(block);
    listenFromNow();
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i <= 60; ++i) {
        const int y = pass == 0 ? 40 + 12 * i : 760 - 12 * i;
        if (!xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(origin->x() + 700),
                      QString::number(origin->y() + y)}))
          return std::nullopt;
        if (waitForLog(handle + QStringLiteral(" in the window"), slowed(150))) {
          stillScreen(journeyPatience());
          return lastPlaceSaid(handle);
        }
      }
    }
    return std::nullopt;
  }

  // The focused thought's blocks in a saved library.
  static std::vector<Block> focusedBlocks(const Archive& saved) {
    return saved.session.focused ? content(saved.collection, *saved.session.focused) : std::vector<Block>{};
  }

  // ---- input ----

  bool click(QPoint at, int button = 1) {
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                    QString::number(at.y()), QStringLiteral("click"), QString::number(button)});
  }

  // Keys typed one after another: each name as xdotool knows it.
  bool keys(const QStringList& names) {
    return xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + names);
  }

  // Opens a menu of the window's bar with the keyboard (Alt, then Right to
  // it, Down into it) and chooses `item`.
  bool chooseMenuItem(int menuIndex, const QString& item) {
    listenFromNow();
    if (!key(QStringLiteral("alt")) || !waitForLog(QStringLiteral("menu bar item \"[^\"]*\" active"), slowed(2500)))
      return false;
    QStringList toMenu;
    for (int i = 0; i < menuIndex; ++i) toMenu << QStringLiteral("Right");
    toMenu << QStringLiteral("Down");
    return keys(toMenu) && chooseInMenu(item, false);
  }

  // In a menu just opened, walks down with the keys until `item` is active,
  // then chooses it. `press` presses Down first (a context menu opens with
  // nothing active; a bar's menu opened by Down has its first item active).
  // A disabled item is passed over without a word: Down again after a
  // while; the menu wraps, so an item missed on a busy machine comes round.
  bool chooseInMenu(const QString& item, bool press = true) {
    if (press) {
      listenFromNow();
      if (!key(QStringLiteral("Down"))) return false;
    }
    QStringList seen;
    for (int tries = 0; tries < 40; ++tries) {
      const std::optional<QRegularExpressionMatch> active =
          waitForLog(QStringLiteral("menu item \"(.*)\" active"), slowed(2500));
      if (active && active->captured(1) == item) return key(QStringLiteral("Return"));
      // Round the whole menu twice without it: it has no such item.
      if (active && seen.count(active->captured(1)) >= 2) return false;
      if (active) seen << active->captured(1);
      if (!running() || !key(QStringLiteral("Down"))) return false;
    }
    return false;
  }

  // Brings the keyboard to the program's window titled `title` (a dialog
  // of its own), once it shows.
  bool focusWindowNamed(const QString& title) {
    return xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"), QStringLiteral("^%1$").arg(QRegularExpression::escape(title)),
                    QStringLiteral("windowfocus"), QStringLiteral("--sync")});
  }

  // A person's pace between keys or gestures, serving this test's events
  // meanwhile. Never a wait for an outcome: those wait on the program's log,
  // the saved library or the screen.
  void settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      if (program && program->running()) {
        program->waitForReadyRead(20);
        program->said();
      }
    }
  }

  // Puts `bytes` on the X clipboard as `type` (xclip keeps serving it in the
  // background) and waits until the clipboard offers it.
  bool offerClipboard(const QString& type, const QByteArray& bytes) {
    const QString offered = home.filePath(QStringLiteral("offered-%1").arg(++offers_));
    QFile file(offered);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return false;
    file.close();
    if (!display.run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                               QStringLiteral("-t"), type, QStringLiteral("-i"), offered}))
      return false;
    return waitForClipboardOffering(type);
  }

private:
  void expectCleanEnd() {
    const bool ended = program->waitForEnd(journeyPatience());
    ASSERT_TRUE(ended) << "the program did not end at " << where() << ": " << describe();
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << where() << ": " << describe();
    EXPECT_EQ(program->exitCode(), 0) << where() << ": " << describe();
    healthy();
  }

  void keepReports() {
    const QByteArray folder = qgetenv("VELMORA_JOURNEY_KEEP_REPORTS");
    if (folder.isEmpty()) return;
    const QString kept =
        QDir(QString::fromLocal8Bit(folder)).filePath(QString::number(QCoreApplication::applicationPid()));
    const QStringList missed = keepFiles(home.filePath(QStringLiteral("sanitizer")), kept);
    EXPECT_TRUE(missed.isEmpty()) << "reports not kept in " << kept.toStdString() << ": "
                                  << missed.join(QStringLiteral(", ")).toStdString();
    QFile spoken(QDir(kept).filePath(QStringLiteral("program-said.txt")));
    if (program && spoken.open(QIODevice::WriteOnly)) spoken.write(said().toUtf8());
  }

  void keepFailureScreenshot() {
    const QByteArray folder = qgetenv("VELMORA_JOURNEY_SCREENSHOTS");
    if (folder.isEmpty()) return;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    display.screenshot().save(
        QDir(QString::fromLocal8Bit(folder))
            .filePath(QStringLiteral("%1.%2.png")
                          .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()))));
  }

  std::vector<QString> steps_;
  bool running_ = false;
  bool reported_ = false;
  int offers_ = 0;
};

// A journey on a desktop with a window manager (openbox) running, as a
// person's desktop has one.
class WindowManagerJourney : public Journey {
protected:
  void SetUp() override {
    Journey::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!XDisplay::hasWindowManager()) GTEST_SKIP() << "openbox is not installed (scripts/setup.sh installs it)";
    ASSERT_TRUE(display.startWindowManager()) << "the window manager did not start";
  }
};

} // namespace velmora::testing
