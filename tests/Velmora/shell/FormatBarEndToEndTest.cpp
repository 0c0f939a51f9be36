// The format bar in the real program, with the X pointer: dragging over
// the words of a paragraph shows the bar above them while the editor keeps
// the keyboard; its Bold button makes the words bold in the library; Escape
// closes it. The page shows every kind of block the page draws, so a kept
// screenshot (VELMORA_FORMAT_BAR_SCREENSHOT=file.png) shows them with the
// bar.
#include "EndToEndFixture.h"

#include "core/model/ContentReplacement.h"

#include <QRegularExpression>
#include <QThread>

namespace velmora {
namespace {

using testing::EndToEnd;

class FormatBarEndToEnd : public EndToEnd {
protected:
  void writeFixturePage() {
    writeFocusedThought(
        {Block::make("A", BlockKind::paragraph, "Alpha bravo charlie delta"),
         Block::make("B1", BlockKind::bullet, "A bulleted item"),
         Block::make("N1", BlockKind::numbered, "First numbered"),
         Block::make("N2", BlockKind::numbered, "Second numbered"), Block::make("T1", BlockKind::todo, "Open to-do"),
         Block::make("T2", BlockKind::todo, "Ticked to-do", {}, true),
         Block::make("Q", BlockKind::quote, "A quoted line"), Block::make("C", BlockKind::callout, "A callout"),
         Block::make("D", BlockKind::divider, {}), Block::make("E", BlockKind::paragraph, {})});
  }

  bool move(QPoint at) {
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
  }
};

TEST_F(FormatBarEndToEnd, APointerSelectionShowsTheBarAndItsBoldButtonWorks) {
  writeFixturePage();
  launch(QStringLiteral("velmora.controls.info=true"));
  ASSERT_TRUE(waitForSaying(QStringLiteral("editor took the keyboard"))) << describe();
  ASSERT_TRUE(move({1395, 995}));
  ASSERT_TRUE(waitForSaying(QStringLiteral("gutter handle of A"))) << describe();
  const std::optional<QPoint> handle = lastPlaceSaid(QStringLiteral("gutter handle of A at (\\d+),(\\d+)"));
  ASSERT_TRUE(handle) << describe();

  // The words start right of the handle; drag across the first two.
  const QPoint from = *handle + QPoint(14, 0);
  ASSERT_TRUE(move(from));
  ASSERT_TRUE(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
  // The drag's moves a person's hand apart: X stamps each with its time.
  for (int step = 1; step <= 8; ++step) {
    ASSERT_TRUE(move(from + QPoint(step * 11, 0)));
    QThread::msleep(30);
  }
  ASSERT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
  ASSERT_TRUE(waitForSaying(QStringLiteral("format bar shown at"))) << describe();
  EXPECT_TRUE(said().contains(QStringLiteral("(273x39) in the window; the editor has the keyboard"))) << describe();
  const std::optional<QPoint> bar = lastPlaceSaid(QStringLiteral("format bar shown at (\\d+),(\\d+)"));
  ASSERT_TRUE(bar) << describe();
  // Above the line it was made on.
  EXPECT_LT(bar->y(), handle->y());
  // The pointer away from the bar, so the picture shows it as it stands.
  ASSERT_TRUE(move({1395, 995}));
  keepScreenshot("VELMORA_FORMAT_BAR_SCREENSHOT");

  // Bold is the first button: 5 points in, 29 wide.
  // The program takes the X events in the order they were sent.
  ASSERT_TRUE(move(*bar + QPoint(5 + 14, 5 + 14)));
  ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
  // The keyboard stayed in the text: Escape reaches the editor and closes
  // the bar (a second one would leave editing).
  ASSERT_TRUE(key(QStringLiteral("Escape")));
  quit();

  std::vector<Block> blocks;
  readFocusedBlocks(blocks);
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks[0].text, "Alpha bravo charlie delta");
  ASSERT_EQ(blocks[0].marks.size(), 1u);
  EXPECT_TRUE(blocks[0].marks[0].bold);
  EXPECT_EQ(blocks[0].marks[0].start, 0);
  EXPECT_GE(blocks[0].marks[0].length, 3);
}

} // namespace
} // namespace velmora
