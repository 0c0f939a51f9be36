// The link pop-up over a live editor: the choice after pasting several links,
// the hover card opening after the pointer rests on a link and closing after
// it leaves, and the edit form's heights and refused destinations.
#include "tests/Velmora/editor/LiveEditorTestSupport.h"

#include "Velmora/dates/DatePickerInput.h"
#include "Velmora/editor-controls/EditorControls.h"
#include "Velmora/editor/EditorInput.h"
#include "Velmora/editor/EditorLinkEditing.h"
#include "Velmora/editor/EditorLinks.h"
#include "Velmora/links/LinkPopoverController.h"
#include "Velmora/links/LinkPopoverView.h"
#include "Velmora/links/LinkPopovers.h"

#include <QAbstractTextDocumentLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// A live editor with its controls and link pop-ups, as the thought page
// makes them.
struct LinkEditor {
  explicit LinkEditor(const QString& text) : live({paragraph("A", text)}) {
    live.open(std::nullopt, controls);
    controls.attach(live.view());
    popovers = std::make_unique<LinkPopovers>(controls, *live.store);
    QApplication::setActiveWindow(live.window.get());
    drainEvents();
  }
  ~LinkEditor() { popovers.reset(); }

  QPointF documentPointOf(qsizetype at) {
    QTextCursor cursor(live.view()->document());
    cursor.setPosition(live.view()->editorText().documentPosition(at));
    const QRect rect = live.view()->cursorRect(cursor);
    return QPointF(rect.center()) + QPointF(3, 0) +
           QPointF(live.view()->horizontalScrollBar()->value(), live.view()->verticalScrollBar()->value());
  }
  int chips() const {
    int count = 0;
    const EditorText& text = live.view()->editorText();
    for (qsizetype at = 0; at < text.length(); ++at)
      if (EditorLinks::mention(text, at)) ++count;
    return count;
  }

  EditorControls controls;
  LiveEditor live;
  std::unique_ptr<LinkPopovers> popovers;
};

void press(LinkPopovers& popovers, int key) {
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
  popovers.handlePopupKey(event);
}

TEST(LinkPopover, PastedLinksBecomeChipsInOneStepAfterDownAndReturn) {
  LinkEditor editor(QStringLiteral("a.com and b.org and c.net"));
  const std::vector<TextRange> links{{0, 5}, {10, 5}, {20, 5}};
  const std::size_t before = editor.live.steps();
  editor.popovers->showPastedLinks({0, 25}, links);
  LinkPopoverController* popover = editor.popovers->current();
  ASSERT_NE(popover, nullptr);
  EXPECT_EQ(popover->view()->heading()->text(), QStringLiteral("Paste 3 links as"));
  EXPECT_EQ(popover->view()->buttons.at(0)->text(), QStringLiteral("Keep URLs"));
  EXPECT_EQ(popover->view()->buttons.at(1)->text(), QStringLiteral("Show titles"));
  EXPECT_EQ(popover->view()->height(), 110);
  EXPECT_LE(popover->view()->width(), 264);

  QKeyEvent shifted(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_FALSE(editor.popovers->handlePopupKey(shifted));
  EXPECT_NE(editor.popovers->current(), nullptr);
  press(*editor.popovers, Qt::Key_Down);
  EXPECT_EQ(popover->selected(), 1);
  press(*editor.popovers, Qt::Key_Return);
  editor.live.settle();
  EXPECT_EQ(editor.popovers->current(), nullptr);
  EXPECT_EQ(editor.chips(), 3);
  EXPECT_EQ(editor.live.steps(), before + 1);
  EXPECT_EQ(editor.live.newestStep().label, QStringLiteral("Show link titles"));
}

TEST(LinkPopover, HoverOpensAfterARestAndClosesAfterThePointerLeaves) {
  LinkEditor editor(QStringLiteral("Read www.example.com today"));
  ManualDelayedCalls& delays = editor.live.library.delays;
  editor.popovers->pointerMoved(editor.documentPointOf(8));
  ASSERT_TRUE(editor.popovers->hoveredLink().has_value());
  delays.advance(std::chrono::milliseconds(499));
  EXPECT_EQ(editor.popovers->current(), nullptr);
  delays.advance(std::chrono::milliseconds(1));
  LinkPopoverController* popover = editor.popovers->current();
  ASSERT_NE(popover, nullptr);
  EXPECT_EQ(popover->mode(), LinkPopoverMode::hover);
  EXPECT_EQ(popover->view()->heading()->text(), QStringLiteral("example.com"));
  EXPECT_EQ(popover->view()->subtitle()->text(), QStringLiteral("http://www.example.com"));
  ASSERT_TRUE(popover->hoverRegion().has_value());

  // Away, and back within 0.4 s: it stays.
  const QPointF far(5, 690);
  popover->updateHoverPointer(far);
  EXPECT_TRUE(popover->closePending());
  delays.advance(std::chrono::milliseconds(300));
  popover->updateHoverPointer(popover->hoverRegion()->panel.center());
  EXPECT_FALSE(popover->closePending());
  delays.advance(std::chrono::milliseconds(500));
  EXPECT_EQ(editor.popovers->current(), popover);

  // Away for good: it closes 0.4 s later.
  popover->updateHoverPointer(far);
  delays.advance(std::chrono::milliseconds(399));
  EXPECT_EQ(editor.popovers->current(), popover);
  delays.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(editor.popovers->current(), nullptr);
}

TEST(LinkPopover, TheEditFormsHeightsAndARefusedDestination) {
  LinkEditor editor(QStringLiteral("plain words and example.com"));
  editor.popovers->showLinkEditor({0, 5});
  LinkPopoverController* adding = editor.popovers->current();
  ASSERT_NE(adding, nullptr);
  EXPECT_EQ(adding->view()->heading()->text(), QStringLiteral("Add link"));
  EXPECT_EQ(adding->view()->height(), 242);
  EXPECT_EQ(adding->view()->titleInput()->field()->text(), QStringLiteral("plain"));

  adding->view()->urlInput()->field()->setText(QStringLiteral("mailto:nobody"));
  adding->confirm();
  EXPECT_EQ(editor.popovers->current(), adding);
  EXPECT_TRUE(adding->view()->urlInput()->invalid());
  EXPECT_EQ(adding->view()->message()->text(),
            QStringLiteral("Enter a complete http://, https:// or mailto: address."));
  adding->view()->urlInput()->field()->setText(QStringLiteral("https://example.org/"));
  adding->confirm();
  editor.live.settle();
  EXPECT_EQ(editor.popovers->current(), nullptr);
  EXPECT_EQ(editor.live.view()->input().linkURL({0, 5}), QStringLiteral("https://example.org/"));

  editor.popovers->showLinkEditor({16, 11});
  LinkPopoverController* existing = editor.popovers->current();
  ASSERT_NE(existing, nullptr);
  EXPECT_EQ(existing->view()->heading()->text(), QStringLiteral("Edit link"));
  EXPECT_EQ(existing->view()->height(), 284);
}

} // namespace
} // namespace velmora::testing

namespace velmora::testing {
namespace {

TEST(LinkPopover, TheHoverCardOfAChipShowsItsOwnTitleAndAddress) {
  LinkEditor editor(QStringLiteral("Read example.com and https://example.com/the-long-read today"));
  EditorLinkEditing::showTitles(*editor.live.view(), {21, 33}, std::nullopt);
  editor.live.settle();
  ASSERT_EQ(editor.chips(), 1);
  editor.popovers->pointerMoved(editor.documentPointOf(21));
  ASSERT_EQ(editor.popovers->hoveredLink(), (TextRange{21, 1}));
  editor.live.library.delays.advance(std::chrono::milliseconds(500));
  LinkPopoverController* popover = editor.popovers->current();
  ASSERT_NE(popover, nullptr);
  EXPECT_EQ(popover->view()->heading()->text(), QStringLiteral("example.com"));
  EXPECT_EQ(popover->view()->subtitle()->text(), QStringLiteral("https://example.com/the-long-read"));
}

} // namespace
} // namespace velmora::testing
