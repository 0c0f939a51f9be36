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

// On the paragraph's first line and on a continuation line after the words
// wrapped (where the line above ends, nothing may cut the chip's bottom).
TEST(ChipBaseline, ChipsReachFivePointsBelowTheBaseline) {
  const auto dateAt = [](int start) {
    TextMark date{.start = start, .length = 1};
    date.dateMention = DateMention{QStringLiteral("D1"),
                                   *WallTime::make(2020, 1, 5, 9, 0, DateCalendar{QStringLiteral("UTC"), QLocale()}),
                                   false, QStringLiteral("UTC")};
    return date;
  };
  const auto linkAt = [](int start) {
    TextMark link{.start = start, .length = 1};
    link.linkMention = LinkMention{QStringLiteral("https://example.com"), QStringLiteral("three")};
    return link;
  };
  QString wrapping;
  for (int i = 0; i < 40; ++i) wrapping += QStringLiteral("words ");
  for (const QString& before : {QStringLiteral("xx"), wrapping}) {
    const bool wraps = before.size() > 2;
    const int at = static_cast<int>(before.size());
    for (const TextMark& chip : {dateAt(at), linkAt(at)}) {
      const std::string name =
          std::string(chip.dateMention ? "date chip" : "link chip") + (wraps ? " on a continuation line" : "");
      Block words = paragraph("A", before + QChar(0xFFFC) + QStringLiteral("xx"));
      words.marks = {chip};
      LiveEditor live({words, paragraph("B", "other")});
      live.open();
      live.caretAt(live.shownText().size());
      drainEvents();
      BlockTextView& view = *live.view();
      const QTextBlock block = view.document()->findBlock(view.editorText().documentPosition(0));
      const int chipPosition = view.editorText().documentPosition(at) - block.position();
      const QTextLine line = block.layout()->lineForTextPosition(chipPosition);
      ASSERT_TRUE(line.isValid()) << name;
      ASSERT_EQ(line.lineNumber() > 0, wraps) << name;
      const QPointF origin = layoutOrigin(*view.document(), block) - view.scrollOffset();
      const int top = static_cast<int>(origin.y() + line.y());
      const int baseline = static_cast<int>(std::round(origin.y() + line.y() + line.ascent()));
      const int left = static_cast<int>(origin.x() + line.cursorToX(chipPosition)) + 4;
      const int right = static_cast<int>(origin.x() + line.cursorToX(chipPosition + 1)) - 4;
      ASSERT_GT(right, left) << name;
      // The lowest row the chip draws on, above the next line.
      const QImage drawn = view.viewport()->grab().toImage();
      const QRgb background = drawn.pixel(left, static_cast<int>(origin.y()) - 4);
      int lowest = -1;
      for (int y = top; y < baseline + 10; ++y)
        for (int x = left; x < right; ++x)
          if (drawn.pixel(x, y) != background) lowest = y;
      // The frame's last row, 5 points down, less the fill's 1-point inset.
      EXPECT_NEAR(lowest, baseline + 5 - 1, 1) << name << ": baseline " << baseline;
    }
  }
}

} // namespace
} // namespace velmora::testing
