#include "core/foundation/TextFolding.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using FoldedRanges = std::vector<std::pair<qsizetype, qsizetype>>;
using Offsets = std::vector<qsizetype>;

QString text(const char16_t* units) {
  return QString::fromUtf16(units);
}

} // namespace

TEST(TextFolding, FoldsCaseAndDiacritics) {
  const struct {
    const char16_t* original;
    const char16_t* folded;
  } cases[] = {
      {u"", u""},
      {u"Cr\u00E8me BR\u00DBL\u00C9E", u"creme brulee"},
      {u"Cre\u0300me", u"creme"},                     // decomposed input
      {u"stra\u00DFe \u1E9E", u"strasse ss"},         // full case folding
      {u"\uFB01n", u"fin"},                           // ligature
      {u"\u03A3\u03C2\u0386", u"\u03C3\u03C3\u03B1"}, // final sigma, tonos dropped
      {u"\u212B\u212A", u"ak"},                       // Angstrom and Kelvin signs
      // Default (not Turkic) folding: I and dotted İ become i, dotless ı stays itself.
      {u"I\u0130\u0131i", u"ii\u0131i"},
      {u"\u00F8\u0142\u00E6", u"\u00F8\u0142\u00E6"}, // no decomposition, no change
      {u"\uD55C", u"\u1112\u1161\u11AB"},             // Hangul syllable into jamo
      {u"\u2764\uFE0F", u"\u2764"},                   // variation selector is a mark
      {u"\U0001F600", u"\U0001F600"},
      {u"\U00010400", u"\U00010428"}, // case beyond the BMP
      {u"\u0301", u""},
  };
  for (const auto& c : cases) {
    const QString original = text(c.original);
    SCOPED_TRACE(original.toStdString());
    const FoldedText folded = foldForSearch(original);
    EXPECT_EQ(folded.text, text(c.folded));
    EXPECT_EQ(foldedForSearch(original), folded.text);
    EXPECT_EQ(folded.start.size(), size_t(folded.text.size()));
    EXPECT_EQ(folded.end.size(), size_t(folded.text.size()));
  }

  // Lone surrogates are kept as they are.
  const QString lone = QStringLiteral("X") + QChar(0xDC00) + QChar(0xD800);
  EXPECT_EQ(foldedForSearch(lone), QStringLiteral("x") + QChar(0xDC00) + QChar(0xD800));
}

TEST(TextFolding, MapsEveryFoldedUnitToItsWholeOriginalCharacter) {
  // a | ß + acute | e + acute | 😀
  const FoldedText folded = foldForSearch(text(u"a\u00DF\u0301e\u0301\U0001F600"));
  EXPECT_EQ(folded.text, text(u"asse\U0001F600"));
  EXPECT_EQ(folded.start, (Offsets{0, 1, 1, 3, 5, 5}));
  EXPECT_EQ(folded.end, (Offsets{1, 3, 3, 5, 7, 7}));

  // A mark with nothing before it maps nowhere.
  const FoldedText leading = foldForSearch(text(u"\u0301\u0301Ab"));
  EXPECT_EQ(leading.text, u"ab");
  EXPECT_EQ(leading.start, (Offsets{2, 3}));
  EXPECT_EQ(leading.end, (Offsets{3, 4}));
}

TEST(TextFolding, LongExpandingTextKeepsItsMap) {
  // Folding grows past the original length: the buffers must grow with it.
  QString original;
  for (int i = 0; i < 5000; ++i) original += QString::fromUtf16(u"\u00DFa");
  const FoldedText folded = foldForSearch(original);
  ASSERT_EQ(folded.text.size(), 15000);
  for (qsizetype k = 0; k < 5000; ++k) {
    EXPECT_EQ(folded.start[size_t(3 * k + 1)], 2 * k);
    EXPECT_EQ(folded.end[size_t(3 * k + 1)], 2 * k + 1);
    EXPECT_EQ(folded.start[size_t(3 * k + 2)], 2 * k + 1);
  }
  EXPECT_EQ(findAll(folded, u"SSA").size(), 5000u);
}

TEST(TextFolding, FindsOriginalRangesOfWholeCharacters) {
  const struct {
    const char16_t* haystack;
    const char16_t* needle;
    FoldedRanges expected;
  } cases[] = {
      {u"Cr\u00E8me br\u00FBl\u00E9e", u"CREME", {{0, 5}}},
      {u"Cr\u00E8me br\u00FBl\u00E9e", u"brulee", {{6, 6}}},
      {u"stra\u00DFe", u"STRASSE", {{0, 6}}},
      {u"strasse", u"\u00DF", {{4, 2}}},
      {u"stra\u00DFe", u"s", {{0, 1}, {4, 1}}}, // ß yields one match, not two
      {u"\u00DFa", u"sa", {{0, 2}}},            // starts inside ß: covers it
      {u"\uFB01nd", u"find", {{0, 3}}},
      {u"cafe\u0301 caf\u00E9", u"caf\u00E9", {{0, 5}, {6, 4}}}, // trailing mark included
      {u"caf\u00E9", u"cafe\u0301", {{0, 4}}},
      {u"e\u0301", u"E", {{0, 2}}},
      {u"a\U0001F600b\U0001F600", u"\U0001F600", {{1, 2}, {4, 2}}},
      {u"aaaa", u"aa", {{0, 2}, {2, 2}}},
      {u"aaa", u"aa", {{0, 2}}},
      {u"\u0130stanbul", u"istanbul", {{0, 8}}},
      {u"\u0131stanbul", u"istanbul", {}},
      {u"\uD55C\uAD6D", u"\u1112\u1161\u11AB", {{0, 1}}},
      {u"\uD55C\uAD6D", u"\uD558", {{0, 1}}}, // a syllable's jamo prefix
      {u"abc", u"", {}},
      {u"a b", u" \u00A0", {}},    // blank needle
      {u"e\u0301", u"\u0301", {}}, // needle folds to nothing
      {u"abc", u"abcd", {}},
      {u"", u"a", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(text(c.haystack).toStdString() + " / " + text(c.needle).toStdString());
    EXPECT_EQ(findAll(foldForSearch(text(c.haystack)), QStringView(c.needle)), c.expected);
  }
}
