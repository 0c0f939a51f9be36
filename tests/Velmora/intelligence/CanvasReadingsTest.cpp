// The readings store: its file, prepared batches and their cache, and
// refreshing a workspace's readings with a scripted reader.

#include "Velmora/intelligence/CanvasReadings.h"
#include "Velmora/intelligence/CanvasReadingsFile.h"

#include "tests/Velmora/intelligence/CanvasReadingsFixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::addLongThought;
using testing::addThought;
using testing::addWorkspace;
using testing::ReadingsFixture;

// Puts the readings file in place before a test calls start(), which is when the store loads it.
// The assertion is fatal only to this helper: if the file can't be opened, the helper returns and
// the test goes on without it. The file closes as the helper ends, so the bytes are on disk when
// the store reads them.
void writeText(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A complete record with fixed filler values. The tests that use it look only at which keys
// survive, so the fingerprints needn't match any real card.
CanvasReadingRecord storedRecord(const QString& sourceID) {
  return {sourceID, QStringLiteral("b"), QStringLiteral("f"),
          CanvasReadingDecision{QStringLiteral("Kept."), {QStringLiteral("x")}, std::nullopt}, QStringLiteral("c")};
}

// Three long thoughts on w1.
void threeCards(ReadingsFixture& f) {
  // Each thought gets blocks named after it, A1 to A7 and so on, and the tests below tell by those
  // ids which card an input belongs to.
  for (const char* id : {"A", "B", "C"}) addLongThought(f.host.collection, id);
  // The card order matters: cards are read in this order, so script.inputs[0] is A, [1] is B and
  // [2] is C.
  addWorkspace(f.host.collection, "w1", {"A", "B", "C"});
}

// One bad record costs the whole file and not just its own entry, yet the store stays usable: the
// next refresh fills it and the next write replaces the damaged file.
TEST(CanvasReadingsFile, ADamagedRecordEmptiesTheStoreUntilTheNextWrite) {
  ReadingsFixture f;
  threeCards(f);
  // The two raw strings join into one well-formed JSON object, so it is the record that is refused
  // and not the syntax. Next to storedRecord it has fewer fields and an empty list of supporting
  // blocks.
  writeText(f.file(), R"({"w1/t:A":{"bodyFingerprint":"b","decision":{"overview":"o","supportingBlockIDs":[]},)"
                      R"("sourceID":"t:A"}})");
  CanvasReadings& readings = f.start();
  EXPECT_TRUE(readings.records().empty());
  f.refresh("w1");
  // Writing out must be forced before the file is read back, as the refresh ending says nothing
  // about what has reached the disk.
  readings.flushWrites();
  const CanvasReadingRecords onDisk = CanvasReadingsFile::readFile(f.file());
  // One record for each of A, B and C. The damaged entry shared the key w1/t:A, and the new
  // reading took its place.
  EXPECT_EQ(onDisk.size(), 3u);
  EXPECT_EQ(onDisk, readings.records());
}

// A record is kept when its thought exists outside the Trash and its workspace exists at all. The
// two halves treat the Trash differently: a trashed thought loses its records, a trashed workspace
// keeps them.
TEST(CanvasReadingsFile, PruningKeepsLiveThoughtsOnExistingWorkspaces) {
  Collection library;
  addLongThought(library, "A");
  addLongThought(library, "Trashed");
  // Find gives access to the stored value, so the test copies it, changes the copy and sets it
  // back under the same id.
  Thought trashed = *library.thoughts.find("Trashed");
  trashed.trashed = Timestamp{3};
  library.thoughts.set("Trashed", trashed);
  // addWorkspace returns a copy of what it stored, so the trashed state has to be set again below
  // to reach the library.
  Workspace binned = addWorkspace(library, "binned", {"A"});
  binned.trashed = Timestamp{4};
  library.workspaces.set("binned", binned);
  addWorkspace(library, "w1", {"A"});

  // Keys are the workspace id, a slash and the source id. Of the five, Trashed fails for its
  // thought's state, Gone for a thought the library lacks and gone/t:A for a workspace it lacks,
  // which leaves two.
  const CanvasReadingRecords records{{"w1/t:A", storedRecord("t:A")},
                                     {"w1/t:Trashed", storedRecord("t:Trashed")},
                                     {"w1/t:Gone", storedRecord("t:Gone")},
                                     {"gone/t:A", storedRecord("t:A")},
                                     {"binned/t:A", storedRecord("t:A")}};
  const CanvasReadingRecords kept = CanvasReadingsFile::pruned(records, library);
  EXPECT_EQ(kept.size(), 2u);
  EXPECT_TRUE(kept.contains("w1/t:A"));
  EXPECT_TRUE(kept.contains("binned/t:A"));
}

// Keys begin with the workspace id, and "w1" is also the start of "w10/t:A". Forgetting has to
// match the id as a whole, or it would take w10's readings too.
TEST(CanvasReadings, ForgettingAWorkspaceLeavesOnesWithALongerID) {
  ReadingsFixture f;
  threeCards(f);
  addWorkspace(f.host.collection, "w10", {"A"});
  writeText(f.file(), CanvasReadingsFile::write({{"w1/t:A", storedRecord("t:A")}, {"w10/t:A", storedRecord("t:A")}}));
  CanvasReadings& readings = f.start();
  // Both records must have loaded first; otherwise a single record at the end would prove nothing
  // about the forgetting.
  ASSERT_EQ(readings.records().size(), 2u);
  const std::int64_t revision = readings.recordsRevision();
  readings.forgetWorkspace("w1");
  // Forgetting moves the records revision, which lets whoever remembers an earlier revision see
  // that the readings changed.
  EXPECT_GT(readings.recordsRevision(), revision);
  readings.flushWrites();
  const CanvasReadingRecords onDisk = CanvasReadingsFile::readFile(f.file());
  ASSERT_EQ(onDisk.size(), 1u);
  EXPECT_TRUE(onDisk.contains("w10/t:A"));
}

TEST(CanvasReadings, ARefreshReadsEachLongCardOnceAndStoresItsReading) {
  ReadingsFixture f;
  threeCards(f);
  // One block only, against the seven of a long thought, which is too little to be worth a
  // reading.
  addThought(f.host.collection, "Short", "Short", 1, {testing::textBlock("S1", "Brief")});
  // The same changed value is stored in the library and passed to reading() further down. A value
  // that differed from the stored one might not fit the prepared batch and would show no overview.
  Workspace workspace = *f.host.collection.workspaces.find("w1");
  workspace.cards.push_back(Card{ContentRef::thought("Short")});
  workspace.cards.push_back(Card{ContentRef::block("A1")});
  f.host.collection.workspaces.set("w1", workspace);
  CanvasReadings& readings = f.start();

  f.refresh("w1");
  // Five cards, three reads.
  ASSERT_EQ(f.script.inputs.size(), 3u); // the short thought and the block card are never read
  EXPECT_EQ(f.script.inputs[0].passages.front().id, QStringLiteral("A1"));
  // The purpose sent to the model is the workspace's title, which addWorkspace sets to "Moving".
  EXPECT_EQ(f.script.inputs[0].purpose, QStringLiteral("Moving"));
  EXPECT_EQ(readings.records().size(), 3u);
  const CanvasReadingRecord& record = readings.records().at("w1/t:B");
  EXPECT_EQ(record.sourceID, QStringLiteral("t:B"));
  EXPECT_EQ(record.decision.overview, QStringLiteral("About B line 1."));
  // The record keeps the fingerprints of the very input that was sent, and a later refresh can
  // tell by them whether the reading is still current. Index 1 is B because cards are read in
  // order.
  EXPECT_EQ(record.fingerprint, f.script.inputs[1].fingerprint());
  EXPECT_EQ(record.focusFingerprint, f.script.inputs[1].focusFingerprint());
  EXPECT_TRUE(readings.loading().isEmpty());
  EXPECT_EQ(readings.reading(ContentRef::thought("B"), workspace).overview, QStringLiteral("About B line 1."));

  // Everything current: nothing is asked again.
  f.refresh("w1");
  EXPECT_EQ(f.script.inputs.size(), 3u);
}

// Both kinds of failure are kept per card under the same key as its record would have, and neither
// stops the cards after it. B fails in the call itself; C gets an answer that the store refuses.
TEST(CanvasReadings, AFailingCardKeepsItsSentenceAndTheOthersGoOn) {
  ReadingsFixture f;
  threeCards(f);
  f.script.answer = [](const CanvasReadingInput& input) -> testing::ScriptedReader::Answer {
    if (input.passages.front().id == QStringLiteral("B1"))
      return std::unexpected(ModelError::message(QStringLiteral("The model service is unavailable.")));
    // C was given passages C1 to C7, so support from "Z" can't be matched to any of them and the
    // overview isn't stored.
    if (input.passages.front().id == QStringLiteral("C1")) // supported by nothing it was given
      return CanvasReadingDecision{QStringLiteral("Made up."), {QStringLiteral("Z")}, std::nullopt};
    return CanvasReadingDecision{QStringLiteral("Fine."), {input.passages.front().id}, std::nullopt};
  };
  CanvasReadings& readings = f.start();
  f.refresh("w1");
  EXPECT_EQ(readings.records().size(), 1u);
  EXPECT_TRUE(readings.records().contains("w1/t:A"));
  EXPECT_EQ(readings.failures().value("w1/t:B"), QStringLiteral("The model service is unavailable."));
  EXPECT_EQ(readings.failures().value("w1/t:C"), canvasReadingTexts::ungrounded());
  EXPECT_TRUE(readings.loading().isEmpty());
  // The card's view carries the failure sentence and no overview, so the two don't show together
  // for a card that was never read.
  const CanvasCardReading shown = readings.reading(ContentRef::thought("B"), *f.host.collection.workspaces.find("w1"));
  EXPECT_EQ(shown.failure, QStringLiteral("The model service is unavailable."));
  EXPECT_FALSE(shown.overview);

  // A retry reads the failed cards again and clears their sentences.
  f.script.answer = [](const CanvasReadingInput& input) -> testing::ScriptedReader::Answer {
    return CanvasReadingDecision{QStringLiteral("Fine."), {input.passages.front().id}, std::nullopt};
  };
  // A retry is called here without a completion callback, so the test waits for the third record
  // instead.
  readings.retry("w1");
  ASSERT_TRUE(testing::runUntil([&] { return readings.records().size() == 3u; }));
  EXPECT_TRUE(readings.failures().isEmpty());
  // Three reads in the first round and two in the retry, B and C. A already had a current reading
  // and isn't asked again.
  EXPECT_EQ(f.script.inputs.size(), 5u);
}

// The readings of all a workspace's cards at once are each card's own, for
// a stored reading, a failure and a workspace value the batch no longer fits.
TEST(CanvasReadings, AllTheCardsReadingsAtOnceAreEachCardsOwn) {
  ReadingsFixture f;
  threeCards(f);
  f.script.answer = [](const CanvasReadingInput& input) -> testing::ScriptedReader::Answer {
    if (input.passages.front().id == QStringLiteral("B1"))
      return std::unexpected(ModelError::message(QStringLiteral("The model service is unavailable.")));
    // The focus is the second passage, so A's reading has both an overview and a focus to compare.
    // B has only a failure.
    return CanvasReadingDecision{QStringLiteral("Fine."), {input.passages.front().id}, input.passages[1].id};
  };
  CanvasReadings& readings = f.start();
  f.refresh("w1");
  Workspace workspace = *f.host.collection.workspaces.find("w1");
  // Reads the cards one by one against the same workspace value, as the yardstick for the call
  // that returns them all. Results follow the order of the cards in the value passed.
  const auto eachOwn = [&](const Workspace& shown) {
    std::vector<CanvasCardReading> each;
    for (const Card& card : shown.cards) each.push_back(readings.reading(card.ref, shown));
    return each;
  };
  const std::vector<CanvasCardReading> all = readings.readings(workspace);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all, eachOwn(workspace));
  EXPECT_EQ(all[0].overview, QStringLiteral("Fine."));
  EXPECT_TRUE(all[0].focus);
  EXPECT_EQ(all[1].failure, QStringLiteral("The model service is unavailable."));

  // A value with its cards in another order no longer fits the batch.
  std::ranges::reverse(workspace.cards);
  // Only the local value was reversed; the library still holds A, B, C. Both ways of asking must
  // notice the mismatch and agree on what is left to show.
  const std::vector<CanvasCardReading> stale = readings.readings(workspace);
  EXPECT_EQ(stale, eachOwn(workspace));
  // The order is now C, B, A, so index 2 is A, whose overview was "Fine." a moment ago. Without a
  // fitting batch it isn't shown, although the record is still stored.
  EXPECT_FALSE(stale[2].overview);
}

// An answer counts only if what it was asked about still holds when it arrives. In each case A's
// reading is out when the interruption comes, and afterwards A has neither a record nor a failure.
TEST(CanvasReadings, CancellingOrEditingDuringAReadingDropsItsAnswer) {
  struct Case {
    const char* name;
    std::function<void(ReadingsFixture&, CancelToken&)> interrupt;
    // Reads expected over the whole refresh. Cancelling or losing the workspace ends it after A,
    // so 1. An edit to A spoils only A's answer and B and C are still read, so 3; a fourth would
    // mean A was read again in the same run.
    std::size_t reads;
  };
  const std::vector<Case> cases{
      {"cancel", [](ReadingsFixture&, CancelToken& token) { token.cancel(); }, 1},
      {"edit the card", [](ReadingsFixture& f, CancelToken&) { f.edit("A2", "Changed"); }, 3},
      {"delete the workspace",
       [](ReadingsFixture& f, CancelToken&) {
         // Removing a workspace takes both steps here: the library drops it, and the store is told
         // to forget its readings.
         f.host.collection.workspaces.remove("w1");
         f.readings->forgetWorkspace("w1");
       },
       1},
      {"trash the workspace",
       [](ReadingsFixture& f, CancelToken&) {
         Workspace workspace = *f.host.collection.workspaces.find("w1");
         workspace.trashed = Timestamp{9};
         f.host.collection.workspaces.set("w1", workspace);
       },
       1},
  };
  for (const Case& c : cases) {
    ReadingsFixture f;
    threeCards(f);
    // Holding the answer keeps A's reading open, which gives the interruption a moment to happen
    // in.
    f.script.hold = true;
    CanvasReadings& readings = f.start();
    CancelToken token;
    bool done = false;
    readings.refresh("w1", token, {}, [&] { done = true; });
    // Exactly one answer is held because cards are read one after another; B isn't asked until A
    // is settled.
    ASSERT_TRUE(testing::runUntil([&] { return f.script.held.size() == 1u; })) << c.name;
    EXPECT_TRUE(readings.loading().contains("w1/t:A")) << c.name;
    c.interrupt(f, token);
    // Switch holding off before the release. In the edit case B and C are read next, and if their
    // answers were held too, the refresh wouldn't finish.
    f.script.hold = false;
    f.script.releaseOne();
    // The completion callback runs however the refresh ends, cancelled or not, so callers can rely
    // on it to stop waiting.
    ASSERT_TRUE(testing::runUntil([&] { return done; })) << c.name;
    EXPECT_FALSE(readings.records().contains("w1/t:A")) << c.name;
    // A dropped answer isn't an error, so the card shows no failure sentence.
    EXPECT_TRUE(readings.failures().isEmpty()) << c.name;
    EXPECT_TRUE(readings.loading().isEmpty()) << c.name;
    EXPECT_EQ(f.script.inputs.size(), c.reads) << c.name;
  }
}

// Each condition alone is enough to keep the reader from being asked. The refresh must still
// report its end, since the fixture's refresh waits for that callback.
TEST(CanvasReadings, NothingIsReadWithoutAKeyInALockedLibraryOrATrashedWorkspace) {
  const std::vector<std::pair<const char*, std::function<void(ReadingsFixture&)>>> cases{
      {"no key", [](ReadingsFixture& f) { f.host.keyInUse = false; }},
      {"read-only", [](ReadingsFixture& f) { f.host.locked = true; }},
      {"trashed workspace",
       [](ReadingsFixture& f) {
         Workspace workspace = *f.host.collection.workspaces.find("w1");
         workspace.trashed = Timestamp{9};
         f.host.collection.workspaces.set("w1", workspace);
       }},
  };
  for (const auto& [name, setUp] : cases) {
    ReadingsFixture f;
    threeCards(f);
    // The condition is set before the store starts, so it holds from the load onwards.
    setUp(f);
    CanvasReadings& readings = f.start();
    f.refresh("w1");
    EXPECT_TRUE(f.script.inputs.empty()) << name;
    EXPECT_TRUE(readings.records().empty()) << name;
  }
}

TEST(CanvasReadings, AnOverviewMadeElsewhereIsSentAndKept) {
  ReadingsFixture f;
  threeCards(f);
  // A is on both workspaces. Readings are stored per workspace, so w1 has no record for A when
  // w2's refresh is over.
  addWorkspace(f.host.collection, "w2", {"A"});
  CanvasReadings& readings = f.start();
  f.refresh("w2");
  ASSERT_TRUE(readings.records().contains("w2/t:A"));

  // The model rewords it; the stored reading keeps the first words.
  f.script.answer = [](const CanvasReadingInput& input) -> testing::ScriptedReader::Answer {
    return CanvasReadingDecision{QStringLiteral("Reworded."), {input.passages.front().id}, std::nullopt};
  };
  f.refresh("w1");
  // One read for w2 and three for w1. Index 0 is w2's A, so w1's A, B and C are at 1, 2 and 3.
  ASSERT_EQ(f.script.inputs.size(), 4u);
  EXPECT_EQ(f.script.inputs[1].existingOverview, QStringLiteral("About A line 1."));
  // B has been read nowhere before, so there is no overview to send along.
  EXPECT_FALSE(f.script.inputs[2].existingOverview);
  // The answer for A was "Reworded.", yet the record holds the sentence made on w2, so one thought
  // reads the same on both workspaces. B had no earlier sentence and takes the new one.
  EXPECT_EQ(readings.records().at("w1/t:A").decision.overview, QStringLiteral("About A line 1."));
  EXPECT_EQ(readings.records().at("w1/t:B").decision.overview, QStringLiteral("Reworded."));
}

TEST(CanvasReadings, APreviousFocusOutlivesTheNewAnswer) {
  ReadingsFixture f;
  threeCards(f);
  // The first answer chooses no focus; after a tick the card is read again
  // and the model now picks one, which is not taken.
  Block todo = Block::make("A7", BlockKind::todo, "Pack");
  // Replaces A's seventh block under the same id, so the thought still has seven blocks and is
  // long enough to be read.
  f.host.collection.blocks.set("A7", todo);
  CanvasReadings& readings = f.start();
  f.refresh("w1");
  todo.checked = true;
  f.host.collection.blocks.set("A7", todo);
  // Setting the block directly doesn't move the revision as the fixture's edit() does. The store
  // would otherwise have no sign that the writing changed.
  ++f.host.revision;
  f.script.answer = [](const CanvasReadingInput& input) -> testing::ScriptedReader::Answer {
    return CanvasReadingDecision{QStringLiteral("Again."), {input.passages.front().id}, input.passages[1].id};
  };
  f.refresh("w1");
  // Three reads at first and one more: ticking A7 outdated only A.
  EXPECT_EQ(f.script.inputs.size(), 4u);
  // Having no focus is itself a choice that is kept. The second answer named A2, but the record
  // still has none.
  EXPECT_EQ(readings.records().at("w1/t:A").decision.focusBlockID, std::nullopt);
  // B wasn't read again, so this is simply its first answer.
  EXPECT_EQ(readings.records().at("w1/t:B").decision.focusBlockID, std::nullopt);
}

TEST(CanvasReadings, AChosenPassageShowsOnTheCardUntilItIsRejectedHere) {
  ReadingsFixture f;
  threeCards(f);
  f.script.answer = [](const CanvasReadingInput& input) -> testing::ScriptedReader::Answer {
    return CanvasReadingDecision{QStringLiteral("Fine."), {input.passages.front().id}, input.passages[1].id};
  };
  CanvasReadings& readings = f.start();
  f.refresh("w1");
  Workspace workspace = *f.host.collection.workspaces.find("w1");
  const CanvasCardReading shown = readings.reading(ContentRef::thought("A"), workspace);
  ASSERT_TRUE(shown.focus);
  // The focus is the second passage given, and for A that is block A2.
  EXPECT_EQ(shown.focus->id, QStringLiteral("A2"));
  EXPECT_EQ(shown.overview, QStringLiteral("Fine."));

  // The rejection belongs to this workspace and names the block, not the thought. It has to be
  // stored and a batch prepared again, because the card's view comes from a batch built for one
  // exact workspace value.
  workspace.declined = {ContentRef::block("A2")};
  f.host.collection.workspaces.set("w1", workspace);
  f.prepare("w1");
  EXPECT_FALSE(readings.reading(ContentRef::thought("A"), workspace).focus);
}

// The cache holds six prepared batches. A seventh pushes out the one used longest ago, and
// preparing a workspace again counts as using it.
TEST(CanvasReadings, SixBatchesAreKeptLeastRecentlyUsedFirst) {
  ReadingsFixture f;
  addLongThought(f.host.collection, "A");
  // All seven hold the same thought, so their batches can share one source.
  for (int i = 1; i <= 7; ++i) addWorkspace(f.host.collection, QStringLiteral("w%1").arg(i), {"A"});
  CanvasReadings& readings = f.start();
  for (int i = 1; i <= 7; ++i) f.prepare(QStringLiteral("w%1").arg(i));
  // This counts batches built, not batches kept: seven were built and six remain.
  EXPECT_EQ(readings.preparationCount(), 7);
  // Later workspaces reuse the source of the one used last.
  EXPECT_EQ(readings.sourceBuildCount(), 1);
  // Oldest use first. w1 was prepared first and not used since, so w7 pushed it out.
  EXPECT_EQ(readings.preparedOrder(), (std::vector<QString>{"w2", "w3", "w4", "w5", "w6", "w7"}));
  EXPECT_FALSE(readings.isPrepared(*f.host.collection.workspaces.find("w1")));

  f.prepare("w3"); // already prepared: moved to the end, nothing built
  EXPECT_EQ(readings.preparationCount(), 7);
  EXPECT_EQ(readings.preparedOrder().back(), QStringLiteral("w3"));

  f.prepare("w1");
  EXPECT_EQ(readings.preparationCount(), 8);
  // Before this the order was w2, w4, w5, w6, w7, w3. Building w1 again makes the eighth batch and
  // pushes out w2, so w4 is now at the front.
  EXPECT_EQ(readings.preparedOrder().front(), QStringLiteral("w4"));

  // A new writing revision outdates a batch even though it was just prepared and no text differs.
  ++f.host.revision;
  EXPECT_FALSE(readings.isPrepared(*f.host.collection.workspaces.find("w1")));
}

// A second request for the same workspace joins the build under way; one for another workspace
// replaces it. Either way both callbacks run.
TEST(CanvasReadings, OverlappingPreparationsJoinOrCancel) {
  ReadingsFixture f;
  addLongThought(f.host.collection, "A");
  addWorkspace(f.host.collection, "w1", {"A"});
  addWorkspace(f.host.collection, "w2", {"A"});
  CanvasReadings& readings = f.start();

  int finished = 0;
  readings.prepare("w1", CancelToken(), [&] { ++finished; });
  readings.prepare("w1", CancelToken(), [&] { ++finished; });
  ASSERT_TRUE(testing::runUntil([&] { return finished == 2; }));
  // Both callers were answered by one build.
  EXPECT_EQ(readings.preparationCount(), 1);

  // Makes the batch just kept outdated; otherwise preparing w1 again would find it ready and there
  // would be nothing to overlap.
  ++f.host.revision;
  bool firstDone = false;
  bool secondDone = false;
  readings.prepare("w1", CancelToken(), [&] { firstDone = true; });
  readings.prepare("w2", CancelToken(), [&] { secondDone = true; });
  ASSERT_TRUE(testing::runUntil([&] { return firstDone && secondDone; }));
  // One from the first half and one for w2. The build of w1 that was replaced doesn't count.
  EXPECT_EQ(readings.preparationCount(), 2);
  EXPECT_FALSE(readings.isPrepared(*f.host.collection.workspaces.find("w1")));
  EXPECT_TRUE(readings.isPrepared(*f.host.collection.workspaces.find("w2")));
}

// What changes while a batch is built, before it comes back: the batch is
// kept only when nothing that it was built for moved.
TEST(CanvasReadings, ABatchIsKeptOnlyWhileItsStateHolds) {
  struct Case {
    const char* name;
    std::function<void(ReadingsFixture&, CancelToken&)> meanwhile;
  };
  // Forgetting w2 counts as a change even though the store has no records here, because the
  // readings as a whole moved on. Preparing w2 drops w1's build in the same way as in the test
  // above.
  const std::vector<Case> cases{
      {"the caller cancels", [](ReadingsFixture&, CancelToken& token) { token.cancel(); }},
      {"the writing changes", [](ReadingsFixture& f, CancelToken&) { ++f.host.revision; }},
      {"the workspace goes to the Trash",
       [](ReadingsFixture& f, CancelToken&) {
         Workspace workspace = *f.host.collection.workspaces.find("w1");
         workspace.trashed = Timestamp{9};
         f.host.collection.workspaces.set("w1", workspace);
       }},
      {"a card is added",
       [](ReadingsFixture& f, CancelToken&) {
         Workspace workspace = *f.host.collection.workspaces.find("w1");
         workspace.cards.push_back(Card{ContentRef::thought("B")});
         f.host.collection.workspaces.set("w1", workspace);
       }},
      {"the readings change", [](ReadingsFixture& f, CancelToken&) { f.readings->forgetWorkspace("w2"); }},
      {"another workspace is prepared",
       [](ReadingsFixture& f, CancelToken&) { f.readings->prepare("w2", CancelToken(), [] {}); }},
  };
  for (const Case& c : cases) {
    ReadingsFixture f;
    addLongThought(f.host.collection, "A");
    addLongThought(f.host.collection, "B");
    addWorkspace(f.host.collection, "w1", {"A"});
    addWorkspace(f.host.collection, "w2", {"B"});
    CanvasReadings& readings = f.start();
    CancelToken token;
    bool done = false;
    readings.prepare("w1", token, [&] { done = true; });
    // No events have been run since prepare() was called, so the change comes before the finished
    // batch can be taken in.
    c.meanwhile(f, token);
    // The caller is told even when the batch is thrown away.
    ASSERT_TRUE(testing::runUntil([&] { return done; })) << c.name;
    // In the last case w2's build may still be under way; letting the events run out shows that
    // nothing puts w1 back late.
    testing::drainEvents();
    // Checked apart from isPrepared, which could be false merely because the state moved on. This
    // shows that the batch was never put in the cache.
    EXPECT_EQ(std::ranges::count(readings.preparedOrder(), QStringLiteral("w1")), 0) << c.name;
    EXPECT_FALSE(readings.isPrepared(*f.host.collection.workspaces.find("w1"))) << c.name;
  }
}

// Titles come straight from the library while no batch exists, trimmed of outer spaces. The rest
// of a card needs a batch.
TEST(CanvasReadings, TitlesBeforeAnyBatch) {
  ReadingsFixture f;
  addThought(f.host.collection, "Spaces", "   ", 1, {});
  addThought(f.host.collection, "Named", "  Plans ", 1, {});
  const Workspace workspace = addWorkspace(f.host.collection, "w1", {"Spaces", "Named"});
  CanvasReadings& readings = f.start();
  EXPECT_EQ(readings.title(ContentRef::thought("Named"), workspace), QStringLiteral("Plans"));
  // Nothing is left of three spaces once trimmed, and that is reported as no title and not as an
  // empty one.
  EXPECT_EQ(readings.title(ContentRef::thought("Spaces"), workspace), std::nullopt);
  EXPECT_EQ(readings.card(ContentRef::thought("Named"), workspace), nullptr);
}

} // namespace
} // namespace velmora
