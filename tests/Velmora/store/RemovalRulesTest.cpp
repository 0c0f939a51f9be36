// The filters applied after deleting for good and before toggling tasks, and
// the workspace removal confirmation's texts.
#include "StoreTestSupport.h"

#include "Velmora/store/RemovalRules.h"

namespace velmora::testing {
namespace {

// A connection goes as soon as either of its ends is in the deleted set. With b and its block
// deleted, a–b, b–c and blockOfB–c are dropped and only a–c is left.
TEST(RemovalRules, DeletedContentTakesItsConnectionsAndBlockLocationsAlong) {
  Collection library = libraryWithThoughts({"A", "B", "C"}, Timestamp{1000});
  const ContentRef a = ContentRef::thought(thoughtTitled(library, "A"));
  const ContentRef b = ContentRef::thought(thoughtTitled(library, "B"));
  const ContentRef c = ContentRef::thought(thoughtTitled(library, "C"));
  const ContentRef blockOfB = ContentRef::block(firstBlockOf(library, b.rawID));
  Collection::Connections connections;
  for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, c}, std::pair{a, c}, std::pair{blockOfB, c}}) {
    Connection connection;
    connection.a = x;
    connection.b = y;
    // The map is keyed by the connection's own id, and the lookup below asks for idBetween(a, c),
    // so both must build the same key for the same two ends.
    connections.set(connection.id(), connection);
  }
  const Collection::Connections kept = connectionsAfterDeletion(connections, {b, blockOfB});
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NE(kept.find(Connection::idBetween(a, c)), nullptr);

  Collection::Locations locations;
  locations.set("x", BlockLocation{a.rawID, 0});
  locations.set("y", BlockLocation{b.rawID, 1});
  locations.set("z", BlockLocation{a.rawID, 2});
  // Entries are matched by the thought they point to, not by their key or index: x and z both name
  // a and go, whatever their positions 0 and 2, while y names b and stays.
  const auto remaining = blockLocationsAfterDeletingThought(locations, a.rawID);
  ASSERT_TRUE(remaining.has_value());
  EXPECT_EQ(remaining->size(), 1u);
  EXPECT_NE(remaining->find("y"), nullptr);
  // A library without a location map gets none back, rather than an empty one.
  EXPECT_EQ(blockLocationsAfterDeletingThought(std::nullopt, a.rawID), std::nullopt);
}

TEST(RemovalRules, OnlyAvailableToDoBlocksAreToggled) {
  Collection library = libraryWithThoughts({"Tasks"}, Timestamp{1000});
  const QString thought = thoughtTitled(library, "Tasks");
  const QString paragraph = firstBlockOf(library, thought);
  // This is a copy, so the appended block belongs to the library's thought only once the copy is
  // set back under the same key.
  Thought owner = *library.thoughts.find(thought);
  library.blocks.set("todo-live", Block::make("todo-live", BlockKind::todo, "task"));
  owner.blocks.push_back("todo-live");
  library.thoughts.set(thought, owner);
  // A to-do in the Trash: out of its thought, with its trash date and origin.
  library.blocks.set("todo-binned", Block::make("todo-binned", BlockKind::todo, "task"));
  library.trashBlocks.set("todo-binned", Timestamp{1001});
  // The location map is optional, so the origin is recorded only where the library keeps one.
  if (library.blockLocations) library.blockLocations->set("todo-binned", BlockLocation{thought, 2});

  EXPECT_EQ(togglableTasks(library, {"todo-live", paragraph, "todo-binned", "missing"}),
            std::set<QString>{"todo-live"});
}

TEST(RemovalRules, TheWorkspaceRemovalAlertNamesTheWorkspaceInItsFirst100Characters) {
  ManualClock clock;
  // The title is 20 characters over the limit, so the message must hold exactly 100 of them, with
  // no ellipsis before the closing quote.
  Workspace workspace = Workspace::make("w", QString(120, QLatin1Char('t')), std::nullopt, {}, clock);
  const RemovalAlert trash = workspaceRemovalAlert(workspace, false);
  EXPECT_EQ(trash.message, "Move “" + QString(100, QLatin1Char('t')) + "” to Trash?");
  EXPECT_EQ(trash.informative,
            "Your thoughts and their connections will remain in your library and other workspaces. You can restore "
            "this workspace, including its title and arrangement, from Trash.");
  EXPECT_EQ(trash.buttons[0], "Move workspace to Trash");
  EXPECT_EQ(trash.buttons[1], "Cancel");
  // This is an index into buttons, so it has to move whenever their order does.
  EXPECT_EQ(trash.destructiveButton, 0);

  // An empty title leaves an empty pair of quotes, with no placeholder put in.
  workspace.title.clear();
  const RemovalAlert permanent = workspaceRemovalAlert(workspace, true);
  EXPECT_EQ(permanent.message, "Delete “” permanently?");
  EXPECT_EQ(permanent.informative,
            "Only this workspace’s saved topic and arrangement will be deleted. Your thoughts and their connections "
            "will remain in your library and other workspaces. This cannot be undone.");
  // The permanent alert puts Cancel first, the reverse of the Trash one. Code that reads the
  // answer by position must compare it with destructiveButton, which is 1 here and 0 there.
  EXPECT_EQ(permanent.buttons[0], "Cancel");
  EXPECT_EQ(permanent.buttons[1], "Delete permanently");
  EXPECT_EQ(permanent.destructiveButton, 1);
}

} // namespace
} // namespace velmora::testing
