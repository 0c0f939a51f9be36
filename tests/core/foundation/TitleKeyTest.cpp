#include "core/foundation/TitleKey.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

QString key(const char16_t* text) {
  return titleKey(QString::fromUtf16(text));
}

} // namespace

TEST(TitleKey, SpacingCaseAndWidthDoNotMatterDiacriticsDo) {
  const struct {
    const char16_t* a;
    const char16_t* b;
    bool same;
  } cases[] = {
      {u"Plans", u"  plans \n", true},
      {u"PLANS notes", u"plans\t \u00A0\u3000notes", true}, // any white-space run is one space
      {u"plans notes", u"plansnotes", false},
      {u"\uFF30\uFF4C\uFF41\uFF4E\uFF53", u"plans", true}, // full-width Latin
      {u"\uFF76\uFF9E", u"\u30AC", true},                  // half-width katakana with its voiced mark
      {u"Stra\u00DFe", u"STRASSE", true},                  // full case folding
      {u"Caf\u00E9", u"Cafe", false},                      // diacritics kept
      {u"Caf\u00E9", u"CAFE\u0301", true},                 // canonically equivalent spellings
      {u"\u00C5ngstr\u00F6m", u"\u00E5NGSTR\u00D6M", true},
      {u"\uFB01le", u"FILE", true}, // full case folding splits the ligature
      {u"\u00B2", u"2", false},     // other compatibility forms stay
      {u"", u" \t ", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(key(c.a) == key(c.b), c.same)
        << QString::fromUtf16(c.a).toStdString() << " / " << QString::fromUtf16(c.b).toStdString();
}

TEST(TitleKey, AsciiKeysAreLowerCaseWithSingleSpaces) {
  EXPECT_EQ(key(u"  Trip   PLANS (2) "), QStringLiteral("trip plans (2)"));
  EXPECT_EQ(key(u"\u00C9t\u00E9  Plans"), QString::fromUtf16(u"\u00E9t\u00E9 plans"));
}

TEST(TitleKey, LatinTextBelowCombiningMarksFoldsAsTheFullPathDoes) {
  // A caseless CJK character sends a title down the normalising path; the
  // key of each character alone (the quick path) must agree with it.
  const QString han = QString::fromUtf16(u"\u4E2D");
  for (char16_t c = 0x80; c < 0x300; ++c) {
    const QString alone(QChar{c});
    if (titleKey(alone).isEmpty()) continue; // white space
    EXPECT_EQ(titleKey(alone + han), titleKey(alone) + han) << "U+" << std::hex << int(c);
  }
}
