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

} // namespace
} // namespace velmora
