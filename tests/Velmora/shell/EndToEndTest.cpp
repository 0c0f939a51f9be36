// The real program on an X display of the test's own, driven from outside
// the process as a user drives it: "Start writing", typing "Hello world",
// Return and "Second line" as X key events, Ctrl+Q; then the library file
// holds two paragraphs with that writing, and the program, started again,
// shows it in its editor (read back through the X clipboard).
//
// A second run types Markdown shortcuts ("# ", "- ", "[] "), undoes and
// redoes with Ctrl+Z and Ctrl+Shift+Z, and finds a heading, a bullet and a
// to-do in the library file after a restart.
//
// Skipped where Xvfb or the X tools are not installed (the set-up script
// installs them). VELMORA_E2E_SCREENSHOT and VELMORA_E2E_INPUT_SCREENSHOT
// name files to keep the screenshots of the restarted program in.
#include "ShellTestSupport.h"
#include "XDisplay.h"

#include "Velmora/store/LibraryOpening.h"

#include "core/model/Availability.h"
#include "core/storage/LibraryDisk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

QString programPath() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../Velmora/velmora"));
}

// The primary button of the empty state ("Start writing"): the one wide,
// solid, dark area of the window (text strokes are thin; the screen around
// the window is pure black).
std::optional<QPoint> primaryButton(const QImage& screen) {
  QRect found;
  for (int y = 0; y < screen.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
    int run = 0;
    for (int x = 0; x < screen.width(); ++x) {
      const int grey = qGray(line[x]);
      run = grey > 12 && grey < 140 ? run + 1 : 0;
      if (run == 60) found |= QRect(x - 59, y, 60, 1);
      if (run > 60) found |= QRect(x, y, 1, 1);
    }
  }
  if (found.isEmpty() || found.height() < 16 || found.height() > 48) return std::nullopt;
  return found.center();
}

class EndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    testing::widgetApplication();
    if (const std::optional<QString> missing = testing::XDisplay::missingTool())
      GTEST_SKIP() << missing->toStdString() << " is not installed (scripts/setup.sh installs it)";
    if (!QFileInfo(programPath()).isExecutable()) GTEST_SKIP() << "velmora is not built";
    ASSERT_TRUE(display.start()) << "Xvfb did not start";
    ASSERT_TRUE(home.isValid());
    for (const char* folder : {"data/Orvane", "config", "runtime"}) QDir(home.path()).mkpath(QString::fromLatin1(folder));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  void TearDown() override {
    if (program && program->state() != QProcess::NotRunning) {
      program->kill();
      program->waitForFinished(5000);
    }
  }

  QString libraryFolder() const { return home.filePath(QStringLiteral("data/Orvane")); }

  // A library as an earlier run left it, with nothing focused: the window
  // opens on its empty state.
  void writeUnfocusedLibrary() {
    LibraryDisk disk;
    SystemClock clock;
    LibraryOpening opening = LibraryOpening::read(libraryFolder(), disk, clock);
    opening.archive.session.focused.reset();
    ASSERT_TRUE(disk.write(opening.archive, opening.file).has_value());
  }

  void launch() {
    program = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("velmora.editor.info=true"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    program->setProcessEnvironment(environment);
    said.clear();
    program->start(programPath(), {});
    ASSERT_TRUE(program->waitForStarted(5000));
    // xdotool waits for the window itself.
    ASSERT_TRUE(display.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"),
                                                        QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                                        QStringLiteral("^Velmora$")}))
        << "the window did not show";
  }

  // Waits until the program said a line holding `text` on its error channel.
  bool waitForSaying(const QString& text, int ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms && program->state() == QProcess::Running) {
      said += QString::fromUtf8(program->readAllStandardError());
      if (said.contains(text)) return true;
      program->waitForReadyRead(100);
    }
    said += QString::fromUtf8(program->readAllStandardError());
    return said.contains(text);
  }

  // Waits until a screenshot shows what `find` looks for.
  std::optional<QPoint> waitForSight(const std::function<std::optional<QPoint>(const QImage&)>& find, int ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
      if (const std::optional<QPoint> found = find(display.screenshot())) return found;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return std::nullopt;
  }

  // What to tell when something did not happen.
  std::string describe() {
    said += QString::fromUtf8(program->readAllStandardError());
    return QStringLiteral("running %1, exit code %2, said: %3")
        .arg(program->state() == QProcess::Running)
        .arg(program->exitCode())
        .arg(said)
        .toStdString();
  }

  bool xdotool(const QStringList& arguments) { return display.run(QStringLiteral("xdotool"), arguments).has_value(); }

  bool type(const QString& text) {
    // "--" ends the options: typed text may start with "-".
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), QStringLiteral("--"), text});
  }
  bool key(const QString& name) { return xdotool({QStringLiteral("key"), name}); }

  // Clicks "Start writing" and waits until the editor has the keyboard.
  void startWriting() {
    const std::optional<QPoint> start = waitForSight(primaryButton);
    ASSERT_TRUE(start) << "no \"Start writing\" on the screen";
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(start->x()),
                         QString::number(start->y()), QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(waitForSaying(QStringLiteral("editor took the keyboard for editing"))) << describe();
  }

  // The focused thought's blocks as the library file holds them.
  void readFocusedBlocks(std::vector<Block>& blocks) {
    // The reader locks the library while it exists, as every disk does.
    LibraryDisk reader;
    const auto stored = reader.read(libraryFolder() + QStringLiteral("/collection.sqlite"));
    ASSERT_TRUE(stored.has_value()) << stored.error().message.toStdString();
    ASSERT_TRUE(stored->session.focused);
    blocks = content(stored->collection, *stored->session.focused);
  }

  void keepScreenshot(const char* variable) {
    if (const QByteArray keep = qgetenv(variable); !keep.isEmpty()) display.screenshot().save(QString::fromLocal8Bit(keep));
  }

  void quit() {
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
    ASSERT_TRUE(program->waitForFinished(30000)) << "the program did not quit";
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0);
  }

  testing::XDisplay display;
  QTemporaryDir home;
  std::unique_ptr<QProcess> program;
  QString said;
};

TEST_F(EndToEnd, WritingTypedInTheRealProgramIsThereAfterARestart) {
  writeUnfocusedLibrary();
  launch();
  const std::optional<QPoint> start = waitForSight(primaryButton);
  ASSERT_TRUE(start) << "no \"Start writing\" on the screen";
  ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(start->x()),
                       QString::number(start->y()), QStringLiteral("click"), QStringLiteral("1")}));
  ASSERT_TRUE(waitForSaying(QStringLiteral("editor took the keyboard for editing"))) << describe();

  ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), QStringLiteral("Hello world")}));
  ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
  ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), QStringLiteral("Second line")}));
  quit();

  std::vector<Block> blocks;
  {
    // The reader locks the library while it exists, as every disk does.
    LibraryDisk reader;
    const auto stored = reader.read(libraryFolder() + QStringLiteral("/collection.sqlite"));
    ASSERT_TRUE(stored.has_value()) << stored.error().message.toStdString();
    ASSERT_TRUE(stored->session.focused);
    blocks = content(stored->collection, *stored->session.focused);
  }
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].kind, BlockKind::paragraph);
  EXPECT_EQ(blocks[0].text, "Hello world");
  EXPECT_EQ(blocks[1].kind, BlockKind::paragraph);
  EXPECT_EQ(blocks[1].text, "Second line");

  // Started again, the program shows that writing in its editor.
  launch();
  ASSERT_TRUE(waitForSaying(QStringLiteral("editor took the keyboard"))) << describe();
  if (const QByteArray keep = qgetenv("VELMORA_E2E_SCREENSHOT"); !keep.isEmpty())
    display.screenshot().save(QString::fromLocal8Bit(keep));
  // Select All widens: the paragraph first, then the whole writing.
  ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")}));
  std::optional<QByteArray> copied;
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 10000) {
    copied = display.run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    if (copied && !copied->isEmpty()) break;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  ASSERT_TRUE(copied);
  EXPECT_EQ(QString::fromUtf8(*copied), "Hello world\nSecond line");
  quit();
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

TEST_F(EndToEnd, TypedMarkdownShortcutsSurviveUndoRedoAndARestart) {
  writeUnfocusedLibrary();
  launch();
  startWriting();

  ASSERT_TRUE(type(QStringLiteral("# Plans")));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(type(QStringLiteral("- first")));
  // Return continues the list; Return in the empty bullet leaves it, so the
  // to-do shortcut lands on a paragraph (shortcuts convert paragraphs only).
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(type(QStringLiteral("[] call Ana")));
  ASSERT_TRUE(key(QStringLiteral("ctrl+z")));
  ASSERT_TRUE(key(QStringLiteral("ctrl+shift+z")));
  quit();

  std::vector<Block> blocks;
  readFocusedBlocks(blocks);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].kind, BlockKind::heading1);
  EXPECT_EQ(blocks[0].text, "Plans");
  EXPECT_EQ(blocks[1].kind, BlockKind::bullet);
  EXPECT_EQ(blocks[1].text, "first");
  EXPECT_EQ(blocks[2].kind, BlockKind::todo);
  EXPECT_EQ(blocks[2].text, "call Ana");
  EXPECT_FALSE(blocks[2].checked);

  launch();
  ASSERT_TRUE(waitForSaying(QStringLiteral("editor took the keyboard"))) << describe();
  keepScreenshot("VELMORA_E2E_INPUT_SCREENSHOT");
  quit();
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

// Find in the running program, and the place the reader left: lines typed,
// Ctrl+F and a word (the bar reads "1 of 60"), Escape; the view scrolled
// up a little with the wheel; after a restart the thought shows the same
// place.
// VELMORA_E2E_FIND_SCREENSHOT names a file to keep the screenshot of the
// highlights in.
TEST_F(EndToEnd, FindingAWordAndTheReadingPlaceSurviveARestart) {
  writeUnfocusedLibrary();
  launch();
  startWriting();

  // More lines than the window shows, so the view can stop halfway.
  for (int n = 1; n <= 60; ++n) {
    ASSERT_TRUE(type(QStringLiteral("harbor %1").arg(n)));
    ASSERT_TRUE(key(QStringLiteral("Return")));
  }
  ASSERT_TRUE(key(QStringLiteral("ctrl+f")));
  ASSERT_TRUE(type(QStringLiteral("harbor")));
  // The caret stood after the last line: the first match is the active one.
  ASSERT_TRUE(waitForSaying(QStringLiteral("find bar reads \"1 of 60\""))) << describe();
  keepScreenshot("VELMORA_E2E_FIND_SCREENSHOT");
  ASSERT_TRUE(key(QStringLiteral("Escape")));

  // Back up the thought with the mouse wheel, over the middle of the page.
  ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("560"),
                       QStringLiteral("400")}));
  said += QString::fromUtf8(program->readAllStandardError());
  const qsizetype before = said.size();
  ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("4")}));
  // The last place noted after the wheel stopped.
  const QRegularExpression noted(QStringLiteral("editor noted the reader's place at (\\d+)"));
  ASSERT_TRUE(waitForSaying(QStringLiteral("editor noted the reader's place"))) << describe();
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 1000) {
    program->waitForReadyRead(100);
    said += QString::fromUtf8(program->readAllStandardError());
  }
  std::optional<int> place;
  for (auto match = noted.globalMatch(said.mid(before)); match.hasNext();) place = match.next().captured(1).toInt();
  ASSERT_TRUE(place) << describe();
  // Neither at the top nor where the typing left it.
  EXPECT_GT(*place, 100) << describe();
  quit();

  launch();
  const QRegularExpression back(QStringLiteral("editor put the reader back at (\\d+)"));
  ASSERT_TRUE(waitForSaying(QStringLiteral("editor put the reader back at"))) << describe();
  const QRegularExpressionMatch restored = back.match(said);
  ASSERT_TRUE(restored.hasMatch());
  EXPECT_NEAR(restored.captured(1).toInt(), *place, 1) << describe();
  quit();
}

} // namespace
} // namespace velmora
