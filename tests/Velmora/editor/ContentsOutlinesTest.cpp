// Which changes of a block list change what a table of contents lists, and
// the contents cells of a text brought up to date one character each.
#include "EditorTestSupport.h"

#include "Velmora/editor/document/EditorValues.h"
#include "Velmora/editor/document/MemoryEditorText.h"
#include "Velmora/editor/find/ContentsOutlines.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// Pins down when a table of contents has to change. ContentsOutlines::changed compares two block
// lists and looks only at headings that have text, while ContentsOutlines::refresh brings the
// contents cells of a rendered text up to date and returns how many it rewrote. The second test
// reads the cells back through the outline kept in their attachment attribute.
TEST(ContentsOutlines, WhatChangesTheListedHeadings) {
  const Block text = block("a", BlockKind::paragraph, "Intro");
  const Block heading = block("a", BlockKind::heading1, "Intro");
  Block bold = heading;
  bold.marks.push_back(TextMark{.start = 0, .length = 2, .bold = true});
  struct Case {
    const char* name;
    std::vector<Block> before;
    std::vector<Block> after;
    bool changed;
  };
  // A heading without text is not listed, so making or removing an empty one is no change, while
  // emptying "Intro" takes it off the list and is one.
  const std::vector<Case> cases = {
      {"ordinary typing", {text}, {block("a", BlockKind::paragraph, "Intro!")}, false},
      {"an empty heading made", {text}, {block("a", BlockKind::heading2, "")}, false},
      {"a paragraph made a heading", {text}, {heading}, true},
      {"a heading retitled", {heading}, {block("a", BlockKind::heading1, "Intr")}, true},
      {"a heading's level", {heading}, {block("a", BlockKind::heading3, "Intro")}, true},
      {"a heading's marks", {heading}, {bold}, true},
      {"a heading emptied", {heading}, {block("a", BlockKind::heading1, "")}, true},
      {"a heading removed", {heading, text}, {text}, true},
      {"an empty heading removed", {block("b", BlockKind::heading1, ""), text}, {text}, false},
      {"the same headings", {heading, text}, {heading, block("c", BlockKind::paragraph, "x")}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ContentsOutlines::changed(c.before, c.after), c.changed) << c.name;
}

std::vector<Block> outlineAt(const EditorText& text, qsizetype at) {
  const QVariant* value = text.attributes(at).find(EditorKey::attachment);
  return value ? value->value<EditorObject>().outline : std::vector<Block>{};
}

TEST(ContentsOutlines, OnlyCellsWhoseListChangedAreRewritten) {
  std::vector<Block> shown = {block("t", BlockKind::contents, ""), block("h", BlockKind::heading1, "One"),
                              block("u", BlockKind::contents, ""), block("p", BlockKind::paragraph, "end")};
  MemoryEditorText text(BlockTypography::render(shown, testContext()));
  // Each contents cell is one object character and its line end. "One" fills 2 to 4 and its line
  // end is 5, so the second cell starts at 6.
  const auto range = [&](const QString& id) -> std::optional<TextRange> {
    if (id == u"t") return TextRange{0, 2};
    if (id == u"u") return TextRange{6, 2};
    return std::nullopt;
  };
  ASSERT_EQ(text.text({6, 1}), QString(QChar(0xFFFC)));
  EXPECT_EQ(ContentsOutlines::refresh(text, shown, shown, range), 0);

  shown[1].text = u"Two"_qs;
  // Both lists passed are the same, so the 2 can only come from comparing the blocks with the
  // outlines the cells hold.
  EXPECT_EQ(ContentsOutlines::refresh(text, shown, shown, range), 2);
  for (const qsizetype at : {0, 6}) {
    ASSERT_EQ(outlineAt(text, at).size(), 1u) << at;
    EXPECT_EQ(outlineAt(text, at).front().text, u"Two"_qs) << at;
  }
  // The heading's own paragraph is the caller's: it still shows "One".
  EXPECT_EQ(text.text({2, 3}), u"One"_qs);
  // The cells now hold "Two", so a second pass finds nothing to rewrite.
  EXPECT_EQ(ContentsOutlines::refresh(text, shown, shown, range), 0);
}

} // namespace
} // namespace velmora::testing
