// Writing stored beyond what the editor lays out at once, as another device
// or an older version could leave it, opened in the real program: a
// paragraph of 50,000,000 characters in a thought of nine blocks. Every
// block of the thought shows (that one in part), the window says so, the
// library is left as it was, and the program ends cleanly.
#include "JourneyFixture.h"

#include "core/model/Availability.h"
#include "core/model/ContentReplacement.h"

namespace velmora::testing {
namespace {

class OversizedWritingJourney : public Journey {};

TEST_F(OversizedWritingJourney, AFiftyMillionCharacterParagraphHidesNothingElse) {
  const QString huge(50'000'000, u'q');
  ContentRef thought;
  editLibrary([&](Archive& archive, Timestamp now) {
    std::vector<Block> blocks{Block::make(QStringLiteral("HUGE"), BlockKind::paragraph, huge)};
    for (int i = 1; i <= 8; ++i)
      blocks.push_back(
          Block::make(QStringLiteral("LINE%1").arg(i), BlockKind::paragraph, QStringLiteral("line %1").arg(i)));
    thought = addThought(archive.collection, QStringLiteral("Ledger"), std::move(blocks), now);
    archive.session.focused = thought;
  });

  ASSERT_TRUE(step(QStringLiteral("the program opens the library; the thought shows every block")));
  launchProgram(QStringLiteral("velmora.editor.info=true"));
  ASSERT_TRUE(waitForLog(QStringLiteral("editor shows 9 of 9 blocks, 1 of them in part"))) << where() << describe();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought t:%1 \"Ledger\"").arg(thought.rawID))) << where() << describe();
  // The notice that says so refreshes the window as the editor is made: one
  // page of the thought, never a second stacked under it.
  const auto pagesOpen = [this] {
    return said().count(QRegularExpression(QStringLiteral("thought page made for"))) -
           said().count(QRegularExpression(QStringLiteral("thought page closed")));
  };
  EXPECT_EQ(said().count(QStringLiteral("of them in part")), 1) << where();
  EXPECT_EQ(pagesOpen(), 1) << where();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+N: the new thought takes the page alone")));
  ASSERT_TRUE(key(QStringLiteral("ctrl+n")));
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought t:(?!%1 )\\S+ \".*\"").arg(thought.rawID)))
      << where() << describe();
  EXPECT_EQ(pagesOpen(), 1) << where();

  ASSERT_TRUE(step(QStringLiteral("the library is left as it was")));
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved) << where();
  const std::vector<Block> blocks = content(saved->collection, thought);
  ASSERT_EQ(blocks.size(), 9u) << where();
  EXPECT_EQ(blocks.front().text.size(), huge.size()) << where();

  quitWithKeys();
  const std::optional<Archive> after = savedLibrary();
  ASSERT_TRUE(after);
  EXPECT_EQ(content(after->collection, thought).size(), 9u);
}

} // namespace
} // namespace velmora::testing
