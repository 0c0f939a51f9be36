/*
 * Checks the JSON form and the equality of workspaces, cards and suggestion evidence. Encoding is
 * compared byte for byte, which pins the key order and the keys left out. Decoding starts from a
 * complete object with one key removed or replaced, which separates required keys from optional
 * ones. The remaining tests cover how sets and lists compare, and the path reported when a number
 * cannot be written.
 */
#include "core/model/Workspace.h"
#include "core/foundation/JsonCoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace velmora;

namespace {

const ContentRef kA = ContentRef::thought(QStringLiteral("A"));
const ContentRef kB = ContentRef::block(QStringLiteral("B"));

// A failed encoding turns into text that is not JSON, so a comparison fails with a readable
// message instead of reading an empty result.
QByteArray encoded(const auto& value) {
  const auto json = encodeJson(value);
  return json ? *json : QByteArray("<failed>");
}

TEST(Workspace, MadeWorkspaceWritesEveryRequiredKeyAndNoOptionalOne) {
  const Workspace workspace =
      Workspace::make(QStringLiteral("W"), QStringLiteral("Ideas"), std::nullopt, {}, ManualClock(Timestamp{5.5}));
  // The keys come out in alphabetical order, and the absent center and trashed are left out rather
  // than written as null.
  EXPECT_EQ(encoded(workspace),
            QByteArray(R"({"cards":[],"curated":false,"declined":[],"excluded":[],"id":"W","manualTitle":false,)"
                       R"("opened":5.5,"panX":0,"panY":0,"saved":false,"title":"Ideas","zoom":1})"));
}

TEST(Card, MadeCardWritesExpandedFalseAndNothingOptional) {
  // kept is not set here and is still written, as false; reason, evidence and manuallyPlaced are
  // absent and so are not written.
  const Card card{.ref = kB, .x = 470, .y = -2.5, .suggested = true};
  EXPECT_EQ(encoded(card), QByteArray(R"({"expanded":false,"kept":false,"ref":{"block":{"_0":"B"}},)"
                                      R"("suggested":true,"x":470,"y":-2.5})"));
  EXPECT_EQ(card.id(), QStringLiteral("b:B"));
}

TEST(Card, ExpandedIsNeverRead) {
  const QByteArray base = R"({"ref":{"thought":{"_0":"A"}},"x":0,"y":470,"kept":true,"suggested":false)";
  const Card expected{.ref = kA, .x = 0.0, .y = 470.0, .kept = true};
  // The first entry closes the object without the key. The last gives it a string, which would
  // fail the decode if the value were looked at.
  for (const char* expanded : {"}", R"(,"expanded":true})", R"(,"expanded":false})", R"(,"expanded":"odd"})"}) {
    const auto card = decodeJson<Card>(base + expanded);
    ASSERT_TRUE(card) << expanded;
    EXPECT_EQ(*card, expected);
    EXPECT_TRUE(encoded(*card).contains(R"("expanded":false)"));
  }
}

TEST(Card, OptionalFieldsRoundTripAndNullReadsAsAbsent) {
  // reason and the evidence strings are present but empty, and manuallyPlaced is an explicit
  // false; none of them may come back as absent.
  Card card{.ref = kA, .x = 1.25, .y = 2, .kept = false, .suggested = true, .reason = QString()};
  card.evidence = SuggestionEvidence{QStringLiteral("B1"), QString(), QString(), QString()};
  card.manuallyPlaced = false;
  EXPECT_EQ(decodeJson<Card>(encoded(card)), card);

  const QByteArray base = R"({"ref":{"thought":{"_0":"A"}},"x":1,"y":2,"kept":false,"suggested":false)";
  EXPECT_EQ(decodeJson<Card>(base + R"(,"reason":null,"evidence":null,"manuallyPlaced":null})"),
            (Card{.ref = kA, .x = 1, .y = 2}));
}

// Every case starts from a complete workspace object with `key` removed or replaced.
struct KeyCase {
  // A key that is not in the full object, such as "none", leaves it unchanged, which proves that
  // the starting object decodes.
  const char* key;
  const char* replacement; // nullptr removes the key
  bool decodes;
};

class WorkspaceKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(WorkspaceKeys, RequiredAndOptionalKeys) {
  // expanded is not among the keys a made workspace writes, so the decoding cases also show that
  // an extra key is tolerated.
  const std::pair<const char*, const char*> full[] = {
      {"id", R"("W")"},
      {"title", R"("T")"},
      {"manualTitle", "true"},
      {"saved", "true"},
      {"curated", "false"},
      {"center", R"({"thought":{"_0":"A"}})"},
      {"cards", R"([{"ref":{"block":{"_0":"B"}},"x":1,"y":2,"kept":true,"suggested":false}])"},
      {"excluded", "[]"},
      {"declined", "[]"},
      {"zoom", "2"},
      {"panX", "-3.5"},
      {"panY", "4"},
      {"opened", "700000000.25"},
      {"trashed", "1"},
      {"expanded", "true"}};
  QByteArray json = "{";
  for (const auto& [key, value] : full) {
    const bool replaced = qstrcmp(key, GetParam().key) == 0;
    // Skipped before the comma is added, so removing a key leaves no stray comma behind.
    if (replaced && !GetParam().replacement) continue;
    // The length is 1 while only the brace is there. This keeps the object valid even when id, the
    // first key, is the one removed.
    if (json.size() > 1) json += ',';
    json += QByteArray("\"") + key + "\":" + (replaced ? GetParam().replacement : value);
  }
  json += '}';
  EXPECT_EQ(decodeJson<Workspace>(json).has_value(), GetParam().decodes) << json.constData();
}

// Only center and trashed may be absent or null. Types are not converted: 1 is no boolean and "1"
// is no number. A single bad element, such as a card without kept or suggested, fails the whole
// workspace.
INSTANTIATE_TEST_SUITE_P(
    Rules, WorkspaceKeys,
    ::testing::Values(KeyCase{"none", nullptr, true}, KeyCase{"center", nullptr, true},
                      KeyCase{"trashed", nullptr, true}, KeyCase{"center", "null", true},
                      KeyCase{"trashed", "null", true}, KeyCase{"id", nullptr, false}, KeyCase{"title", nullptr, false},
                      KeyCase{"manualTitle", nullptr, false}, KeyCase{"saved", nullptr, false},
                      KeyCase{"curated", nullptr, false}, KeyCase{"cards", nullptr, false},
                      KeyCase{"excluded", nullptr, false}, KeyCase{"declined", nullptr, false},
                      KeyCase{"zoom", nullptr, false}, KeyCase{"panX", nullptr, false}, KeyCase{"panY", nullptr, false},
                      KeyCase{"opened", nullptr, false}, KeyCase{"zoom", "null", false}, KeyCase{"saved", "1", false},
                      KeyCase{"zoom", R"("1")", false}, KeyCase{"excluded", R"([{}])", false},
                      KeyCase{"center", "{}", false},
                      KeyCase{"cards", R"([{"ref":{"block":{"_0":"B"}},"x":1,"y":2,"kept":true}])", false},
                      KeyCase{"cards", R"([{"ref":{"block":{"_0":"B"}},"x":1,"y":2,"suggested":true}])", false}));

TEST(Workspace, SetsCompareAsSetsAndCardsInOrder) {
  // Ends in a comma and leaves the object open, so each value below must add excluded and declined
  // and the closing brace.
  const QByteArray head = R"({"id":"W","title":"T","manualTitle":false,"saved":false,"curated":false,"cards":[],)"
                          R"("zoom":1,"panX":0,"panY":0,"opened":0,)";
  const QByteArray a = R"({"thought":{"_0":"A"}})";
  const QByteArray b = R"({"block":{"_0":"B"}})";
  const auto first =
      decodeJson<Workspace>(head + R"("excluded":[)" + a + "," + a + R"(],"declined":[)" + a + "," + b + "]}");
  const auto second = decodeJson<Workspace>(head + R"("excluded":[)" + a + R"(],"declined":[)" + b + "," + a + "]}");
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  // The first object lists A twice under excluded, and the set keeps it once. Its declined holds A
  // then B, the second object's B then A, and the two still compare equal.
  EXPECT_EQ(first->excluded, (std::set<ContentRef>{kA}));
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(decodeJson<Workspace>(encoded(*first)), *first);

  Workspace reordered = *first;
  // The same two cards in another order make a different workspace, so sorting them while saving
  // would change its content.
  reordered.cards = {Card{.ref = kA}, Card{.ref = kB}};
  Workspace swapped = reordered;
  std::swap(swapped.cards[0], swapped.cards[1]);
  EXPECT_NE(reordered, swapped);
}

TEST(Workspace, NonFiniteNumbersFailEncodingAtTheirPath) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  // Two cards are needed so that the reported path can be checked for both index 0 and index 1.
  const Workspace base =
      Workspace::make(QStringLiteral("W"), QString(), kA, {Card{.ref = kA}, Card{.ref = kB}}, ManualClock());

  const std::pair<std::function<void(Workspace&)>, const char*> cases[] = {
      {[&](Workspace& w) { w.zoom = inf; }, "zoom"},
      {[&](Workspace& w) { w.panX = nan; }, "panX"},
      {[&](Workspace& w) { w.panY = -inf; }, "panY"},
      {[&](Workspace& w) { w.cards[1].x = nan; }, "cards[1].x"},
      {[&](Workspace& w) { w.cards[0].y = inf; }, "cards[0].y"},
  };
  for (const auto& [spoil, path] : cases) {
    // Each case spoils a fresh copy, so exactly one number is not finite and the path can name
    // only that one.
    Workspace workspace = base;
    spoil(workspace);
    const auto result = encodeJson(workspace);
    ASSERT_FALSE(result) << path;
    // The path gives the field, with a zero-based index for a card, so the caller can tell which
    // value stopped the encoding.
    EXPECT_EQ(result.error().path, QString::fromLatin1(path));
  }
}

TEST(SuggestionEvidence, AllFourKeysRequired) {
  const SuggestionEvidence empty{};
  // Empty strings are valid values and are written out; a key that is absent, or a quote that is a
  // number, is refused below.
  EXPECT_EQ(encoded(empty), QByteArray(R"({"blockID":"","contextFingerprint":"","quote":"","sourceFingerprint":""})"));
  EXPECT_EQ(decodeJson<SuggestionEvidence>(encoded(empty)), empty);
  EXPECT_FALSE(decodeJson<SuggestionEvidence>(R"({"blockID":"B","quote":"q","sourceFingerprint":"s"})"));
  EXPECT_FALSE(
      decodeJson<SuggestionEvidence>(R"({"blockID":"B","quote":1,"sourceFingerprint":"s","contextFingerprint":"c"})"));
}

} // namespace
