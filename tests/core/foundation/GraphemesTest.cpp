/*
 * Checks how text is cut into the characters a reader sees, with positions and lengths counted in
 * UTF-16 units. The ranges and the count are compared on the same texts, and the prefix length
 * must end where a cluster ends. The visiting form is checked for stopping as soon as its callback
 * returns false.
 */
#include "core/foundation/Graphemes.h"

#include <gtest/gtest.h>

#include <QString>

using namespace velmora;

namespace {

using Ranges = std::vector<std::pair<qsizetype, qsizetype>>;

// Three surrogate pairs and two zero-width joiners: 3 * 2 + 2 = 8.
const char16_t kFamily[] = u"\U0001F468\u200D\U0001F469\u200D\U0001F467"; // one emoji, 8 units

} // namespace

TEST(Graphemes, SplitsIntoExtendedClusters) {
  const QString family = QString::fromUtf16(kFamily);
  const struct {
    QString text;
    // Pairs of start and length, not start and end: {9, 1} is the single unit at index 9.
    Ranges expected;
  } cases[] = {
      {QString(), {}},
      {QStringLiteral("abc"), {{0, 1}, {1, 1}, {2, 1}}},
      {QStringLiteral("a\r\nb"), {{0, 1}, {1, 2}, {3, 1}}},
      {QString::fromUtf16(u"\r\n\u0301"), {{0, 2}, {2, 1}}}, // nothing attaches to a line break
      {QString::fromUtf16(u"e\u0301x"), {{0, 2}, {2, 1}}},
      {QString::fromUtf16(u"abc\u0301"), {{0, 1}, {1, 1}, {2, 2}}}, // ASCII letter takes a later mark
      {QString::fromUtf16(u"a\u0308\u0301b"), {{0, 3}, {3, 1}}},
      {QString::fromUtf16(u"\U0001F600a"), {{0, 2}, {2, 1}}},
      {QStringLiteral("x") + family + QStringLiteral("y"), {{0, 1}, {1, 8}, {9, 1}}},
      {QString::fromUtf16(u"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA"), {{0, 4}, {4, 4}}}, // two flags
      {QString::fromUtf16(u"\U0001F44D\U0001F3FD!"), {{0, 4}, {4, 1}}},                    // skin tone
      {QString::fromUtf16(u"1\uFE0F\u20E3"), {{0, 3}}},                                    // keycap
      {QString::fromUtf16(u"\u1112\u1161\u11AB\uD55C"), {{0, 3}, {3, 1}}},                 // jamo, then a syllable
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(graphemeRanges(c.text), c.expected);
    EXPECT_EQ(graphemeCount(c.text), qsizetype(c.expected.size()));
  }
}

TEST(Graphemes, PrefixLengthNeverSplitsACluster) {
  const QString family = QString::fromUtf16(kFamily);
  const QString mixed = family + QString::fromUtf16(u"e\u0301a");
  const struct {
    QString text;
    qsizetype clusters;
    // The clusters of mixed are 8, 2 and 1 units long, so its prefixes end at 8, 10 and 11. A
    // negative count gives 0 and a count past the end gives the whole length. In the last case the
    // third cluster is the line break: 1 + 1 + 2 = 4.
    qsizetype expected;
  } cases[] = {
      {mixed, -1, 0}, {mixed, 0, 0},   {mixed, 1, 8},     {mixed, 2, 10},
      {mixed, 3, 11}, {mixed, 50, 11}, {QString(), 3, 0}, {QStringLiteral("ab\r\ncd"), 3, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clusters);
    EXPECT_EQ(graphemePrefixLength(c.text, c.clusters), c.expected);
  }
}

TEST(Graphemes, ForEachStopsWhenAsked) {
  Ranges seen;
  forEachGrapheme(QString::fromUtf16(u"a\U0001F600b"), [&seen](qsizetype start, qsizetype length) {
    seen.emplace_back(start, length);
    // Tested after the append: the first call goes on, the second stops, and b at index 3 is not
    // visited.
    return seen.size() < 2;
  });
  EXPECT_EQ(seen, (Ranges{{0, 1}, {1, 2}}));
}
