// Hover: the zones of blocks, the pointer really over the editor, one
// refresh per turn, and the cursor per region.
#include "ControlsFixture.h"

#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/controls/look/WindowPointer.h"
#include "Velmora/editor/controls/EditorHover.h"
#include "Velmora/editor/controls/GutterControls.h"

#include <QHash>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

TEST(HoverRules, ZonesReachIntoTheGutterAndBesideToDos) {
  const std::vector<Block> shown{paragraph("A", "a"), Block::make("B", BlockKind::todo, "b"), paragraph("C", "c")};
  const QHash<QString, QRectF> frames{
      {"A", QRectF(0, 100, 900, 20)}, {"B", QRectF(0, 130, 900, 20)}, {"C", QRectF(0, 150, 900, 20)}};
  const auto at = [&](double x, double y) {
    return HoverRules::hoveredBlock(
        {x, y}, shown, [&](const QString& id) { return std::optional(frames.value(id)); }, 100, 600, 900);
  };
  struct Case {
    const char* name;
    double x;
    double y;
    std::optional<QString> expected;
  };
  const std::vector<Case> cases = {
      {"40 points left of the text", 60, 110, "A"},
      {"50 points left of the text", 50, 110, std::nullopt},
      {"in the column", 300, 110, "A"},
      {"30 points right, beside a to-do", 630, 140, "B"},
      {"30 points right, beside a paragraph", 630, 110, std::nullopt},
      {"40 points right, beside a to-do", 640, 140, std::nullopt},
      {"1 point above", 300, 99, "A"},
      {"2 points below", 300, 122, "A"},
      {"between the zones", 300, 125, std::nullopt},
      {"where two zones overlap, the earlier wins", 300, 151, "B"},
      {"below every block", 300, 400, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(at(c.x, c.y), c.expected) << c.name;
}

struct HoverPage : ControlsPage {
  HoverPage()
      : ControlsPage({paragraph("A", "alpha"), Block::make("T", BlockKind::todo, "task"), paragraph("C", "gamma")}) {
    live.window->activateWindow();
    drainEvents();
  }
  EditorHover& hover() { return controls.hover(); }
  // A viewport point beside a block's first line, `dx` from the column's
  // left edge.
  QPointF beside(const QString& id, double dx) {
    const QRectF line = *view().lineRect(id);
    return QPointF(view().writingLeft() + dx, line.center().y()) - view().scrollOffset();
  }
  QPointF inWindow(QPointF viewportPoint) {
    return QPointF(view().viewport()->mapTo(view().window(), viewportPoint.toPoint()));
  }
};

TEST(EditorHover, ThePointerChoosesTheGutterBlock) {
  HoverPage page;
  ASSERT_TRUE(page.view().window()->isActiveWindow());
  const QPointF over = page.beside("T", 20);
  page.hover().pointerMoved(over, page.inWindow(over));
  EXPECT_EQ(page.controls.hoveredBlock(), "T");
  EXPECT_TRUE(page.controls.pointerInsideEditor());
  EXPECT_EQ(page.controls.gutter().controlBlockID(), "T");

  // Another view over the editor: the pointer is not the editor's there.
  QWidget cover(page.live.window.get());
  cover.setGeometry(
      QRect(page.view().viewport()->mapTo(page.live.window.get(), over.toPoint()) - QPoint(50, 20), QSize(100, 40)));
  cover.show();
  cover.raise();
  EXPECT_FALSE(ownsPointer(*page.view().viewport(), page.inWindow(over)));
  EXPECT_TRUE(page.hover().pointerMoved(over, page.inWindow(over)));
  EXPECT_FALSE(page.controls.hoveredBlock());
  EXPECT_FALSE(page.controls.pointerInsideEditor());
  // The keyboard in the editor, the pointer away: the caret's block.
  page.view().setFocus();
  page.controls.updateGutterControls();
  EXPECT_EQ(page.controls.gutter().controlBlockID(), page.live.coordinator().currentID());
}

TEST(EditorHover, RefreshesCoalesceIntoOnePerTurn) {
  HoverPage page;
  int passes = 0;
  page.controls.addPointerHook([&passes](std::optional<QPointF>) { ++passes; });
  for (int i = 0; i < 5; ++i) page.hover().refreshBlockHover();
  EXPECT_TRUE(page.hover().refreshPending());
  EXPECT_EQ(passes, 0);
  drainEvents();
  EXPECT_EQ(passes, 1);
  EXPECT_FALSE(page.hover().refreshPending());
}

TEST(EditorHover, EachRegionHasItsCursor) {
  HoverPage page;
  const double left = page.view().writingLeft();
  // Beside the last block, where no gutter button stands.
  const QRectF line = *page.view().lineRect("C");
  EXPECT_EQ(page.hover().controlCursor({left - 10, line.center().y()})->shape(), Qt::ArrowCursor);
  EXPECT_EQ(page.hover().controlCursor({left + page.view().writingWidth() + 10, line.center().y()})->shape(),
            Qt::ArrowCursor);
  EXPECT_FALSE(page.hover().controlCursor({left + 20, line.center().y()}));
  page.controls.setPointerInsideEditor(true);
  page.controls.setHoveredBlock(QString("A"));
  const QRect handle = page.controls.gutter().handleButton()->geometry();
  EXPECT_EQ(page.hover().controlCursor(QPointF(handle.center()) + page.view().scrollOffset())->shape(),
            Qt::OpenHandCursor);
}

// A date chip is pressed like a link: the pointing hand over it, the text's
// own cursor over the words beside it.
TEST(EditorHover, ADateChipTakesThePointingHand) {
  TextMark date{.start = 5, .length = 1};
  date.dateMention = DateMention{QStringLiteral("D1"), Timestamp{800000000}, false, QStringLiteral("Europe/Berlin")};
  ControlsPage page(
      {Block::make("A", BlockKind::paragraph,
                   QStringLiteral("Meet ") + DateMention::character() + QStringLiteral(" at the harbour"), {date})});
  BlockTextView& view = page.view();
  // The middle of the character at `at`, in the document.
  const auto middleOf = [&](qsizetype at) {
    QTextCursor cursor(view.document());
    cursor.setPosition(view.editorText().documentPosition(at));
    const QRect before = view.cursorRect(cursor);
    cursor.setPosition(cursor.position() + 1);
    const QRect after = view.cursorRect(cursor);
    return QPointF((before.left() + after.left()) / 2.0, before.center().y()) + view.scrollOffset();
  };
  const std::optional<QCursor> overChip = page.controls.hover().controlCursor(middleOf(5));
  ASSERT_TRUE(overChip);
  EXPECT_EQ(overChip->shape(), Qt::PointingHandCursor);
  EXPECT_FALSE(page.controls.hover().controlCursor(middleOf(10))) << "the words keep the text cursor";
}

// The window's pointer is where its widgets' last pointer event put it (a
// move, a wheel turn, an entry), in the window's coordinates, and none once
// it left the window; leaving one widget for another is no leaving.
TEST(WindowPointer, FollowsThePointerEventsOfTheWindowsWidgets) {
  HoverPage page;
  QWidget* viewport = page.view().viewport();
  QWidget* window = viewport->window();
  WindowPointer* pointer = WindowPointer::of(viewport);
  const auto inWindow = [&](QPoint local) { return QPointF(viewport->mapTo(window, local)); };

  QMouseEvent move(QEvent::MouseMove, QPointF(40, 30), viewport->mapToGlobal(QPointF(40, 30)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  EXPECT_EQ(pointer->position(), inWindow({40, 30}));

  QWheelEvent wheel(QPointF(60, 50), viewport->mapToGlobal(QPointF(60, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &wheel);
  EXPECT_EQ(pointer->position(), inWindow({60, 50}));

  QEvent childLeft(QEvent::Leave);
  QApplication::sendEvent(viewport, &childLeft);
  EXPECT_EQ(pointer->position(), inWindow({60, 50})) << "still inside the window";

  QEvent left(QEvent::Leave);
  QApplication::sendEvent(window, &left);
  EXPECT_EQ(pointer->position(), std::nullopt);

  QEnterEvent entered(QPointF(10, 12), window->mapTo(window, QPointF(10, 12)), viewport->mapToGlobal(QPointF(10, 12)));
  QApplication::sendEvent(viewport, &entered);
  EXPECT_EQ(pointer->position(), inWindow({10, 12}));
}

} // namespace
} // namespace velmora::testing
