// Two computers syncing through the project's own service: velmora-sync-
// service runs as a program on a free loopback port with a data folder of
// the test's, and two copies of the real program, each with a home and an X
// display of its own, are pointed at it with VELMORA_SYNC_SERVICE_URL. Both
// sign in on the Account page with the code the service wrote to its log;
// words typed on one appear on the other; with the service stopped both
// change the same paragraph, and once it runs again the conflict is
// reviewed and resolved on one and settles on both; an image pasted on one
// arrives, file and all, on the other; and after another restart of the
// service a last edit still travels: it kept the accounts, tokens, rows and
// files it was given.
//
// The programs run in child processes: this test binary through the
// program's own entry with the sync screens mounted as main() mounts them,
// the service from the environment, and a credential store in memory that
// stands in for the keyring (the children have no session bus). Each child
// says where its controls are and what its library holds; the parent does
// all the clicking and typing with the X tools.
//
// Skipped where Xvfb or the X tools are not installed.
// VELMORA_SYNC_SERVICE_SCREENSHOTS names a folder to keep both screens in
// once the image arrived ("first.png", "second.png").
#include "tests/Velmora/shell/ProgramChild.h"
#include "tests/Velmora/sync-account-program/SyncAccountScreenReports.h"

#include "Velmora/editor/BlockTextView.h"
#include "Velmora/library/views/SearchPalette.h"
#include "Velmora/shell/MainWindow.h"
#include "Velmora/shell/ProgramEntry.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/LibraryOpening.h"
#include "Velmora/store/SavePipeline.h"
#include "Velmora/sync/SyncController.h"
#include "Velmora/sync/SyncCredentialStore.h"
#include "Velmora/sync/SyncServiceAddress.h"

#include "core/model/ContentReplacement.h"
#include "core/storage/LibraryDisk.h"
#include "core/storage/WritingAssetStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTextCursor>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace velmora {
namespace {

constexpr auto kChild = "VELMORA_SYNC_SERVICE_PROGRAM_CHILD";
const QString kBlock = QStringLiteral("8E1D5C3A-2B4F-4A6E-9C8D-7F0A1B2C3D4E");
constexpr int kPatience = 90'000;

// ---- the child: the program's own entry, the service from the environment ----
//
// Besides the Account page (SyncAccountScreenReports.h) it says "opened",
// "status: <sync status>", "writing X Y" (a point in the first line of the
// writing, each time it comes into sight), "text: <the paragraph's text>"
// as the library holds it, "held: <text>" once that text is saved and
// handed to sync while the service can't be reached, "search-ready" when
// the search palette lists results, and "image <asset id> here" once an
// image block's file is on this computer.
void reportLibrary(ShellApplication& shell, testing::AccountChildReports& reports) {
  AppStore* store = shell.store();
  SyncController* sync = shell.syncController();
  if (!store || !sync || !shell.window()) return;
  const Block* block = store->archive().collection.blocks.find(kBlock);
  if (block) reports.say(QStringLiteral("text: ") + block->text);
  const SavePipeline& saving = store->saving();
  const bool handedOver = !saving.needsSave() && !saving.isSaving() && !saving.scheduled() && store->archive().sync &&
                          store->archive().sync->pending.empty();
  if (block && handedOver && sync->status() == QStringLiteral("Offline · saved on this computer"))
    reports.say(QStringLiteral("held: ") + block->text);
  bool writing = false;
  for (BlockTextView* view : shell.window()->findChildren<BlockTextView*>()) {
    if (!view->isVisible() || view->width() < 100 || !view->toPlainText().contains(QStringLiteral("The first line")))
      continue;
    // The middle of the first line: the caret lands in the paragraph.
    QTextCursor start(view->document());
    start.movePosition(QTextCursor::Start);
    reports.place(QStringLiteral("writing"), view->viewport(),
                  QPoint(view->viewport()->rect().center().x(), view->cursorRect(start).center().y()));
    writing = true;
  }
  if (!writing) reports.forget(QStringLiteral("writing"));
  for (SearchPalette* palette : shell.window()->findChildren<SearchPalette*>())
    if (palette->isVisible() && !palette->stale() && !palette->results().empty())
      reports.say(QStringLiteral("search-ready"));
  const WritingAssetStore attachments(QDir(LibraryOpening::defaultFolder()).filePath(QStringLiteral("Attachments")));
  store->archive().collection.blocks.forEach([&](const QString&, const Block& each) {
    if (each.kind == BlockKind::image && each.media && each.media->assetID && attachments.contains(*each.media))
      reports.say(QStringLiteral("image %1 here").arg(*each.media->assetID));
  });
}

TEST(SyncServiceProgramChild, Runs) {
  if (qEnvironmentVariable(kChild).isEmpty()) GTEST_SKIP() << "run by the test below";
  static int argc = 1;
  static char name[] = "velmora";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  auto credentials = std::make_shared<MemorySyncCredentialStore>();
  testing::AccountChildReports reports;
  QTimer watch;
  const int code = runProgram(
      [&](ShellApplication& shell) {
        QObject::connect(&shell, &ShellApplication::opened, &shell, [&] {
          SyncController* sync = shell.syncController();
          // Every change of the status is said, so a wait from a mark sees it.
          QObject::connect(sync, &SyncController::changed, &shell, [sync, last = QString()]() mutable {
            if (sync->status() == last) return;
            last = sync->status();
            testing::childSay(QStringLiteral("status: ") + last);
          });
          reports.say(QStringLiteral("opened"));
          QObject::connect(&watch, &QTimer::timeout, &shell, [&] {
            testing::reportAccountScreens(shell, reports);
            reportLibrary(shell, reports);
          });
          watch.start(100);
        });
      },
      {}, SyncServiceSetup{std::nullopt, credentials});
  std::fflush(stdout);
  std::_Exit(code);
}

// ---- the parent ----

// The start of the line a process says next: a wait from it looks at the
// lines said after it, in any order.
qsizetype nextLineAt(testing::ProgramUnderTest& process) {
  return process.said().lastIndexOf(QLatin1Char('\n')) + 1;
}

// A line said after `from` matching `pattern`, once said within `ms`.
std::optional<QRegularExpressionMatch> lineSaidAfter(testing::ProgramUnderTest& process, qsizetype from,
                                                     const QString& pattern, int ms) {
  process.listenFrom(from);
  return process.waitForLine(pattern, testing::slowed(ms));
}

// One computer: a display, a home and the program running there.
struct Computer {
  testing::XDisplay display;
  QTemporaryDir home;
  testing::ProgramUnderTest program{testing::ProgramUnderTest::Lines::output};

  bool start(const QString& service) {
    if (!display.start() || !home.isValid()) return false;
    testing::makeProgramFolders(home);
    QProcessEnvironment environment = testing::programChildEnvironment(display.name(), home);
    environment.insert(QString::fromLatin1(kChild), QStringLiteral("1"));
    environment.insert(QString::fromLatin1(kSyncServiceVariable), service);
    return program.launch(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--gtest_filter=SyncServiceProgramChild.Runs")}, environment);
  }

  // `from`: a mark(), to wait for a line said after it.
  std::optional<QRegularExpressionMatch> waitFor(const QString& pattern, int ms = kPatience, qsizetype from = 0) {
    return lineSaidAfter(program, from, pattern, ms);
  }
  qsizetype mark() { return nextLineAt(program); }
  // The last line said that begins with `prefix`.
  QString last(const QString& prefix) {
    QString found;
    for (const QString& line : program.said().split(QLatin1Char('\n')))
      if (line.startsWith(prefix)) found = line;
    return found;
  }
  bool tool(const QStringList& arguments) { return display.run(QStringLiteral("xdotool"), arguments).has_value(); }
  bool key(const QString& keys) { return tool({QStringLiteral("key"), keys}); }
  bool type(const QString& text) {
    return tool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
  }
  bool focus() {
    return tool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--name"), QStringLiteral("^Velmora$"), QStringLiteral("windowfocus"),
                 QStringLiteral("--sync")});
  }
  // Clicks where the child last placed `name`; a failure says which part
  // of it failed.
  bool click(const QString& name) {
    std::optional<QRegularExpressionMatch> placed;
    const QRegularExpression expression(QStringLiteral("^") + name + QStringLiteral(" (\\d+) (\\d+)$"));
    if (!waitFor(name + QStringLiteral(" (\\d+) (\\d+)"))) {
      std::fprintf(stderr, "click: the child never placed \"%s\"\n", qPrintable(name));
      return false;
    }
    for (const QString& line : program.said().split(QLatin1Char('\n')))
      if (auto match = expression.match(line); match.hasMatch()) placed = match;
    if (placed && tool({QStringLiteral("mousemove"), QStringLiteral("--sync"), placed->captured(1), placed->captured(2),
                        QStringLiteral("click"), QStringLiteral("1")}))
      return true;
    std::fprintf(stderr, "click: xdotool failed to click \"%s\"\n", qPrintable(name));
    return false;
  }
  std::string describe() { return program.report(); }
};

class SyncServiceProgram : public ::testing::Test {
protected:
  void SetUp() override {
    testing::widgetApplication();
    if (const std::optional<QString> missing = testing::XDisplay::missingTool())
      GTEST_SKIP() << missing->toStdString() << " is not installed (scripts/setup.sh installs it)";
    ASSERT_TRUE(QFileInfo(QStringLiteral(VELMORA_SYNC_SERVICE_PROGRAM)).isExecutable());
    ASSERT_TRUE(data.isValid());
    // A free port, kept for every start of the service.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    port = probe.serverPort();
    probe.close();
  }

  void TearDown() override { stopService(); }

  bool startService() {
    service = std::make_unique<testing::ProgramUnderTest>(testing::ProgramUnderTest::Lines::output);
    service->setProcessChannelMode(QProcess::MergedChannels);
    return service->launch(QStringLiteral(VELMORA_SYNC_SERVICE_PROGRAM),
                           {data.path(), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port)},
                           QProcessEnvironment::systemEnvironment()) &&
           lineSaidAfter(
               *service, 0,
               QStringLiteral(".* Point Velmora at it with VELMORA_SYNC_SERVICE_URL=http://127\\.0\\.0\\.1:\\d+"),
               30'000);
  }
  void stopService() {
    if (!service || service->state() == QProcess::NotRunning) return;
    if (!service->terminateAndWait(10'000)) service->kill();
    service->waitForFinished(5000);
  }
  QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

  // The first computer's library: one thought, focused, never synced.
  void writeFirstLibrary() {
    Archive archive;
    archive.session.focused =
        addThought(archive.collection, QStringLiteral("Field notes"),
                   {Block::make(kBlock, BlockKind::paragraph, QStringLiteral("The first line."))}, Timestamp{1000.0});
    LibraryDisk disk;
    ASSERT_TRUE(disk.write(archive, first.home.filePath(QStringLiteral("data/Orvane/collection.sqlite"))).has_value());
  }

  // Settings → Account → e-mail, the code from the service's log, and
  // connecting the library.
  void signIn(Computer& computer) {
    ASSERT_TRUE(computer.waitFor(QStringLiteral("opened"))) << computer.describe();
    ASSERT_TRUE(computer.focus());
    ASSERT_TRUE(computer.key(QStringLiteral("ctrl+comma")));
    ASSERT_TRUE(computer.click(QStringLiteral("tab-account"))) << computer.describe();
    ASSERT_TRUE(computer.click(QStringLiteral("use-email"))) << computer.describe();
    ASSERT_TRUE(computer.click(QStringLiteral("email"))) << computer.describe();
    const qsizetype before = nextLineAt(*service);
    ASSERT_TRUE(computer.type(QStringLiteral("writer@example.com")));
    ASSERT_TRUE(computer.key(QStringLiteral("Return")));
    const auto code = lineSaidAfter(*service, before,
                                    QStringLiteral(".* Sign-in code for writer@example\\.com: (\\d{6}) .*"), kPatience);
    ASSERT_TRUE(code) << serviceLog();
    ASSERT_TRUE(computer.click(QStringLiteral("code"))) << computer.describe();
    ASSERT_TRUE(computer.type(code->captured(1)));
    ASSERT_TRUE(computer.key(QStringLiteral("Return")));
    ASSERT_TRUE(computer.click(QStringLiteral("connect"))) << computer.describe() << serviceLog();
    ASSERT_TRUE(computer.waitFor(QStringLiteral("signed-in writer@example.com"))) << computer.describe();
  }

  // Back from the settings to the writing.
  void backToWriting(Computer& computer) {
    const qsizetype mark = computer.mark();
    ASSERT_TRUE(computer.focus());
    ASSERT_TRUE(computer.key(QStringLiteral("ctrl+bracketleft")));
    ASSERT_TRUE(computer.waitFor(QStringLiteral("writing \\d+ \\d+"), kPatience, mark)) << computer.describe();
  }

  // Clicks into the paragraph and puts the caret at its end.
  void atEndOfParagraph(Computer& computer) {
    ASSERT_TRUE(computer.focus());
    ASSERT_TRUE(computer.click(QStringLiteral("writing"))) << computer.describe();
    ASSERT_TRUE(computer.key(QStringLiteral("End")));
  }

  QTemporaryDir data;
  quint16 port = 0;
  std::unique_ptr<testing::ProgramUnderTest> service;
  // What the service said, for a failure message.
  std::string serviceLog() { return service ? service->report() : std::string("not started"); }
  Computer first;
  Computer second;
};

TEST_F(SyncServiceProgram, TwoComputersSyncTypingAConflictAndAnImageThroughTheServiceAcrossRestarts) {
  ASSERT_TRUE(startService()) << serviceLog();
  ASSERT_NO_FATAL_FAILURE(writeFirstLibrary());
  ASSERT_TRUE(first.start(address()));
  ASSERT_TRUE(second.start(address()));

  // Both sign in; the second, new, takes the first one's library.
  ASSERT_NO_FATAL_FAILURE(signIn(first));
  ASSERT_TRUE(first.waitFor(QStringLiteral("status: Up to date"))) << first.describe();
  ASSERT_NO_FATAL_FAILURE(backToWriting(first));
  ASSERT_NO_FATAL_FAILURE(signIn(second));
  ASSERT_TRUE(second.waitFor(QStringLiteral("text: The first line\\."))) << second.describe();
  ASSERT_TRUE(second.waitFor(QStringLiteral("status: Up to date"))) << second.describe();

  // The second opens the thought through the search palette.
  ASSERT_TRUE(second.focus());
  ASSERT_TRUE(second.key(QStringLiteral("ctrl+k")));
  ASSERT_TRUE(second.type(QStringLiteral("Field notes")));
  ASSERT_TRUE(second.waitFor(QStringLiteral("search-ready"))) << second.describe();
  ASSERT_TRUE(second.key(QStringLiteral("Return")));
  ASSERT_TRUE(second.waitFor(QStringLiteral("writing \\d+ \\d+"))) << second.describe();

  // Typed on the first, seen on the second.
  ASSERT_NO_FATAL_FAILURE(atEndOfParagraph(first));
  ASSERT_TRUE(first.type(QStringLiteral(" Typed on one.")));
  ASSERT_TRUE(second.waitFor(QStringLiteral("text: The first line\\. Typed on one\\."))) << second.describe();

  // The service stops; both change the paragraph, each keeping its change.
  stopService();
  ASSERT_NO_FATAL_FAILURE(atEndOfParagraph(first));
  ASSERT_TRUE(first.type(QStringLiteral(" Alpha")));
  ASSERT_NO_FATAL_FAILURE(atEndOfParagraph(second));
  ASSERT_TRUE(second.type(QStringLiteral(" Beta")));
  ASSERT_TRUE(first.waitFor(QStringLiteral("held: The first line\\. Typed on one\\. Alpha"))) << first.describe();
  ASSERT_TRUE(second.waitFor(QStringLiteral("held: The first line\\. Typed on one\\. Beta"))) << second.describe();

  // It runs again: the two versions meet and wait for review on both.
  ASSERT_TRUE(startService()) << serviceLog();
  ASSERT_TRUE(first.waitFor(QStringLiteral("status: 1 edit to review"))) << first.describe();
  ASSERT_TRUE(second.waitFor(QStringLiteral("status: 1 edit to review"))) << second.describe();
  ASSERT_TRUE(first.focus());
  ASSERT_TRUE(first.key(QStringLiteral("ctrl+comma")));
  ASSERT_TRUE(first.click(QStringLiteral("review"))) << first.describe();
  ASSERT_TRUE(first.waitFor(QStringLiteral("sheet 2"))) << first.describe();
  ASSERT_TRUE(first.click(QStringLiteral("version-0"))) << first.describe();
  const qsizetype firstMark = first.mark();
  const qsizetype secondMark = second.mark();
  ASSERT_TRUE(first.click(QStringLiteral("keep-selected"))) << first.describe();
  ASSERT_TRUE(first.waitFor(QStringLiteral("status: Up to date"), kPatience, firstMark)) << first.describe();
  ASSERT_TRUE(second.waitFor(QStringLiteral("status: Up to date"), kPatience, secondMark)) << second.describe();
  ASSERT_TRUE(first.key(QStringLiteral("Escape"))) << "the sheet closes";
  ASSERT_TRUE(first.waitFor(QStringLiteral("sheet closed"))) << first.describe();
  ASSERT_NO_FATAL_FAILURE(backToWriting(first));
  // Both hold the one version kept.
  const QString kept = first.last(QStringLiteral("text: "));
  EXPECT_TRUE(kept == QStringLiteral("text: The first line. Typed on one. Alpha") ||
              kept == QStringLiteral("text: The first line. Typed on one. Beta"))
      << kept.toStdString();
  const QString settled = QRegularExpression::escape(kept);
  ASSERT_TRUE(second.waitFor(settled)) << second.describe();
  EXPECT_EQ(second.last(QStringLiteral("text: ")), kept);

  // An image pasted on the first arrives with its file on the second.
  const QString picture = first.home.filePath(QStringLiteral("picture.png"));
  QImage image(96, 64, QImage::Format_RGB32);
  image.fill(QColor(30, 120, 200));
  ASSERT_TRUE(image.save(picture));
  ASSERT_TRUE(first.display.run(QStringLiteral("xclip"),
                                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                 QStringLiteral("image/png"), QStringLiteral("-i"), picture}));
  ASSERT_NO_FATAL_FAILURE(atEndOfParagraph(first));
  ASSERT_TRUE(first.key(QStringLiteral("ctrl+End")));
  ASSERT_TRUE(first.key(QStringLiteral("Return")));
  QElapsedTimer offered;
  offered.start();
  while (offered.elapsed() < 10'000) {
    const auto targets = first.display.run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                                     QStringLiteral("clipboard"), QStringLiteral("-t"),
                                                                     QStringLiteral("TARGETS")});
    if (targets && targets->contains("image/png")) break;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  ASSERT_TRUE(first.key(QStringLiteral("ctrl+v")));
  const auto pasted = first.waitFor(QStringLiteral("image ([0-9a-f]{64}) here"));
  ASSERT_TRUE(pasted) << first.describe();
  ASSERT_TRUE(second.waitFor(QStringLiteral("image ") + pasted->captured(1) + QStringLiteral(" here"), 2 * kPatience))
      << second.describe();
  // And the second shows it: the picture's blue is on its screen.
  const auto shows = [](const QImage& screen) {
    int blue = 0;
    for (int y = 0; y < screen.height(); y += 2)
      for (int x = 0; x < screen.width(); x += 2) {
        const QRgb pixel = screen.pixel(x, y);
        blue +=
            std::abs(qRed(pixel) - 30) < 10 && std::abs(qGreen(pixel) - 120) < 10 && std::abs(qBlue(pixel) - 200) < 10;
      }
    return blue > 200;
  };
  QElapsedTimer showing;
  showing.start();
  while (!shows(second.display.screenshot()) && showing.elapsed() < kPatience)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
  EXPECT_TRUE(shows(second.display.screenshot())) << "the second still waits for the file";
  if (const QString folder = qEnvironmentVariable("VELMORA_SYNC_SERVICE_SCREENSHOTS"); !folder.isEmpty()) {
    first.display.screenshot().save(QDir(folder).filePath(QStringLiteral("first.png")));
    second.display.screenshot().save(QDir(folder).filePath(QStringLiteral("second.png")));
  }

  // Another restart: the service kept what it was given, and a last edit
  // on the second still reaches the first.
  stopService();
  ASSERT_TRUE(startService()) << serviceLog();
  ASSERT_NO_FATAL_FAILURE(atEndOfParagraph(second));
  ASSERT_TRUE(second.type(QStringLiteral(" After the restart.")));
  ASSERT_TRUE(first.waitFor(settled + QStringLiteral(" After the restart\\.")))
      << first.describe() << second.describe();
  QDir accounts(data.filePath(QStringLiteral("assets")));
  const QStringList accountFolders = accounts.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  ASSERT_EQ(accountFolders.size(), 1);
  EXPECT_TRUE(QFileInfo(accounts.filePath(accountFolders[0] + u'/' + pasted->captured(1))).isFile());

  // Both quit as usual.
  for (Computer* computer : {&first, &second}) {
    ASSERT_TRUE(computer->focus());
    ASSERT_TRUE(computer->key(QStringLiteral("ctrl+q")));
    ASSERT_TRUE(computer->program.waitForEnd(testing::slowed(30'000))) << computer->describe();
    EXPECT_EQ(computer->program.exitCode(), 0);
  }
  EXPECT_EQ(service->state(), QProcess::Running) << "the service never fell over";
}

} // namespace
} // namespace velmora
