// What installing received rows repairs: the open workspace trashed on
// another device takes the window off the canvas and clears the
// selections; a suggestion that is no longer eligible leaves its canvas and
// that change is captured to travel; focus leaves writing that is gone.
#include "SyncEngineFixture.h"

#include "Velmora/sync/SyncReceiving.h"

namespace velmora::testing {
namespace {

// Builds a synced library with an open canvas, lets a copy of its replica act as another device
// that changes something, and feeds the resulting rows through SyncReceiving into the original.
// Each test then reads the session, the interface state or the cards to see what installing those
// rows adjusted. The rows are computed from the device's archive before anything is received, so
// both sides start from the same synced state. Trashing is the only remote change used; what
// differs is which item is trashed and what the window was showing.
const QString kWorkspace = QStringLiteral("W1");

// T1 (B1, B2) and T2 (B3) on the open workspace W1: T1 kept, T2 suggested.
Archive canvasArchive() {
  Collection library = smallLibrary();
  library.blocks.set(QStringLiteral("B3"),
                     Block::make(QStringLiteral("B3"), BlockKind::paragraph, QStringLiteral("More")));
  Thought second;
  second.id = QStringLiteral("T2");
  second.title = QStringLiteral("Second");
  second.blocks = {QStringLiteral("B3")};
  // The opening time matters to the focus test, where T2 is expected to take over once T1 is gone.
  second.opened = Timestamp{10};
  library.thoughts.set(second.id, second);
  // Has to agree with second.blocks above: B3 is the first block of T2, so its position is 0.
  library.blockLocations->set(QStringLiteral("B3"), BlockLocation{QStringLiteral("T2"), 0});
  Card kept{ContentRef::thought(QStringLiteral("T1"))};
  kept.kept = true;
  Card suggested{ContentRef::thought(QStringLiteral("T2")), 300, 0};
  suggested.suggested = true;
  suggested.reason = QStringLiteral("Related");
  Workspace workspace;
  workspace.id = kWorkspace;
  workspace.title = QStringLiteral("Canvas");
  workspace.saved = true;
  workspace.cards = {kept, suggested};
  library.workspaces.set(workspace.id, workspace);
  // Made into a synced archive only after the library is complete, so the workspace and both cards
  // belong to the synced start and nothing is pending yet.
  Archive archive = syncedArchive(library);
  archive.session.workspaceID = kWorkspace;
  archive.session.onCanvas = true;
  archive.session.focused = ContentRef::thought(QStringLiteral("T1"));
  return archive;
}

// The rows another device sends after making `change` to the library.
std::vector<SyncRow> rowsAfter(const Archive& archive, const std::function<void(Collection&)>& change) {
  // The copy keeps the shared records but writes under its own peer id with a fresh counter, so
  // its versions are not mistaken for this device's own.
  SyncReplica theirs = *archive.sync;
  theirs.peerID = QStringLiteral("OTHER");
  theirs.counter = 0;
  Collection changed = archive.collection;
  change(changed);
  // Capturing against the unchanged collection marks just the keys that differ as pending, and
  // those become the rows.
  EXPECT_TRUE(theirs.capture(changed, &archive.collection));
  std::vector<SyncRow> rows;
  for (const QString& key : theirs.pending.sorted())
    rows.push_back({key, SyncProjection::encode(*theirs.records.find(key)).value()});
  // Without rows a test would receive nothing and its checks would say little about repairs.
  EXPECT_FALSE(rows.empty());
  return rows;
}

// Waits for the whole receive to finish. The result is false both when receiving fails and when it
// succeeds with a false value, so callers assert on it.
bool receive(SyncDevice& device, std::vector<SyncRow> rows) {
  TaskQueue work;
  SyncReceiving receiving{*device.store, device.disk, work, [] { return false; }};
  auto received = awaitResult(receiving.receive(std::move(rows), std::make_shared<std::atomic<bool>>(false)));
  return received && *received;
}

TEST(SyncReceivedRepairs, TheOpenWorkspaceTrashedElsewhereTakesTheWindowOffTheCanvas) {
  SyncDevice device(canvasArchive());
  // A selection has to exist first, or finding it cleared afterwards would prove nothing.
  device.store->selectCard(ContentRef::thought(QStringLiteral("T1")));
  ASSERT_EQ(device.store->interface().selectedCard, ContentRef::thought(QStringLiteral("T1")));
  ASSERT_TRUE(receive(device, rowsAfter(device.store->archive(), [](Collection& library) {
                        // find gives read access, so the workspace is copied, changed and set back
                        // under the same id.
                        Workspace workspace = *library.workspaces.find(kWorkspace);
                        workspace.trashed = Timestamp{20};
                        library.workspaces.set(kWorkspace, workspace);
                      })));
  const AppSession& session = device.store->archive().session;
  EXPECT_FALSE(session.workspaceID);
  EXPECT_FALSE(session.onCanvas);
  EXPECT_FALSE(device.store->interface().selectedCard);
  EXPECT_FALSE(device.store->interface().selectedConnection);
}

TEST(SyncReceivedRepairs, ASuggestionNoLongerEligibleLeavesItsCanvasAndTheChangeTravels) {
  SyncDevice device(canvasArchive());
  // Starting with nothing pending means that a key found pending after the receive came from the
  // repair.
  ASSERT_TRUE(device.store->archive().sync->pending.empty());
  ASSERT_TRUE(receive(device, rowsAfter(device.store->archive(), [](Collection& library) {
                        Thought second = *library.thoughts.find(QStringLiteral("T2"));
                        second.trashed = Timestamp{20};
                        library.thoughts.set(second.id, second);
                      })));
  const Archive& archive = device.store->archive();
  const Workspace* workspace = archive.collection.workspaces.find(kWorkspace);
  ASSERT_TRUE(workspace);
  // Two cards become one: the suggested T2 goes with its trashed thought, while the kept T1 stays.
  ASSERT_EQ(workspace->cards.size(), 1u);
  EXPECT_EQ(workspace->cards[0].ref, ContentRef::thought(QStringLiteral("T1")));
  EXPECT_FALSE(archive.sync->pending.empty()) << "the removal is captured to be uploaded";
  // The file is read back separately from the store and must already show the removal.
  EXPECT_EQ(device.onDisk()->collection.workspaces.find(kWorkspace)->cards.size(), 1u) << "written before installed";
}

TEST(SyncReceivedRepairs, FocusLeavesWritingThatIsGone) {
  struct Case {
    // Used by SCOPED_TRACE to name the failing row of the table.
    const char* name;
    std::vector<QString> trashed;
    // Where focus should end up; none means that nothing is focused.
    std::optional<ContentRef> focus;
  };
  for (const Case& c : std::vector<Case>{
           {"to the latest opened live thought", {QStringLiteral("T1")}, ContentRef::thought(QStringLiteral("T2"))},
           {"to nothing when none is left", {QStringLiteral("T1"), QStringLiteral("T2")}, std::nullopt}}) {
    SCOPED_TRACE(c.name);
    Archive archive = canvasArchive();
    // With no workspace open, the new focus is decided without a canvas. T1 is still focused from
    // canvasArchive, so trashing it takes away the focused writing in both cases.
    archive.session.workspaceID.reset();
    archive.session.onCanvas = false;
    SyncDevice device(archive);
    ASSERT_TRUE(receive(device, rowsAfter(device.store->archive(), [&](Collection& library) {
                          // All ids are trashed within one change, so their rows arrive in a
                          // single receive and focus cannot stop at T2 on the way to nothing.
                          for (const QString& id : c.trashed) {
                            Thought thought = *library.thoughts.find(id);
                            thought.trashed = Timestamp{30};
                            library.thoughts.set(id, thought);
                          }
                        })));
    EXPECT_EQ(device.store->archive().session.focused, c.focus);
  }
}

} // namespace
} // namespace velmora::testing
