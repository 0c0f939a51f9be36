// The page while a thought is read: reading keys scroll, Return begins
// editing, Select All and paste begin editing first, and nothing else
// types. Real editors, offscreen.
#include "LiveEditorTestSupport.h"

#include "Velmora/editor/find/PageReading.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QScopeGuard>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

TEST(PageReading, ReadingKeysScrollWithinTheEnds) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    double top;
    std::optional<double> target;
  };
  // Viewport 500 points high (a page is 460), the lowest top 2000.
  const Case cases[] = {
      {Qt::Key_Down, Qt::NoModifier, 100, 140},
      {Qt::Key_Up, Qt::NoModifier, 100, 60},
      {Qt::Key_Up, Qt::NoModifier, 10, 0},
      {Qt::Key_Space, Qt::NoModifier, 100, 560},
      {Qt::Key_Space, Qt::NoModifier, 1900, 2000},
      {Qt::Key_Space, Qt::ShiftModifier, 100, 0},
      {Qt::Key_PageDown, Qt::NoModifier, 0, 460},
      {Qt::Key_PageUp, Qt::NoModifier, 1000, 540},
      {Qt::Key_Home, Qt::NoModifier, 1000, 0},
      {Qt::Key_End, Qt::NoModifier, 10, 2000},
      {Qt::Key_Up, Qt::ControlModifier, 1000, 0},
      {Qt::Key_Down, Qt::ControlModifier, 10, 2000},
      // The keypad flag arrows carry does not count.
      {Qt::Key_Down, Qt::KeypadModifier, 100, 140},
      {Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier, 1000, std::nullopt},
      {Qt::Key_Down, Qt::ShiftModifier, 100, std::nullopt},
      {Qt::Key_Left, Qt::NoModifier, 100, std::nullopt},
      {Qt::Key_A, Qt::NoModifier, 100, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PageReading::scrollTarget(c.key, c.modifiers, c.top, 500, 2000), c.target)
        << c.key << " " << c.modifiers.toInt() << " " << c.top;
}

std::vector<Block> pageThought() {
  std::vector<Block> blocks;
  for (int n = 0; n < 100; ++n)
    blocks.push_back(paragraph(QStringLiteral("G%1").arg(n), QStringLiteral("Line %1").arg(n)));
  return blocks;
}

// An editor being read, its page with the keyboard.
void openForReading(LiveEditor& live) {
  live.open();
  live.window->activateWindow();
  live.view()->setFocus();
  drainEvents();
  ASSERT_TRUE(PageReading::pageHasKeyboard(*live.view()));
}

TEST(PageReading, ThePageScrollsAndTypesNothing) {
  LiveEditor live(pageThought(), false);
  openForReading(live);
  QScrollBar& vertical = *live.view()->verticalScrollBar();
  keyClick(live.view(), Qt::Key_Down);
  EXPECT_EQ(vertical.value(), 40);
  keyClick(live.view(), Qt::Key_End);
  EXPECT_EQ(vertical.value(), vertical.maximum());
  keyClick(live.view(), Qt::Key_Space, " ");
  EXPECT_EQ(vertical.value(), vertical.maximum());
  keyClick(live.view(), Qt::Key_Up, {}, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(vertical.value(), vertical.maximum());
  keyClick(live.view(), Qt::Key_Up, {}, Qt::ControlModifier);
  EXPECT_EQ(vertical.value(), 0);

  // Letters, Shift+Return: nothing typed, still reading.
  keyClicks(live.view(), "abc");
  keyClick(live.view(), Qt::Key_Return, "\r", Qt::ShiftModifier);
  live.settle();
  EXPECT_EQ(live.steps(), 0u);
  EXPECT_EQ(live.store->interface().editorFocusIntent, EditorFocusIntent::reading);

  // Return begins editing; from then on keys type.
  keyClick(live.view(), Qt::Key_Return, "\r");
  EXPECT_EQ(live.store->interface().editorFocusIntent, EditorFocusIntent::editing);
  keyClicks(live.view(), "x");
  live.settle();
  EXPECT_EQ(live.steps(), 1u);
}

// Dark pixels where the caret stands, in the view as drawn.
int caretInk(BlockTextView& view) {
  const QImage image = view.viewport()->grab().toImage();
  const QRect caret = view.cursorRect();
  int dark = 0;
  for (int y = caret.top(); y <= caret.bottom(); ++y)
    for (int x = caret.left() - 1; x <= caret.left() + 1; ++x)
      if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 128) ++dark;
  return dark;
}

TEST(PageReading, NoCaretShowsInTheTextWhileThePageHasTheKeyboard) {
  // A steady caret: drawn whenever it is to be drawn.
  const int flash = QApplication::cursorFlashTime();
  QApplication::setCursorFlashTime(0);
  const auto restore = qScopeGuard([flash] { QApplication::setCursorFlashTime(flash); });
  // The caret alone on the empty paragraph's line.
  LiveEditor live({paragraph("A", "alpha"), paragraph("B", {})}, false);
  openForReading(live);
  live.caretAt(6);
  drainEvents();
  EXPECT_EQ(caretInk(*live.view()), 0);

  // Return begins editing: the caret shows where typing goes.
  keyClick(live.view(), Qt::Key_Return, "\r");
  ASSERT_FALSE(PageReading::pageHasKeyboard(*live.view()));
  drainEvents();
  EXPECT_GT(caretInk(*live.view()), 0);

  // Back to reading (another thought opened for reading would do the same).
  live.store->updateInterface([](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::reading; });
  ASSERT_TRUE(PageReading::pageHasKeyboard(*live.view()));
  drainEvents();
  EXPECT_EQ(caretInk(*live.view()), 0);
}

TEST(PageReading, SelectAllAndPasteBeginEditing) {
  LiveEditor live(pageThought(), false);
  openForReading(live);
  keyClick(live.view(), Qt::Key_A, {}, Qt::ControlModifier);
  EXPECT_EQ(live.store->interface().editorFocusIntent, EditorFocusIntent::editing);
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{0, live.view()->editorText().length()}));

  live.store->updateInterface([&](InterfaceState& ui) {
    ui.editorFocusIntent = EditorFocusIntent::reading;
    ui.editorReadingTarget = EditorReadingTarget{live.thought, "G5"};
  });
  live.caretAt(0);
  QGuiApplication::clipboard()->setText("pasted");
  keyClick(live.view(), Qt::Key_V, {}, Qt::ControlModifier);
  live.settle();
  // The paste lands at the end of the passage the reader was taken to.
  EXPECT_EQ(live.stored()[5].text, "Line 5pasted");
  EXPECT_EQ(live.store->interface().editorFocusIntent, EditorFocusIntent::editing);
}

TEST(PageReading, AReadOnlyPageScrollsButNeverBeginsEditing) {
  LiveEditor live(pageThought(), false);
  live.store->saving().hold();
  openForReading(live);
  QGuiApplication::clipboard()->setText("pasted");
  keyClick(live.view(), Qt::Key_V, {}, Qt::ControlModifier);
  keyClick(live.view(), Qt::Key_Return, "\r");
  EXPECT_EQ(live.store->interface().editorFocusIntent, EditorFocusIntent::reading);
  keyClick(live.view(), Qt::Key_PageDown);
  EXPECT_GT(live.view()->verticalScrollBar()->value(), 0);
  live.settle();
  EXPECT_EQ(live.steps(), 0u);
}

} // namespace
} // namespace velmora::testing
