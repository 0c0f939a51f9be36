// Search in the real program over a generated library, driven from outside
// as a user drives it: Ctrl+K opens the palette, "zanzibar" finds the one
// thought whose 90th paragraph holds the word, Return opens that thought at
// the passage. After Ctrl+Q the library file has the thought focused and its
// reading place at the passage, not at the top.
//
// VELMORA_E2E_SEARCH_SCREENSHOT names a file to keep the screenshot of the
// palette with its result in.
#include "EndToEndFixture.h"

#include "bench/support/LibraryGenerator.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::EndToEnd;

void pauseFor(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

constexpr int kPassage = 90;

TEST_F(EndToEnd, CtrlKFindsAWordAndReturnOpensTheThoughtAtItsPassage) {
  QString thoughtID;
  QString passageID;
  {
    LibraryDisk disk;
    SystemClock clock;
    LibraryOpening opening = LibraryOpening::read(libraryFolder(), disk, clock);
    Collection library = generateLibrary({.thoughts = 400,
                                          .blocks = 4000,
                                          .workspaces = 4,
                                          .cardsPerWorkspace = 8,
                                          .firstThoughtBlocks = 60,
                                          .seed = 36});
    std::vector<Block> blocks;
    for (int i = 0; i < 120; ++i) {
      Block block = newEmptyParagraph();
      block.text = i == kPassage ? QStringLiteral("The ferry to Zanzibar leaves at dawn.")
                                 : QStringLiteral("Line %1 of the travel notes, long enough to fill a row.").arg(i);
      blocks.push_back(block);
    }
    const ContentRef ref = addThought(library, QStringLiteral("Travel notes"), blocks, clock.now());
    thoughtID = ref.rawID;
    passageID = library.thoughts.find(thoughtID)->blocks[kPassage];
    opening.archive.collection = library;
    opening.archive.session.focused.reset();
    ASSERT_TRUE(disk.write(opening.archive, opening.file).has_value());
  }
  launch();
  pauseFor(1500);
  ASSERT_TRUE(key(QStringLiteral("ctrl+k")));
  pauseFor(500);
  ASSERT_TRUE(type(QStringLiteral("zanzibar")));
  pauseFor(1500);
  keepScreenshot("VELMORA_E2E_SEARCH_SCREENSHOT");
  ASSERT_TRUE(key(QStringLiteral("Return")));
  pauseFor(1500);
  quit();

  LibraryDisk reader;
  const auto stored = reader.read(libraryFolder() + QStringLiteral("/collection.sqlite"));
  ASSERT_TRUE(stored.has_value()) << stored.error().message.toStdString();
  ASSERT_TRUE(stored->session.focused) << describe();
  EXPECT_EQ(*stored->session.focused, ContentRef::thought(thoughtID)) << describe();
  ASSERT_TRUE(stored->presentation.has_value());
  const ReadingPosition* place = stored->presentation->reading.find(ContentRef::thought(thoughtID).id());
  ASSERT_NE(place, nullptr) << describe();
  // The window shows the passage: the reader's place is far below the top.
  EXPECT_GT(place->visible.blockIndex, kPassage - 40) << describe();
}

// The palette is a rounded panel whose corners show the dimmed page under X
// too: a panel opaque over its whole rectangle left them as the page was
// before the palette opened, undimmed. The panel is the only part of the
// screen in the floating colour (pure white) while the page beneath is
// dimmed; its corners must be dimmed too.
TEST_F(EndToEnd, ThePalettesCornersShowTheDimmedPage) {
  launch(QStringLiteral("velmora.window.info=true"));
  ASSERT_TRUE(waitForSaying(QStringLiteral("window shows")));
  ASSERT_TRUE(key(QStringLiteral("ctrl+k")));
  const auto panel = [](const QImage& screen) {
    QRect found;
    for (int y = 0; y < screen.height(); y += 2) {
      const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
      for (int x = 0; x < screen.width(); ++x)
        if ((line[x] & 0xFFFFFF) == 0xFFFFFF) found |= QRect(x, y, 1, 1);
    }
    return found;
  };
  // Faded in: the panel's size and its corner stay the same from one
  // picture to the next.
  QRect frame;
  int corner = -1;
  QElapsedTimer patience;
  patience.start();
  bool steady = false;
  while (!steady && patience.elapsed() < testing::kPatience) {
    const QImage screen = display.screenshot();
    const QRect now = panel(screen);
    const int cornerNow = now.width() > 400 ? qGray(screen.pixel(now.topLeft() + QPoint(1, 1))) : -1;
    steady = now.width() > 400 && now == frame && cornerNow == corner;
    frame = now;
    corner = cornerNow;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
  }
  ASSERT_TRUE(steady) << "no palette on the screen";
  keepScreenshot("VELMORA_E2E_PALETTE_SCREENSHOT");
  // Dimmed paper or shell grey is 209 at most; the page as it was, 240 or more.
  EXPECT_LT(corner, 225) << "the corner at " << frame.x() << "," << frame.y();
  quit();
}

} // namespace
} // namespace velmora
