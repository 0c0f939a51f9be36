// Explaining suggested cards: what is sent about a card, which answers are
// accepted, and when a stored explanation still holds.

#include "Velmora/intelligence/SuggestionEvidencePolicy.h"
#include "Velmora/intelligence/SuggestionExplanation.h"

#include "tests/Velmora/intelligence/IntelligenceTestSupport.h"

#include "core/foundation/JsonCoding.h"
#include "core/foundation/JsonReader.h"
#include "core/foundation/JsonWriter.h"
#include "core/model/Availability.h"
#include "core/model/ReadableText.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

using testing::addThought;
using testing::textBlock;

const QString kQuoted = QStringLiteral("Label every box by room before the van comes.");

// K is kept on the canvas "Moving"; S (three blocks, one a divider) and O
// are suggested there.
struct ExplanationScene {
  Collection library;
  // The workspace isn't put into the library; input() and the evidence policy take it as an
  // argument, so a test can edit the member directly. Edits of writing go through setText(), which
  // replaces the stored block.
  Workspace workspace;

  ExplanationScene() {
    addThought(library, "K", "Plan", 1, {textBlock("K1", "Move on the 3rd")});
    addThought(library, "S", "Boxes", 2,
               {textBlock("S1", kQuoted), textBlock("S2", "", BlockKind::divider), textBlock("S3", "Tape is cheap")});
    addThought(library, "O", "Other", 3, {textBlock("O1", "Another suggestion")});
    workspace.id = "W";
    workspace.title = "Moving";
    workspace.manualTitle = true;
    Card kept{ContentRef::thought("K"), 0, 0, true, false, {}, {}, {}};
    Card suggested{ContentRef::thought("S"), 300, 0, false, true, {}, {}, {}};
    Card other{ContentRef::thought("O"), 600, 0, false, true, {}, {}, {}};
    workspace.cards = {kept, suggested, other};
  }

  SuggestionExplanationInput input(const ContentRef& ref = ContentRef::thought("S")) const {
    return {ref, workspace, library};
  }
  void setText(const QString& blockID, const QString& text) {
    Block block = *library.blocks.find(blockID);
    block.text = text;
    library.blocks.set(blockID, block);
  }
  Card& suggestedCard() { return workspace.cards[1]; }
  // The suggested card explained against the scene as it is now.
  void explain() {
    // The input is taken before the reason and evidence are set, and its two fingerprints go into
    // the evidence. Later edits are then measured against this state. Calling explain() again
    // after an edit makes the new state the recorded one.
    const SuggestionExplanationInput sent = input();
    suggestedCard().reason = "Labels answer the plan's open question.";
    suggestedCard().evidence =
        SuggestionEvidence{"S1", "every box by room", sent.sourceFingerprint, sent.contextFingerprint};
  }
};

TEST(SuggestionExplanationInput, CarriesPurposeContextAndQuotablePassages) {
  const ExplanationScene scene;
  const SuggestionExplanationInput input = scene.input();
  EXPECT_EQ(input.purpose, "Moving");
  // The context holds the kept writing alone, as the card's id, a line break and the text. The
  // suggested S and O are left out, which is why an edit to O doesn't make evidence stale further
  // down.
  EXPECT_EQ(input.context, "t:K\nMove on the 3rd");
  // The divider yields no passage, but its line still counts in the source.
  EXPECT_EQ(input.passages, (std::vector<SuggestionExplanationPassage>{{"S1", kQuoted}, {"S3", "Tape is cheap"}}));
  EXPECT_EQ(input.contextFingerprint, SuggestionWorkspaceContext(scene.workspace, scene.library).fingerprint);
  EXPECT_EQ(input.sourceFingerprint,
            SuggestionExplanationInput::sourceFingerprintOf(scene.library, ContentRef::thought("S")));
  EXPECT_EQ(input, scene.input());
  EXPECT_EQ(input.fingerprint(), scene.input().fingerprint());
  EXPECT_EQ(input.fingerprint().size(), 64);

  // A block suggestion quotes only itself.
  EXPECT_EQ(scene.input(ContentRef::block("S3")).passages,
            (std::vector<SuggestionExplanationPassage>{{"S3", "Tape is cheap"}}));
  // A given context is used as it is.
  SuggestionWorkspaceContext given;
  // These values are ones the scene wouldn't produce, so a context worked out again from the
  // workspace would show up as a difference.
  given.purpose = "Given";
  given.writing = "t:X\nwords";
  given.fingerprint = "f";
  const SuggestionExplanationInput withGiven(ContentRef::thought("S"), scene.workspace, scene.library, given);
  EXPECT_EQ(withGiven.purpose, "Given");
  EXPECT_EQ(withGiven.context, "t:X\nwords");
  EXPECT_EQ(withGiven.contextFingerprint, "f");
}

TEST(SuggestionExplanationInput, Limits) {
  ExplanationScene scene;
  // 60 paragraphs, a blank one and a divider first: the first 48 that carry words.
  std::vector<Block> many{textBlock("M-blank", " \n "), textBlock("M-rule", "", BlockKind::divider)};
  // M0 to M59 follow two blocks without words. Those two are passed over before counting, so the
  // 48 places go to M0 to M47 and not to M0 to M45.
  for (int i = 0; i < 60; ++i)
    many.push_back(textBlock(QStringLiteral("M%1").arg(i), QStringLiteral("Line %1").arg(i)));
  addThought(scene.library, "M", "Many", 4, many);
  const auto passages = scene.input(ContentRef::thought("M")).passages;
  ASSERT_EQ(passages.size(), 48u);
  EXPECT_EQ(passages.front().id, "M0");
  EXPECT_EQ(passages.back().id, "M47");

  // 6,000 characters (each an emoji of two code points and one cluster),
  // leading spaces kept: the first 5,000 characters.
  QString wide = QStringLiteral("  ");
  for (int i = 0; i < 5998; ++i) wide += QStringLiteral("\U0001F44D\U0001F3FD");
  addThought(scene.library, "L", "Long", 5, {textBlock("L1", wide)});
  const auto longPassages = scene.input(ContentRef::thought("L")).passages;
  ASSERT_EQ(longPassages.size(), 1u);
  EXPECT_TRUE(longPassages[0].text.startsWith(QStringLiteral("  \U0001F44D")));
  // Characters are counted as clusters, not UTF-16 units. The 2 spaces take 2 of the 5,000,
  // leaving 4,998 emoji of 4 units each (two surrogate pairs): 2 + 19,992 = 19,994 units. A cut at
  // 5,000 units would keep fewer than 1,300 emoji.
  EXPECT_EQ(longPassages[0].text.size(), 2 + 4998 * 4);

  // All blank: no passages, the input still made.
  addThought(scene.library, "B", "Blank", 6, {textBlock("B1", "   ")});
  EXPECT_TRUE(scene.input(ContentRef::thought("B")).passages.empty());

  // Kept writing of 20,000 characters: 14,000 sent, the fingerprint over all.
  scene.setText("K1", QString(20000, QLatin1Char('k')));
  const SuggestionExplanationInput cut = scene.input();
  // The id line "t:K" with its line break counts toward the limit: 4 characters, then 13,996 of
  // the 20,000 k's.
  EXPECT_EQ(cut.context.size(), 14000);
  EXPECT_TRUE(cut.context.startsWith("t:K\nkkk"));
  scene.setText("K1", QString(19999, QLatin1Char('k')) + QLatin1Char('z'));
  EXPECT_EQ(scene.input().context, cut.context);
  // The changed last character lies far beyond the cut, so the text sent is the same, yet the
  // fingerprint differs. An edit the model wouldn't have seen still counts as a change.
  EXPECT_NE(scene.input().contextFingerprint, cut.contextFingerprint);
  EXPECT_NE(scene.input().fingerprint(), cut.fingerprint());
}

TEST(SuggestionExplanationInput, JsonForms) {
  SuggestionExplanationInput input;
  input.purpose = "P";
  input.context = "C";
  input.passages = {{"B1", "Text"}};
  input.contextFingerprint = "cf";
  input.sourceFingerprint = "sf";
  EXPECT_EQ(*encodeJson(input), QByteArray(R"({"context":"C","contextFingerprint":"cf","passages":[{"id":"B1",)"
                                           R"("text":"Text"}],"purpose":"P","sourceFingerprint":"sf"})"));
  EXPECT_EQ(decodeJson<SuggestionExplanationInput>(*encodeJson(input)), input);
  // A missing member fails the decoding, whether at the top level, as here, or inside a passage,
  // as in the next check; neither is filled with a default.
  EXPECT_FALSE(decodeJson<SuggestionExplanationInput>(
      R"({"context":"C","contextFingerprint":"cf","passages":[],"purpose":"P"})"));
  EXPECT_FALSE(decodeJson<SuggestionExplanationInput>(
      R"({"context":"C","contextFingerprint":"cf","passages":[{"id":"B1"}],"purpose":"P","sourceFingerprint":"s"})"));

  const SuggestionExplanationDecision decision{"Why", "B1", "Quoted words"};
  EXPECT_EQ(decodeJson<SuggestionExplanationDecision>(*encodeJson(decision)), decision);
  // An unknown member is ignored when reading, although the schema for the model's answer forbids
  // additional ones.
  const auto extra = decodeJson<SuggestionExplanationDecision>(R"({"reason":"R","blockID":"B","quote":"Q","x":1})");
  ASSERT_TRUE(extra);
  EXPECT_EQ(extra->quote, "Q");
  EXPECT_FALSE(decodeJson<SuggestionExplanationDecision>(R"({"reason":"R","blockID":"B"})"));
}

TEST(SuggestionExplanationDecision, Schema) {
  const QJsonObject string{{"type", "string"}};
  EXPECT_EQ(SuggestionExplanationDecision::properties(),
            (QJsonObject{{"reason", string}, {"blockID", string}, {"quote", string}}));
  const QJsonObject schema = SuggestionExplanationDecision::schema();
  EXPECT_EQ(schema.size(), 4);
  EXPECT_EQ(schema.value("type"), QJsonValue("object"));
  EXPECT_EQ(schema.value("required").toArray(), (QJsonArray{"reason", "blockID", "quote"}));
  EXPECT_EQ(schema.value("additionalProperties"), QJsonValue(false));
}

TEST(SuggestionExplanationDecision, Validation) {
  const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7"); // one character, four UTF-16 units
  struct Case {
    const char* name;
    std::function<void(ExplanationScene&)> change; // after the input was sent
    SuggestionExplanationDecision decision;
    bool accepted;
  };
  // Gives `characters` characters but three more UTF-16 units: for 280 that is 279 r's and the
  // flag, 283 units. Accepting it shows that the limit counts characters, as a count of units
  // would refuse it.
  const auto reasonOf = [&](int characters) { return QString(characters - 1, QLatin1Char('r')) + flag; };
  // The quote has to stand, case included, both in the passage that was sent under that block id
  // and in the block's present text. "Move on the 3rd" is K1's real text, but K1 was sent as
  // context and not as a passage. Reason and quote are trimmed before checking, the block id
  // isn't. "Label e" is 7 characters with the space and falls one short of the minimum of 8.
  const std::vector<Case> cases{
      {"declined with empty strings", {}, {"", "", ""}, false},
      {"reason of 280 characters", {}, {reasonOf(280), "S1", "every box"}, true},
      {"reason of 281 characters", {}, {reasonOf(281), "S1", "every box"}, false},
      {"line break in the reason", {}, {"Two\nlines", "S1", "every box"}, false},
      {"spaces and newlines trimmed", {}, {"\n  Labels help.  \n", "S1", "  every box \n"}, true},
      {"quote of 7 characters", {}, {"Why", "S1", "Label e"}, false},
      {"quote of 8 characters", {}, {"Why", "S1", "Label ev"}, true},
      {"quote differs in case", {}, {"Why", "S1", "label every box"}, false},
      {"block not among the passages", {}, {"Why", "K1", "Move on the 3rd"}, false},
      {"quote in another passage", {}, {"Why", "S3", "every box"}, false},
      {"block id is not trimmed", {}, {"Why", " S1", "every box"}, false},
      {"quote edited away since",
       [](ExplanationScene& s) { s.setText("S1", "Label the boxes later."); },
       {"Why", "S1", "every box"},
       false},
      {"other block edited since",
       [](ExplanationScene& s) { s.setText("S3", "Tape is dear"); },
       {"Why", "S1", "every box"},
       true},
  };
  for (const Case& c : cases) {
    ExplanationScene scene;
    const SuggestionExplanationInput sent = scene.input();
    if (c.change) c.change(scene);
    // The edit comes between sending and this check, so `sent` and the library can differ. An edit
    // to S3 doesn't matter here, as just the quoted block is compared; the evidence then carries
    // the older source fingerprint, by which SuggestionEvidencePolicy finds it outdated.
    const auto suggestion = c.decision.suggestion(ContentRef::thought("S"), sent, scene.library);
    EXPECT_EQ(suggestion.has_value(), c.accepted) << c.name;
  }

  // Quotes of 420 and 421 characters from a long block.
  ExplanationScene scene;
  const QString body = QString(500, QLatin1Char('q'));
  addThought(scene.library, "Q", "Quotes", 7, {textBlock("Q1", body)});
  const SuggestionExplanationInput sent = scene.input(ContentRef::thought("Q"));
  // 420 is the upper limit for a quote, the counterpart to the minimum of 8. Both stretches are
  // true parts of the body, so length alone decides.
  EXPECT_TRUE((SuggestionExplanationDecision{"Why", "Q1", body.left(420)}.suggestion(ContentRef::thought("Q"), sent,
                                                                                     scene.library)));
  EXPECT_FALSE((SuggestionExplanationDecision{"Why", "Q1", body.left(421)}.suggestion(ContentRef::thought("Q"), sent,
                                                                                      scene.library)));

  // Beyond the 5,000 characters sent: not in the passage, so rejected.
  addThought(scene.library, "F", "Far", 8, {textBlock("F1", QString(5000, QLatin1Char('a')) + "the far end")});
  const SuggestionExplanationInput far = scene.input(ContentRef::thought("F"));
  // The library does hold this text, so the refusal comes from the sent passage, which ends with
  // the 5,000th a.
  EXPECT_FALSE((SuggestionExplanationDecision{"Why", "F1", "the far end"}.suggestion(ContentRef::thought("F"), far,
                                                                                     scene.library)));
}

TEST(SuggestionExplanationDecision, AcceptedEvidenceCarriesTheSentFingerprints) {
  const ExplanationScene scene;
  SuggestionExplanationInput sent = scene.input();
  // Made-up values, so the evidence can only match by copying them from the input. They aren't
  // compared with the library at this stage either: the answer is accepted all the same.
  sent.sourceFingerprint = "as sent (source)";
  sent.contextFingerprint = "as sent (context)";
  const auto suggestion = SuggestionExplanationDecision{" Labels help. ", "S1", " every box by room "}.suggestion(
      ContentRef::thought("S"), sent, scene.library);
  ASSERT_TRUE(suggestion);
  EXPECT_EQ(suggestion->ref, ContentRef::thought("S"));
  EXPECT_EQ(suggestion->reason, "Labels help.");
  EXPECT_EQ(suggestion->evidence,
            (SuggestionEvidence{"S1", "every box by room", "as sent (source)", "as sent (context)"}));
}

TEST(SuggestionEvidencePolicy, WhatInvalidatesEvidence) {
  struct Case {
    const char* name;
    std::function<void(ExplanationScene&)> change;
    bool holds;
  };
  const auto moveBlock = [](ExplanationScene& s) {
    Thought thought = *s.library.thoughts.find("S");
    // Swaps S1 and S3 around the divider. No text changes, so the lost evidence shows that the
    // order of blocks counts too.
    std::swap(thought.blocks[0], thought.blocks[2]);
    s.library.thoughts.set("S", thought);
  };
  // Evidence holds while the card is an unkept one with a non-empty reason, the quote is still in
  // its block, and both fingerprints match. The source fingerprint covers the whole suggested
  // thought, so an edit or a trashed block beside the quote is enough to end it. The card's
  // position and the writing of unkept cards lie outside both. Keeping O brings its writing into
  // the context and so changes that fingerprint. O1 exists in the library but isn't part of S.
  const std::vector<Case> cases{
      {"nothing changed", [](ExplanationScene&) {}, true},
      {"reason of one space", [](ExplanationScene& s) { s.suggestedCard().reason = " "; }, true},
      {"card moved", [](ExplanationScene& s) { s.suggestedCard().x = 900; }, true},
      {"unkept suggestion edited", [](ExplanationScene& s) { s.setText("O1", "Changed"); }, true},
      {"generated title renamed",
       [](ExplanationScene& s) {
         s.workspace.manualTitle = false;
         // Explained again here, because the switch to a generated title takes the purpose out of
         // the context. The rename after it then finds nothing to change, unlike the rename of a
         // chosen title further down.
         s.explain();
         s.workspace.title = "Else";
       },
       true},
      {"card kept", [](ExplanationScene& s) { s.suggestedCard().kept = true; }, false},
      {"no reason", [](ExplanationScene& s) { s.suggestedCard().reason.reset(); }, false},
      {"empty reason", [](ExplanationScene& s) { s.suggestedCard().reason = ""; }, false},
      {"no evidence", [](ExplanationScene& s) { s.suggestedCard().evidence.reset(); }, false},
      {"empty quote", [](ExplanationScene& s) { s.suggestedCard().evidence->quote = ""; }, false},
      {"quote differs in case", [](ExplanationScene& s) { s.suggestedCard().evidence->quote = "Every box"; }, false},
      {"quoted block not in the content", [](ExplanationScene& s) { s.suggestedCard().evidence->blockID = "O1"; },
       false},
      {"edit far from the quote", [](ExplanationScene& s) { s.setText("S3", "Tape is dear"); }, false},
      {"quoted block moved", moveBlock, false},
      {"another block trashed", [](ExplanationScene& s) { s.library.trashBlocks.set("S3", Timestamp{5}); }, false},
      {"suggested thought trashed",
       [](ExplanationScene& s) {
         Thought thought = *s.library.thoughts.find("S");
         thought.trashed = Timestamp{5};
         s.library.thoughts.set("S", thought);
       },
       false},
      {"kept writing edited", [](ExplanationScene& s) { s.setText("K1", "Move on the 4th"); }, false},
      {"chosen title renamed", [](ExplanationScene& s) { s.workspace.title = "Moving house"; }, false},
      {"kept card removed", [](ExplanationScene& s) { s.workspace.cards.erase(s.workspace.cards.begin()); }, false},
      {"another card kept", [](ExplanationScene& s) { s.workspace.cards[2].kept = true; }, false},
  };
  for (const Case& c : cases) {
    ExplanationScene scene;
    scene.explain();
    c.change(scene);
    const Card& card = scene.workspace.cards[1];
    const auto evidence = SuggestionEvidencePolicy::current(card, scene.workspace, scene.library);
    EXPECT_EQ(evidence.has_value(), c.holds) << c.name;
    if (evidence) {
      EXPECT_EQ(*evidence, *card.evidence) << c.name;
    }
  }
}

} // namespace
} // namespace velmora
