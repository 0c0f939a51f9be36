/*
 * Checks completed(), which looks for a Markdown span that ends exactly where the text ends, as
 * when its last delimiter has just been typed. Each table row pairs a text with the expected match
 * or with none, and one parameterised test runs both tables. Offsets and lengths count UTF-16
 * units.
 */
#include "core/interchange/TypedInlineMarkdown.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::InlineMarkdown;

namespace {

struct TypedCase {
  QString text;
  std::optional<Match> match;
};

void PrintTo(const TypedCase& c, std::ostream* os) {
  *os << '"' << c.text.toStdString() << '"';
}

// A match whose opening run starts at `start` and whose delimiters are
// `delimiter` units long on each side.
TypedCase matches(QString text, qsizetype start, qsizetype delimiter, Style style) {
  // Taken before the text is moved into the result, since the ranges need it. For "say *it*" with
  // start 4 and delimiter 1 the size is 8, so the whole span is {4, 4} and its content {5, 2}.
  const qsizetype length = text.size();
  return {std::move(text),
          Match{{start, length - start}, {start + delimiter, length - start - 2 * delimiter}, std::move(style)}};
}

TypedCase none(QString text) {
  return {std::move(text), std::nullopt};
}

class TypedInlineMarkdown : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedInlineMarkdown, RecognisesTheSpanEndingTheText) {
  EXPECT_EQ(completed(GetParam().text), GetParam().match);
}

// The refused texts show the limits: delimiters of unequal or unsupported length, an opening one
// right after a letter or digit, white space just inside either end, an escaped delimiter, and a
// line break of any of the four kinds tried. In the last row a combining accent follows the
// closing asterisk, so the text no longer ends with the delimiter.
INSTANTIATE_TEST_SUITE_P(
    Delimiters, TypedInlineMarkdown,
    ::testing::Values(matches(QStringLiteral("say *it*"), 4, 1, Italic{}),
                      matches(QStringLiteral("_it_"), 0, 1, Italic{}), matches(QStringLiteral("**it**"), 0, 2, Bold{}),
                      matches(QStringLiteral("__it__"), 0, 2, Bold{}),
                      matches(QStringLiteral("(***it***"), 1, 3, BoldItalic{}),
                      matches(QStringLiteral("~~it~~"), 0, 2, Strike{}), matches(QStringLiteral("`x`"), 0, 1, Code{}),
                      matches(QStringLiteral("*a* *b*"), 4, 1, Italic{}), // the nearest span wins
                      matches(QStringLiteral("*x **b**"), 3, 2, Bold{}),
                      matches(QStringLiteral("\\\\*x*"), 2, 1, Italic{}), // two backslashes escape nothing
                      matches(QStringLiteral("*\U0001F600*"), 0, 1, Italic{}), none(QStringLiteral("**")),
                      none(QStringLiteral("~x~")), none(QStringLiteral("``x``")), none(QStringLiteral("****x****")),
                      none(QStringLiteral("*x**")), none(QStringLiteral("**x*")), none(QStringLiteral("snake_case_")),
                      none(QStringLiteral("a_b_")), none(QStringLiteral("a*b*")), none(QStringLiteral("1*b*")),
                      none(QStringLiteral("* x*")), none(QStringLiteral("*x *")), none(QStringLiteral("*x\\*")),
                      none(QStringLiteral("\\*x*")), none(QStringLiteral("*a\nb*")), none(QStringLiteral("*a\rb*")),
                      none(QStringLiteral("*a\u2028b*")), none(QStringLiteral("*a\u2029b*")),
                      none(QStringLiteral("*x*\u0301"))));

// The content range covers the label only. "see [site](...)" has start 4 and label length 4, so it
// is {5, 4}, while the full range runs on to the closing parenthesis.
TypedCase link(QString text, qsizetype start, qsizetype labelLength, QString address) {
  const qsizetype length = text.size();
  return {std::move(text), Match{{start, length - start}, {start + 1, labelLength}, Link{std::move(address)}}};
}

// The nearest opening bracket counts, so "[a[b](...)" links only "b". Letters beyond ASCII in the
// address come back percent-encoded. Images, empty labels, empty addresses, addresses with a space
// and a bare word are refused.
INSTANTIATE_TEST_SUITE_P(
    Links, TypedInlineMarkdown,
    ::testing::Values(
        link(QStringLiteral("see [site](https://x.example/a)"), 4, 4, QStringLiteral("https://x.example/a")),
        link(QStringLiteral("[a[b](https://x.example/Straße)"), 2, 1, QStringLiteral("https://x.example/Stra%C3%9Fe")),
        link(QStringLiteral("\\\\[a](mailto:a@b.c)"), 2, 1, QStringLiteral("mailto:a@b.c")),
        none(QStringLiteral("![a](https://x.example)")), none(QStringLiteral("[](https://x.example)")),
        none(QStringLiteral("[a]()")), none(QStringLiteral("[a](https://x.example/a b)")),
        none(QStringLiteral("[a](word)")), none(QStringLiteral("\\[a](https://x.example)")),
        none(QStringLiteral("[a\u2028b](https://x.example)")), none(QStringLiteral("a](https://x.example)")),
        none(QStringLiteral("(a)"))));

TEST(TypedInlineMarkdownLimits, TextsOutsideThreeTo8192UnitsNeverMatch) {
  EXPECT_EQ(completed(u"*a"), std::nullopt);
  // 8189 spaces and the three units of *a* make exactly 8192, the longest text accepted; one more
  // unit in front turns the same ending into no match.
  const QString longest = QString(8189, u' ') + QStringLiteral("*a*");
  ASSERT_EQ(longest.size(), 8192);
  EXPECT_TRUE(completed(longest));
  EXPECT_EQ(completed(u'x' + longest), std::nullopt);
}

} // namespace
