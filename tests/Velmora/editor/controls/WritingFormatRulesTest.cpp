// The format bar's rules without widgets: its buttons and size, when it
// may show and where, which styles a run carries, the colour menus, and
// what each command does to one run.
#include "Velmora/editor/controls/WritingFormatRules.h"
#include "Velmora/editor/document/BlockTypography.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/input/EditorInput.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace read = EditorValueReading;

// The baseline the tests start from: the attributes a block's typography alone gives its text,
// before a command touches the run. Tests change a copy and then compare it with a fresh result of
// this call, so expectations follow the typography instead of repeating its values.
EditorAttributes styledRun(BlockKind kind, bool checked = false) {
  return BlockTypography::attributes(Block::make("B", kind, "text", {}, checked), false);
}

// Comes back as an optional, so two runs that both give no ink for the key compare equal. The
// round trip in DefaultInkIsTheBlocksOwn compares the ink before and after in this way.
std::optional<EditorInk> runInk(const EditorAttributes& attributes, EditorKey key) {
  return read::value<EditorInk>(attributes.find(key));
}

TEST(WritingFormatRules, TheBarsButtonsAndSize) {
  const auto& buttons = formatBarButtons();
  std::vector<QString> labels;
  for (const FormatBarButton& button : buttons) labels.push_back(button.label);
  // The order counts, not only the wording: the loop below uses a button's position as its tag, so
  // moving a label here also means moving its action.
  EXPECT_EQ(labels, (std::vector<QString>{"Bold · Ctrl+B", "Italic · Ctrl+I", "Underline · Ctrl+U",
                                          "Strikethrough · Ctrl+Shift+S", "Code formatting", "Add link · Ctrl+K",
                                          "Highlight", "Text color"}));
  EXPECT_EQ(buttons[4].width, 39);
  for (std::size_t tag = 0; tag < buttons.size(); ++tag) {
    // The style buttons' tags are the styles' values.
    EXPECT_EQ(buttons[tag].stateful, tag < 4);
    // Position and action value must agree. Inserting a button in the middle without renumbering
    // the actions would make the later ones fail here. Code formatting sits at 4, so it is the
    // first button that keeps no on/off state, although isApplied can answer for code too.
    EXPECT_EQ(static_cast<std::size_t>(buttons[tag].action), tag);
  }
  EXPECT_EQ(formatBarSize(), QSize(273, 39));
}

TEST(WritingFormatRules, WhenTheBarMayShow) {
  // A situation with nothing against it. The cases below each spoil one thing in it, so the
  // refusal they get can only come from that change.
  const FormatBarSituation fine{false, true, true, 4, true, {BlockKind::paragraph, BlockKind::quote}, true};
  EXPECT_EQ(formatBarRefusal(fine), std::nullopt);
  struct Case {
    const char* name;
    std::function<void(FormatBarSituation&)> change;
    FormatBarRefusal refusal;
  };
  const Case cases[] = {
      {"blocks selected", [](auto& s) { s.blocksSelected = true; }, FormatBarRefusal::blocksSelected},
      {"read-only", [](auto& s) { s.editable = false; }, FormatBarRefusal::notEditable},
      {"inactive window", [](auto& s) { s.windowActive = false; }, FormatBarRefusal::windowInactive},
      {"caret only", [](auto& s) { s.selectionLength = 0; }, FormatBarRefusal::emptySelection},
      {"past the text", [](auto& s) { s.selectionInsideText = false; }, FormatBarRefusal::outsideText},
      {"touches code", [](auto& s) { s.kinds.push_back(BlockKind::code); }, FormatBarRefusal::codeOrEmbedded},
      {"touches an image", [](auto& s) { s.kinds.push_back(BlockKind::image); }, FormatBarRefusal::codeOrEmbedded},
      {"touches an equation", [](auto& s) { s.kinds.push_back(BlockKind::equation); },
       FormatBarRefusal::codeOrEmbedded},
      {"scrolled away", [](auto& s) { s.firstLineVisible = false; }, FormatBarRefusal::scrolledAway},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case. Changes made to a shared one would pile up: blocksSelected from
    // the first case would still be set when the later ones ask for their own refusal.
    FormatBarSituation situation = fine;
    c.change(situation);
    EXPECT_EQ(formatBarRefusal(situation), c.refusal);
  }
  // Tables and dividers are text enough for the bar.
  FormatBarSituation table = fine;
  // Replaces the kinds instead of adding to them. A table or a divider doesn't keep the bar away,
  // though canTurnIntoCodeBlocks refuses both.
  table.kinds = {BlockKind::table, BlockKind::divider, BlockKind::todo};
  EXPECT_EQ(formatBarRefusal(table), std::nullopt);
}

TEST(WritingFormatRules, TheBarStandsAboveTheLineInsideTheWindow) {
  const QSize window(900, 700);
  // The bar is centred on the line and stands 6 above it. The line's middle is 300 + 100 / 2 =
  // 350, less half the bar's width, 136.5, gives 213.5, expected as 214. The top is 200 - 39 - 6 =
  // 155. With the line at 10 the same sum gives -35, so the next check expects the bar below
  // instead: 10 + 20 + 6 = 36.
  EXPECT_EQ(formatBarFrame(QRectF(300, 200, 100, 20), window), QRect(214, 155, 273, 39));
  // No room above: below the line.
  EXPECT_EQ(formatBarFrame(QRectF(300, 10, 100, 20), window).top(), 36);
  // Kept inside on the left and right.
  EXPECT_EQ(formatBarFrame(QRectF(0, 200, 20, 20), window).left(), 0);
  // QRect::right() is left + width - 1, so 899 means the bar ends flush with the 900 wide window,
  // its left edge at 627. Centred on the line's middle, 890, it would reach past 1026.
  EXPECT_EQ(formatBarFrame(QRectF(880, 200, 20, 20), window).right(), 899);
}

TEST(WritingFormatRules, WhichStylesARunCarries) {
  EditorAttributes plain = styledRun(BlockKind::paragraph);
  for (const WritingStyle style :
       {WritingStyle::bold, WritingStyle::italic, WritingStyle::underline, WritingStyle::strike, WritingStyle::code})
    EXPECT_FALSE(isApplied(style, plain));
  // A heading's own weight is no bold mark: the marker, present and false,
  // decides.
  EXPECT_FALSE(isApplied(WritingStyle::bold, styledRun(BlockKind::heading1)));
  // No bold marker at all, only a semibold font: here the weight decides. Together with the
  // heading above this fixes the order: the marker is asked first, and the font only when the
  // marker is missing.
  EditorAttributes unmarked;
  unmarked.set(EditorKey::font, QVariant::fromValue(EditorFont::system(16, EditorFont::Weight::semibold)));
  EXPECT_TRUE(isApplied(WritingStyle::bold, unmarked));
  EditorAttributes marked = plain;
  // Italic is read from the font itself, while underline and strike below are read from their
  // markers.
  marked.set(EditorKey::font, QVariant::fromValue(EditorFont::system(16).italicized()));
  marked.set(EditorKey::inlineUnderline, true);
  marked.set(EditorKey::inlineStrike, QStringLiteral("true")); // not a Bool: off
  EXPECT_TRUE(isApplied(WritingStyle::italic, marked));
  EXPECT_TRUE(isApplied(WritingStyle::underline, marked));
  EXPECT_FALSE(isApplied(WritingStyle::strike, marked));
}

TEST(WritingFormatRules, TheColourMenus) {
  const std::vector<ColorMenuEntry> text = colorMenuEntries(false);
  ASSERT_EQ(text.size(), 9u);
  EXPECT_EQ(text[0].title, "Default");
  EXPECT_EQ(colorMenuEntries(true)[0].title, "No highlight");
  EXPECT_EQ(text[1].title, "Gray");
  EXPECT_EQ(text[8].title, "Red");
  EXPECT_EQ(colorMenuTitle(true), "Highlight");
  EXPECT_EQ(colorMenuTitle(false), "Text color");
  for (const ColorMenuEntry& entry : text) EXPECT_EQ(colorOfTag(entry.tag), entry.color);
  // Tags outside the menu give no colour instead of failing. The result is the same nullopt that
  // applyWritingColor takes as "remove the colour", so a caller can't tell a bad tag from that
  // choice by the result alone.
  EXPECT_EQ(colorOfTag(9), std::nullopt);
  EXPECT_EQ(colorOfTag(-1), std::nullopt);

  EditorAttributes red = styledRun(BlockKind::paragraph);
  red.set(EditorKey::writingColor, QStringLiteral("red"));
  EXPECT_TRUE(carriesColor(red, false, WritingColor::red));
  EXPECT_FALSE(carriesColor(red, false, std::nullopt));
  EXPECT_FALSE(carriesColor(red, false, WritingColor::blue));
  // Text colour and highlight are kept under separate keys. A run with red text has no highlight,
  // so in the highlight menu it matches the entry without a colour.
  EXPECT_TRUE(carriesColor(red, true, std::nullopt));
}

TEST(WritingFormatRules, DefaultInkIsTheBlocksOwn) {
  // Whatever the block's typography draws: a colour taken away leaves the
  // text as it was before one was set.
  struct Case {
    BlockKind kind;
    bool checked;
  };
  for (const Case c : {Case{BlockKind::paragraph, false}, Case{BlockKind::quote, false}, Case{BlockKind::todo, true},
                       Case{BlockKind::todo, false}, Case{BlockKind::heading2, false}}) {
    SCOPED_TRACE(rawString(c.kind));
    const EditorAttributes block = styledRun(c.kind, c.checked);
    EditorAttributes coloured = block;
    applyWritingColor(coloured, WritingColor::blue, false, {});
    EXPECT_EQ(runInk(coloured, EditorKey::foregroundColor), EditorInk::writing(WritingColor::blue));
    // nullopt takes the colour away. The marker key has to go and the ink has to be worked out
    // again from the block: a ticked to-do returns to its muted ink, not to that of a plain
    // paragraph.
    applyWritingColor(coloured, std::nullopt, false, {});
    EXPECT_FALSE(coloured.contains(EditorKey::writingColor));
    EXPECT_EQ(runInk(coloured, EditorKey::foregroundColor), runInk(block, EditorKey::foregroundColor));
  }
}

TEST(WritingFormatRules, NoHighlightGivesInlineCodeItsBackgroundBack) {
  EditorAttributes code = styledRun(BlockKind::paragraph);
  code.set(EditorKey::inlineCode, true);
  applyWritingColor(code, WritingColor::yellow, true, {});
  EXPECT_EQ(read::string(code, EditorKey::writingHighlight), "yellow");
  applyWritingColor(code, std::nullopt, true, {});
  EXPECT_FALSE(code.contains(EditorKey::writingHighlight));
  // The run was given only the inlineCode marker, never a background, so this ink can't be a
  // remembered one: it is derived from the marker when the highlight goes. The plain run below has
  // no such marker and must lose the key altogether.
  EXPECT_EQ(runInk(code, EditorKey::backgroundColor), EditorInk::of(EditorInk::Role::quaternaryLabel, 0.12));

  EditorAttributes plain = styledRun(BlockKind::paragraph);
  applyWritingColor(plain, WritingColor::green, true, {});
  applyWritingColor(plain, std::nullopt, true, {});
  EXPECT_FALSE(plain.contains(EditorKey::backgroundColor));
}

TEST(WritingFormatRules, ClearingKeepsWhatTheBlockAndLinksDraw) {
  EditorAttributes heading = styledRun(BlockKind::heading1);
  heading.set(EditorKey::font, QVariant::fromValue(EditorFont::monospaced(14).italicized()));
  heading.set(EditorKey::inlineCode, true);
  heading.set(EditorKey::inlineBold, true);
  heading.set(EditorKey::inlineUnderline, true);
  heading.set(EditorKey::underlineStyle, 1);
  heading.set(EditorKey::writingColor, QStringLiteral("red"));
  heading.set(EditorKey::foregroundColor, QVariant::fromValue(EditorInk::writing(WritingColor::red)));
  heading.set(EditorKey::writingHighlight, QStringLiteral("red"));
  heading.set(EditorKey::backgroundColor, QVariant::fromValue(EditorInk::writing(WritingColor::red)));
  clearFormatting(heading);
  // Compares the whole set of attributes, so a key left behind fails as surely as a wrong value.
  // The bold marker isn't simply removed: the heading's own typography has it as false, and
  // without it the heading's weight could count as bold.
  EXPECT_EQ(heading, styledRun(BlockKind::heading1));
  EXPECT_EQ(read::boolean(heading, EditorKey::inlineBold), false);

  EditorAttributes ticked = styledRun(BlockKind::todo, true);
  ticked.set(EditorKey::inlineStrike, true);
  ticked.set(EditorKey::link, QStringLiteral("https://example.com"));
  ticked.set(EditorKey::underlineStyle, 1);
  clearFormatting(ticked);
  EXPECT_FALSE(ticked.contains(EditorKey::inlineStrike));
  // The line through the text belongs to the tick and the underline to the link, so both stay
  // although the user's strike marker is gone.
  EXPECT_EQ(read::integer(ticked.find(EditorKey::strikethroughStyle)), 1);
  EXPECT_EQ(read::integer(ticked.find(EditorKey::underlineStyle)), 1);
  EXPECT_EQ(read::string(ticked, EditorKey::link), "https://example.com");
  EXPECT_EQ(runInk(ticked, EditorKey::foregroundColor), EditorInk::of(EditorInk::Role::mutedLabel));
}

TEST(WritingFormatRules, TurningAStyleOffKeepsWhatTheBlockAndLinksDraw) {
  struct Case {
    const char* name;
    EditorAttributes attributes;
    EditorKey marker;
    EditorKey visual;
    // Whether the visual key is still there once the style is off, because the block or a link
    // draws the same line itself.
    bool drawnAfterwards;
  };
  EditorAttributes linked = styledRun(BlockKind::paragraph);
  linked.set(EditorKey::link, QStringLiteral("https://example.com"));
  const Case cases[] = {
      {"underline", styledRun(BlockKind::paragraph), EditorKey::inlineUnderline, EditorKey::underlineStyle, false},
      {"underline of a link", linked, EditorKey::inlineUnderline, EditorKey::underlineStyle, true},
      {"strike", styledRun(BlockKind::todo), EditorKey::inlineStrike, EditorKey::strikethroughStyle, false},
      {"strike in a ticked to-do", styledRun(BlockKind::todo, true), EditorKey::inlineStrike,
       EditorKey::strikethroughStyle, true},
      {"strike of a link", linked, EditorKey::inlineStrike, EditorKey::strikethroughStyle, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The marker records what the user chose, the visual key what is drawn. Switching on sets
    // both. Switching off clears the choice, but the drawing stays where something else asks for
    // it: a link keeps its underline, yet not a strike, and a to-do keeps its strike only when
    // ticked.
    const EditorAttributes on = InlineFormatting::styleToggled(c.attributes, c.marker, c.visual, true);
    EXPECT_EQ(read::boolean(on, c.marker), true);
    EXPECT_EQ(read::integer(on.find(c.visual)), 1);
    const EditorAttributes off = InlineFormatting::styleToggled(on, c.marker, c.visual, false);
    EXPECT_EQ(read::boolean(off, c.marker), false);
    EXPECT_EQ(off.contains(c.visual), c.drawnAfterwards);
  }
}

TEST(WritingFormatRules, WhichBlocksMayBecomeCode) {
  const auto block = [](BlockKind kind) { return Block::make("B", kind, "x"); };
  EXPECT_TRUE(canTurnIntoCodeBlocks(std::vector{block(BlockKind::paragraph), block(BlockKind::callout)}, false));
  EXPECT_FALSE(canTurnIntoCodeBlocks(std::vector{block(BlockKind::paragraph)}, true));
  EXPECT_FALSE(canTurnIntoCodeBlocks(std::vector<Block>{}, false));
  // One unfit block refuses the whole selection: the paragraph alone would pass.
  EXPECT_FALSE(canTurnIntoCodeBlocks(std::vector{block(BlockKind::paragraph), block(BlockKind::divider)}, false));
  EXPECT_FALSE(canTurnIntoCodeBlocks(std::vector{block(BlockKind::table)}, false));
  Block task = block(BlockKind::todo);
  task.task = TaskPlanning::make(true, std::nullopt);
  EXPECT_FALSE(canTurnIntoCodeBlocks(std::vector{task}, false));
  // Having a task value isn't what refuses a to-do. With the same missing second argument,
  // make(true) is refused and make(false) passes, so the first argument decides.
  task.task = TaskPlanning::make(false, std::nullopt);
  EXPECT_TRUE(canTurnIntoCodeBlocks(std::vector{task}, false));
}

} // namespace
} // namespace velmora
