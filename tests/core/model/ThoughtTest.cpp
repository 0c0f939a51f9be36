/*
 * Checks how a Thought is made, compared, encoded and decoded. The clock handed to make fixes
 * created and opened, so the tests can compare exact dates. The JSON tests either send a value
 * through encoding and back or decode a hand-written object with one key renamed, added or set to
 * null.
 */
#include "core/model/Thought.h"

#include "tests/core/model/RecordJson.h"

#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::encodedKeys;
using velmora::testing::roundTrip;

namespace {

// Moves one second on every reading, so two readings can be told apart.
class TickingClock final : public Clock {
public:
  // The increment comes before the reading is returned, so the first reading is 101 and the second
  // 102.
  Timestamp now() const override { return {++ticks_}; }

private:
  mutable double ticks_ = 100;
};

TEST(Thought, MakeReadsTheClockTwiceAndWritesOnlyRequiredKeys) {
  const Thought thought = Thought::make(QStringLiteral("T"), QStringLiteral("Title"), {}, TickingClock());
  EXPECT_EQ(thought.created, Timestamp{101});
  EXPECT_EQ(thought.opened, Timestamp{102});
  EXPECT_EQ(encodedKeys(thought), (QStringList{"blocks", "created", "id", "opened", "title"}));
}

TEST(ThoughtJson, RoundTripsOptionalFieldsIncludingAnExplicitFalse) {
  Thought thought = Thought::make(QStringLiteral("T"), QString(), {QStringLiteral("B1"), QStringLiteral("B1")},
                                  ManualClock(Timestamp{3.25}));
  // An explicit false differs from an absent value, so the encoder must write it rather than drop
  // it as a default.
  thought.titleIsUserChosen = false;
  thought.trashed = Timestamp{-7.5};
  thought.importedSource = ImportedSource::notion(QStringLiteral("p"), std::nullopt, QStringLiteral("a.md"),
                                                  QStringLiteral("f"), QStringLiteral("b"));
  const auto decoded = roundTrip(thought);
  EXPECT_EQ(decoded, thought);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->titleIsUserChosen, false);

  Thought automatic = thought;
  automatic.titleIsUserChosen.reset();
  EXPECT_NE(automatic, thought);
  Thought reopened = thought;
  reopened.opened.seconds += 0.001;
  EXPECT_NE(reopened, thought);
}

TEST(ThoughtJson, RequiredKeysFailAndNullOptionalsReadAsAbsent) {
  // The closing brace is left off so that each case can append its own keys before closing the
  // object.
  const QByteArray base = R"({"id":"T","title":"","blocks":[],"created":1,"opened":2)";
  const auto thought = decodeJson<Thought>(base + R"(,"trashed":null,"importedSource":null,"x":0})");
  ASSERT_TRUE(thought);
  EXPECT_FALSE(thought->trashed);
  EXPECT_TRUE(thought->blocks.empty());
  for (const char* key : {"id", "title", "blocks", "created", "opened"}) {
    QByteArray json = base + "}";
    // Renaming the key keeps the JSON valid, so decoding can fail only for want of that key.
    json.replace(QByteArray("\"") + key + "\":", "\"renamed\":");
    EXPECT_FALSE(decodeJson<Thought>(json)) << key;
  }
  // A present optional of the wrong type fails the whole decode; only null or absence reads as
  // empty.
  EXPECT_FALSE(decodeJson<Thought>(base + R"(,"titleIsUserChosen":"yes"})"));
  EXPECT_FALSE(decodeJson<Thought>(base + R"(,"importedSource":{"provider":"notion"}})"));
}

TEST(ThoughtJson, ANonFiniteDateCannotBeEncoded) {
  Thought thought = Thought::make(QStringLiteral("T"), QString(), {}, ManualClock());
  thought.trashed = Timestamp{std::numeric_limits<double>::infinity()};
  EXPECT_FALSE(encodeJson(thought));
}

} // namespace
