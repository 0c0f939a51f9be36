// Comparison and containment in the reader's language.
#include "core/foundation/LocalizedCollation.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Passed explicitly to every comparison below except the Swedish one, so the results don't depend
// on the default locale of the machine running the tests.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

TEST(LocalizedCollation, ContainmentIgnoresCaseAccentsAndWidth) {
  struct Case {
    // Both strings are read by fromUtf16 without a length, so they end at the first NUL; a case
    // with an embedded NUL can't be written in this table.
    const char16_t* text;
    const char16_t* needle;
    bool found;
  };
  const Case cases[] = {
      {u"Meeting notes", u"meeting", true},
      {u"In “Team meeting”", u"MEETING", true},
      {u"Café au lait", u"cafe", true},
      {u"Cafe au lait", u"café", true},
      {u"Ｍｅｅｔｉｎｇ", u"meeting", true},
      {u"Straße", u"strasse", true}, // collation expands ß
      {u"Meeting notes", u"notes meeting", false},
      {u"", u"a", false},
      {u"anything", u"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.text).toStdString() + " / " + QString::fromUtf16(c.needle).toStdString());
    EXPECT_EQ(localizedStandardContains(QString::fromUtf16(c.text), QString::fromUtf16(c.needle), kEnglish), c.found);
  }

  // One search asked about many texts gives the same answers.
  const LocalizedSearch search(u"plan", kEnglish);
  EXPECT_TRUE(search.foundIn(u"Business Plan"));
  EXPECT_FALSE(search.foundIn(u"pla")) << "a prefix of the needle is not enough";
  EXPECT_TRUE(search.foundIn(u"PLANS"));
  EXPECT_FALSE(search.foundIn(u"pla n"));
}

TEST(LocalizedCollation, OrderIgnoresCaseAndReadsNumbers) {
  // Digit runs compare by value, so 9 comes before 10; compared character by character, '1' would
  // put "Note 10" first.
  EXPECT_LT(localizedStandardCompare(u"Note 9", u"Note 10", kEnglish), 0);
  // Zero means equal for ordering, not identical text: "apple" and "Apple" tie, so code that needs
  // a strict order between them has to break the tie itself.
  EXPECT_EQ(localizedStandardCompare(u"apple", u"Apple", kEnglish), 0);
  EXPECT_LT(localizedStandardCompare(u"apple", u"Banana", kEnglish), 0);
  EXPECT_LT(localizedStandardCompare(u"cote", u"côte", kEnglish), 0) << "accents count";
  // Swedish sorts å after z; English with a.
  const QLocale swedish(QLocale::Swedish, QLocale::Sweden);
  EXPECT_GT(localizedStandardCompare(u"åsa", u"zeta", swedish), 0);
  EXPECT_LT(localizedStandardCompare(u"åsa", u"zeta", kEnglish), 0);
}

} // namespace
} // namespace velmora
