// Equations in the real program: a thought with two formulas and a broken
// one opens, and the program, with the typesetter script installed beside
// it, says each cell shows its typeset image or MathJax's message (the
// cells' log, asked for here); the library is unchanged after quitting.
// VELMORA_EQUATION_SCREENSHOT=<file.png> keeps a screenshot of the window.
#include "EndToEndFixture.h"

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
  QThread::msleep(300);
  keepScreenshot("VELMORA_EQUATION_SCREENSHOT");
  quit();

  std::vector<Block> stored;
  readFocusedBlocks(stored);
  ASSERT_EQ(stored.size(), blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(stored[i].text, blocks[i].text);
}

} // namespace
} // namespace velmora
