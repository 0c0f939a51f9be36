/*
 * Checks how ClipboardInline gathers styled runs into one string plus a list of marks, and how
 * trimming keeps the two in step. The append tests build the value run by run, while the trimming
 * test sets text and marks directly to choose layouts that overlap the white space. Mark positions
 * count UTF-16 units.
 */
#include "core/interchange/InlineAccumulation.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TextMark mark(qsizetype start, qsizetype length, bool bold = true) {
  TextMark m;
  m.start = start;
  m.length = length;
  m.bold = bold;
  return m;
}

const InlineStyle kBold{.bold = true};

} // namespace

TEST(ClipboardInline, AdjacentRunsOfOneStyleMergeIntoOneMark) {
  ClipboardInline accumulated;
  accumulated.append(QStringLiteral("Hello"), kBold);
  accumulated.append(QStringLiteral(" world"), kBold);
  EXPECT_EQ(accumulated.text, QStringLiteral("Hello world"));
  // Five units plus six: the second run starts at 5, where the bold mark ends, so that mark grows
  // to 11.
  EXPECT_EQ(accumulated.marks, std::vector<TextMark>{mark(0, 11)});

  ClipboardInline plainAfter;
  plainAfter.append(QStringLiteral("Hello"), kBold);
  plainAfter.append(QStringLiteral(" world"));
  EXPECT_EQ(plainAfter.marks, std::vector<TextMark>{mark(0, 5)});
}

TEST(ClipboardInline, OnlyAMarkEndingWhereTheRunStartsIsExtended) {
  ClipboardInline accumulated;
  accumulated.append(QStringLiteral("a"), kBold);
  accumulated.append(QStringLiteral("b"));
  // The mark on "a" ends at 1 and this run starts at 2, so equal style alone does not join them.
  accumulated.append(QStringLiteral("c"), kBold);
  accumulated.append(QString(), kBold); // empty: no text, no mark
  EXPECT_EQ(accumulated.text, QStringLiteral("abc"));
  EXPECT_EQ(accumulated.marks, (std::vector<TextMark>{mark(0, 1), mark(2, 1)}));
}

TEST(ClipboardInline, RunsDifferingInLinkStayApartAndFlagsAreTrueOrAbsent) {
  ClipboardInline accumulated;
  accumulated.append(QStringLiteral("x"), {.link = QStringLiteral("https://a.example")});
  accumulated.append(QStringLiteral("y"), {.link = QStringLiteral("https://b.example")});
  accumulated.append(QStringLiteral("\U0001F600"), {.underline = true, .color = WritingColor::red});
  ASSERT_EQ(accumulated.marks.size(), 3u);
  EXPECT_EQ(accumulated.marks[1].link, QStringLiteral("https://b.example"));
  // An unset flag must be absent rather than false, because the two compare as different marks.
  EXPECT_EQ(accumulated.marks[0].underline, std::nullopt);
  EXPECT_EQ(accumulated.marks[0].strikethrough, std::nullopt);
  EXPECT_EQ(accumulated.marks[2].start, 2);
  EXPECT_EQ(accumulated.marks[2].length, 2); // outside the basic plane: two units
  EXPECT_EQ(accumulated.marks[2].underline, true);
}

TEST(ClipboardInline, TrimmingMovesMarksAndDropsThoseLeftEmpty) {
  ClipboardInline accumulated;
  accumulated.text = QStringLiteral("  Hello \u2028");
  // Nine units cover the whole text, white space included. Cutting two in front and two behind
  // leaves 0 to 5.
  accumulated.marks = {mark(0, 9)};
  accumulated.trimWhitespace();
  EXPECT_EQ(accumulated.text, QStringLiteral("Hello"));
  EXPECT_EQ(accumulated.marks, std::vector<TextMark>{mark(0, 5)});

  ClipboardInline leading;
  leading.text = QStringLiteral("  \uFFFCb ");
  // Two units go from the front. The first mark covered only those and disappears; the second, 1
  // to 3, is clipped to 0 to 1; the third moves from 3 to 1.
  leading.marks = {mark(0, 2), mark(1, 2, false), mark(3, 1)};
  leading.trimWhitespace();
  EXPECT_EQ(leading.text, QStringLiteral("\uFFFCb")); // a chip is not white space
  EXPECT_EQ(leading.marks, (std::vector<TextMark>{mark(0, 1, false), mark(1, 1)}));

  ClipboardInline blank;
  blank.text = QStringLiteral(" \t ");
  blank.marks = {mark(0, 3)};
  blank.trimWhitespace();
  EXPECT_EQ(blank, ClipboardInline{});
}
