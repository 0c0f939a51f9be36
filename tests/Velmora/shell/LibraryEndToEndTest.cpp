// The Library page and the outline in the real program over a generated
// library, driven from outside as a user drives it: Ctrl+Shift+L shows the
// Library page (the sidebar's Library row does the same), typing filters it
// to the one thought whose title holds the word, Return opens that thought,
// Ctrl+Shift+O shows its outline of four headings. After Ctrl+Q the library
// file has that thought focused.
//
// VELMORA_E2E_LIBRARY_SCREENSHOT and VELMORA_E2E_OUTLINE_SCREENSHOT name
// files to keep the screenshots of the filtered page and of the outline in.
#include "EndToEndFixture.h"

#include "bench/support/LibraryGenerator.h"

#include "core/model/BlockKind.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::EndToEnd;

void waitAWhile(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST_F(EndToEnd, TheLibraryPageFiltersOpensAThoughtAndItsOutlineShows) {
  QString thoughtID;
  {
    LibraryDisk disk;
    SystemClock clock;
    LibraryOpening opening = LibraryOpening::read(libraryFolder(), disk, clock);
    Collection library = generateLibrary({.thoughts = 400,
                                          .blocks = 4000,
                                          .workspaces = 4,
                                          .cardsPerWorkspace = 8,
                                          .firstThoughtBlocks = 60,
                                          .seed = 37});
    std::vector<Block> blocks;
    const std::pair<BlockKind, QString> lines[] = {{BlockKind::heading1, QStringLiteral("Why quillworts")},
                                                   {BlockKind::paragraph, QStringLiteral("They grow under water.")},
                                                   {BlockKind::heading2, QStringLiteral("Where they live")},
                                                   {BlockKind::heading3, QStringLiteral("Lakes")},
                                                   {BlockKind::heading1, QStringLiteral("What to read")},
                                                   {BlockKind::paragraph, QStringLiteral("Field guides.")}};
    for (const auto& [kind, text] : lines) {
      Block block = newEmptyParagraph();
      block.kind = kind;
      block.text = text;
      blocks.push_back(block);
    }
    const ContentRef ref = addThought(library, QStringLiteral("Quillwort field notes"), blocks, clock.now());
    thoughtID = ref.rawID;
    opening.archive.collection = library;
    opening.archive.session.focused.reset();
    ASSERT_TRUE(disk.write(opening.archive, opening.file).has_value());
  }
  launch(QStringLiteral("velmora.library.info=true"));
  waitAWhile(1500);
  ASSERT_TRUE(key(QStringLiteral("ctrl+shift+l")));
  ASSERT_TRUE(waitForSaying(QStringLiteral("library page lists"))) << describe();
  waitAWhile(500);
  ASSERT_TRUE(type(QStringLiteral("quillwort")));
  ASSERT_TRUE(waitForSaying(QStringLiteral("library page lists 1 rows"))) << describe();
  waitAWhile(500);
  keepScreenshot("VELMORA_E2E_LIBRARY_SCREENSHOT");
  ASSERT_TRUE(key(QStringLiteral("Return")));
  waitAWhile(1500);
  ASSERT_TRUE(key(QStringLiteral("ctrl+shift+o")));
  ASSERT_TRUE(waitForSaying(QStringLiteral("outline shows 4 headings"))) << describe();
  waitAWhile(800);
  keepScreenshot("VELMORA_E2E_OUTLINE_SCREENSHOT");
  quit();

  LibraryDisk reader;
  const auto stored = reader.read(libraryFolder() + QStringLiteral("/collection.sqlite"));
  ASSERT_TRUE(stored.has_value()) << stored.error().message.toStdString();
  ASSERT_TRUE(stored->session.focused) << describe();
  EXPECT_EQ(*stored->session.focused, ContentRef::thought(thoughtID)) << describe();
}

} // namespace
} // namespace velmora
