// The format bar over a live editor, offscreen: shown over a pointer
// selection with the keyboard left in the text, its states, what closes it,
// and the style and colour commands as labelled undo steps.
#include "ControlsFixture.h"

#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/editor/controls/WritingFormatBar.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/input/EditorInput.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

namespace read = EditorValueReading;

// A bold run in offsets of the block's own text: start 0 and length 4 cover "half" in "half bold
// text".
TextMark barBoldMark(std::int64_t start, std::int64_t length) {
  TextMark mark;
  mark.start = start;
  mark.length = length;
  mark.bold = true;
  return mark;
}

// A page whose window is active and whose text has the keyboard focus, which the key clicks and
// the focus checks in these tests rely on.
struct FormatPage {
  explicit FormatPage(std::vector<Block> blocks)
      : page(std::move(blocks), [](LiveEditor& live) { live.window->activateWindow(); }) {
    page.live.window->activateWindow();
    page.view().setFocus();
    // Activation and focus changes arrive as events, so they are let through before a test begins.
    drainEvents();
  }

  WritingFormatBar& bar() { return page.controls.formatBar(); }
  BlockTextView& view() { return page.view(); }
  LiveEditor& live() { return page.live; }
  // Turns an offset within a block into a position in the whole editor text, which is what
  // selections and the caret use. The block must be on the page, since its range is dereferenced
  // unchecked.
  qsizetype at(const QString& id, qsizetype offset = 0) { return page.live.coordinator().range(id)->location + offset; }
  // Selects from code, without a pointer, so the bar has to be asked for separately. The format
  // commands work on the selection whether or not the bar is shown.
  void select(const QString& id, qsizetype from, qsizetype length) {
    page.live.coordinator().setSelectedRange({at(id, from), length});
  }
  // Selects and asks for the bar as the pointer's release does.
  void selectAndShow(const QString& id, qsizetype from, qsizetype length) {
    // The selection comes first: a new selection closes a bar that is already shown.
    select(id, from, length);
    bar().show();
  }
  // The button's state as the text "on", "off" or "mixed".
  QString state(FormatBarAction action) { return bar().button(action)->property("state").toString(); }

  ControlsPage page;
};

// The viewport point for a position in the editor text. The position is first mapped to Qt's
// document position, because the two need not be equal, and the point lies one pixel right of the
// caret at mid-line.
QPointF barPointOf(BlockTextView& view, qsizetype at) {
  QTextCursor cursor(view.document());
  cursor.setPosition(view.editorText().documentPosition(at));
  const QRect rect = view.cursorRect(cursor);
  return QPointF(rect.left() + 1, rect.center().y());
}

void sendBarMouse(QWidget* target, QEvent::Type type, QPointF point) {
  // The held buttons are those after the event, so a release reports none while a press or a move
  // reports the left one. The event is delivered before the call returns.
  QMouseEvent event(type, point, target->mapToGlobal(point), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// Drives a selection with real mouse events, then checks the bar's place, its buttons and that
// focus stays in the text.
TEST(WritingFormatBar, APointerSelectionShowsTheBarAboveItWithTheKeyboardLeftInTheText) {
  // Two paragraphs above leave room for the bar over A.
  FormatPage f({paragraph("Y", "Above"), paragraph("Z", "Above"), paragraph("A", "Some words to format"),
                paragraph("B", "More")});
  ASSERT_TRUE(f.view().window()->isActiveWindow());
  QWidget* viewport = f.view().viewport();
  // Offsets 5 and 10 enclose "words", so the drag should select five characters.
  const QPointF from = barPointOf(f.view(), f.at("A", 5));
  const QPointF to = barPointOf(f.view(), f.at("A", 10));
  sendBarMouse(viewport, QEvent::MouseButtonPress, from);
  EXPECT_FALSE(f.bar().isShown()) << "no bar while the pointer is still selecting";
  sendBarMouse(viewport, QEvent::MouseMove, to);
  sendBarMouse(viewport, QEvent::MouseButtonRelease, to);
  drainEvents();
  ASSERT_TRUE(f.bar().isShown());
  EXPECT_EQ(f.view().selectedTextRange(), (TextRange{f.at("A", 5), 5}));
  QWidget* panel = f.bar().panel();
  EXPECT_EQ(panel->size(), QSize(273, 39));
  // The panel belongs to the window and not to the viewport, so the drag's end points are mapped
  // to the window below before they are compared with its geometry.
  EXPECT_EQ(panel->parentWidget(), f.view().window());
  EXPECT_TRUE(f.view().hasFocus());
  // Above the selection's first line, over its middle.
  const QRect line(f.view().viewport()->mapTo(f.view().window(), from.toPoint()),
                   f.view().viewport()->mapTo(f.view().window(), to.toPoint()));
  EXPECT_LT(panel->geometry().bottom(), line.top());
  // The drag's ends are caret points on whole pixels, so the middle is allowed to be 3 pixels off.
  EXPECT_NEAR(panel->geometry().center().x(), line.center().x(), 3);
  // The table of buttons gives the expected label and width for each action, and the label serves
  // as both tooltip and accessible name.
  for (const FormatBarButton& row : formatBarButtons()) {
    EditorControlButton* button = f.bar().button(row.action);
    ASSERT_TRUE(button);
    // A button that accepted focus would take the keyboard from the text when clicked.
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(button->toolTip(), row.label);
    EXPECT_EQ(button->accessibleName(), row.label);
    EXPECT_EQ(button->size(), QSize(row.width, 29));
  }
  // Pressing a button leaves the keyboard in the text.
  f.bar().button(FormatBarAction::italic)->click();
  drainEvents();
  EXPECT_TRUE(f.view().hasFocus());
  EXPECT_TRUE(f.bar().isShown());
  EXPECT_EQ(f.live().newestStep().label, "Italic");
}

// Each case starts with the bar shown over "words", does one thing and expects the bar gone.
TEST(WritingFormatBar, WhatClosesTheBar) {
  struct Case {
    const char* name;
    std::function<void(FormatPage&)> act;
  };
  const Case cases[] = {
      {"Escape", [](FormatPage& f) { keyClick(&f.view(), Qt::Key_Escape); }},
      {"typing", [](FormatPage& f) { keyClicks(&f.view(), "x"); }},
      {"another selection", [](FormatPage& f) { f.select("A", 0, 2); }},
      {"a press in the text",
       [](FormatPage& f) {
         sendBarMouse(f.view().viewport(), QEvent::MouseButtonPress, barPointOf(f.view(), f.at("A", 1)));
         sendBarMouse(f.view().viewport(), QEvent::MouseButtonRelease, barPointOf(f.view(), f.at("A", 1)));
       }},
      {"a press elsewhere in the window",
       [](FormatPage& f) { sendBarMouse(f.view().window(), QEvent::MouseButtonPress, QPointF(2, 2)); }},
      {"blocks selected", [](FormatPage& f) { f.live().coordinator().selectWritingBlocks({"A"}); }},
      {"the selection scrolled away",
       [](FormatPage& f) {
         f.view().verticalScrollBar()->setValue(f.view().verticalScrollBar()->maximum());
         drainEvents();
         f.page.controls.refresh().run();
       }},
  };
  std::vector<Block> blocks{paragraph("A", "Some words to format")};
  // Eighty lines below A make the page long enough for the scrolling case to move the selection
  // out of sight.
  for (int i = 0; i < 80; ++i) blocks.push_back(paragraph(QStringLiteral("P%1").arg(i), QStringLiteral("Line")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new page for each case, so that typing or scrolling in one cannot affect the next.
    FormatPage f(blocks);
    f.selectAndShow("A", 5, 5);
    ASSERT_TRUE(f.bar().isShown());
    c.act(f);
    drainEvents();
    EXPECT_FALSE(f.bar().isShown());
  }
}

// Two ways to be refused, a selection that ends in code and one that merely spans an embedded
// block, with a plain selection before and after.
TEST(WritingFormatBar, RefusedOverCodeAndEmbeddedBlocks) {
  Block code = Block::make("C", BlockKind::code, "let x = 1");
  Block image = Block::make("I", BlockKind::image, {});
  FormatPage f({paragraph("A", "Words before"), code, paragraph("B", "Between"), image, paragraph("D", "After")});
  f.selectAndShow("A", 0, 5);
  ASSERT_TRUE(f.bar().isShown());
  // The length is a difference of two positions in the whole text, so the selection runs from
  // inside A to inside C.
  f.select("A", 2, f.at("C", 3) - f.at("A", 2));
  f.bar().show();
  EXPECT_FALSE(f.bar().isShown());
  EXPECT_EQ(f.bar().refusal(), FormatBarRefusal::codeOrEmbedded);
  // Both ends lie in plain paragraphs; the image between them is enough for a refusal.
  f.selectAndShow("B", 2, f.at("D", 1) - f.at("B", 2));
  EXPECT_FALSE(f.bar().isShown());
  // A refusal does not last: the next plain selection shows the bar again.
  f.selectAndShow("D", 0, 3);
  EXPECT_TRUE(f.bar().isShown());
}

// Bold covers offsets 0 to 4. Selecting those four gives "on"; selecting nine takes in five plain
// characters as well and gives "mixed".
TEST(WritingFormatBar, StatesFollowTheSelectionIncludingMixed) {
  FormatPage f({Block::make("A", BlockKind::paragraph, "half bold text", {barBoldMark(0, 4)})});
  f.selectAndShow("A", 0, 4);
  EXPECT_EQ(f.state(FormatBarAction::bold), "on");
  EXPECT_TRUE(f.bar().button(FormatBarAction::bold)->isChecked());
  f.selectAndShow("A", 0, 9);
  EXPECT_EQ(f.state(FormatBarAction::bold), "mixed");
  EXPECT_TRUE(f.bar().button(FormatBarAction::bold)->mixed());
  EXPECT_EQ(f.state(FormatBarAction::italic), "off");
  // Pressing it makes all of it bold, and the states follow at once.
  f.bar().button(FormatBarAction::bold)->click();
  // No events are drained between the click and this check, so the state has to be updated within
  // the click itself.
  EXPECT_EQ(f.state(FormatBarAction::bold), "on");
  EXPECT_FALSE(f.bar().button(FormatBarAction::bold)->mixed());
  EXPECT_EQ(f.live().newestStep().label, "Bold");
  const std::vector<TextMark> marks = f.live().stored()[0].marks;
  // The old mark of four and the five newly bold characters are stored as one mark of nine, not as
  // two neighbours.
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].length, 9);
  EXPECT_TRUE(marks[0].bold);
}

// Runs each command on "words" and checks its undo label, the stored mark, the kept selection and
// that later typing is not merged into the step.
TEST(WritingFormatBar, EachCommandIsOneLabelledStep) {
  struct Case {
    const char* label;
    std::function<void(WritingFormatBar&)> command;
    // Tells whether the stored mark carries what the command was meant to set.
    std::function<bool(const TextMark&)> applied;
  };
  // chooseColor takes a place in the colour list, where 8 is red, while setWritingColor names the
  // colour. The flag after it picks the highlight when true and the text colour when false.
  const Case cases[] = {
      {"Underline", [](WritingFormatBar& bar) { bar.toggleUnderline(); },
       [](const TextMark& m) { return m.underline.value_or(false); }},
      {"Strikethrough", [](WritingFormatBar& bar) { bar.choose(FormatBarAction::strikethrough); },
       [](const TextMark& m) { return m.strikethrough.value_or(false); }},
      {"Text color", [](WritingFormatBar& bar) { bar.chooseColor(8, false); },
       [](const TextMark& m) { return m.color == WritingColor::red; }},
      {"Highlight", [](WritingFormatBar& bar) { bar.setWritingColor(WritingColor::yellow, true); },
       [](const TextMark& m) { return m.highlight == WritingColor::yellow; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FormatPage f({paragraph("A", "Some words")});
    f.selectAndShow("A", 5, 5);
    c.command(f.bar());
    drainEvents();
    EXPECT_EQ(f.live().steps(), 1u);
    EXPECT_EQ(f.live().newestStep().label, c.label);
    const std::vector<TextMark> marks = f.live().stored()[0].marks;
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].start, 5);
    EXPECT_EQ(marks[0].length, 5);
    EXPECT_TRUE(c.applied(marks[0]));
    // The selection is where it was, and the bar with it.
    EXPECT_EQ(f.view().selectedTextRange(), (TextRange{f.at("A", 5), 5}));
    EXPECT_TRUE(f.bar().isShown());
    // Typing right after is a step of its own.
    f.live().caretAt(f.at("A", 10));
    // The caret is at 10, the end of the text, so the typed mark follows the formatted word
    // directly, where merging the two steps would be most likely.
    keyClicks(&f.view(), "!");
    drainEvents();
    EXPECT_EQ(f.live().steps(), 2u);
  }
}

// The styled mark covers all ten characters and the link the last five, so they overlap on
// "words".
TEST(WritingFormatBar, ClearingFormattingLeavesLinksUnderlined) {
  TextMark styled = barBoldMark(0, 10);
  styled.italic = true;
  styled.color = WritingColor::blue;
  styled.underline = true;
  TextMark link;
  link.start = 5;
  link.length = 5;
  link.link = QStringLiteral("https://example.com/");
  FormatPage f({Block::make("A", BlockKind::heading1, "Some words", {styled, link})});
  f.select("A", 0, 10);
  f.bar().clearWritingFormatting();
  drainEvents();
  EXPECT_EQ(f.live().newestStep().label, "Clear formatting");
  const std::vector<TextMark> marks = f.live().stored()[0].marks;
  // The stored underline is gone with the other styles; what is left is the link's own mark.
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].link, link.link);
  EXPECT_FALSE(marks[0].bold || marks[0].italic || marks[0].color || marks[0].underline.value_or(false));
  // Offset 6 lies inside the link. Its underline in the editor comes from the link itself, so it
  // outlives the stored one.
  const EditorAttributes linked = f.view().editorText().attributes(f.at("A", 6));
  EXPECT_EQ(read::integer(linked.find(EditorKey::underlineStyle)), 1);
  EXPECT_EQ(read::boolean(linked, EditorKey::inlineBold), false);
}

// Stored marks and drawn attributes are checked apart: switching a style off removes it from the
// mark, but a link is still drawn underlined and a ticked to-do still struck through.
TEST(WritingFormatBar, TurningOffKeepsTheUnderlineOfLinksAndTheStrikeOfTickedToDos) {
  TextMark linked;
  linked.start = 0;
  linked.length = 4;
  linked.link = QStringLiteral("https://example.com/");
  linked.underline = true;
  TextMark struck;
  struck.start = 0;
  struck.length = 4;
  struck.strikethrough = true;
  // The last argument ticks the to-do.
  FormatPage f({Block::make("A", BlockKind::paragraph, "link", {linked}),
                Block::make("T", BlockKind::todo, "done", {struck}, true)});
  f.select("A", 0, 4);
  f.bar().toggleUnderline();
  f.select("T", 0, 4);
  f.bar().toggleStrikethrough();
  drainEvents();
  EXPECT_EQ(f.live().steps(), 2u);
  const std::vector<Block> stored = f.live().stored();
  // This mark stays because it still carries the link.
  ASSERT_EQ(stored[0].marks.size(), 1u);
  EXPECT_FALSE(stored[0].marks[0].underline.value_or(false));
  // The strike was all this mark held, so it may be dropped altogether or kept without the strike.
  EXPECT_TRUE(stored[1].marks.empty() || !stored[1].marks[0].strikethrough.value_or(false));
  EXPECT_EQ(read::integer(f.view().editorText().attributes(f.at("A", 1)).find(EditorKey::underlineStyle)), 1);
  EXPECT_EQ(read::integer(f.view().editorText().attributes(f.at("T", 1)).find(EditorKey::strikethroughStyle)), 1);
}

// With a bare caret the commands set the style of what is typed next and leave the stored text and
// the undo steps alone.
TEST(WritingFormatBar, WithNothingSelectedOnlyTheTypingChanges) {
  FormatPage f({paragraph("A", "Some words")});
  f.live().caretAt(f.at("A", 4));
  f.bar().toggleUnderline();
  f.bar().setWritingColor(WritingColor::green, false);
  drainEvents();
  EXPECT_EQ(f.live().steps(), 0u);
  // The state reads "on" from the pending typing style, as no character in the block is underlined
  // yet.
  EXPECT_EQ(f.bar().writingStyleState(WritingStyle::underline), StyleState::on);
  keyClicks(&f.view(), "X");
  drainEvents();
  const std::vector<TextMark> marks = f.live().stored()[0].marks;
  ASSERT_EQ(marks.size(), 1u);
  // Just the typed X, put in at offset 4, carries the underline and the colour.
  EXPECT_EQ(marks[0].start, 4);
  EXPECT_EQ(marks[0].length, 1);
  EXPECT_TRUE(marks[0].underline.value_or(false));
  EXPECT_EQ(marks[0].color, WritingColor::green);
}

TEST(WritingFormatBar, NothingChangesInCode) {
  FormatPage f({paragraph("A", "Words"), Block::make("C", BlockKind::code, "let x = 1")});
  const std::vector<Block> before = f.live().stored();
  // Runs the formatting commands one after another on whatever is selected at the time of the
  // call.
  const auto tryEverything = [&] {
    f.bar().toggleUnderline();
    f.bar().setWritingColor(WritingColor::red, false);
    f.bar().setWritingColor(WritingColor::red, true);
    f.bar().clearWritingFormatting();
    drainEvents();
  };
  // First a bare caret in the code, then a selection that starts in plain text and reaches into
  // it; in the second case the plain part has to stay unformatted too.
  f.live().caretAt(f.at("C", 2));
  tryEverything();
  f.select("A", 1, f.at("C", 2) - f.at("A", 1));
  tryEverything();
  EXPECT_EQ(f.live().steps(), 0u);
  EXPECT_EQ(f.live().stored(), before);
  // The selection still reaches into the code here, and the menus take their enabled state from
  // it.
  const std::unique_ptr<QMenu> menu = f.bar().colorMenu(false);
  for (QAction* item : menu->actions()) EXPECT_FALSE(item->isEnabled());
  const std::unique_ptr<QMenu> code = f.bar().codeFormattingMenu();
  for (QAction* item : code->actions()) EXPECT_FALSE(item->isEnabled());
}

// Red covers the first four of eight selected characters and the rest have no colour, so both
// "Red" and "Default" are mixed and the other entries are off.
TEST(WritingFormatBar, TheColourMenuShowsWhatTheSelectionCarries) {
  TextMark red;
  red.start = 0;
  red.length = 4;
  red.color = WritingColor::red;
  FormatPage f({Block::make("A", BlockKind::paragraph, "half red", {red})});
  f.select("A", 0, 8);
  const std::unique_ptr<QMenu> menu = f.bar().colorMenu(false);
  EXPECT_EQ(menu->title(), "Text color");
  const QList<QAction*> items = menu->actions();
  ASSERT_EQ(items.size(), 9);
  for (QAction* item : items) {
    SCOPED_TRACE(item->text().toStdString());
    const bool mixed = item->text() == "Red" || item->text() == "Default";
    EXPECT_EQ(item->property("state").toString(), mixed ? "mixed" : "off");
    EXPECT_TRUE(item->isEnabled());
    // Default stands for no colour, so it is the one entry without an icon.
    EXPECT_EQ(item->icon().isNull(), item->text() == "Default");
  }
  // Choosing from the menu applies its colour.
  items[6]->trigger();
  // The seventh entry is blue. It replaces the red on the first half and colours the second, which
  // gives one mark over all eight characters.
  drainEvents();
  EXPECT_EQ(f.live().newestStep().label, "Text color");
  EXPECT_EQ(f.live().stored()[0].marks.at(0).color, WritingColor::blue);
  EXPECT_EQ(f.live().stored()[0].marks.at(0).length, 8);
}

// Choosing Default removes the colour from the mark instead of writing a fixed one, so the block's
// own ink shows again.
TEST(WritingFormatBar, DefaultInAQuoteGivesBackTheQuotesOwnInk) {
  TextMark red;
  red.start = 0;
  red.length = 5;
  red.color = WritingColor::red;
  FormatPage f({Block::make("Q", BlockKind::quote, "quoted", {red})});
  // The red covers offsets 0 to 4, so the last letter, at 5, still has the quote's own ink to
  // compare with.
  const QVariant before = f.view().editorText().attributes(f.at("Q", 5)).value(EditorKey::foregroundColor);
  f.select("Q", 0, 5);
  f.bar().chooseColor(0, false);
  drainEvents();
  // The mark held nothing but the colour, so it goes away with it.
  EXPECT_TRUE(f.live().stored()[0].marks.empty());
  EXPECT_EQ(f.view().editorText().attributes(f.at("Q", 1)).value(EditorKey::foregroundColor), before);
}

TEST(WritingFormatBar, TheCodeFormattingMenu) {
  Block task = Block::make("T", BlockKind::todo, "A task");
  // Made as a standalone task, one of the two blocks in the wide selection below that cannot
  // become code.
  task.task = TaskPlanning::make(true, std::nullopt);
  FormatPage f(
      {paragraph("A", "Some words"), Block::make("D", BlockKind::divider, {}), task, paragraph("B", "Other words")});
  f.select("A", 0, 4);
  std::unique_ptr<QMenu> menu = f.bar().codeFormattingMenu();
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->title(), "Code formatting");
  EXPECT_EQ(menu->actions()[0]->text(), "Inline code");
  EXPECT_TRUE(menu->actions()[0]->isEnabled());
  EXPECT_TRUE(menu->actions()[1]->isEnabled());
  // From inside A to inside B the selection takes in the divider and the task, and either would
  // rule out a code block.
  f.select("A", 2, f.at("B", 1) - f.at("A", 2));
  EXPECT_FALSE(f.bar().codeFormattingMenu()->actions()[1]->isEnabled()) << "a divider and a standalone task";
  f.live().caretAt(f.at("A", 1));
  // Inline code needs selected characters, so a bare caret disables it.
  EXPECT_FALSE(f.bar().codeFormattingMenu()->actions()[0]->isEnabled());

  f.selectAndShow("A", 0, 4);
  // The menu is built again because its entries reflect the selection at the time it was made.
  menu = f.bar().codeFormattingMenu();
  menu->actions()[0]->trigger();
  drainEvents();
  EXPECT_FALSE(f.bar().isShown());
  EXPECT_EQ(f.live().newestStep().label, "Inline code");
  EXPECT_TRUE(f.live().stored()[0].marks.at(0).code);
  f.select("B", 0, 3);
  // The temporary menu lives until the end of this statement, so its action is still there while
  // it is triggered.
  f.bar().codeFormattingMenu()->actions()[1]->trigger();
  drainEvents();
  // B was the last block, so the stored document now ends in code.
  EXPECT_EQ(f.live().stored().back().kind, BlockKind::code);
}

// The view's own commands lead to the same labelled steps as the bar's, without the bar being
// shown.
TEST(WritingFormatBar, TheMenusReachTheCommands) {
  FormatPage f({paragraph("A", "Some words")});
  f.select("A", 0, 4);
  ASSERT_TRUE(f.view().canPerform(EditorCommand::clearFormatting));
  f.view().perform(EditorCommand::underline);
  drainEvents();
  EXPECT_EQ(f.live().newestStep().label, "Underline");
  // The selection is still in place after the underline step, so clearing acts on the same four
  // characters.
  f.view().perform(EditorCommand::clearFormatting);
  drainEvents();
  EXPECT_EQ(f.live().newestStep().label, "Clear formatting");
  EXPECT_TRUE(f.live().stored()[0].marks.empty());
}

} // namespace
} // namespace velmora::testing
