// Where the caret shows after a click moved it: drawn at its new place by
// the first paint, whatever phase its blinking was in, and blinking on
// afterwards. Checked on grabbed images of the real widget.
#include "LiveEditorTestSupport.h"
#include "tests/support/EventLoop.h"

#include "Velmora/editor/BlockTextView.h"

#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// Whether the caret is drawn where the cursor stands: its strip holds ink
// the background a few points to its right lacks (the strip is chosen on an
// empty paragraph, where no glyph stands beside it).
bool caretDrawn(const LiveEditor& live) {
  BlockTextView& view = *live.view();
  const QRect caret = view.cursorRect();
  const QImage image = view.viewport()->grab().toImage();
  int inked = 0;
  for (int y = caret.top() + 2; y <= caret.bottom() - 2; ++y) {
    const QRgb background = image.pixel(caret.right() + 8, y);
    for (int x = std::max(0, caret.left() - 1); x <= caret.right() + 1; ++x)
      if (image.pixel(x, y) != background) {
        ++inked;
        break;
      }
  }
  return inked >= (caret.height() - 4) / 2;
}

// A press and release of the left button at `point` of `widget`.
void clickAt(QWidget* widget, QPoint point) {
  const QPointF global = widget->mapToGlobal(QPointF(point));
  QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

// A shown editor with the keyboard, its caret at the start of block "A".
struct FocusedEditor {
  LiveEditor live{{paragraph("A", ""), paragraph("B", "Between"), paragraph("C", "")}};
  FocusedEditor() {
    live.open();
    live.window->activateWindow();
    live.view()->setFocus();
    spinUntil([&] { return live.view()->hasFocus(); });
  }
  // Waits for the blinking to hide the caret where it stands.
  bool caretBlinkedOff() {
    return spinUntil([&] { return !caretDrawn(live); });
  }
  QPoint startOf(const QString& blockID) const {
    const QRectF line = *live.view()->lineRect(blockID);
    return (line.topLeft() - live.view()->scrollOffset()).toPoint() + QPoint(2, int(line.height() / 2));
  }
};

TEST(Caret, AClickDrawsTheCaretWhereItLandsInTheFirstPaint) {
  FocusedEditor editor;
  for (const QString& target : {QStringLiteral("C"), QStringLiteral("A")}) {
    SCOPED_TRACE(target.toStdString());
    ASSERT_TRUE(editor.caretBlinkedOff());
    const int before = editor.live.view()->textCursor().position();
    clickAt(editor.live.view()->viewport(), editor.startOf(target));
    ASSERT_NE(editor.live.view()->textCursor().position(), before);
    EXPECT_TRUE(caretDrawn(editor.live));
    // It keeps blinking: off, then on again, where it was clicked.
    EXPECT_TRUE(editor.caretBlinkedOff());
    EXPECT_TRUE(spinUntil([&] { return caretDrawn(editor.live); }));
  }
}

} // namespace
} // namespace velmora::testing
