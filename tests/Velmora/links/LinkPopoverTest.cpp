// The link pop-up over a live editor: the choice after pasting several links,
// the hover card opening after the pointer rests on a link and closing after
// it leaves, and the edit form's heights and refused destinations.
#include "tests/Velmora/editor/LiveEditorTestSupport.h"
#include "tests/support/SymbolInk.h"

#include "Velmora/controls/look/ElidedLabel.h"
#include "Velmora/dates/DateControlLook.h"
#include "Velmora/dates/DatePickerButton.h"
#include "Velmora/dates/DatePickerInput.h"
#include "Velmora/editor/chips/EditorLinkEditing.h"
#include "Velmora/editor/chips/EditorLinks.h"
#include "Velmora/editor/controls/EditorControls.h"
#include "Velmora/editor/input/EditorInput.h"
#include "Velmora/links/views/LinkChipAccessibility.h"
#include "Velmora/links/views/LinkPopoverController.h"
#include "Velmora/links/views/LinkPopoverView.h"
#include "Velmora/links/views/LinkPopovers.h"
#include "Velmora/store/LinkTargets.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QCursor>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// A live editor with its controls and link pop-ups, as the thought page
// makes them.
struct LinkEditor {
  explicit LinkEditor(const QString& text, bool editing = true) : live({paragraph("A", text)}, editing) {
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
  EXPECT_EQ(popover->view()->heading()->fullText(), QStringLiteral("Paste 3 links as"));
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

TEST(LinkPopover, TheHoverCardsOpenTakesEffectWhileTheEditorHasTheKeyboard) {
  LinkEditor editor(QStringLiteral("Read www.example.com today"));
  std::vector<QString> opened;
  editor.live.view()->input().pointer().openLink = [&](const QString& address) { opened.push_back(address); };
  editor.live.view()->setFocus();
  drainEvents();
  ASSERT_TRUE(editor.live.view()->hasFocus());
  editor.popovers->pointerMoved(editor.documentPointOf(8));
  editor.live.library.delays.advance(std::chrono::milliseconds(500));
  LinkPopoverController* popover = editor.popovers->current();
  ASSERT_NE(popover, nullptr);
  QAbstractButton* open = popover->view()->buttons.at(0);
  ASSERT_EQ(open->text(), QStringLiteral("Open"));
  // Through the window, as the pointer's press arrives (it moves the keyboard
  // by the pressed widget's focus policy), with the events between press and
  // release served.
  const QPoint at = open->mapTo(editor.live.window.get(), open->rect().center());
  QTest::mousePress(editor.live.window->windowHandle(), Qt::LeftButton, {}, at);
  drainEvents();
  QTest::mouseRelease(editor.live.window->windowHandle(), Qt::LeftButton, {}, at);
  drainEvents();
  EXPECT_EQ(opened, (std::vector<QString>{QStringLiteral("http://www.example.com")}));
  EXPECT_TRUE(editor.live.view()->hasFocus());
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
  EXPECT_EQ(popover->view()->heading()->fullText(), QStringLiteral("example.com"));
  EXPECT_EQ(popover->view()->subtitle()->fullText(), QStringLiteral("http://www.example.com"));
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

TEST(LinkPopover, NoCardComesBackForALinkTheWritingNoLongerHasUnderARestingPointer) {
  LinkEditor editor(QStringLiteral("Read www.example.com today"));
  ManualDelayedCalls& delays = editor.live.library.delays;
  editor.popovers->pointerMoved(editor.documentPointOf(8));
  delays.advance(std::chrono::milliseconds(500));
  ASSERT_NE(editor.popovers->current(), nullptr);
  // The pointer still rests on the link.
  const QPointF onLink = editor.documentPointOf(8);
  QTest::mouseMove(editor.live.view()->viewport(), (onLink - QPointF(editor.live.view()->horizontalScrollBar()->value(),
                                                                     editor.live.view()->verticalScrollBar()->value()))
                                                       .toPoint());
  drainEvents();

  // The editor goes back to another thought under the resting pointer: the
  // card closes and stays closed.
  Archive more = editor.live.store->archive();
  const ContentRef other = addThought(more.collection, QStringLiteral("Other"),
                                      {paragraph("B", QStringLiteral("Plain words with no address in them"))},
                                      editor.live.library.clock.now());
  editor.live.store->setArchive(more);
  editor.live.editor->update(other, BlockEditorOptions{});
  drainEvents();
  delays.advance(std::chrono::milliseconds(1000));
  EXPECT_EQ(editor.popovers->current(), nullptr);
  EXPECT_FALSE(editor.popovers->hoveredLink().has_value());
}

TEST(LinkPopover, TheEditFormsHeightsAndARefusedDestination) {
  LinkEditor editor(QStringLiteral("plain words and example.com"));
  editor.popovers->showLinkEditor({0, 5});
  LinkPopoverController* adding = editor.popovers->current();
  ASSERT_NE(adding, nullptr);
  EXPECT_EQ(adding->view()->heading()->fullText(), QStringLiteral("Add link"));
  EXPECT_EQ(adding->view()->height(), 242);
  EXPECT_EQ(adding->view()->titleInput()->field()->text(), QStringLiteral("plain"));

  adding->view()->urlInput()->field()->setText(QStringLiteral("mailto:nobody"));
  adding->confirm();
  EXPECT_EQ(editor.popovers->current(), adding);
  EXPECT_TRUE(adding->view()->urlInput()->invalid());
  EXPECT_EQ(adding->view()->message()->fullText(),
            QStringLiteral("Enter a complete http://, https:// or mailto: address."));
  // In a form narrowed by a small window the message is cut in the middle,
  // as the other four labels are, never past its edge.
  adding->view()->resize(200, adding->view()->height());
  drainEvents();
  ElidedLabel* message = adding->view()->message();
  EXPECT_EQ(message->fullText(), QStringLiteral("Enter a complete http://, https:// or mailto: address."));
  EXPECT_TRUE(message->text().startsWith(QStringLiteral("Enter")) &&
              message->text().endsWith(QStringLiteral("address.")) && message->text().contains(QStringLiteral("…")))
      << message->text().toStdString();
  EXPECT_LE(message->fontMetrics().horizontalAdvance(message->text()), message->contentsRect().width());
  EXPECT_EQ(message->geometry().right(), adding->view()->width() - 14 - 1);
  adding->view()->resize(340, adding->view()->height());
  drainEvents();
  adding->view()->urlInput()->field()->setText(QStringLiteral("https://example.org/"));
  adding->confirm();
  editor.live.settle();
  EXPECT_EQ(editor.popovers->current(), nullptr);
  EXPECT_EQ(editor.live.view()->input().pointer().linkURL({0, 5}), QStringLiteral("https://example.org/"));

  editor.popovers->showLinkEditor({16, 11});
  LinkPopoverController* existing = editor.popovers->current();
  ASSERT_NE(existing, nullptr);
  EXPECT_EQ(existing->view()->heading()->fullText(), QStringLiteral("Edit link"));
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
  EXPECT_EQ(popover->view()->heading()->fullText(), QStringLiteral("example.com"));
  EXPECT_EQ(popover->view()->subtitle()->fullText(), QStringLiteral("https://example.com/the-long-read"));
}

} // namespace
} // namespace velmora::testing

namespace velmora::testing {
namespace {

QAccessibleInterface* linkChildNamed(QWidget* editor, const QString& name) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(editor);
  if (!face) return nullptr;
  for (int i = 0; i < face->childCount(); ++i)
    if (QAccessibleInterface* child = face->child(i); child && child->text(QAccessible::Name) == name) return child;
  return nullptr;
}

TEST(LinkChipAccessibilityTest, AChipIsALinkThatReadsItsTitleAndOpensWhilePresent) {
  LinkEditor editor(QStringLiteral("a b c"));
  BlockTextView& view = *editor.live.view();
  const QString thought = QStringLiteral("velmora://thought/") + editor.live.thought.rawID;
  ASSERT_TRUE(EditorLinkEditing::replaceValidatedLink(view, {4, 1},
                                                      {QStringLiteral("https://example.com/the-page"), std::nullopt}));
  ASSERT_TRUE(EditorLinkEditing::replaceValidatedLink(view, {2, 1}, {thought, std::nullopt}));
  ASSERT_TRUE(EditorLinkEditing::replaceValidatedLink(
      view, {0, 1}, {QStringLiteral("https://example.com/x"), QStringLiteral("Own title")}));
  editor.live.settle();
  std::vector<QString> opened;
  view.input().pointer().openLink = [&](const QString& address) { opened.push_back(address); };
  QAccessible::setActive(true);
  drainEvents();

  const std::optional<QString> local =
      LinkTargets::localWritingLinkTitle(editor.live.store->archive().collection, thought);
  ASSERT_TRUE(local);
  struct Case {
    QString name;
    QString help;
  };
  const Case cases[] = {
      {QStringLiteral("Own title"), QStringLiteral("https://example.com/x")},
      {*local, QStringLiteral("Open in Velmora: ") + *local},
      {QStringLiteral("the page"), QStringLiteral("https://example.com/the-page")},
  };
  for (const Case& c : cases) {
    QAccessibleInterface* chip = linkChildNamed(&view, c.name);
    ASSERT_NE(chip, nullptr) << c.name.toStdString();
    EXPECT_EQ(chip->role(), QAccessible::Link);
    EXPECT_EQ(chip->text(QAccessible::Description), c.help);
    EXPECT_FALSE(chip->state().disabled);
    EXPECT_FALSE(chip->rect().isEmpty());
  }
  QAccessibleInterface* own = linkChildNamed(&view, QStringLiteral("Own title"));
  ASSERT_NE(own->actionInterface(), nullptr);
  own->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(opened, (std::vector<QString>{QStringLiteral("https://example.com/x")}));

  // After the chip's address is edited, an element made before is stale.
  const QPointer<LinkChipElement> before = LinkChipAccessibility::of(view).elements().front();
  ASSERT_TRUE(before);
  ASSERT_TRUE(EditorLinkEditing::replaceValidatedLink(
      view, {0, 1}, {QStringLiteral("https://example.org/y"), QStringLiteral("Own title")}));
  ASSERT_TRUE(before);
  EXPECT_FALSE(before->current());
  EXPECT_FALSE(before->press());
  EXPECT_EQ(opened.size(), 1u);
  editor.live.settle();
  const std::vector<QPointer<LinkChipElement>>& again = LinkChipAccessibility::of(view).elements();
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again.front()->url(), QStringLiteral("https://example.org/y"));
  EXPECT_TRUE(again.front()->current());

  // A new width wraps the text again: the elements are made again.
  const QPointer<LinkChipElement> sized = again.front();
  view.resize(view.width() - 300, view.height());
  editor.live.settle();
  EXPECT_FALSE(sized);
  EXPECT_EQ(LinkChipAccessibility::of(view).elements().size(), 3u);
  QAccessible::setActive(false);
}

} // namespace
} // namespace velmora::testing

namespace velmora::testing {
namespace {

QPointF windowPointOf(LinkEditor& editor, qsizetype at) {
  BlockTextView* view = editor.live.view();
  const QPointF inViewport =
      editor.documentPointOf(at) - QPointF(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
  return QPointF(view->viewport()->mapTo(view->window(), inViewport.toPoint()));
}

TEST(LinkPopover, TheHoverCardLetsGoOverAnotherLinkButNotOverPlainText) {
  LinkEditor editor(QStringLiteral("Read www.example.com or b.org today"));
  editor.popovers->pointerMoved(editor.documentPointOf(8));
  editor.live.library.delays.advance(std::chrono::milliseconds(500));
  LinkPopoverController* popover = editor.popovers->current();
  ASSERT_NE(popover, nullptr);
  ASSERT_TRUE(popover->hoverRegion().has_value());
  const QPointF plain = windowPointOf(editor, 22); // "or"
  const QPointF other = windowPointOf(editor, 26); // "b.org"
  // Both lie in the bridge between the link and the card below it.
  ASSERT_TRUE(popover->hoverRegion()->contains(plain));
  ASSERT_TRUE(popover->hoverRegion()->contains(other));
  EXPECT_TRUE(popover->keepsHoverOpen(plain));
  EXPECT_FALSE(popover->keepsHoverOpen(other));
  EXPECT_TRUE(popover->keepsHoverOpen(windowPointOf(editor, 10)));
}

// The pointer comes to rest at character `at`: the real pointer too, which
// the card reads again before it closes.
void restAt(LinkEditor& editor, qsizetype at) {
  BlockTextView& view = *editor.live.view();
  const QPointF inDocument = editor.documentPointOf(at);
  const QPoint inViewport =
      (inDocument - QPointF(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value())).toPoint();
  QCursor::setPos(view.viewport()->mapToGlobal(inViewport));
  QTest::mouseMove(view.viewport(), inViewport);
  drainEvents();
  editor.popovers->pointerMoved(inDocument);
}

// A card closed by a key, a click elsewhere or the editor losing the
// keyboard stays closed while the pointer rests on its link; only a close
// caused by the pointer leaving lets the link under it get a card again, 0.15
// s later. A close also cancels a card still waiting for the pointer's rest.
TEST(LinkPopover, ACardDismissedUnderARestingPointerStaysClosed) {
  struct Case {
    const char* name;
    std::function<void(LinkEditor&)> dismiss;
  };
  const std::vector<Case> cases{
      {"Escape", [](LinkEditor& editor) { press(*editor.popovers, Qt::Key_Escape); }},
      {"a typed key", [](LinkEditor& editor) { press(*editor.popovers, Qt::Key_A); }},
      {"a click elsewhere", [](LinkEditor& editor) { editor.popovers->dismissLinkPopover(); }},
      {"the keyboard leaving the editor", [](LinkEditor& editor) { editor.popovers->editorFocusLost(); }},
  };
  for (const Case& c : cases) {
    LinkEditor editor(QStringLiteral("Read www.example.com or b.org today"));
    ManualDelayedCalls& delays = editor.live.library.delays;
    restAt(editor, 8);
    delays.advance(std::chrono::milliseconds(500));
    ASSERT_NE(editor.popovers->current(), nullptr) << c.name;
    c.dismiss(editor);
    EXPECT_EQ(editor.popovers->current(), nullptr) << c.name;
    delays.advance(std::chrono::milliseconds(2000));
    EXPECT_EQ(editor.popovers->current(), nullptr) << c.name << ": the card came back under the resting pointer";
    // Leaving the link and coming back to it asks for a card again.
    restAt(editor, 22);
    restAt(editor, 8);
    delays.advance(std::chrono::milliseconds(500));
    EXPECT_NE(editor.popovers->current(), nullptr) << c.name;
  }

  LinkEditor editor(QStringLiteral("Read www.example.com or b.org today"));
  ManualDelayedCalls& delays = editor.live.library.delays;
  restAt(editor, 8);
  delays.advance(std::chrono::milliseconds(300));
  editor.popovers->dismissLinkPopover();
  delays.advance(std::chrono::milliseconds(2000));
  EXPECT_EQ(editor.popovers->current(), nullptr) << "the waiting card was cancelled";

  // The pointer moves from the card's link straight onto another: the card
  // lets go 0.4 s later and the other link's card follows 0.15 s after.
  restAt(editor, 22);
  restAt(editor, 8);
  delays.advance(std::chrono::milliseconds(500));
  LinkPopoverController* first = editor.popovers->current();
  ASSERT_NE(first, nullptr);
  restAt(editor, 26);
  first->updateHoverPointer(windowPointOf(editor, 26));
  delays.advance(std::chrono::milliseconds(400));
  EXPECT_EQ(editor.popovers->current(), nullptr);
  delays.advance(std::chrono::milliseconds(149));
  EXPECT_EQ(editor.popovers->current(), nullptr);
  delays.advance(std::chrono::milliseconds(1));
  ASSERT_NE(editor.popovers->current(), nullptr);
  EXPECT_EQ(editor.popovers->current()->range(), (TextRange{24, 5}));
}

// Escape pressed while the pointer rests on a link with its card showing,
// where the keyboard is: the card closes and stays closed, wherever the keyboard was, unless
// the widget that has it uses Escape itself.
TEST(LinkPopover, EscapeClosesTheHoverCardWhereverTheKeyboardIs) {
  // Takes Escape for itself, as a filter field with text does.
  class EscapeTaker final : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;
    int taken = 0;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
      if (event->key() != Qt::Key_Escape) return QLineEdit::keyPressEvent(event);
      ++taken;
      event->accept();
    }
  };
  enum class Keyboard { editing, reading, besideTheEditor, nowhere, takesEscape };
  struct Case {
    const char* name;
    Keyboard keyboard;
    bool closes;
  };
  const Case cases[] = {
      {"the editor while writing", Keyboard::editing, true},
      {"the editor while the page is read", Keyboard::reading, true},
      {"a field beside the editor", Keyboard::besideTheEditor, true},
      {"no widget", Keyboard::nowhere, true},
      {"a field that uses Escape", Keyboard::takesEscape, false},
  };
  for (const Case& c : cases) {
    LinkEditor editor(QStringLiteral("Read www.example.com or b.org today"), c.keyboard == Keyboard::editing);
    QWidget& window = *editor.live.window;
    auto* beside = new QLineEdit(&window);
    auto* taker = new EscapeTaker(&window);
    beside->show();
    taker->show();
    switch (c.keyboard) {
    case Keyboard::editing:
    case Keyboard::reading: editor.live.view()->setFocus(); break;
    case Keyboard::besideTheEditor: beside->setFocus(); break;
    case Keyboard::takesEscape: taker->setFocus(); break;
    case Keyboard::nowhere:
      if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
      break;
    }
    drainEvents();
    ManualDelayedCalls& delays = editor.live.library.delays;
    restAt(editor, 8);
    delays.advance(std::chrono::milliseconds(500));
    ASSERT_NE(editor.popovers->current(), nullptr) << c.name;
    // As the window hands a key on: to the widget with the keyboard, else to
    // itself.
    QWidget* keyboard = QApplication::focusWidget();
    QTest::keyClick(keyboard ? keyboard : &window, Qt::Key_Escape);
    drainEvents();
    delays.advance(std::chrono::milliseconds(2000));
    EXPECT_EQ(editor.popovers->current() == nullptr, c.closes) << c.name;
    EXPECT_EQ(taker->taken, c.keyboard == Keyboard::takesEscape ? 1 : 0) << c.name;
    if (c.keyboard == Keyboard::reading) {
      EXPECT_TRUE(editor.live.view()->hasFocus()) << c.name << ": the page keeps the keyboard";
    }
  }
}

// Escape where the form's keyboard is, in either field or on a button
// reached with Tab, cancels the form and gives the keyboard back to the
// writing.
TEST(LinkPopover, EscapeAnywhereInTheFormCancelsIt) {
  enum class Place { text, destination, button };
  for (const Place place : {Place::text, Place::destination, Place::button}) {
    const int name = static_cast<int>(place);
    LinkEditor editor(QStringLiteral("plain words"));
    editor.live.view()->setFocus();
    editor.popovers->showLinkEditor({0, 5});
    LinkPopoverController* form = editor.popovers->current();
    ASSERT_NE(form, nullptr);
    QWidget* keyboard = form->view()->buttons.front();
    if (place == Place::text) keyboard = form->view()->titleInput()->field();
    if (place == Place::destination) keyboard = form->view()->urlInput()->field();
    keyboard->setFocus();
    drainEvents();
    ASSERT_TRUE(keyboard->hasFocus()) << name;
    QTest::keyClick(keyboard, Qt::Key_Escape);
    EXPECT_EQ(editor.popovers->current(), nullptr) << name;
    drainEvents();
    EXPECT_TRUE(editor.live.view()->hasFocus()) << name;
    EXPECT_EQ(editor.live.view()->editorText().string(), QStringLiteral("plain words"));
  }
}

} // namespace
} // namespace velmora::testing

namespace velmora::testing {
namespace {

// The hover card's buttons carry their symbols before their titles: where
// the link leads ("arrow.up.right" out of the library, "doc.text" into it),
// "pencil" and "doc.on.doc". The heading and the address are 12-point
// secondary type, an address too long for the card cut in its middle.
TEST(LinkPopover, TheHoverCardsButtonsShowTheirSymbolsAndALongAddressKeepsBothEnds) {
  const QString address =
      QStringLiteral("https://www.example.com/a/long/path/that/runs/on/and/on/to/the/final-page.html");
  struct Case {
    bool local;
    QStringList titles;
    QStringList symbols;
  };
  const Case cases[] = {
      {false,
       {QStringLiteral("Open"), QStringLiteral("Edit"), QStringLiteral("Copy link")},
       {QStringLiteral("arrow.up.right"), QStringLiteral("pencil"), QStringLiteral("doc.on.doc")}},
      {true,
       {QStringLiteral("Open in Velmora"), QStringLiteral("Edit"), QStringLiteral("Copy link")},
       {QStringLiteral("doc.text"), QStringLiteral("pencil"), QStringLiteral("doc.on.doc")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.titles.front().toStdString());
    LinkEditor editor(QStringLiteral("a b c"));
    BlockTextView& view = *editor.live.view();
    const QString target = c.local ? QStringLiteral("velmora://thought/") + editor.live.thought.rawID : address;
    ASSERT_TRUE(EditorLinkEditing::replaceValidatedLink(view, {2, 1}, {target, std::nullopt}));
    editor.live.settle();
    editor.popovers->pointerMoved(editor.documentPointOf(2));
    ASSERT_EQ(editor.popovers->hoveredLink(), (TextRange{2, 1}));
    editor.live.library.delays.advance(std::chrono::milliseconds(500));
    LinkPopoverController* popover = editor.popovers->current();
    ASSERT_NE(popover, nullptr);
    LinkPopoverView& form = *popover->view();
    ASSERT_EQ(form.buttons.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      auto* button = qobject_cast<DatePickerButton*>(form.buttons[i]);
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->text(), c.titles[int(i)]);
      EXPECT_EQ(button->symbol(), c.symbols[int(i)]);
    }
    // Drawn: the symbol stands just before the title, the pair centred.
    auto& open = *qobject_cast<DatePickerButton*>(form.buttons.front());
    const int side = symbolSide(13);
    const double content = side + 6 + open.fontMetrics().horizontalAdvance(open.text());
    const QRectF box((open.width() - content) / 2, open.height() / 2.0 - side / 2.0, side, side);
    EXPECT_LT(symbolMismatch(open, box, c.symbols.front(), DateControlLook::label(form.look().appearance)), 0.25);

    for (ElidedLabel* label : {form.heading(), form.subtitle()}) {
      EXPECT_EQ(label->font().pixelSize(), 12);
      EXPECT_EQ(label->palette().color(QPalette::WindowText), form.look().secondaryLabel());
    }
    EXPECT_EQ(form.heading()->font().weight(), QFont::Medium);
    if (c.local) continue;
    // The address is longer than the card: its host and its end stay, the
    // middle gives way.
    ElidedLabel* subtitle = form.subtitle();
    EXPECT_EQ(subtitle->fullText(), address);
    EXPECT_TRUE(subtitle->text().contains(QStringLiteral("…")));
    EXPECT_TRUE(subtitle->text().startsWith(QStringLiteral("https://www.example")));
    EXPECT_TRUE(subtitle->text().endsWith(QStringLiteral("page.html")));
    EXPECT_LE(subtitle->fontMetrics().horizontalAdvance(subtitle->text()), subtitle->width());
  }
}

// The edit form's labels are 11-point medium secondary type, and its
// destination field shows the "link" symbol at its start.
TEST(LinkPopover, TheEditFormsLabelsAreSecondaryAndTheDestinationShowsTheLinkSymbol) {
  LinkEditor editor(QStringLiteral("plain words and example.com"));
  editor.popovers->showLinkEditor({16, 11});
  LinkPopoverController* form = editor.popovers->current();
  ASSERT_NE(form, nullptr);
  LinkPopoverView& view = *form->view();
  for (ElidedLabel* label : {view.titleLabel(), view.urlLabel()}) {
    EXPECT_EQ(label->font().pixelSize(), 11);
    EXPECT_EQ(label->font().weight(), QFont::Medium);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), view.look().secondaryLabel());
  }
  EXPECT_EQ(view.urlInput()->symbol(), QStringLiteral("link"));
  EXPECT_TRUE(view.titleInput()->symbol().isEmpty());
  DatePickerInput& destination = *view.urlInput();
  EXPECT_LT(symbolMismatch(destination, QRectF(10, destination.height() / 2.0 - 8, 16, 16), QStringLiteral("link"),
                           DateControlLook::secondaryLabel(view.look().appearance)),
            0.2);
  EXPECT_GE(destination.field()->geometry().left(), 26) << "the text starts after the symbol";
}

} // namespace
} // namespace velmora::testing
