/*
 * Checks how highlighted markup is turned into tokens of location, length and class, measured in
 * the plain source passed beside it. The cases cover nested spans, character references, offsets
 * in UTF-16 units, and the rule that markup whose text differs from the source yields no tokens at
 * all.
 */
#include "Velmora/blocks/CodeTokenParser.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(CodeTokenParser, TextTakesItsInnermostClassedSpan) {
  // A span without a class passes on its parent's; text outside any classed
  // span only moves the offsets.
  const QString markup =
      u"let <span class=\"hljs-title\">a<span class=\"hljs-params\">(b)</span><span>c</span></span> d"_qs;
  const CodeTokens tokens = CodeTokenParser::parse(markup, u"let a(b)c d"_qs);
  // "let " fills offsets 0 to 3, so "a" is at 4, "(b)" covers 5 to 7 and "c" is at 8, back under
  // the outer class.
  const CodeTokens expected = {{4, 1, u"hljs-title"_qs}, {5, 3, u"hljs-params"_qs}, {8, 1, u"hljs-title"_qs}};
  EXPECT_EQ(tokens, expected);
}

TEST(CodeTokenParser, CharacterReferencesCountAsOneCharacter) {
  const CodeTokens tokens =
      CodeTokenParser::parse(u"<span class=\"hljs-string\">&quot;&lt;&amp;&#x27;&quot;</span> x"_qs, u"\"<&'\" x"_qs);
  // Asserted, not expected: indexing an empty result below would be undefined.
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0], (CodeToken{0, 5, u"hljs-string"_qs}));
}

TEST(CodeTokenParser, MarkupThatDoesNotGiveBackTheSourceGivesNothing) {
  struct Case {
    const char* name;
    QString markup;
    QString original;
  };
  const std::vector<Case> cases = {
      {"not well-formed", u"<span class=\"a\">x"_qs, u"x"_qs},
      {"undeclared entity", u"a&nbsp;b"_qs, u"a b"_qs},
      {"different text", u"<span class=\"a\">x</span>"_qs, u"y"_qs},
      // XML reads a carriage return as a line feed.
      {"carriage return", u"a\r<span class=\"a\">b</span>"_qs, u"a\rb"_qs},
  };
  for (const Case& c : cases) EXPECT_TRUE(CodeTokenParser::parse(c.markup, c.original).empty()) << c.name;
}

TEST(CodeTokenParser, OffsetsCountUtf16UnitsAcrossLineSeparatorsAndSurrogates) {
  // The emoji is a surrogate pair, two units, and the line separator is one, so "x" is at 3.
  const QString source = u"\U0001F600\u2028x"_qs;
  const CodeTokens tokens = CodeTokenParser::parse(u"\U0001F600\u2028<span class=\"k\">x</span>"_qs, source);
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].location, 3);
}

} // namespace
} // namespace velmora
