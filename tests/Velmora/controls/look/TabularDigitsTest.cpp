// Digits of equal width: each digit in a cell as wide as the widest, so
// "11 suggestions" and "88 suggestions" take the same room in any font.
#include "Velmora/controls/look/TabularDigits.h"

#include "LookTestApplication.h"

#include <QFont>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

using TabularDigits::Piece;

// A font whose digits differ: "1" is narrow, every other character 7 wide.
double proportional(const QString& text) {
  double width = 0;
  for (QChar c : text) width += c == u'1' ? 3 : 7;
  return width;
}

double widthOf(const std::vector<Piece>& pieces) {
  return pieces.empty() ? 0 : pieces.back().x + pieces.back().width;
}

TEST(TabularDigits, EveryDigitTakesTheWidestDigitsCell) {
  const std::vector<Piece> pieces = TabularDigits::layOut(QStringLiteral("11 ok"), 8, proportional);
  const std::vector<Piece> expected{
      {QStringLiteral("1"), 0, 8, true}, {QStringLiteral("1"), 8, 8, true}, {QStringLiteral(" ok"), 16, 21, false}};
  EXPECT_EQ(pieces, expected);
  struct Case {
    const char* a;
    const char* b;
  };
  for (const Case& c : {Case{"11 suggestions", "88 suggestions"}, Case{"1", "8"}, Case{"a1b", "a9b"}}) {
    EXPECT_EQ(widthOf(TabularDigits::layOut(QString::fromLatin1(c.a), 8, proportional)),
              widthOf(TabularDigits::layOut(QString::fromLatin1(c.b), 8, proportional)))
        << c.a << " against " << c.b;
  }
  EXPECT_TRUE(TabularDigits::layOut(QString(), 8, proportional).empty());
}

TEST(TabularDigits, AWordWithoutDigitsKeepsItsOwnWidth) {
  lookApplication();
  QFont font;
  font.setPixelSize(12);
  EXPECT_DOUBLE_EQ(TabularDigits::width(font, QStringLiteral("suggestions")),
                   QFontMetricsF(font).horizontalAdvance(QStringLiteral("suggestions")));
  EXPECT_EQ(TabularDigits::width(font, QStringLiteral("10 suggestions")),
            TabularDigits::width(font, QStringLiteral("47 suggestions")));
}

} // namespace
} // namespace velmora::testing
