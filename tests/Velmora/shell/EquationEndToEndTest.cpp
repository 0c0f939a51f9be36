// Equations in the real program: a thought with two formulas and a broken
// one opens, and the program, with the typesetter script installed beside
// it, says each cell shows its typeset image or MathJax's message (the
// cells' log, asked for here); the library is unchanged after quitting.
// Then an empty equation edited as a user does: its button clicked, a broken
// formula typed and refused with MathJax's words, a good one written.
// VELMORA_EQUATION_SCREENSHOT=<file.png> keeps a screenshot of the window.
#include "EndToEndFixture.h"

#include <QRegularExpression>
#include <QThread>

namespace velmora {
namespace {

using testing::EndToEnd;

TEST_F(EndToEnd, EquationsAreTypesetInTheEditor) {
  const std::vector<Block> blocks = {
      Block::make("H", BlockKind::heading2, "Two identities"),
      Block::make("P", BlockKind::paragraph, "Euler's, with the five constants:"),
      Block::make("E", BlockKind::equation, "e^{i\\pi} + 1 = 0"),
      Block::make("Q", BlockKind::paragraph, "and the Gaussian integral:"),
      Block::make("G", BlockKind::equation, "\\int_{-\\infty}^{\\infty} e^{-x^2}\\,dx = \\sqrt{\\pi}"),
      Block::make("B", BlockKind::equation, "\\frac{a}{"),
      Block::make("Z", BlockKind::paragraph, "The end."),
  };
  writeFocusedThought(blocks);
  launch(QStringLiteral("velmora.blocks.info=true"));
  ASSERT_TRUE(waitForSaying(QStringLiteral("editor took the keyboard"))) << describe();
  EXPECT_TRUE(waitForSaying(QStringLiteral("equation of E shows typeset"))) << describe();
  EXPECT_TRUE(waitForSaying(QStringLiteral("equation of G shows typeset"))) << describe();
  EXPECT_TRUE(waitForSaying(QStringLiteral("equation of B shows the error: Missing close brace"))) << describe();
  keepScreenshot("VELMORA_EQUATION_SCREENSHOT");
  quit();

  std::vector<Block> stored;
  readFocusedBlocks(stored);
  ASSERT_EQ(stored.size(), blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(stored[i].text, blocks[i].text);
}

class EquationEditing : public EndToEnd {
protected:
  // The last place the program said for `pattern` (two captured numbers), on
  // the screen, once the screen stopped changing (its layout settled, and
  // the places it said for it read).
  std::optional<QPoint> saidPlace(const QString& pattern) {
    stillScreen();
    return lastPlaceSaid(pattern);
  }
  bool click(QPoint at) {
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                    QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
  }
};

TEST_F(EquationEditing, ABrokenFormulaIsRefusedAndAGoodOneWritten) {
  writeFocusedThought({Block::make("P", BlockKind::paragraph, "The area of a circle:"),
                       Block::make("E", BlockKind::equation, QString()),
                       Block::make("Z", BlockKind::paragraph, "The end.")});
  launch(QStringLiteral("velmora.blocks.info=true;velmora.controls.info=true"));
  ASSERT_TRUE(waitForSaying(QStringLiteral("element button of E"))) << describe();
  const std::optional<QPoint> button = saidPlace(QStringLiteral("element button of E at (\\d+),(\\d+)"));
  ASSERT_TRUE(button) << describe();
  ASSERT_TRUE(click(*button));
  ASSERT_TRUE(waitForSaying(QStringLiteral("element editor of E: apply"))) << describe();
  const std::optional<QPoint> apply = saidPlace(QStringLiteral("element editor of E: apply at (\\d+),(\\d+)"));
  ASSERT_TRUE(apply) << describe();
  // Said once the formula's field has the keyboard.
  ASSERT_TRUE(type(QStringLiteral("\\frac{a}{")));
  ASSERT_TRUE(click(*apply));
  ASSERT_TRUE(waitForSaying(QStringLiteral("element editor of E says: Missing close brace"))) << describe();
  ASSERT_TRUE(key(QStringLiteral("ctrl+a")));
  ASSERT_TRUE(type(QStringLiteral("A = \\pi r^2")));
  // The error line moved Apply down.
  const std::optional<QPoint> moved = saidPlace(QStringLiteral("element editor of E: apply at (\\d+),(\\d+)"));
  ASSERT_TRUE(moved) << describe();
  ASSERT_TRUE(click(*moved));
  ASSERT_TRUE(waitForSaying(QStringLiteral("equation of E shows typeset"))) << describe();
  quit();

  std::vector<Block> stored;
  readFocusedBlocks(stored);
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[1].text, QStringLiteral("A = \\pi r^2"));
}

} // namespace
} // namespace velmora
