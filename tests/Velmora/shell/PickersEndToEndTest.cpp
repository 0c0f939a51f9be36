// The pickers in the real program, driven from outside as a user drives
// them: "Start writing", "Plans", Return, then "/" and "h2" in the empty
// paragraph and Return (the slash picker turns it into a heading), "Agenda";
// then Ctrl+Shift+P, "numbered" and Return (the command palette turns the
// heading into a numbered list); Ctrl+Q. The library file then holds the
// paragraph and the numbered item, without the typed slash text.
//
// VELMORA_E2E_SLASH_SCREENSHOT and VELMORA_E2E_PALETTE_SCREENSHOT name files
// to keep the screenshots of the open picker and palette in.
#include "EndToEndFixture.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::EndToEnd;

// Lets the program draw what the last keys opened.
void pause(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST_F(EndToEnd, TheSlashPickerAndThePaletteTurnBlocksInTheRealProgram) {
  writeUnfocusedLibrary();
  launch();
  startWriting();

  ASSERT_TRUE(type(QStringLiteral("Plans")));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(type(QStringLiteral("/")));
  pause(600);
  keepScreenshot("VELMORA_E2E_SLASH_SCREENSHOT");
  ASSERT_TRUE(type(QStringLiteral("h2")));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(type(QStringLiteral("Agenda")));

  ASSERT_TRUE(key(QStringLiteral("ctrl+shift+p")));
  pause(600);
  keepScreenshot("VELMORA_E2E_PALETTE_SCREENSHOT");
  ASSERT_TRUE(type(QStringLiteral("numbered")));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  pause(300);
  quit();

  std::vector<Block> blocks;
  readFocusedBlocks(blocks);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].kind, BlockKind::paragraph);
  EXPECT_EQ(blocks[0].text, "Plans");
  EXPECT_EQ(blocks[1].kind, BlockKind::numbered);
  EXPECT_EQ(blocks[1].text, "Agenda");
}

} // namespace
} // namespace velmora
