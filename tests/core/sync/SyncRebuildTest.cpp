// The library rebuilt from sync values: where each part comes from, what
// becomes of records without their partners, and the fixed point with the
// projection.
#include "core/sync/SyncRebuild.h"
#include "bench/support/LibraryGenerator.h"
#include "core/foundation/ReadingParts.h"
#include "core/sync/SyncFullProjection.h"
#include "core/sync/SyncKeys.h"
#include "core/sync/SyncValueRecords.h"
#include "tests/core/sync/SyncLibraryFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::synctest;
using namespace velmora::SyncProjection;
using ::testing::ElementsAre;

namespace {

// Value texts under their keys, built record by record.
class Values {
public:
  Values& thought(const Thought& t) { return put(thoughtKey(t.id), encode(t).value()); }
  Values& block(const Block& b) { return put(blockKey(b.id), encode(b).value()); }
  // The key holds the block and the value names the thought, so a block has one placement and
  // placing it again replaces the first.
  Values& place(const char* block, const char* thought, std::vector<std::int64_t> digits) {
    return put(placementKey(QString::fromUtf8(block)),
               encode(SyncPlacement{QString::fromUtf8(thought), SyncPosition{std::move(digits)}}).value());
  }
  Values& task(const char* id, bool checked, std::optional<TaskPlanning> planning) {
    return put(taskKey(QString::fromUtf8(id)), encode(SyncTask{QString::fromUtf8(id), checked, planning}).value());
  }
  // The value is a bare number. QString::number writes six significant digits by default, which is
  // enough for dates like 12.5 but would round longer ones.
  Values& trash(const char* id, double at) { return put(trashKey(QString::fromUtf8(id)), QString::number(at)); }
  Values& workspace(const Workspace& w) { return put(workspaceKey(w.id), encode(w).value()); }
  // The workspace id goes into both key and value, and no workspace value needs to exist, so a
  // card without its workspace can be built.
  Values& card(const char* workspace, const Card& card) {
    return put(cardKey(QString::fromUtf8(workspace), card.ref),
               encode(SyncCard{QString::fromUtf8(workspace), card}).value());
  }
  // Takes any text unchecked, which is how the tests slip in values that the rebuild must refuse.
  // A second put under one key replaces the first.
  Values& put(const QString& key, const QString& text) {
    texts.set(key, text);
    return *this;
  }
  SyncTexts texts;
};

// Cuts every pass into `count` parts and reads them last to first, on the
// calling thread: what a threaded runner may do, in a fixed order.
class BackwardParts final : public PartRunner {
public:
  explicit BackwardParts(std::size_t count) : count_(count) {}
  // Ignores the size, so each pass is cut into the same number of parts, even when there are more
  // parts than entries.
  std::size_t partsFor(qsizetype) const override { return count_; }
  void run(std::size_t parts, const std::function<void(std::size_t)>& work) const override {
    // The decrement happens after the test, so three parts run as 2, 1, 0, and zero parts run
    // nothing without the unsigned counter wrapping into the loop.
    for (std::size_t part = parts; part-- > 0;) work(part);
  }

private:
  std::size_t count_;
};

Thought bare(const char* id, double created = 10) {
  Thought t = thought(id, {}, created);
  // The opened date of a thought new to this device comes back as its created date, so starting
  // with both equal lets such a thought be compared whole.
  t.opened = t.created;
  return t;
}

Workspace savedWorkspace(const char* id) {
  Workspace w;
  w.id = QString::fromUtf8(id);
  w.title = QStringLiteral("Garden");
  w.saved = true;
  w.opened = Timestamp{-978307200};
  return w;
}

TEST(SyncRebuild, NoValuesKeepOnlyTheLocalVersionAndUnsavedWorkspaces) {
  Collection local = libraryOf({{"T1", ids({"B1"})}});
  local.version = 7;
  Workspace exploring = savedWorkspace("X");
  exploring.saved = false;
  // The card points at a thought that will be gone after the rebuild. The unsaved workspace is
  // still expected back unchanged, card included.
  exploring.cards = {Card{ContentRef::thought(QStringLiteral("T1"))}};
  add(local, exploring);
  add(local, savedWorkspace("W"));

  const Collection rebuilt = collection({}, local).value();
  EXPECT_EQ(rebuilt.version, 7);
  EXPECT_TRUE(rebuilt.thoughts.empty());
  EXPECT_TRUE(rebuilt.blocks.empty());
  EXPECT_TRUE(rebuilt.connections.empty());
  EXPECT_TRUE(rebuilt.trashBlocks.empty());
  // The index must be present even with nothing in it; absent would be another state.
  ASSERT_TRUE(rebuilt.blockLocations);
  EXPECT_TRUE(rebuilt.blockLocations->empty());
  // W was saved and has no value, so it goes; X was never saved and is this device's own, so it
  // stays.
  ASSERT_EQ(rebuilt.workspaces.size(), 1);
  EXPECT_EQ(*rebuilt.workspaces.find(QStringLiteral("X")), exploring);
}

TEST(SyncRebuild, BlockOrderComesFromPositionsAndTrashedBlocksAreLocatedNotListed) {
  Values values;
  values.thought(bare("T1"));
  for (const char* id : {"A", "B", "C", "D", "E"}) values.block(paragraph(id));
  // By position the order is B [3], A [3, 1], E [4], then C and D at [5]. E is trashed and drops
  // out of the list, which leaves B, A, C, D.
  values.place("A", "T1", {3, 1})
      .place("B", "T1", {3})
      .place("C", "T1", {5})
      .place("D", "T1", {5})
      .place("E", "T1", {4});
  values.trash("E", 12.5);

  const Collection rebuilt = collection(values.texts, {}).value();
  EXPECT_EQ(rebuilt.thoughts.find(QStringLiteral("T1"))->blocks, ids({"B", "A", "C", "D"}))
      << "[3] before [3, 1]; equal positions by block id";
  // E is located at 2, the number of listed blocks before it (B and A). It takes up no slot
  // itself, so C, which follows, is at index 2 as well.
  EXPECT_EQ(*rebuilt.blockLocations->find(QStringLiteral("E")), (BlockLocation{QStringLiteral("T1"), 2}));
  EXPECT_EQ(*rebuilt.blockLocations->find(QStringLiteral("C")), (BlockLocation{QStringLiteral("T1"), 2}));
  EXPECT_EQ(*rebuilt.trashBlocks.find(QStringLiteral("E")), Timestamp{12.5});
}

TEST(SyncRebuild, RecordsWithoutTheirPartners) {
  Block planned = Block::make(QStringLiteral("K"), BlockKind::todo, QStringLiteral("task"));
  planned.checked = true;
  Block standalone = Block::make(QStringLiteral("S"), BlockKind::todo, QStringLiteral("alone"));
  Values values;
  values.thought(bare("T1"));
  values.block(planned).block(standalone).block(paragraph("P")).block(paragraph("Orphan"));
  // Contradicts the block record, which says checked, and claims to be standalone. The task value
  // wins on checked, while standalone is worked out anew from the placement.
  values.task("K", false, TaskPlanning::make(true, Timestamp{1}));
  values.task("S", true, TaskPlanning::make(true, Timestamp{2}));
  values.task("P", true, std::nullopt);    // not a to-do: ignored
  values.task("Gone", true, std::nullopt); // no block: dropped
  // Three cases: K in a thought that exists, S in one without a value, and Ghost, a block without
  // a value. S keeps its location under the missing thought, and Ghost is dropped.
  values.place("K", "T1", {1}).place("S", "Missing", {2}).place("Ghost", "T1", {3});
  values.trash("NoBlock", 4);
  values.workspace(savedWorkspace("W")).card("Z", Card{ContentRef::thought(QStringLiteral("T1"))});

  const Collection rebuilt = collection(values.texts, {}).value();
  const Block& k = *rebuilt.blocks.find(QStringLiteral("K"));
  EXPECT_FALSE(k.checked);
  ASSERT_TRUE(k.task);
  EXPECT_FALSE(k.task->standalone) << "placed in a thought that exists";
  const Block& s = *rebuilt.blocks.find(QStringLiteral("S"));
  EXPECT_TRUE(s.checked);
  EXPECT_TRUE(s.task->standalone) << "its thought has no value";
  EXPECT_EQ(*rebuilt.blockLocations->find(QStringLiteral("S")), (BlockLocation{QStringLiteral("Missing"), 0}));
  EXPECT_FALSE(rebuilt.blocks.find(QStringLiteral("P"))->checked);
  EXPECT_FALSE(rebuilt.blockLocations->contains(QStringLiteral("Orphan")));
  EXPECT_FALSE(rebuilt.blockLocations->contains(QStringLiteral("Ghost")));
  EXPECT_EQ(rebuilt.thoughts.find(QStringLiteral("T1"))->blocks, ids({"K"}));
  // Unlike placements and tasks, a trash date without its block is kept.
  EXPECT_TRUE(rebuilt.trashBlocks.contains(QStringLiteral("NoBlock")));
  EXPECT_TRUE(rebuilt.workspaces.find(QStringLiteral("W"))->cards.empty()) << "the card names another workspace";
}

TEST(SyncRebuild, ViewStateStaysThisDevicesOwn) {
  Collection local;
  Thought opened = bare("T1");
  opened.opened = Timestamp{999};
  add(local, opened);
  Workspace twin = savedWorkspace("W");
  twin.zoom = 1.5;
  twin.panX = 20;
  twin.panY = -40;
  twin.opened = Timestamp{77};
  add(local, twin);
  Workspace exploring = savedWorkspace("X");
  exploring.saved = false;
  exploring.cards = {Card{ContentRef::block(QStringLiteral("Mine"))}};
  add(local, exploring);

  Values values;
  // T1 is known here and keeps its local opened date of 999. T2 is not, so its created date, 20,
  // stands in.
  values.thought(bare("T1", 10)).thought(bare("T2", 20));
  values.workspace(savedWorkspace("W")).workspace(savedWorkspace("X"));
  values.card("W", Card{ContentRef::thought(QStringLiteral("T2")), 1, 2});
  // Put after the thought card but expected first, so the order of the cards follows the keys and
  // not the order of arrival. No block B9 exists, and the card is kept all the same.
  values.card("W", Card{ContentRef::block(QStringLiteral("B9")), 3, 4});
  values.card("X", Card{ContentRef::thought(QStringLiteral("T2"))});
  values.put(excludedKey(QStringLiteral("W"), ContentRef::block(QStringLiteral("B3"))),
             encode(SyncMembership{QStringLiteral("W"), ContentRef::block(QStringLiteral("B3"))}).value());
  // The key has an additional segment before the workspace id. The membership is still expected in
  // W, as the value says.
  values.put(QStringLiteral("declined:extra:W:t:T2"),
             encode(SyncMembership{QStringLiteral("W"), ContentRef::thought(QStringLiteral("T2"))}).value());

  const Collection rebuilt = collection(values.texts, local).value();
  EXPECT_EQ(rebuilt.thoughts.find(QStringLiteral("T1"))->opened, Timestamp{999});
  EXPECT_EQ(rebuilt.thoughts.find(QStringLiteral("T2"))->opened, Timestamp{20});
  const Workspace& w = *rebuilt.workspaces.find(QStringLiteral("W"));
  EXPECT_EQ(w.zoom, 1.5);
  EXPECT_EQ(w.panX, 20);
  EXPECT_EQ(w.panY, -40);
  EXPECT_EQ(w.opened, Timestamp{77});
  ASSERT_EQ(w.cards.size(), 2u);
  EXPECT_EQ(w.cards[0].ref, ContentRef::block(QStringLiteral("B9"))) << "cards in key order: b: before t:";
  EXPECT_EQ(w.excluded, (std::set<ContentRef>{ContentRef::block(QStringLiteral("B3"))}));
  EXPECT_EQ(w.declined, (std::set<ContentRef>{ContentRef::thought(QStringLiteral("T2"))}));
  EXPECT_EQ(*rebuilt.workspaces.find(QStringLiteral("X")), exploring) << "the unsaved workspace keeps its own cards";
}

TEST(SyncRebuild, OneRefusedValueFailsTheWholeRebuild) {
  Values values;
  values.thought(bare("T1")).block(paragraph("B1"));
  // The other values are good, yet no library comes back at all, and the error names the refused
  // key.
  values.put(QStringLiteral("note:x"), QStringLiteral("{}"));
  const auto rebuilt = collection(values.texts, {});
  ASSERT_FALSE(rebuilt);
  EXPECT_EQ(rebuilt.error(), SyncDataError::invalidRecord(QStringLiteral("note:x")));
}

TEST(SyncRebuild, ReferenceConnectionsAreDerivedFromTheLinks) {
  const char* target = "11111111-2222-3333-4444-555555555555";
  Values values;
  values.thought(bare("T1")).thought(bare(target));
  Block link = paragraph("B1", "see");
  TextMark mark;
  mark.start = 0;
  mark.length = 3;
  // The link sits on the first three characters, the word "see". No connection value is put, so
  // the one connection expected below has to come from this mark.
  mark.link = QStringLiteral("velmora://thought/") + QString::fromUtf8(target);
  link.marks = {mark};
  values.block(link).place("B1", "T1", {1});
  const Collection rebuilt = collection(values.texts, {}).value();
  ASSERT_EQ(rebuilt.connections.size(), 1);
  // An unset manual counts as true here, so the check passes only when the derived connection says
  // false outright.
  EXPECT_FALSE(rebuilt.connections.begin()->second.manual.value_or(true));
}

// Project, rebuild, project again: the same values; rebuilding those gives
// the same library again; and a library already in its rebuilt form comes
// back as it was.
TEST(SyncRebuild, ProjectionAndRebuildReachAFixedPoint) {
  LibraryShape shape;
  shape.thoughts = 300;
  shape.blocks = 3000;
  shape.workspaces = 6;
  shape.cardsPerWorkspace = 8;
  shape.firstThoughtBlocks = 40;
  const Collection library = generateLibrary(shape);

  const SyncTexts first = entities(library, {}).value();
  // The original library is passed as the local one, so view state, which the values do not
  // restore, comes from it and cannot spoil the comparison.
  const Collection rebuilt = collection(first, library).value();
  const SyncTexts second = entities(rebuilt, first).value();
  EXPECT_EQ(entriesOf(second), entriesOf(first));
  const Collection again = collection(second, rebuilt).value();
  EXPECT_EQ(again, rebuilt);
  // Every thought came back with its block order; trashed blocks stand in
  // the trash, not in the list.
  Collection::Thoughts expected = library.thoughts;
  // The thought is taken by value so that its list can be cut, and the result goes into a separate
  // map, leaving the one being walked untouched.
  library.thoughts.forEach([&](const QString& id, Thought thought) {
    std::erase_if(thought.blocks, [&](const QString& block) { return library.trashBlocks.contains(block); });
    expected.set(id, thought);
  });
  EXPECT_TRUE(again.thoughts == expected);
  // Compares the number of blocks and not their content, whereas thoughts and trash dates are
  // compared in full.
  EXPECT_TRUE(again.blocks.size() == library.blocks.size());
  EXPECT_EQ(again.trashBlocks, library.trashBlocks);
}

// Reading in parts joins what each part read: a block placed in a thought
// read by another part, a task or trash date of a block in another part,
// cards of a workspace in another part. Any cut gives the one-pass library.
TEST(SyncRebuild, TheLibraryDoesNotDependOnHowTheReadingIsCut) {
  LibraryShape shape;
  shape.thoughts = 200;
  shape.blocks = 2000;
  shape.workspaces = 5;
  shape.cardsPerWorkspace = 6;
  shape.firstThoughtBlocks = 30;
  const Collection library = generateLibrary(shape);
  const SyncTexts values = entities(library, {}).value();
  const Collection whole = collection(values, library).value();
  // 64 parts make small slices, so partners are likely to land in different ones, and reading
  // backwards means later parts are done before earlier ones.
  for (const std::size_t count : {2, 3, 7, 64}) {
    const auto cut = collection(values, library, BackwardParts(count));
    // Ends the test on failure because the next line dereferences cut; the comparison itself goes
    // on to the other counts.
    ASSERT_TRUE(cut) << count << " parts";
    EXPECT_EQ(*cut, whole) << count << " parts";
  }

  // A refusal in any part fails the rebuild with a refused key.
  SyncTexts broken = values;
  // The only refused value in the map, so the expected error is the same however the reading is
  // cut.
  broken.set(QStringLiteral("note:x"), QStringLiteral("{}"));
  for (const std::size_t count : {1, 4}) {
    const auto cut = collection(broken, library, BackwardParts(count));
    ASSERT_FALSE(cut) << count << " parts";
    EXPECT_EQ(cut.error(), SyncDataError::invalidRecord(QStringLiteral("note:x")));
  }
}

} // namespace
