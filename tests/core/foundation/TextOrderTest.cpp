/*
 * Checks an ordering of texts by the code points of their NFC forms, independent of case rules and
 * locale. One table drives the three-way comparison, the less-than and the equality together, so
 * they cannot disagree on a pair. The ordering is then used as the comparator of std::sort and
 * std::map, where canonically equivalent spellings have to act as one key.
 */
#include "core/foundation/TextOrder.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <map>
#include <vector>

using namespace velmora;

namespace {

// The table fixes only the sign of a comparison, so any magnitude is reduced to -1, 0 or 1: 7
// gives 1 - 0 = 1 and -3 gives 0 - 1 = -1.
int sign(int value) {
  return (value > 0) - (value < 0);
}

std::string show(QStringView text) {
  return text.toString().toStdString();
}

} // namespace

TEST(TextOrder, ComparesCodePointsOfNfcForms) {
  // U+1F600 is stored as the units D83D DE00. As D83D is below FFFD, comparing units would put it
  // before U+FFFD, while by code point it comes after.
  const struct {
    const char16_t* a;
    const char16_t* b;
    int expected;
  } cases[] = {
      {u"", u"", 0},
      {u"", u"a", -1},
      {u"abc", u"abd", -1},
      {u"ab", u"abc", -1},
      {u"B", u"a", -1},           // no case folding, no locale
      {u"z", u"\u00E9", -1},      // é after all ASCII
      {u"\u00E9", u"e\u0301", 0}, // precomposed and decomposed
      {u"e\u0301", u"f", 1},      // compares as é
      {u"e\u0301", u"e", 1},
      {u"e\u0301x", u"\u00E9y", -1},
      {u"\u212B", u"\u00C5", 0},               // Angstrom sign is Å
      {u"a\u0323\u0307", u"a\u0307\u0323", 0}, // marks in either order
      {u"\uD55C", u"\u1112\u1161\u11AB", 0},   // Hangul syllable and its jamo
      {u"\uFFFD", u"\U0001F600", -1},          // code point order, not UTF-16 units
      {u"\uE000", u"\U00010000", -1},
      {u"a\U0001F600", u"a\uFB01", 1},
      {u"\U0001F600", u"\U0001F601", -1}, // same lead surrogate
  };
  for (const auto& c : cases) {
    const QStringView a(c.a);
    const QStringView b(c.b);
    SCOPED_TRACE(show(a) + " vs " + show(b));
    EXPECT_EQ(sign(compareText(a, b)), c.expected);
    // Swapping the arguments must flip the sign; sorting and map lookup rely on this.
    EXPECT_EQ(sign(compareText(b, a)), -c.expected);
    EXPECT_EQ(textLess(a, b), c.expected < 0);
    EXPECT_EQ(textEqual(a, b), c.expected == 0);
  }
}

TEST(TextOrder, SortsAndKeysMapsWithTextLess) {
  std::vector<QString> names = {QStringLiteral("zebra"),       QString::fromUtf16(u"\U0001F600"),
                                QString::fromUtf16(u"\uFFFD"), QString::fromUtf16(u"e\u0301clair"),
                                QStringLiteral("Zoo"),         QStringLiteral("eclair")};
  std::sort(names.begin(), names.end(), TextLess{});
  // The first code points rise as 5A, 65, 7A, E9, FFFD, 1F600. The decomposed "éclair" counts as
  // E9, so it follows "zebra" although its first stored unit is 65.
  const std::vector<QString> expected = {QStringLiteral("Zoo"),         QStringLiteral("eclair"),
                                         QStringLiteral("zebra"),       QString::fromUtf16(u"e\u0301clair"),
                                         QString::fromUtf16(u"\uFFFD"), QString::fromUtf16(u"\U0001F600")};
  EXPECT_EQ(names, expected);

  std::map<QString, int, TextLess> counts;
  // Both accented spellings have the same NFC form and raise one counter to 2; the plain "cafe"
  // gets its own entry.
  ++counts[QString::fromUtf16(u"caf\u00E9")];
  ++counts[QString::fromUtf16(u"cafe\u0301")];
  ++counts[QStringLiteral("cafe")];
  EXPECT_EQ(counts.size(), 2u);
  // Looking up by view without building a QString needs a comparator that accepts mixed types.
  const auto found = counts.find(QStringView(u"cafe\u0301"));
  ASSERT_NE(found, counts.end());
  EXPECT_EQ(found->second, 2);
}
