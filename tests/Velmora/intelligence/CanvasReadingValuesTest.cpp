// The values of canvas readings: inputs and their fingerprints, the JSON of
// inputs and stored readings, checking an answer, and the reading policy.

#include "Velmora/intelligence/CanvasReadingInput.h"
#include "Velmora/intelligence/CanvasReadingPolicy.h"
#include "Velmora/intelligence/CanvasReadingRecords.h"

#include "tests/Velmora/intelligence/IntelligenceTestSupport.h"

#include "core/foundation/JsonCoding.h"
#include "core/foundation/JsonReader.h"
#include "core/foundation/JsonWriter.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::addThought;
using testing::textBlock;

CanvasReadingPassage passageOf(QString id, QString kind, QString text, bool checked = false) {
  return {std::move(id), std::move(kind), std::move(text), checked};
}

// The only passage is also excluded, and a purpose is set. That way every part a fingerprint may
// cover has a value that the tests can change or clear.
CanvasReadingInput todoInput() {
  return {{passageOf("B1", "todo", "Buy milk")}, QStringLiteral("Moving"), std::nullopt, {QStringLiteral("B1")}};
}

// Stored readings are matched by these fingerprints, so the exact bytes matter. A different key
// order, added spaces or another separator would change the values and make every reading already
// stored stop fitting, even with the text untouched.
TEST(CanvasReadingInput, FingerprintsArePinnedToTheirBytes) {
  EXPECT_EQ(CanvasReadingInput::passagesJson({}), QByteArray("[]"));
  EXPECT_EQ(CanvasReadingInput().bodyFingerprint(),
            QStringLiteral("4f53cda18c2baa0c0354bb5f9a3ecbe5ed12ab4d8e11ba873c2f11161202b945"));

  const CanvasReadingInput input = todoInput();
  // Keys stand in alphabetical order with no spaces between them, and checked is written even when
  // false. This text is what makes the form of the passages stable enough to pin.
  EXPECT_EQ(CanvasReadingInput::passagesJson(input.passages),
            QByteArray(R"([{"checked":false,"id":"B1","kind":"todo","text":"Buy milk"}])"));
  EXPECT_EQ(input.bodyFingerprint(),
            QStringLiteral("71e8b20ca6c369d1fd145e40f86f9c2aae6b09d79410ffc991a0b5bc4549fa26"));
  EXPECT_EQ(input.fingerprint(), QStringLiteral("421447950031138e547a01d652b407c1f77870dc732bc9f7dde673c3f9d2925e"));
  EXPECT_EQ(input.focusFingerprint(),
            QStringLiteral("211f6d23837cd82fa945f2dbf801920fc8ccc344a14aa201471cd622a139c9a8"));
  // No purpose and no exclusions: the hashed text ends with two line feeds.
  EXPECT_EQ(CanvasReadingInput().fingerprint(),
            QStringLiteral("0ff45805fb3a5e6da390de6a7c6cf5bd2da74ab7172a43d37b10c88b879fe72c"));

  // The three fingerprints worked out together must equal the ones asked for singly, or a reading
  // stored by one path would not match a check made by the other.
  const CanvasReadingFingerprints together = CanvasReadingFingerprints::of(input);
  EXPECT_EQ(together.body, input.bodyFingerprint());
  EXPECT_EQ(together.full, input.fingerprint());
  EXPECT_EQ(together.focus, input.focusFingerprint());
}

// Shows which changes make which part of a stored reading stale. A tick spares the focus, a new
// purpose or exclusion spares the body, and an existing overview changes none of the three, so
// passing one along does not make a reading look outdated.
TEST(CanvasReadingInput, WhatEachFingerprintFollows) {
  struct Case {
    const char* name;
    std::function<void(CanvasReadingInput&)> change;
    bool body, full, focus;
  };
  const std::vector<Case> cases{
      {"tick the to-do", [](CanvasReadingInput& i) { i.passages[0].checked = true; }, true, true, false},
      {"another purpose", [](CanvasReadingInput& i) { i.purpose = QStringLiteral("Career"); }, false, true, true},
      {"an existing overview", [](CanvasReadingInput& i) { i.existingOverview = QStringLiteral("Seen"); }, false, false,
       false},
      {"no exclusions", [](CanvasReadingInput& i) { i.excludedPassageIDs.clear(); }, false, true, true},
      {"other words", [](CanvasReadingInput& i) { i.passages[0].text = QStringLiteral("Buy oat milk"); }, true, true,
       true},
  };
  const CanvasReadingInput before = todoInput();
  for (const Case& c : cases) {
    CanvasReadingInput after = before;
    c.change(after);
    // Compares "has changed" with the expected flag, so a fingerprint that changes without need
    // fails just like one that misses a change.
    EXPECT_EQ(after.bodyFingerprint() != before.bodyFingerprint(), c.body) << c.name;
    EXPECT_EQ(after.fingerprint() != before.fingerprint(), c.full) << c.name;
    EXPECT_EQ(after.focusFingerprint() != before.focusFingerprint(), c.focus) << c.name;
  }
}

// Optional fields that are empty are left out when writing, and both a missing key and null are
// accepted when reading. Other fields have to be present.
TEST(CanvasReadingInput, JsonForms) {
  CanvasReadingInput input = todoInput();
  EXPECT_EQ(*encodeJson(input), QByteArray(R"({"excludedPassageIDs":["B1"],"passages":[{"checked":false,"id":"B1",)"
                                           R"("kind":"todo","text":"Buy milk"}],"purpose":"Moving"})"));
  input.existingOverview = QStringLiteral("Kept");
  EXPECT_EQ(decodeJson<CanvasReadingInput>(*encodeJson(input)), input);

  const auto withNull =
      decodeJson<CanvasReadingInput>(R"({"excludedPassageIDs":[],"existingOverview":null,"passages":[],"purpose":""})");
  ASSERT_TRUE(withNull);
  EXPECT_FALSE(withNull->existingOverview);
  // The passage lacks checked, which is not optional, so decoding the whole input fails instead of
  // taking the passage as unticked.
  EXPECT_FALSE(decodeJson<CanvasReadingInput>(
      R"({"excludedPassageIDs":[],"passages":[{"id":"B","kind":"paragraph","text":"x"}],"purpose":""})"));

  const CanvasReadingRecord record{QStringLiteral("t:T"),
                                   QStringLiteral("b"),
                                   QStringLiteral("f"),
                                   {QStringLiteral("Short."), {QStringLiteral("B1")}, std::nullopt},
                                   std::nullopt};
  // Neither focusBlockID nor focusFingerprint appears, since both are empty in this record. The
  // remaining keys are in alphabetical order, also inside the decision.
  EXPECT_EQ(*encodeJson(record), QByteArray(R"({"bodyFingerprint":"b","decision":{"overview":"Short.",)"
                                            R"("supportingBlockIDs":["B1"]},"fingerprint":"f","sourceID":"t:T"})"));
  EXPECT_EQ(decodeJson<CanvasReadingRecord>(*encodeJson(record)), record);
  const auto nullFocus = decodeJson<CanvasReadingRecord>(
      R"({"bodyFingerprint":"b","decision":{"overview":"o","supportingBlockIDs":[],"focusBlockID":null},)"
      R"("fingerprint":"f","focusFingerprint":null,"sourceID":"t:T"})");
  ASSERT_TRUE(nullFocus);
  EXPECT_FALSE(nullFocus->decision.focusBlockID);
  EXPECT_FALSE(nullFocus->focusFingerprint);
  // Here the full fingerprint is missing. Without it a record could not be matched to a source,
  // and it is rejected, whereas a missing focusFingerprint is accepted.
  EXPECT_FALSE(decodeJson<CanvasReadingRecord>(R"({"bodyFingerprint":"b","decision":{"overview":"o",)"
                                               R"("supportingBlockIDs":[]},"sourceID":"t:T"})"));
}

// focusBlockID is required but may be null, so the model has to say outright that there is no
// focus. The decoder is more lenient and also accepts an answer without the key.
TEST(CanvasReadingInput, SchemaAsksForThreeRequiredProperties) {
  const QJsonObject schema = CanvasReadingInput::schema();
  EXPECT_EQ(
      schema.value("required").toArray(),
      (QJsonArray{QStringLiteral("overview"), QStringLiteral("supportingBlockIDs"), QStringLiteral("focusBlockID")}));
  EXPECT_EQ(schema.value("additionalProperties"), QJsonValue(false));
  EXPECT_EQ(schema.value("properties").toObject().value("focusBlockID").toObject().value("type").toArray(),
            (QJsonArray{QStringLiteral("string"), QStringLiteral("null")}));
}

// Each passage stands for one kind of target: P and Q are ordinary text, H a heading, D a divider
// without text, S only spaces, T a ticked to-do and X an excluded passage. The cases refer to them
// by these IDs.
CanvasReadingInput validationInput() {
  return {{passageOf("P", "paragraph", "An idea worth keeping."), passageOf("H", "heading2", "Heading"),
           passageOf("D", "divider", ""), passageOf("S", "paragraph", "   "), passageOf("Q", "quote", "A quote"),
           passageOf("T", "todo", "Pack", true), passageOf("X", "paragraph", "Rejected here")},
          QStringLiteral("Moving"),
          std::nullopt,
          {QStringLiteral("X")}};
}

// There are two kinds of refusal. A bad overview or bad support gives the ungrounded message, and
// a focus that cannot be used gives the unavailable one. In the focus cases overview and support
// are sound, so the focus alone decides the result.
TEST(CanvasReadingDecision, ValidationCases) {
  const QString ungrounded = canvasReadingTexts::ungrounded();
  const QString unavailable = canvasReadingTexts::passageUnavailable();
  struct Case {
    const char* name;
    QString overview;
    std::vector<QString> support;
    std::optional<QString> focus;
    QString purpose;
    std::optional<QString> failure;
  };
  const QString moving = QStringLiteral("Moving");
  // Supports are counted as listed, not as distinct IDs: P four times passes, while five entries
  // naming three passages fail. The overview limit of 420 is in characters, so 420 accented
  // letters pass although they take 840 bytes in UTF-8. A focus needs a purpose, and with an empty
  // one even the quote that passed before is refused.
  const std::vector<Case> cases{
      {"plain overview", "  Packing first.  ", {"P"}, std::nullopt, moving, std::nullopt},
      {"420 characters", QString(420, u'é'), {"P"}, std::nullopt, moving, std::nullopt},
      {"421 characters", QString(421, u'a'), {"P"}, std::nullopt, moving, ungrounded},
      {"two lines", "One.\nTwo.", {"P"}, std::nullopt, moving, ungrounded},
      {"only spaces", "   ", {"P"}, std::nullopt, moving, ungrounded},
      {"no support", "Fine.", {}, std::nullopt, moving, ungrounded},
      {"five supports", "Fine.", {"P", "Q", "T", "P", "Q"}, std::nullopt, moving, ungrounded},
      {"four of the same", "Fine.", {"P", "P", "P", "P"}, std::nullopt, moving, std::nullopt},
      {"support on a divider", "Fine.", {"D"}, std::nullopt, moving, ungrounded},
      {"support on spaces", "Fine.", {"S"}, std::nullopt, moving, ungrounded},
      {"support unknown", "Fine.", {"Z"}, std::nullopt, moving, ungrounded},
      {"focus on a quote", "Fine.", {"P"}, "Q", moving, std::nullopt},
      {"focus on a ticked to-do", "Fine.", {"P"}, "T", moving, std::nullopt},
      {"focus on a heading", "Fine.", {"P"}, "H", moving, unavailable},
      {"focus on a divider", "Fine.", {"P"}, "D", moving, unavailable},
      {"focus on spaces", "Fine.", {"P"}, "S", moving, unavailable},
      {"focus unknown", "Fine.", {"P"}, "Z", moving, unavailable},
      {"focus excluded", "Fine.", {"P"}, "X", moving, unavailable},
      {"focus without a purpose", "Fine.", {"P"}, "Q", QString(), unavailable},
  };
  for (const Case& c : cases) {
    CanvasReadingInput input = validationInput();
    // Replaces the purpose from validationInput, so that the last case can run without one on
    // otherwise equal passages.
    input.purpose = c.purpose;
    const CanvasReadingDecision decision{c.overview, c.support, c.focus};
    const auto checked = decision.validated(input);
    if (c.failure) {
      EXPECT_EQ(testing::errorOf(checked), ModelError::message(*c.failure)) << c.name;
    } else {
      ASSERT_TRUE(checked) << c.name;
      // An accepted overview comes back without the spaces at its ends, as in "  Packing first.
      // ", while the focus is returned as given.
      EXPECT_EQ(checked->overview, c.overview.trimmed()) << c.name;
      EXPECT_EQ(checked->focusBlockID, c.focus) << c.name;
    }
  }
}

// When the input carries an overview, validation returns that text in place of the model's
// wording, so what a person has already seen does not change. The model's version is checked first
// and is then dropped.
TEST(CanvasReadingDecision, AnExistingOverviewIsKeptWordForWord) {
  CanvasReadingInput input = validationInput();
  input.existingOverview = QStringLiteral("The overview shown before.");
  const auto checked =
      CanvasReadingDecision{QStringLiteral("The overview shown, reworded."), {"P"}, {}}.validated(input);
  ASSERT_TRUE(checked);
  EXPECT_EQ(checked->overview, QStringLiteral("The overview shown before."));
  // The model's own overview must still pass.
  EXPECT_FALSE((CanvasReadingDecision{QStringLiteral("  "), {"P"}, {}}.validated(input)));
}

// A request captures what a reading run was started for: the purpose, the cards in order and the
// two further arguments. fits tells whether the workspace still matches, so a run begun for an
// earlier state can be recognised.
TEST(CanvasReadingRequest, FollowsTheWorkspaceAndItsReadingKeys) {
  Workspace workspace;
  workspace.id = QStringLiteral("w1");
  workspace.title = QStringLiteral("Moving");
  workspace.center = ContentRef::thought("T");
  workspace.cards = {Card{ContentRef::thought("T")}, Card{ContentRef::block("B")}};
  const CanvasReadingRequest automatic = CanvasReadingRequest::of(workspace, 3, true);
  // The title is set but not marked as chosen by the person, so the request has no purpose, even
  // though there is a centre.
  EXPECT_FALSE(automatic.purpose);
  EXPECT_EQ(automatic.refs, (std::vector<ContentRef>{ContentRef::thought("T"), ContentRef::block("B")}));
  workspace.manualTitle = true;
  EXPECT_EQ(CanvasReadingRequest::of(workspace, 3, true).purpose, QStringLiteral("Moving"));
  EXPECT_NE(CanvasReadingRequest::of(workspace, 3, true), automatic);
  std::swap(workspace.cards[0], workspace.cards[1]);
  // Put back to the automatic title so that the swapped cards are the only difference from the
  // first request. Otherwise the changed purpose would already make the two unequal.
  workspace.manualTitle = false;
  EXPECT_NE(CanvasReadingRequest::of(workspace, 3, true), automatic); // card order counts
  // The first request still lists T before B, so the swap alone makes it unfit. A request made
  // anew from the same workspace fits until either of the other two arguments differs.
  EXPECT_FALSE(automatic.fits(workspace, 3, true));
  EXPECT_TRUE(CanvasReadingRequest::of(workspace, 3, true).fits(workspace, 3, true));
  EXPECT_FALSE(CanvasReadingRequest::of(workspace, 3, true).fits(workspace, 4, true));
  EXPECT_FALSE(CanvasReadingRequest::of(workspace, 3, true).fits(workspace, 3, false));

  EXPECT_EQ(canvasReadingKey("w1", ContentRef::thought("T")), QStringLiteral("w1/t:T"));
  EXPECT_EQ(canvasReadingKey("w1", ContentRef::block("B")), QStringLiteral("w1/b:B"));
  // The workspace is everything before the slash, so w10 is not mistaken for w1, which is how its
  // key also begins.
  EXPECT_EQ(canvasReadingWorkspace("w10/t:T"), QStringLiteral("w10"));
}

// ---- the reading policy ----

Collection libraryWithTexts(const std::vector<QString>& texts) {
  std::vector<Block> blocks;
  // Blocks are numbered from zero, so the first text is always B0, and the order of the list
  // becomes the order in the thought.
  for (std::size_t i = 0; i < texts.size(); ++i) blocks.push_back(textBlock(QStringLiteral("B%1").arg(i), texts[i]));
  Collection library;
  addThought(library, QStringLiteral("T"), QStringLiteral("Long"), 1, blocks);
  return library;
}

// Either limit is enough on its own: seven blocks that are not blank, or more than 560 characters
// summed over the blocks. Five blocks of 100 and one of 60 make exactly 560 and stay below both
// limits, while 500 and 61 in only two blocks go over.
TEST(CanvasReadingPolicy, NeedsOverviewCases) {
  struct Case {
    const char* name;
    std::vector<QString> texts;
    bool needs;
  };
  const std::vector<Case> cases{
      {"no blocks", {}, false},
      {"7 one-word blocks", {"a", "b", "c", "d", "e", "f", "g"}, true},
      {"6 one-word blocks and blank ones", {"a", "b", "c", "d", "e", "f", "  ", "\n"}, false},
      {"560 characters in 6 blocks",
       {QString(100, 'x'), QString(100, 'x'), QString(100, 'x'), QString(100, 'x'), QString(100, 'x'),
        QString(60, 'x')},
       false},
      {"561 characters", {QString(500, 'x'), QString(61, 'x')}, true},
      {"spaces at the ends do not count", {QStringLiteral("  ") + QString(560, 'x') + QStringLiteral(" \n")}, false},
      // Each é written as e and a combining accent is one character.
      {"combined characters count once", {QString(280, 'e').replace("e", QStringLiteral("e\u0301"))}, false},
  };
  for (const Case& c : cases) {
    const Collection library = libraryWithTexts(c.texts);
    EXPECT_EQ(CanvasReadingPolicy::needsOverview(ContentRef::thought("T"), library), c.needs) << c.name;
  }
  // 2000 characters would be plenty for a thought, but asking about the block itself still gives
  // false.
  const Collection library = libraryWithTexts({QString(2000, 'x')});
  EXPECT_FALSE(CanvasReadingPolicy::needsOverview(ContentRef::block("B0"), library));
}

// Whether a stored focus is shown depends on the library and workspace as they are now, not on the
// decision alone. The passage has to be listed by the thought, out of the Trash, not excluded and
// not already a card. P1 meets all of these.
TEST(CanvasReadingPolicy, FocusedPassageCases) {
  Collection library;
  addThought(
      library, QStringLiteral("T"), QStringLiteral("Long"), 1,
      {textBlock("P1", "First"), textBlock("P2", "Second"), textBlock("P3", "Third"), textBlock("P4", "Fourth")});
  // O1 exists, is not in the Trash, not excluded and not a card. Only its belonging to another
  // thought keeps it from being shown.
  addThought(library, QStringLiteral("O"), QStringLiteral("Other"), 1, {textBlock("O1", "Elsewhere")});
  library.trashBlocks.set(QStringLiteral("P4"), Timestamp{5});
  Workspace workspace;
  workspace.id = QStringLiteral("w");
  workspace.cards = {Card{ContentRef::thought("T")}, Card{ContentRef::block("P3")}};
  workspace.excluded = {ContentRef::block("P2")};

  struct Case {
    const char* name;
    std::optional<QString> focus;
    std::optional<QString> shown;
  };
  const std::vector<Case> cases{
      {"no focus", std::nullopt, std::nullopt}, {"a passage of the thought", "P1", "P1"},
      {"excluded here", "P2", std::nullopt},    {"already a card of its own", "P3", std::nullopt},
      {"in the Trash", "P4", std::nullopt},     {"of another thought", "O1", std::nullopt},
  };
  for (const Case& c : cases) {
    // Only the focus varies between the cases. The overview and its support stay the same, so a
    // missing passage comes from the focus and not from the rest of the decision.
    const CanvasReadingDecision decision{QStringLiteral("Overview."), {"P1"}, c.focus};
    const auto block = CanvasReadingPolicy::focusedPassage(ContentRef::thought("T"), decision, workspace, library);
    // Turns the returned block into its ID, or into nothing when there is none, so that one
    // comparison covers both the shown and the hidden cases.
    EXPECT_EQ(block ? std::optional<QString>(block->id) : std::nullopt, c.shown) << c.name;
  }
}

} // namespace
} // namespace velmora
