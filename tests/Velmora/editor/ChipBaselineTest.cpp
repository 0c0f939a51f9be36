// Date and link chips stand on the line with the words around them: their
// frame reaches 5 points below the line's baseline. Real editors,
// offscreen, read from what they draw.
#include "LiveEditorTestSupport.h"

#include "Velmora/editor/document/DocumentGeometry.h"
#include "core/dates/WallTime.h"

#include <QImage>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

TEST(ChipBaseline, ChipsReachFivePointsBelowTheBaseline) {
  TextMark date{.start = 2, .length = 1};
  date.dateMention = DateMention{QStringLiteral("D1"),
                                 *WallTime::make(2020, 1, 5, 9, 0, DateCalendar{QStringLiteral("UTC"), QLocale()}),
                                 false, QStringLiteral("UTC")};
  TextMark link{.start = 2, .length = 1};
  link.linkMention = LinkMention{QStringLiteral("https://example.com"), QStringLiteral("Example")};
  for (const TextMark& chip : {date, link}) {
    const char* name = chip.dateMention ? "date chip" : "link chip";
    Block words = paragraph("A", QStringLiteral("xx") + QChar(0xFFFC) + QStringLiteral("xx"));
    words.marks = {chip};
    LiveEditor live({words, paragraph("B", "other")});
    live.open();
    live.caretAt(live.shownText().size());
    drainEvents();
    BlockTextView& view = *live.view();
    const QTextBlock block = view.document()->findBlock(view.editorText().documentPosition(0));
    const QTextLine line = block.layout()->lineAt(0);
    const QPointF origin = layoutOrigin(*view.document(), block) - view.scrollOffset();
    const int baseline = static_cast<int>(std::round(origin.y() + line.y() + line.ascent()));
    const int chipPosition = view.editorText().documentPosition(2) - block.position();
    const int left = static_cast<int>(origin.x() + line.cursorToX(chipPosition)) + 4;
    const int right = static_cast<int>(origin.x() + line.cursorToX(chipPosition + 1)) - 4;
    ASSERT_GT(right, left) << name;
    // The lowest row the chip draws on, above the next paragraph.
    const QImage drawn = view.viewport()->grab().toImage();
    const QRgb background = drawn.pixel(left, static_cast<int>(origin.y()) - 4);
    int lowest = -1;
    for (int y = static_cast<int>(origin.y()); y < baseline + 10; ++y)
      for (int x = left; x < right; ++x)
        if (drawn.pixel(x, y) != background) lowest = y;
    // The frame's last row, 5 points down, less the fill's 1-point inset.
    EXPECT_NEAR(lowest, baseline + 5 - 1, 1) << name << ": baseline " << baseline;
  }
}

} // namespace
} // namespace velmora::testing
