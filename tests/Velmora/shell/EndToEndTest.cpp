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
#include "EndToEndFixture.h"

#include "core/model/Availability.h"
#include "core/storage/LibraryDisk.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::EndToEnd;
using testing::primaryButton;

TEST_F(EndToEnd, WritingTypedInTheRealProgramIsThereAfterARestart) {
  writeUnfocusedLibrary();
  launch();
  const std::optional<QPoint> start = waitForSight(primaryButton);
  ASSERT_TRUE(start) << "no \"Start writing\" on the screen";
  ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(start->x()),
                       QString::number(start->y()), QStringLiteral("click"), QStringLiteral("1")}));
  ASSERT_TRUE(waitForSaying(QStringLiteral("editor took the keyboard for editing"))) << describe();

  ASSERT_TRUE(xdotool(
      {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), QStringLiteral("Hello world")}));
  ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
  ASSERT_TRUE(xdotool(
      {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), QStringLiteral("Second line")}));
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
  ASSERT_TRUE(
      xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")}));
  std::optional<QByteArray> copied;
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 10000) {
    copied = display.run(QStringLiteral("xclip"),
                         {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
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

// The typing tool presses and releases each key; on a busy machine it may
// stall between the two for longer than a keyboard's repeat delay. The
// display never repeats a key, so a stall never types a letter twice.
TEST_F(EndToEnd, AKeyHeldDownWhileTheTypingToolStallsTypesItsLetterOnce) {
  writeUnfocusedLibrary();
  launch();
  startWriting();
  ASSERT_TRUE(xdotool({QStringLiteral("keydown"), QStringLiteral("x")}));
  // A stall of the typing tool, well past the repeat delay (660 ms).
  QElapsedTimer held;
  held.start();
  while (held.elapsed() < 1500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(xdotool({QStringLiteral("keyup"), QStringLiteral("x")}));
  ASSERT_TRUE(type(QStringLiteral("y")));
  quit();

  std::vector<Block> blocks;
  readFocusedBlocks(blocks);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].text, "xy");
}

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
  ASSERT_TRUE(
      xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("560"), QStringLiteral("400")}));
  const qsizetype before = said().size();
  ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("4")}));
  ASSERT_TRUE(waitForSaying(QStringLiteral("editor noted the reader's place"))) << describe();
  quit();
  // The place kept is the last one noted before the program ended: a busy
  // program may note the first notch before the second arrives, and quitting
  // notes a place still unnoted, so only the whole run tells which is last.
  const QRegularExpression noted(QStringLiteral("editor noted the reader's place at (\\d+)"));
  std::optional<int> place;
  for (auto match = noted.globalMatch(said().mid(before)); match.hasNext();) place = match.next().captured(1).toInt();
  ASSERT_TRUE(place) << describe();
  // Neither at the top nor where the typing left it.
  EXPECT_GT(*place, 100) << describe();

  launch();
  const QRegularExpression back(QStringLiteral("editor put the reader back at (\\d+)"));
  ASSERT_TRUE(waitForSaying(QStringLiteral("editor put the reader back at"))) << describe();
  const QRegularExpressionMatch restored = back.match(said());
  ASSERT_TRUE(restored.hasMatch());
  EXPECT_NEAR(restored.captured(1).toInt(), *place, 1) << describe();
  quit();
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

// Markdown from another program: the test owns the X clipboard (xclip,
// offering only "text/markdown"), Ctrl+V pastes it into the running
// program as blocks, Ctrl+F finds a word in them; after a restart the
// program finds the same matches and the library file holds the blocks.
// VELMORA_E2E_PASTE_SCREENSHOT names a file to keep the screenshot of the
// highlights over the pasted writing in.
TEST_F(EndToEnd, PastedMarkdownIsFoundAndKeptAfterARestart) {
  writeUnfocusedLibrary();
  launch();
  startWriting();

  const QString markdown = QStringLiteral("# Tide tables\n"
                                          "\n"
                                          "- check the tide at dawn\n"
                                          "- [ ] call the harbour master\n"
                                          "1. low tide at noon\n"
                                          "\n"
                                          "> Time and tide wait for no one.\n"
                                          "\n"
                                          "Sails *mended*, ropes coiled.\n");
  const QString offered = home.filePath(QStringLiteral("offered.md"));
  {
    QFile file(offered);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(markdown.toUtf8());
  }
  // xclip stays in the background serving the clipboard until the display ends.
  ASSERT_TRUE(display.run(QStringLiteral("xclip"),
                          {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                           QStringLiteral("text/markdown"), QStringLiteral("-i"), offered}));
  // xclip takes the clipboard in the background after it returns: paste only
  // once the clipboard offers the Markdown, or a busy machine pastes nothing.
  ASSERT_TRUE(waitForClipboardOffering(QStringLiteral("text/markdown")));
  ASSERT_TRUE(key(QStringLiteral("ctrl+v")));
  ASSERT_TRUE(key(QStringLiteral("ctrl+f")));
  ASSERT_TRUE(type(QStringLiteral("tide")));
  // Four blocks say "tide" once each, the heading as "Tide": case is ignored.
  ASSERT_TRUE(waitForSaying(QStringLiteral(" of 4\""))) << describe();
  keepScreenshot("VELMORA_E2E_PASTE_SCREENSHOT");
  ASSERT_TRUE(key(QStringLiteral("Escape")));
  quit();

  launch();
  ASSERT_TRUE(waitForSaying(QStringLiteral("editor took the keyboard"))) << describe();
  ASSERT_TRUE(key(QStringLiteral("ctrl+f")));
  ASSERT_TRUE(type(QStringLiteral("tide")));
  ASSERT_TRUE(waitForSaying(QStringLiteral(" of 4\""))) << describe();
  ASSERT_TRUE(key(QStringLiteral("Escape")));
  quit();

  std::vector<Block> blocks;
  readFocusedBlocks(blocks);
  const std::vector<std::pair<BlockKind, QString>> expected = {
      {BlockKind::heading1, QStringLiteral("Tide tables")},
      {BlockKind::bullet, QStringLiteral("check the tide at dawn")},
      {BlockKind::todo, QStringLiteral("call the harbour master")},
      {BlockKind::numbered, QStringLiteral("low tide at noon")},
      {BlockKind::quote, QStringLiteral("Time and tide wait for no one.")},
      {BlockKind::paragraph, QStringLiteral("Sails mended, ropes coiled.")},
  };
  ASSERT_EQ(blocks.size(), expected.size()) << describe();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(blocks[i].kind, expected[i].first) << i;
    EXPECT_EQ(blocks[i].text, expected[i].second) << i;
  }
  ASSERT_EQ(blocks.back().marks.size(), 1u);
  EXPECT_TRUE(blocks.back().marks.front().italic);
  EXPECT_EQ(blocks.back().marks.front().start, 6);
  EXPECT_EQ(blocks.back().marks.front().length, 6);
}

} // namespace
} // namespace velmora
