/*
 * Pins the fixed tables behind block kinds and writing colours: classes, labels, symbols and raw
 * names for a sample of cases, together with how many cases there are and which come first and
 * last. The raw names reach beyond the code, because colours are written to JSON and read back by
 * them, so renaming a case changes which JSON can be read.
 */
#include "core/model/BlockKind.h"
#include "core/model/WritingColor.h"

#include "core/foundation/JsonCoding.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(BlockKind, ClassesFollowTheKindTable) {
  // Per kind: heading, media, embedded, text.
  struct Row {
    BlockKind kind;
    bool heading, media, embedded, text;
  };
  // The classes overlap: a heading is also text, and a PDF is both media and embedded. A divider
  // and a table belong to none of the four.
  const Row rows[] = {
      {BlockKind::paragraph, false, false, false, true}, {BlockKind::heading2, true, false, false, true},
      {BlockKind::todo, false, false, false, true},      {BlockKind::code, false, false, false, true},
      {BlockKind::divider, false, false, false, false},  {BlockKind::table, false, false, false, false},
      {BlockKind::pdf, false, true, true, false},        {BlockKind::bookmark, false, false, true, false},
      {BlockKind::equation, false, false, true, false},  {BlockKind::contents, false, false, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(rawString(r.kind)));
    EXPECT_EQ(isHeading(r.kind), r.heading);
    EXPECT_EQ(isMedia(r.kind), r.media);
    EXPECT_EQ(isEmbedded(r.kind), r.embedded);
    EXPECT_EQ(isText(r.kind), r.text);
  }
  // The rows above cover ten kinds; the total of 11 also catches a change in the text class of a
  // kind without a row.
  int textKinds = 0;
  for (BlockKind kind : allCases<BlockKind>()) textKinds += isText(kind);
  EXPECT_EQ(textKinds, 11);
}

TEST(BlockKind, AllCasesRunFromParagraphToContentsWithTheirLabels) {
  constexpr auto kinds = allCases<BlockKind>();
  // Checked while compiling, so adding or removing a kind stops the build here until the count is
  // updated.
  static_assert(kinds.size() == 21);
  EXPECT_EQ(kinds.front(), BlockKind::paragraph);
  EXPECT_EQ(kinds.back(), BlockKind::contents);
  EXPECT_EQ(label(BlockKind::paragraph), QStringLiteral("Text"));
  EXPECT_EQ(label(BlockKind::todo), QStringLiteral("To-do list"));
  EXPECT_EQ(label(BlockKind::table), QStringLiteral("Simple table"));
  // Heading levels share one symbol.
  EXPECT_EQ(symbol(BlockKind::heading3), symbol(BlockKind::heading1));
  EXPECT_EQ(symbol(BlockKind::code), QStringLiteral("chevron.left.forwardslash.chevron.right"));
  for (BlockKind kind : kinds) EXPECT_FALSE(label(kind).isEmpty());
}

TEST(RawValues, AreExactCaseNames) {
  EXPECT_EQ(fromRawString<BlockKind>("heading1"), BlockKind::heading1);
  // Matching is case-sensitive and has no fallback: a capital letter or an unknown level gives an
  // empty result rather than a near match.
  EXPECT_FALSE(fromRawString<BlockKind>("Paragraph"));
  EXPECT_FALSE(fromRawString<BlockKind>("heading4"));
  EXPECT_EQ(decodeJson<WritingColor>(R"("gray")"), WritingColor::gray);
  // An unknown name makes the whole decode fail; no default colour is put in its place.
  EXPECT_FALSE(decodeJson<WritingColor>(R"("Gray")"));
  EXPECT_EQ(encodeJson(WritingColor::purple), QByteArray(R"("purple")"));
}

TEST(WritingColor, LabelsAreCapitalisedRawValues) {
  constexpr auto colors = allCases<WritingColor>();
  static_assert(colors.size() == 8);
  EXPECT_EQ(colors.front(), WritingColor::gray);
  EXPECT_EQ(colors.back(), WritingColor::red);
  EXPECT_EQ(label(WritingColor::gray), QStringLiteral("Gray"));
  EXPECT_EQ(label(WritingColor::yellow), QStringLiteral("Yellow"));
}

} // namespace
