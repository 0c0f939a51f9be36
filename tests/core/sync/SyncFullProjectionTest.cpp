#include "core/sync/SyncFullProjection.h"
#include "core/sync/SyncKeys.h"
#include "core/sync/SyncValueRecords.h"
#include "tests/core/sync/SyncLibraryFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmora;
using namespace velmora::SyncProjection;
using namespace velmora::synctest;

namespace {

SyncTexts project(const Collection& library, const SyncTexts& previous = {}) {
  auto result = entities(library, previous);
  EXPECT_TRUE(result) << (result ? "" : result.error().description().toStdString());
  return result.value_or(SyncTexts());
}

SyncPlacement placementOf(const SyncTexts& texts, const char* block) {
  const auto text = textAt(texts, placementKey(QString::fromUtf8(block)));
  if (!text) return {};
  return decode<SyncPlacement>(*text).value();
}

SyncPosition positionOf(const SyncTexts& texts, const char* block) {
  return placementOf(texts, block).position;
}

TEST(SyncFullProjection, EmptyLibraryAndBareThought) {
  EXPECT_TRUE(project(Collection{}).empty());

  Collection library;
  add(library, thought("T1", {}, 100));
  const SyncTexts texts = project(library);
  EXPECT_EQ(entriesOf(texts),
            (std::map<QString, QString>{
                {QStringLiteral("thought:T1"),
                 QStringLiteral(R"({"blocks":[],"created":100,"id":"T1","opened":100,"title":"Title of T1"})")}}));

  // Opening a thought changes nothing that travels.
  Thought opened = *library.thoughts.find(QStringLiteral("T1"));
  opened.opened = Timestamp{9999};
  add(library, opened);
  EXPECT_EQ(project(library), texts);
}

TEST(SyncFullProjection, ToDoBlocksTravelAsBlockAndTask) {
  Collection library = libraryOf({{"T1", ids({"B1"})}});
  Block todo = Block::make(QStringLiteral("B1"), BlockKind::todo, QStringLiteral("Call"), {}, true);
  todo.task = TaskPlanning::make(false, Timestamp{5});
  add(library, todo);
  const SyncTexts texts = project(library);
  EXPECT_EQ(
      textAt(texts, QStringLiteral("block:B1")),
      QStringLiteral(R"({"cells":[],"checked":false,"id":"B1","indent":0,"kind":"todo","marks":[],"text":"Call"})"));
  EXPECT_EQ(
      textAt(texts, QStringLiteral("task:B1")),
      QStringLiteral(
          R"({"checked":true,"id":"B1","planning":{"created":5,"reminderFollowsPlan":false,"standalone":false}})"));

  todo.kind = BlockKind::paragraph;
  add(library, todo);
  const SyncTexts after = project(library, texts);
  EXPECT_FALSE(textAt(after, QStringLiteral("task:B1")));
  EXPECT_TRUE(textAt(after, QStringLiteral("block:B1"))->contains(QStringLiteral(R"("checked":true)")));
}

TEST(SyncFullProjection, WorkedPlacementExamples) {
  const SyncTexts before = project(libraryOf({{"T1", ids({"A", "B", "C"})}}));
  const SyncPosition p1 = positionOf(before, "A");
  const SyncPosition p2 = positionOf(before, "B");
  const SyncPosition p3 = positionOf(before, "C");
  ASSERT_TRUE(p1 < p2 && p2 < p3);

  // A new block between two others: only it gets a position.
  const SyncTexts inserted = project(libraryOf({{"T1", ids({"A", "N", "B", "C"})}}), before);
  EXPECT_EQ(positionOf(inserted, "N"), SyncPosition::between(&p1, &p2));
  for (const char* kept : {"A", "B", "C"})
    EXPECT_EQ(textAt(inserted, placementKey(QString::fromUtf8(kept))),
              textAt(before, placementKey(QString::fromUtf8(kept))));

  // The first block moved to the end.
  const SyncTexts firstLast = project(libraryOf({{"T1", ids({"B", "C", "A"})}}), before);
  EXPECT_EQ(positionOf(firstLast, "B"), p2);
  EXPECT_EQ(positionOf(firstLast, "C"), p3);
  EXPECT_EQ(positionOf(firstLast, "A"), SyncPosition::between(&p3, nullptr));

  // The last block moved to the front: the two after it both move past it.
  const SyncTexts lastFirst = project(libraryOf({{"T1", ids({"C", "A", "B"})}}), before);
  EXPECT_EQ(positionOf(lastFirst, "C"), p3);
  EXPECT_LT(p3, positionOf(lastFirst, "A"));
  EXPECT_LT(positionOf(lastFirst, "A"), positionOf(lastFirst, "B"));
}

TEST(SyncFullProjection, PlacementsFollowTheListingThought) {
  const SyncTexts before = project(libraryOf({{"T1", ids({"A", "B"})}, {"T2", ids({"C"})}}));
  // B moved to T2, after C: it gets a position there.
  const SyncTexts after = project(libraryOf({{"T1", ids({"A"})}, {"T2", ids({"C", "B"})}}), before);
  EXPECT_EQ(placementOf(after, "B").thoughtID, QStringLiteral("T2"));
  const SyncPosition c = positionOf(before, "C");
  EXPECT_EQ(positionOf(after, "B"), SyncPosition::between(&c, nullptr));

  // An unreadable or foreign earlier placement counts as none.
  SyncTexts garbled = before;
  garbled.set(placementKey(u"A"), QStringLiteral("{not json"));
  garbled.set(placementKey(u"C"), QStringLiteral(R"({"position":{"digits":[7,0]},"thoughtID":"T2"})"));
  const SyncTexts repaired = project(libraryOf({{"T1", ids({"A", "B"})}, {"T2", ids({"C"})}}), garbled);
  EXPECT_EQ(repaired, before);

  // A listed block missing from the library still has its placement.
  Collection missing = libraryOf({{"T1", ids({"A", "B"})}});
  missing.blocks.remove(QStringLiteral("B"));
  const SyncTexts withoutB = project(missing);
  EXPECT_FALSE(textAt(withoutB, QStringLiteral("block:B")));
  EXPECT_EQ(placementOf(withoutB, "B").thoughtID, QStringLiteral("T1"));
}

TEST(SyncFullProjection, UnlistedBlocksKeepOrRecoverTheirPlacement) {
  Collection library = libraryOf({{"T", ids({"A", "B"})}});
  const SyncTexts before = project(library);
  // B goes to the trash: out of the list, into the trash dates.
  Thought t = *library.thoughts.find(QStringLiteral("T"));
  t.blocks = ids({"A"});
  add(library, t);
  library.trashBlocks.set(QStringLiteral("B"), Timestamp{77.25});
  const SyncTexts kept = project(library, before);
  EXPECT_EQ(textAt(kept, placementKey(u"B")), textAt(before, placementKey(u"B")));
  EXPECT_EQ(textAt(kept, trashKey(u"B")), QStringLiteral("77.25"));

  // Without an earlier placement the remembered location gives one.
  struct Case {
    std::int64_t index;
    SyncPosition expected;
  };
  for (const Case& c : {Case{0, SyncPosition{{32768, 1}}}, Case{70000, SyncPosition{{32768, 65535}}},
                        Case{-4, SyncPosition{{32768, 1}}}}) {
    library.blockLocations->set(QStringLiteral("B"), BlockLocation{QStringLiteral("T"), c.index});
    const SyncPlacement made = placementOf(project(library), "B");
    EXPECT_EQ(made, (SyncPlacement{QStringLiteral("T"), c.expected})) << c.index;
  }
  // Neither: no placement.
  library.blockLocations.reset();
  EXPECT_FALSE(textAt(project(library), placementKey(u"B")));
}

TEST(SyncFullProjection, ConnectionsTheUserMade) {
  Collection library = libraryOf({{"T1", ids({"B3"})}, {"T7", {}}});
  const ContentRef t1 = ContentRef::thought(QStringLiteral("T1"));
  const ContentRef t7 = ContentRef::thought(QStringLiteral("T7"));
  const ContentRef b3 = ContentRef::block(QStringLiteral("B3"));
  add(library, Connection{t7, b3, std::nullopt, std::nullopt});
  add(library, Connection{t1, t7, true, ids({"B3"})});
  add(library, Connection{t1, b3, false, ids({"B3"})});
  library.connections.set(QStringLiteral("t:T1|t:T1"), Connection{t1, t1, std::nullopt, std::nullopt}); // equal ends
  library.connections.set(QStringLiteral("elsewhere"),
                          Connection{b3, ContentRef::block(QStringLiteral("B9")), true, std::nullopt});
  const SyncTexts texts = project(library);
  EXPECT_EQ(textAt(texts, QStringLiteral("connection:b:B3|t:T7")),
            QStringLiteral(R"({"a":{"thought":{"_0":"T7"}},"b":{"block":{"_0":"B3"}}})"));
  EXPECT_EQ(textAt(texts, QStringLiteral("connection:t:T1|t:T7")),
            QStringLiteral(R"({"a":{"thought":{"_0":"T1"}},"b":{"thought":{"_0":"T7"}}})"));
  EXPECT_FALSE(textAt(texts, QStringLiteral("connection:b:B3|t:T1")));
  EXPECT_FALSE(textAt(texts, QStringLiteral("connection:t:T1|t:T1")));
  EXPECT_FALSE(textAt(texts, QStringLiteral("connection:elsewhere")));
}

TEST(SyncFullProjection, SavedWorkspacesOnly) {
  Collection library;
  Workspace workspace;
  workspace.id = QStringLiteral("W1");
  workspace.title = QStringLiteral("Plans");
  workspace.cards = {Card{ContentRef::thought(QStringLiteral("T7")), 10, 20, true}};
  workspace.excluded = {ContentRef::block(QStringLiteral("B3"))};
  workspace.declined = {ContentRef::thought(QStringLiteral("T9"))};
  workspace.zoom = 2.5;
  workspace.panX = 40;
  workspace.opened = Timestamp{5000};
  add(library, workspace);
  EXPECT_TRUE(project(library).empty());

  workspace.saved = true;
  add(library, workspace);
  EXPECT_EQ(
      entriesOf(project(library)),
      (std::map<QString, QString>{
          {QStringLiteral("workspace:W1"),
           QStringLiteral(R"({"cards":[],"curated":false,"declined":[],"excluded":[],"id":"W1","manualTitle":false,)"
                          R"("opened":-978307200,"panX":0,"panY":0,"saved":true,"title":"Plans","zoom":1})")},
          {QStringLiteral("card:W1:t:T7"),
           QStringLiteral(
               R"({"card":{"expanded":false,"kept":true,"ref":{"thought":{"_0":"T7"}},"suggested":false,"x":10,"y":20},"workspaceID":"W1"})")},
          {QStringLiteral("excluded:W1:b:B3"), QStringLiteral(R"({"ref":{"block":{"_0":"B3"}},"workspaceID":"W1"})")},
          {QStringLiteral("declined:W1:t:T9"),
           QStringLiteral(R"({"ref":{"thought":{"_0":"T9"}},"workspaceID":"W1"})")}}));
}

TEST(SyncFullProjection, ANonFiniteNumberFailsTheWholeProjection) {
  Collection library = libraryOf({{"T1", ids({"B1"})}});
  Workspace workspace;
  workspace.id = QStringLiteral("W1");
  workspace.saved = true;
  workspace.cards = {Card{ContentRef::thought(QStringLiteral("T1")), std::numeric_limits<double>::quiet_NaN(), 0}};
  add(library, workspace);
  EXPECT_FALSE(entities(library, {}));

  Collection trashed = libraryOf({{"T1", ids({"B1"})}});
  trashed.trashBlocks.set(QStringLiteral("B1"), Timestamp{std::numeric_limits<double>::infinity()});
  const auto result = entities(trashed, {});
  ASSERT_FALSE(result);
  EXPECT_FALSE(result.error().message.isEmpty());
}

TEST(SyncFullProjection, ABlockListedTwiceIsPlacedByTheLastThoughtInIDOrder) {
  // "T10" comes before "T9" in text order, so T9 places the shared block.
  Collection library = libraryOf({{"T9", ids({"A", "S"})}, {"T10", ids({"S", "B"})}});
  const SyncTexts once = project(library);
  EXPECT_EQ(placementOf(once, "S").thoughtID, QStringLiteral("T9"));
  const SyncTexts twice = project(library, once);
  EXPECT_EQ(project(library, twice), twice);
  EXPECT_EQ(placementOf(twice, "S").thoughtID, QStringLiteral("T9"));
}

} // namespace
