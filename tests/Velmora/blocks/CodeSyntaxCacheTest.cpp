/*
 * Pins the two bounds of the highlighting cache, 48 entries and a total cost, and what leaves when
 * either is passed. Entries go oldest first, and a key is the source together with the language
 * exactly as spelled.
 */
#include "Velmora/blocks/CodeSyntaxCache.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Pads the number with x up to length, so different numbers give different keys of a chosen size:
// keyOf(1, 10) is "1" and nine x.
CodeSyntaxKey keyOf(int i, qsizetype length = 4) {
  QString source = QString::number(i);
  source += QString(std::max<qsizetype>(0, length - source.size()), u'x');
  return {source, u"c"_qs};
}

TEST(CodeSyntaxCache, CostIsFortyEightPerTokenAndTwoPerUnit) {
  EXPECT_EQ(CodeSyntaxCache::cost(keyOf(1, 10), CodeTokens(3)), 3 * 48 + 20);
}

TEST(CodeSyntaxCache, FortyNinthEntryEvictsTheOldest) {
  CodeSyntaxCache cache;
  for (int i = 0; i < 48; ++i) cache.store(keyOf(i), {});
  EXPECT_EQ(cache.size(), 48u);
  cache.store(keyOf(48), {});
  EXPECT_EQ(cache.size(), 48u);
  EXPECT_EQ(cache.find(keyOf(0)), nullptr);
  EXPECT_NE(cache.find(keyOf(1)), nullptr);
  EXPECT_NE(cache.find(keyOf(48)), nullptr);
  // Key 1 is still the oldest after the lookup above, so find does not renew an entry.
  EXPECT_EQ(cache.order().front(), keyOf(1));
}

TEST(CodeSyntaxCache, CostBoundEvictsUntilTheNewEntryFits) {
  CodeSyntaxCache cache;
  // Three sources of 400,000 units cost 800,000 each.
  for (int i = 0; i < 3; ++i) cache.store(keyOf(i, 400'000), {});
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.find(keyOf(0, 400'000)), nullptr);
  EXPECT_EQ(cache.totalCost(), 1'600'000);
}

TEST(CodeSyntaxCache, EntryCostingMoreThanTheBoundEvictsEverythingAndIsNotKept) {
  CodeSyntaxCache cache;
  for (int i = 0; i < 5; ++i) cache.store(keyOf(i), CodeTokens(2));
  // 1,000,001 units at two each cost 2,000,002, with no tokens.
  cache.store(keyOf(99, 1'000'001), {});
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.totalCost(), 0);
}

TEST(CodeSyntaxCache, KeysDifferingOnlyInLanguageSpellingAreSeparate) {
  CodeSyntaxCache cache;
  cache.store({u"x = 1"_qs, u"py"_qs}, CodeTokens(1));
  EXPECT_EQ(cache.find({u"x = 1"_qs, u"python"_qs}), nullptr);
  EXPECT_EQ(cache.find({u"x = 1"_qs, std::nullopt}), nullptr);
  EXPECT_NE(cache.find({u"x = 1"_qs, u"py"_qs}), nullptr);
}

} // namespace
} // namespace velmora
