// Card sources and prepared batches: what each card of a workspace needs
// from the readings, and what is reused from the previous batch.

#include "Velmora/intelligence/CanvasPreparedBatch.h"

#include "tests/Velmora/intelligence/IntelligenceTestSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::addThought;
using testing::textBlock;

// A thought of seven short blocks (long enough to be read), a to-do among
// them, and a short thought.
Collection batchLibrary() {
  // Seven blocks with text is the smallest number that makes a thought long, since these lines are
  // far too short to reach the limit by characters. Dropping one block here would leave Long
  // without an input and break the tests that read it.
  Collection library;
  std::vector<Block> blocks;
  for (int i = 1; i <= 6; ++i)
    blocks.push_back(textBlock(QStringLiteral("L%1").arg(i), QStringLiteral("Line %1").arg(i)));
  blocks.push_back(Block::make("L7", BlockKind::todo, "Pack the books"));
  addThought(library, "Long", "Long", 1, blocks);
  addThought(library, "Short", "Short", 1, {textBlock("S1", "Brief")});
  return library;
}

// S1 is on the canvas twice, inside the thought Short and as a card of its own, so one edit to it
// touches two cards. The manual title makes "Moving house" the purpose of every reading.
Workspace batchWorkspace(QString id = QStringLiteral("w1")) {
  Workspace workspace;
  workspace.id = std::move(id);
  workspace.title = QStringLiteral("Moving house");
  workspace.manualTitle = true;
  workspace.cards = {Card{ContentRef::thought("Long")}, Card{ContentRef::thought("Short")},
                     Card{ContentRef::block("S1")}};
  return workspace;
}

// Dereferences the result of make without checking it, which fits only builds that are not
// cancelled. With the default empty previous cards nothing can be reused, and every source is
// built.
CanvasPreparedBatch prepareBatch(const Workspace& workspace, const Collection& library,
                                 const CanvasReadingRecords& records = {}, const CanvasPreparedCards& previous = {}) {
  const auto request = CanvasReadingRequest::of(workspace, 1, false);
  return *CanvasPreparedBatch::make(request, 0, workspace, library, records, previous);
}

// Copies all three fingerprints from the source, so the record fits that source exactly until a
// test changes the library, the workspace or the record. Its support, L1, is a real passage of
// Long, as the checks on stored answers require.
CanvasReadingRecord recordFor(const CanvasReadingSource& source, std::optional<QString> focus = std::nullopt) {
  return {QStringLiteral("t:Long"), source.bodyFingerprint, source.fingerprint,
          CanvasReadingDecision{QStringLiteral("Packing before the move."), {"L1"}, std::move(focus)},
          source.focusFingerprint};
}

// A list of passages is long from 561 characters or from seven passages that are not blank. 560
// characters alone are not long, and one further letter in a second passage tips the sum.
TEST(CanvasReadingSource, LengthTestCountsUntrimmedText) {
  const auto passagesOf = [](std::vector<QString> texts) {
    std::vector<CanvasReadingPassage> passages;
    for (const QString& text : texts)
      passages.push_back({QStringLiteral("id"), QStringLiteral("paragraph"), text, false});
    return passages;
  };
  EXPECT_FALSE(CanvasReadingSource::isLong(passagesOf({QString(560, 'x')})));
  EXPECT_TRUE(CanvasReadingSource::isLong(passagesOf({QString(560, 'x'), QStringLiteral("y")})));
  // Spaces at the ends count here; a block of spaces alone does not.
  EXPECT_TRUE(CanvasReadingSource::isLong(passagesOf({QStringLiteral(" ") + QString(560, 'x')})));
  // The 40 spaces would bring the sum to 600 if they counted. A passage of nothing but spaces adds
  // neither to the characters nor, as the last case shows, to the number of passages.
  EXPECT_FALSE(CanvasReadingSource::isLong(passagesOf({QString(560, 'x'), QString(40, ' ')})));
  EXPECT_TRUE(CanvasReadingSource::isLong(passagesOf({"a", "b", "c", "d", "e", "f", "g"})));
  EXPECT_FALSE(CanvasReadingSource::isLong(passagesOf({"a", "b", "c", "d", "e", "f", " "})));
}

TEST(CanvasPreparedBatch, OnlyLongThoughtsGetAnInput) {
  const Collection library = batchLibrary();
  const CanvasPreparedBatch batch = prepareBatch(batchWorkspace(), library);
  ASSERT_EQ(batch.cards.size(), 3u);
  // Sources are built for all three cards, although only Long ends up with an input. The count
  // measures building, not readings to be made.
  EXPECT_EQ(batch.sourceBuildCount, 3);
  const CanvasPreparedCard& card = batch.cards.at(ContentRef::thought("Long"));
  ASSERT_TRUE(card.source.input);
  EXPECT_EQ(card.source.input->purpose, QStringLiteral("Moving house"));
  EXPECT_EQ(card.source.input->passages.size(), 7u);
  EXPECT_EQ(card.source.fingerprint, card.source.input->fingerprint());
  // A short thought and a single block still have an entry in the batch, but with no input and an
  // empty fingerprint, so there is nothing to send and nothing for a stored reading to match.
  for (const ContentRef& ref : {ContentRef::thought("Short"), ContentRef::block("S1")}) {
    const CanvasPreparedCard& other = batch.cards.at(ref);
    EXPECT_FALSE(other.source.input);
    EXPECT_TRUE(other.source.fingerprint.isEmpty());
    EXPECT_FALSE(other.record || other.focus || other.overview);
  }
}

// Each batch receives the cards of the one before as previous, and sourceBuildCount tells how many
// sources could not be taken over. The steps depend on this chain: comparing against an older
// batch would count earlier edits again.
TEST(CanvasPreparedBatch, UnchangedCardsKeepTheirSources) {
  Collection library = batchLibrary();
  Workspace workspace = batchWorkspace();
  const CanvasPreparedBatch first = prepareBatch(workspace, library);

  // Another card's change rebuilds only that card.
  Block changed = *library.blocks.find("S1");
  changed.text = QStringLiteral("Brief, now longer");
  library.blocks.set("S1", changed);
  const CanvasPreparedBatch second = prepareBatch(workspace, library, {}, first.cards);
  // Two builds, because the thought Short and the card S1 both show the changed block. Long is
  // taken over as it was.
  EXPECT_EQ(second.sourceBuildCount, 2);
  EXPECT_EQ(second.cards.at(ContentRef::thought("Long")).source, first.cards.at(ContentRef::thought("Long")).source);

  // Bold words build a new source with the same fingerprints.
  Block bold = *library.blocks.find("L1");
  // Bold on the first four characters, the word "Line". The stored block differs, so the source
  // has to be built again, but the passage text does not, so the fingerprints stay equal and a
  // stored reading would still fit.
  bold.marks.push_back(TextMark{0, 4, true});
  library.blocks.set("L1", bold);
  const CanvasPreparedBatch third = prepareBatch(workspace, library, {}, second.cards);
  EXPECT_EQ(third.sourceBuildCount, 1);
  EXPECT_EQ(third.cards.at(ContentRef::thought("Long")).source.fingerprint,
            first.cards.at(ContentRef::thought("Long")).source.fingerprint);

  // Excluding one of its passages changes its fingerprints but not its body;
  // excluding a block of another thought changes nothing.
  workspace.excluded = {ContentRef::block("S1")};
  const CanvasPreparedBatch fourth = prepareBatch(workspace, library, {}, third.cards);
  EXPECT_EQ(fourth.sourceBuildCount, 0);
  // A declined block ends up in excludedPassageIDs just as an excluded one would. S1, still
  // excluded, is missing from that list because only the thought's own passages enter it.
  workspace.declined = {ContentRef::block("L3")};
  const CanvasPreparedBatch fifth = prepareBatch(workspace, library, {}, fourth.cards);
  const CanvasReadingSource& before = fourth.cards.at(ContentRef::thought("Long")).source;
  const CanvasReadingSource& after = fifth.cards.at(ContentRef::thought("Long")).source;
  EXPECT_EQ(fifth.sourceBuildCount, 1);
  EXPECT_EQ(after.input->excludedPassageIDs, std::vector<QString>{"L3"});
  // The body fingerprint follows the passages alone, so an overview could still be offered after
  // this change. The full and focus fingerprints also cover the exclusions, so a reading made
  // before it no longer fits.
  EXPECT_EQ(after.bodyFingerprint, before.bodyFingerprint);
  EXPECT_NE(after.fingerprint, before.fingerprint);
  EXPECT_NE(after.focusFingerprint, before.focusFingerprint);
}

// Without a manual title the purpose comes from the text of the centre. For the centre's own card
// that would be the very passages being read, so its purpose stays empty.
TEST(CanvasPreparedBatch, TheCentreReadsWithoutItsOwnWritingAsPurpose) {
  const Collection library = batchLibrary();
  Workspace workspace = batchWorkspace();
  workspace.manualTitle = false;
  workspace.center = ContentRef::thought("Long");
  workspace.cards.push_back(Card{ContentRef::thought("Long2")});
  Collection withSecond = library;
  std::vector<Block> blocks;
  for (int i = 1; i <= 7; ++i)
    blocks.push_back(textBlock(QStringLiteral("M%1").arg(i), QStringLiteral("Step %1").arg(i)));
  // Seven blocks again, since Long2 must count as long to get an input at all. The input is what
  // carries the purpose checked below.
  addThought(withSecond, "Long2", "Second", 1, blocks);

  const CanvasPreparedBatch batch = prepareBatch(workspace, withSecond);
  EXPECT_TRUE(batch.cards.at(ContentRef::thought("Long")).source.input->purpose.isEmpty());
  const QString purpose = batch.cards.at(ContentRef::thought("Long2")).source.input->purpose;
  EXPECT_TRUE(purpose.startsWith(QStringLiteral("Line 1")));

  // A title the person chose is every card's purpose, the centre's too.
  workspace.manualTitle = true;
  const CanvasPreparedBatch titled = prepareBatch(workspace, withSecond);
  EXPECT_EQ(titled.cards.at(ContentRef::thought("Long")).source.input->purpose, QStringLiteral("Moving house"));
}

// Three parts of a stored reading are judged separately: the record needs the full fingerprint,
// the focus only the focus fingerprint, and the overview the body fingerprint. A change can thus
// cost a card one part and leave it another.
TEST(CanvasPreparedBatch, StoredReadingsThatStillFit) {
  Collection library = batchLibrary();
  const Workspace workspace = batchWorkspace();
  const CanvasReadingSource source = prepareBatch(workspace, library).cards.at(ContentRef::thought("Long")).source;
  // Records are found by workspace and card, written as "w1/t:Long". The same reading under
  // another workspace's key is not this card's record.
  CanvasReadingRecords records{{QStringLiteral("w1/t:Long"), recordFor(source, QStringLiteral("L2"))}};

  const CanvasPreparedCard current = prepareBatch(workspace, library, records).cards.at(ContentRef::thought("Long"));
  ASSERT_TRUE(current.record);
  EXPECT_EQ(current.focus, current.record->decision);
  EXPECT_EQ(current.overview, QStringLiteral("Packing before the move."));

  // A ticked to-do: no record, but the focus still holds.
  Block todo = *library.blocks.find("L7");
  // Ticking changes the body and full fingerprints but not the focus fingerprint, which leaves out
  // the checked state. That is why L2 remains the focus while the record and its overview are
  // dropped.
  todo.checked = true;
  library.blocks.set("L7", todo);
  const CanvasPreparedCard ticked = prepareBatch(workspace, library, records).cards.at(ContentRef::thought("Long"));
  EXPECT_FALSE(ticked.record);
  ASSERT_TRUE(ticked.focus);
  EXPECT_EQ(ticked.focus->focusBlockID, QStringLiteral("L2"));
  EXPECT_FALSE(ticked.overview); // the body changed

  // A reading made on another workspace offers its overview here.
  const CanvasReadingRecords elsewhere{{QStringLiteral("w2/t:Long"), recordFor(source)}};
  const CanvasPreparedCard offered =
      prepareBatch(workspace, batchLibrary(), elsewhere).cards.at(ContentRef::thought("Long"));
  EXPECT_FALSE(offered.record);
  EXPECT_FALSE(offered.focus);
  EXPECT_EQ(offered.overview, QStringLiteral("Packing before the move."));

  // A stored answer that no longer passes the checks is not shown.
  CanvasReadingRecord stale = recordFor(source);
  // All fingerprints still match here. The answer is turned down only because its support names a
  // block that is not among the passages, so matching fingerprints alone do not get a reading
  // shown.
  stale.decision.supportingBlockIDs = {QStringLiteral("gone")};
  const CanvasPreparedCard rejected = prepareBatch(workspace, batchLibrary(), {{QStringLiteral("w1/t:Long"), stale}})
                                          .cards.at(ContentRef::thought("Long"));
  EXPECT_FALSE(rejected.record || rejected.focus || rejected.overview);
}

// The token is cancelled before the build starts, and make returns an empty result instead of a
// batch with some of the cards. Callers that pass a token have to check for this.
TEST(CanvasPreparedBatch, ACancelledBuildGivesNothing) {
  const Workspace workspace = batchWorkspace();
  CancelToken token;
  token.cancel();
  EXPECT_FALSE(CanvasPreparedBatch::make(CanvasReadingRequest::of(workspace, 1, false), 0, workspace, batchLibrary(),
                                         {}, {}, token));
}

} // namespace
} // namespace velmora
