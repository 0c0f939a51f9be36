// What assistive technology sees of the editor: the overlay controls as its
// children in page order, each once, hidden ones left out (check boxes
// excepted), nothing while the editor is covered, and its text.
#include "ControlsFixture.h"

#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/editor/controls/CheckboxControls.h"
#include "Velmora/editor/controls/EditorAccessibility.h"
#include "Velmora/editor/controls/GutterControls.h"
#include "Velmora/editor/controls/TaskControls.h"

#include "core/model/ContentReplacement.h"

#include <QAccessible>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <set>

namespace velmora::testing {
namespace {

// Reads the editor through Qt's accessibility interfaces, as a screen reader would. The first test
// compares the children of the text view with the overlay buttons, by identity and order, while
// the gutter, a check box and the block order change. The second covers and uncovers the editor
// and counts the layout notices. The last goes through the text interface: reading, selecting,
// moving the cursor, and turning a character into a screen position and back.
Block accessibleToDo(const QString& id, const QString& text) {
  return Block::make(id, BlockKind::todo, text);
}

QAccessibleInterface* accessibleEditorFace(ControlsPage& page) {
  return QAccessible::queryAccessibleInterface(&page.view());
}

// Returns the objects behind the interfaces, so that tests can compare them with the buttons
// themselves. child(i) is dereferenced unchecked, so every index below childCount() must give an
// interface.
std::vector<QObject*> accessibleChildObjects(QAccessibleInterface* face) {
  std::vector<QObject*> objects;
  for (int i = 0; i < face->childCount(); ++i) objects.push_back(face->child(i)->object());
  return objects;
}

TEST(EditorAccessibility, ControlsAreChildrenInPageOrderEachOnce) {
  ControlsPage page({accessibleToDo("A", "First"), paragraph("P", "Plain"), accessibleToDo("B", "Second")});
  QAccessibleInterface* face = accessibleEditorFace(page);
  ASSERT_TRUE(face);
  EXPECT_EQ(face->role(), QAccessible::EditableText);
  EditorControlButton* a = page.controls.checkboxes().boxes().find("A");
  EditorControlButton* b = page.controls.checkboxes().boxes().find("B");
  GutterControls& gutter = page.controls.gutter();
  // The pointer has to be inside the editor and a block hovered before the handle is expected to
  // show. P is the hovered block because it has no check box of its own.
  page.controls.setPointerInsideEditor(true);
  page.controls.setHoveredBlock(QString("P"));
  ASSERT_TRUE(gutter.handleButton()->isVisible());

  std::vector<QObject*> children = accessibleChildObjects(face);
  // The plan button shows for a to-do only; hidden here, as is the insert
  // button on a narrow page.
  const auto shownOf = [](std::initializer_list<EditorControlButton*> buttons) {
    std::vector<QObject*> shown;
    for (EditorControlButton* button : buttons)
      if (!button->isHidden()) shown.push_back(button);
    return shown;
  };
  EditorControlButton* plan = page.controls.tasks().planButton();
  // Check boxes come first, from the top of the page down, followed by the gutter buttons and then
  // the plan button.
  std::vector<QObject*> expected{a, b};
  for (QObject* button : shownOf({gutter.insertButton(), gutter.handleButton(), plan})) expected.push_back(button);
  EXPECT_EQ(children, expected);
  // A set drops duplicates, so equal sizes mean that no child is listed twice.
  EXPECT_EQ(std::set<QObject*>(children.begin(), children.end()).size(), children.size());
  EXPECT_EQ(face->indexOfChild(QAccessible::queryAccessibleInterface(b)), 1);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(a)->text(QAccessible::Name), "First");

  // A hidden gutter leaves the list; a hidden check box stays.
  page.controls.setHoveredBlock(std::nullopt);
  b->hide();
  std::vector<QObject*> boxes{a, b};
  // shownOf is asked again here because clearing the hover changed which buttons are hidden; the
  // earlier answer would be out of date.
  for (QObject* button : shownOf({gutter.insertButton(), gutter.handleButton(), plan})) boxes.push_back(button);
  EXPECT_EQ(accessibleChildObjects(face), boxes);

  // B moved above A elsewhere: the boxes follow the page, not the order
  // they were made in.
  Archive next = page.live.store->archive();
  // The new order is written to a copy of the archive and committed straight to the store, so the
  // editor learns of it from outside, as with an edit made in another window.
  ASSERT_TRUE(replaceContent(next.collection, page.live.thought,
                             {accessibleToDo("B", "Second"), paragraph("P", "Plain"), accessibleToDo("A", "First")},
                             page.live.store->clock().now()));
  HistoryEntry entry = historyEntryBetween(page.live.store->archive().collection, next.collection,
                                           QStringLiteral("Edit"), std::nullopt, page.live.store->clock().now());
  page.live.store->transactions().commit(std::move(next), entry);
  page.settle();
  // The box table still lists A before B, while the positions on the page are now reversed. Only
  // with both facts established does the last comparison prove that the children follow the
  // position and not the table.
  ASSERT_EQ(page.controls.checkboxes().boxes().keys(), (std::vector<QString>{"A", "B"}));
  ASSERT_LT(b->y(), a->y());
  std::vector<QObject*> moved{b, a};
  for (QObject* button : shownOf({gutter.insertButton(), gutter.handleButton(), plan})) moved.push_back(button);
  EXPECT_EQ(accessibleChildObjects(face), moved);
}

TEST(EditorAccessibility, ACoveredEditorIsHiddenWithOneLayoutChange) {
  ControlsPage page({accessibleToDo("A", "First")});
  QAccessibleInterface* face = accessibleEditorFace(page);
  ASSERT_GT(face->childCount(), 0);
  // Counts the signals, since both too many and too few would be wrong: one for covering the
  // editor and one for uncovering it.
  int told = 0;
  QObject::connect(&page.view(), &BlockTextView::accessibilityLayoutChanged, &page.view(), [&told] { ++told; });

  page.view().setAccessibilityObscured(true);
  // Setting the same value a second time must add no further notice; the count below stays at 1.
  page.view().setAccessibilityObscured(true);
  drainEvents();
  EXPECT_TRUE(face->state().invisible);
  EXPECT_EQ(face->childCount(), 0);
  // Asking for a child of a covered editor has to give null, in line with the count of 0, so that
  // a reader holding an old index gets nothing.
  EXPECT_EQ(face->child(0), nullptr);
  EXPECT_TRUE(face->text(QAccessible::Value).isEmpty());
  EXPECT_EQ(told, 1);

  page.view().setAccessibilityObscured(false);
  drainEvents();
  EXPECT_FALSE(face->state().invisible);
  EXPECT_GT(face->childCount(), 0);
  EXPECT_EQ(told, 2);
}

TEST(EditorAccessibility, TheTextIsReadable) {
  ControlsPage page({paragraph("A", "Hello there"), paragraph("B", "World")});
  QAccessibleInterface* face = accessibleEditorFace(page);
  QAccessibleTextInterface* text = face->textInterface();
  ASSERT_TRUE(text);
  // "Hello there" is 11 characters, the paragraph break 1 and "World" 5, which makes 17.
  EXPECT_EQ(text->characterCount(), 17);
  EXPECT_EQ(text->text(0, 5), "Hello");
  // The end offset is exclusive: 6 to 17 takes in everything from "there" to the end, with the
  // paragraph break read as a newline.
  EXPECT_EQ(text->text(6, 17), "there\nWorld");
  EXPECT_EQ(face->text(QAccessible::Value), "Hello there\nWorld");
  // The leading 0 is the index of the selection, not an offset. Characters 6 to 10 are "there",
  // with 11 as the exclusive end.
  text->setSelection(0, 6, 11);
  EXPECT_EQ(page.view().textCursor().selectedText(), "there");
  int start = 0;
  int end = 0;
  text->selection(0, &start, &end);
  EXPECT_EQ(std::pair(start, end), std::pair(6, 11));
  EXPECT_EQ(text->selectionCount(), 1);
  text->setCursorPosition(3);
  EXPECT_EQ(text->cursorPosition(), 3);
  // Placing the cursor has to drop the selection made above, so the count goes from 1 to 0.
  EXPECT_EQ(text->selectionCount(), 0);
  const QRect character = text->characterRect(1);
  EXPECT_GT(character.width(), 0);
  // Both calls use screen coordinates, so the rectangle can be fed straight back. The point lies
  // one pixel inside the left edge because a point in the right half of a character could count as
  // the next offset.
  EXPECT_EQ(text->offsetAtPoint(QPoint(character.left() + 1, character.center().y())), 1);
}

} // namespace
} // namespace velmora::testing
