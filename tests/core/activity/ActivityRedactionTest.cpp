// Redaction: exactly what was deleted, everything a library lacks, and what
// the library's sync replica deletes.
#include "core/activity/ActivityRedaction.h"
#include "core/activity/ActivityIndex.h"
#include "core/activity/ActivityLedgerUpkeep.h"
#include "tests/core/activity/ActivityTestTimes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace velmora;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {

using velmora::test_support::kDay;
using velmora::test_support::kUtc;

struct LedgerBuilder {
  ActivityLedger ledger = newActivityLedger(Timestamp{0}, true);
  int next = 0;

  ActivityEvent& add(const ActivityTarget& target, ActivityKind kind = ActivityKind::edited) {
    pending =
        ActivityEvent::make(QString::number(next++), "initial", "D", target, kind, u"Title", Timestamp{1000}, kUtc);
    return pending;
  }
  void store() { appendActivity(ledger, pending); }
  ActivityEvent pending;
};

// Operation ids of the stored events.
std::vector<QString> operations(const ActivityLedger& ledger) {
  std::vector<QString> ids;
  for (const auto& [id, event] : ledger.events) ids.push_back(event.operationID);
  std::ranges::sort(ids, [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
  return ids;
}

const ActivityEvent& byOperation(const ActivityLedger& ledger, const QString& operation) {
  for (const auto& [id, event] : ledger.events)
    if (event.operationID == operation) return event;
  throw std::runtime_error("no such event");
}

// 0: thought T; 1: thought T2 with task K; 2: standalone task S; 3: workspace
// W; 4: thought U recorded while W was current; 5: import of T, U, T2;
// 6: import of T only; 7: import with an empty member list; 8: thought A,
// which this device has never held (its writing hasn't arrived by sync yet).
ActivityLedger sampleLedger() {
  LedgerBuilder b;
  b.add(ActivityTarget::thought("T"));
  b.store();
  b.add(ActivityTarget::thought("T2"), ActivityKind::completed).taskID = "K";
  b.store();
  b.add(ActivityTarget::task("S"), ActivityKind::completed);
  b.store();
  b.add(ActivityTarget::workspace("W"));
  b.store();
  ActivityEvent& inW = b.add(ActivityTarget::thought("U"));
  inW.workspaceID = "W";
  inW.workspaceTitle = "Garden";
  b.store();
  b.add(ActivityTarget::imported("I"), ActivityKind::imported).members = std::vector<QString>{"T", "U", "T2"};
  b.store();
  b.add(ActivityTarget::imported("J"), ActivityKind::imported).members = std::vector<QString>{"T"};
  b.store();
  b.add(ActivityTarget::imported("E"), ActivityKind::imported).members = std::vector<QString>{};
  b.store();
  b.add(ActivityTarget::thought("A"));
  b.store();
  return b.ledger;
}

TEST(ActivityRedaction, RemovedContentLeavesTheLedgerExactly) {
  struct Case {
    const char* name;
    RemovedContent removed;
    std::vector<QString> kept;
  } cases[] = {
      {"nothing removed: only the empty import goes", {}, {"0", "1", "2", "3", "4", "5", "6", "8"}},
      {"a thought", {{"T"}, {}, {}}, {"1", "2", "3", "4", "5", "8"}},
      {"a task inside a thought", {{}, {"K"}, {}}, {"0", "2", "3", "4", "5", "6", "8"}},
      {"a standalone task", {{}, {"S"}, {}}, {"0", "1", "3", "4", "5", "6", "8"}},
      {"a workspace", {{}, {}, {"W"}}, {"0", "1", "2", "4", "5", "6", "8"}},
      {"every member of an import", {{"T", "U", "T2"}, {}, {}}, {"2", "3", "8"}},
  };
  ActivityIndex index;
  for (const Case& c : cases) {
    ActivityLedger ledger = sampleLedger();
    redactRemovedContent(ledger, c.removed);
    EXPECT_THAT(operations(ledger), ::testing::ElementsAreArray(c.kept)) << c.name;
    const ActivityLedger once = ledger;
    redactRemovedContent(ledger, c.removed);
    EXPECT_EQ(ledger, once) << c.name << ": a second run changes nothing";

    // Through an index (which follows each ledger it is given) the result is the same.
    ActivityLedger indexed = sampleLedger();
    redactRemovedContent(indexed, c.removed, &index);
    EXPECT_EQ(indexed, once) << c.name << " (indexed)";
  }
}

TEST(ActivityRedaction, KeptEventsLoseOnlyTheirLinksToRemovedContent) {
  const ActivityLedger before = sampleLedger();
  ActivityLedger ledger = before;
  redactRemovedContent(ledger, {{"U"}, {}, {"W"}});
  EXPECT_EQ(ledger.sequence, before.sequence);
  EXPECT_EQ(ledger.policy, before.policy);

  const ActivityEvent& import = byOperation(ledger, "5");
  EXPECT_THAT(*import.members, ElementsAre("T", "T2")) << "the others keep their order";
  EXPECT_EQ(import.id, byOperation(before, "5").id);
  EXPECT_EQ(import.sequence, byOperation(before, "5").sequence);

  // Removing the workspace keeps what was recorded while it was current, without it.
  ledger = before;
  redactRemovedContent(ledger, {{}, {}, {"W"}});
  const ActivityEvent& inW = byOperation(ledger, "4");
  EXPECT_FALSE(inW.workspaceID || inW.workspaceTitle);
  ActivityEvent expected = byOperation(before, "4");
  expected.workspaceID.reset();
  expected.workspaceTitle.reset();
  EXPECT_EQ(inW, expected);
}

TEST(ActivityRedaction, PermanentDeletionLeavesEventsAboutWritingNotYetReceived) {
  // Deleting T for good names T exactly; A, which this library never held,
  // keeps its events.
  ActivityLedger ledger = sampleLedger();
  redactRemovedContent(ledger, RemovedContent::of({ContentRef::thought("T"), ContentRef::block("K")}));
  EXPECT_THAT(operations(ledger), ElementsAre("2", "3", "4", "5", "8"));
  EXPECT_EQ(byOperation(ledger, "8").target, ActivityTarget::thought("A"));
}

TEST(ActivityRedaction, AgainstALibraryTrashedStaysMissingGoes) {
  Collection library;
  for (const char* id : {"T", "T2", "U", "A"}) library.thoughts.set(id, Thought{.id = id});
  library.blocks.set("K", Block::make("K", BlockKind::todo, "k"));
  library.blocks.set("S", Block::make("S", BlockKind::todo, "s"));
  Workspace garden;
  garden.id = "W";
  library.workspaces.set("W", garden);

  // Trashed content is still held: every event but the empty import stays.
  Thought trashed = *library.thoughts.find("T");
  trashed.trashed = Timestamp{3};
  library.thoughts.set("T", trashed);
  ActivityLedger ledger = sampleLedger();
  redactMissingContent(ledger, library);
  EXPECT_THAT(operations(ledger), ElementsAre("0", "1", "2", "3", "4", "5", "6", "8"));

  library.thoughts.remove("T");
  library.workspaces.remove("W");
  redactMissingContent(ledger, library);
  EXPECT_THAT(operations(ledger), ElementsAre("1", "2", "4", "5", "8"));
  EXPECT_FALSE(byOperation(ledger, "4").workspaceID);
  EXPECT_THAT(*byOperation(ledger, "5").members, ElementsAre("U", "T2"));
}

SyncVersion version(const QString& id, std::int64_t counter, std::optional<QString> value) {
  return SyncVersion{id, {{"p", counter}}, std::move(value)};
}

TEST(ActivityRedaction, FromTheSyncReplicasDeletions) {
  SyncReplica replica = SyncReplica::make({"server", "account"}, "p");
  // Every version deletes the block K and the workspace W.
  replica.records.set("block:K", SyncRegister{{version("v1", 1, std::nullopt)}});
  replica.records.set("workspace:W", SyncRegister{{version("v1", 1, std::nullopt), version("v2", 2, std::nullopt)}});
  // T is still alive in one version.
  replica.records.set("thought:T", SyncRegister{{version("v1", 1, std::nullopt), version("v2", 2, "{}")}});
  // U's conflict was resolved for the deleting version.
  replica.records.set("thought:U", SyncRegister{{version("v1", 1, std::nullopt), version("v2", 2, "{}")}});
  replica.preferredVersions.set("thought:U", "v1");
  // T2's one version is alive, whatever its stale choice names.
  replica.records.set("thought:T2", SyncRegister{{version("v1", 1, "{}")}});
  replica.preferredVersions.set("thought:T2", "v0");
  // Other keys never count, and an empty register is passed over.
  replica.records.set("task:S", SyncRegister{{version("v1", 1, std::nullopt)}});
  replica.records.set("card:W/t:T", SyncRegister{{version("v1", 1, std::nullopt)}});
  replica.records.set("connection:T|U", SyncRegister{{version("v1", 1, std::nullopt)}});
  replica.records.set("thought:A", SyncRegister{});

  ActivityLedger ledger = sampleLedger();
  redactDeletedSources(ledger, replica);
  EXPECT_THAT(operations(ledger), ElementsAre("0", "2", "5", "6", "8"));
  EXPECT_THAT(*byOperation(ledger, "5").members, ElementsAre("T", "T2"));
}

} // namespace
