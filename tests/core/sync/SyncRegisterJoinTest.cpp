/*
 * Tests how two registers are joined: which versions are refused, which error is reported, which
 * versions survive and in what order. A version is superseded when another version's clock
 * dominates its own, so most cases are built by choosing small clocks by hand. The last tests
 * cover the questions asked of a single register, such as whether it holds a conflict and which
 * version is preferred, and the sentences shown for errors. Small helpers build versions and
 * clocks, and one turns a join into an optional error.
 */
#include "core/sync/SyncRegisterJoin.h"

#include <gtest/gtest.h>

#include <optional>

using namespace velmora;

namespace {

// Versions get the same value unless a test says otherwise, so that differences come from the id
// and clock alone. Passing nullopt makes a deletion.
SyncVersion version(const char* id, SyncClock clock, std::optional<QString> value = QStringLiteral("v")) {
  return {QString::fromUtf8(id), std::move(clock), std::move(value)};
}

SyncClock clockOf(std::initializer_list<std::pair<const char*, std::int64_t>> entries) {
  SyncClock clock;
  for (const auto& [peer, counter] : entries) clock[QString::fromUtf8(peer)] = counter;
  return clock;
}

// Each peer name is distinct and each counter is 1, so only the number of entries can make the
// clock invalid.
SyncClock wideClock(int entries) {
  SyncClock clock;
  for (int i = 0; i < entries; ++i) clock[QStringLiteral("peer%1").arg(i)] = 1;
  return clock;
}

// A successful join gives nullopt, so a test that expects an error fails on the comparison instead
// of asking a good result for its error.
std::optional<SyncDataError> joinError(const SyncRegister& a, const SyncRegister& b) {
  const auto result = joined(a, b);
  if (result) return std::nullopt;
  return result.error();
}

TEST(SyncRegisterJoin, RefusesInvalidVersions) {
  struct Case {
    const char* name;
    SyncVersion version;
    bool accepted;
  };
  // The limits are tested from both sides: 128 clock entries pass and 129 do not, and
  // 9007199254740990 is the largest counter accepted. One bad entry is enough, as {a:1, b:-1}
  // shows.
  const Case cases[] = {
      {"empty id", version("", clockOf({{"a", 1}})), false},
      {"empty clock", version("a:1", {}), false},
      {"128 entries", version("a:1", wideClock(128)), true},
      {"129 entries", version("a:1", wideClock(129)), false},
      {"counter 0", version("a:0", clockOf({{"a", 0}})), false},
      {"negative counter", version("a:1", clockOf({{"a", 1}, {"b", -1}})), false},
      {"counter 2^53-2", version("a:big", clockOf({{"a", 9'007'199'254'740'990}})), true},
      {"counter 2^53-1", version("a:big", clockOf({{"a", 9'007'199'254'740'991}})), false},
  };
  for (const Case& c : cases) {
    const SyncRegister single{{c.version}};
    EXPECT_EQ(isValidSyncVersion(c.version), c.accepted) << c.name;
    // On either side of the join, and whatever valid versions come before it.
    const SyncRegister before{{version("z:1", clockOf({{"z", 1}}))}};
    // The peer z appears in none of the cases, so z:1 is concurrent with each accepted version and
    // cannot cause an inconsistency error of its own.
    for (const auto& [left, right] : {std::pair{single, SyncRegister{}}, std::pair{before, single}}) {
      const auto error = joinError(left, right);
      if (c.accepted)
        EXPECT_FALSE(error) << c.name;
      else
        EXPECT_EQ(error, SyncDataError::invalidVersion()) << c.name;
    }
  }
}

TEST(SyncRegisterJoin, RefusesInconsistentVersions) {
  const SyncVersion a1 = version("a:1", clockOf({{"a", 1}}));
  const SyncRegister base{{a1}};
  // Each of these four agrees with a:1 on its id or its clock and differs elsewhere. An id stands
  // for one clock and one value, and a clock for one id, so none of them can be merged by picking
  // a side.
  const SyncRegister sameIDOtherValue{{version("a:1", clockOf({{"a", 1}}), QStringLiteral("w"))}};
  const SyncRegister sameIDOtherClock{{version("a:1", clockOf({{"a", 2}}))}};
  const SyncRegister sameIDDeleted{{version("a:1", clockOf({{"a", 1}}), std::nullopt)}};
  const SyncRegister otherIDSameClock{{version("b:1", clockOf({{"a", 1}}))}};
  for (const SyncRegister* other : {&sameIDOtherValue, &sameIDOtherClock, &sameIDDeleted, &otherIDSameClock})
    EXPECT_EQ(joinError(base, *other), SyncDataError::inconsistentVersion());
  // Within one register too.
  EXPECT_EQ(joinError(SyncRegister{{a1, sameIDOtherValue.versions[0]}}, {}), SyncDataError::inconsistentVersion());

  // The first failing version decides which error ends the join.
  const SyncRegister inconsistentThenInvalid{{a1, sameIDOtherValue.versions[0], version("", clockOf({{"q", 1}}))}};
  // The second a:1 clashes with the first before the empty id is reached. With the last two
  // versions swapped, the empty id is met first and the other error comes back.
  EXPECT_EQ(joinError(inconsistentThenInvalid, {}), SyncDataError::inconsistentVersion());
  const SyncRegister invalidThenInconsistent{{a1, version("", clockOf({{"q", 1}})), sameIDOtherValue.versions[0]}};
  EXPECT_EQ(joinError(invalidThenInconsistent, {}), SyncDataError::invalidVersion());
}

TEST(SyncRegisterJoin, KeepsWhatNoVersionSupersedesInIDOrder) {
  const SyncVersion a1 = version("a:1", clockOf({{"a", 1}}));
  const SyncVersion a2 = version("a:2", clockOf({{"a", 2}}));
  const SyncVersion b1 = version("b:1", clockOf({{"b", 1}}));
  // This clock includes what a1 and b1 have both seen, so it supersedes either of them, but not
  // a2, whose counter for a is higher.
  const SyncVersion ab = version("b:2", clockOf({{"a", 1}, {"b", 1}}));

  EXPECT_EQ(joined({}, {}).value(), SyncRegister{});
  EXPECT_EQ(joined({{a1}}, {{a2}}).value(), (SyncRegister{{a2}}));
  EXPECT_EQ(joined({{a2}}, {{a1}}).value(), (SyncRegister{{a2}}));
  // Neither clock covers the other, so both versions stay. They come out as a:2, b:1 although b:1
  // was on the left, because the result is ordered by id and not by side.
  EXPECT_EQ(joined({{b1}}, {{a2}}).value(), (SyncRegister{{a2, b1}}));
  // An absent peer counts as 0: {a:1, b:1} dominates {a:1}.
  EXPECT_TRUE(dominates(ab, a1));
  EXPECT_FALSE(dominates(a1, ab));
  EXPECT_EQ(joined({{a1}}, {{ab}}).value(), (SyncRegister{{ab}}));
  // Equal clocks and a version against itself dominate neither way.
  EXPECT_FALSE(dominates(a1, a1));
  EXPECT_FALSE(dominates(a2, b1));
  EXPECT_FALSE(dominates(b1, a2));

  // Ids sort in text order, so the same peer's counter 10 comes before 9.
  const SyncVersion p9 = version("p:9", clockOf({{"p", 9}}), QStringLiteral("nine"));
  // The clock is on q although the id says p. With {p:10} this version would dominate {p:9} and
  // only one would be left, so there would be no order to check.
  const SyncVersion p10 = version("p:10", clockOf({{"q", 10}}), QStringLiteral("ten"));
  const SyncRegister both = joined({{p9}}, {{p10}}).value();
  ASSERT_EQ(both.versions.size(), 2u);
  EXPECT_EQ(both.versions[0].id, QStringLiteral("p:10"));
  EXPECT_EQ(both.versions[1].id, QStringLiteral("p:9"));
}

TEST(SyncRegisterJoin, IsIdempotentAndLeavesItsInputsAlone) {
  // The ids are deliberately out of order here, so a join that sorted its input in place would be
  // caught by the comparison with the copy.
  const SyncRegister left{{version("b:1", clockOf({{"b", 1}})), version("a:3", clockOf({{"a", 3}}))}};
  const SyncRegister right{{version("a:3", clockOf({{"a", 3}})), version("c:1", clockOf({{"c", 1}}), std::nullopt)}};
  const SyncRegister leftCopy = left;
  const SyncRegister rightCopy = right;
  const SyncRegister once = joined(left, right).value();
  EXPECT_EQ(left, leftCopy);
  EXPECT_EQ(right, rightCopy);
  ASSERT_EQ(once.versions.size(), 3u); // the identical copy of a:3 appears once
  // Joining a result with itself, or with a register it already contains, adds nothing. That is
  // what makes repeated deliveries harmless, and the swapped sides below show that direction does
  // not matter either.
  EXPECT_EQ(joined(once, once).value(), once);
  EXPECT_EQ(joined(once, left).value(), once);
  EXPECT_EQ(joined(right, left).value(), once);
}

TEST(SyncRegister, ConflictsClocksAndPreferredVersion) {
  const SyncVersion a = version("a:1", clockOf({{"a", 1}}), QStringLiteral("same"));
  const SyncVersion b = version("b:4", clockOf({{"b", 4}}), QStringLiteral("same"));
  // This clock covers a's {a:1}, so a join would have dropped a. The functions below take
  // registers as they are given and do not join first, so the pair a and c still counts as a
  // conflict because the values differ.
  const SyncVersion c = version("c:2", clockOf({{"c", 2}, {"a", 5}}), QStringLiteral("other"));
  const SyncVersion gone = version("d:1", clockOf({{"d", 1}}), std::nullopt);
  const SyncVersion goneToo = version("e:1", clockOf({{"e", 1}}), std::nullopt);

  EXPECT_FALSE(hasConflict({}));
  EXPECT_FALSE(hasConflict({{a}}));
  EXPECT_FALSE(hasConflict({{a, b}})); // concurrent, same text
  EXPECT_TRUE(hasConflict({{a, c}}));
  EXPECT_TRUE(hasConflict({{a, gone}})); // a deletion beside a value
  EXPECT_FALSE(hasConflict({{gone, goneToo}}));

  EXPECT_EQ(combinedClock({}), SyncClock{});
  // Each peer's highest counter is taken: a appears with 1 and with 5, and 5 is kept.
  EXPECT_EQ(combinedClock({{a, b, c}}), clockOf({{"a", 5}, {"b", 4}, {"c", 2}}));

  const SyncRegister mixed{{a, c, gone}};
  // A chosen id that is present wins, even when it is a deletion such as d:1. Otherwise the search
  // runs from the end past deletions: in a, c, gone it skips gone and stops at c.
  EXPECT_EQ(preferred(mixed, QStringLiteral("a:1")), a);
  EXPECT_EQ(preferred(mixed, QStringLiteral("missing")), c); // the last with a value
  EXPECT_EQ(preferred(mixed, std::nullopt), c);
  EXPECT_EQ(preferred(mixed, QStringLiteral("d:1")), gone);
  EXPECT_EQ(preferred({{gone, goneToo}}, std::nullopt), goneToo); // all deleted: the last
  EXPECT_EQ(preferred({}, QStringLiteral("a:1")), std::nullopt);
}

TEST(SyncDataError, Sentences) {
  // The record's name is placed inside the sentence, so a change to the wording or to where the
  // name goes fails here.
  EXPECT_EQ(SyncDataError::invalidRecord(QStringLiteral("activity-binding")).description(),
            QStringLiteral("A sync record could not be read (activity-binding). Your local writing was kept."));
  EXPECT_EQ(SyncDataError::invalidVersion().description(),
            QStringLiteral("A sync update has an invalid version. Your local writing was kept."));
  EXPECT_EQ(SyncDataError::inconsistentVersion().description(),
            QStringLiteral("A sync version changed unexpectedly. Your local writing was kept."));
}

} // namespace
