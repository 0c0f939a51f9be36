// Deletion filters and the workspace removal confirmation.
#include "Velmora/store/RemovalRules.h"

#include "core/foundation/Graphemes.h"
#include "core/model/Availability.h"

namespace velmora {

// Whole-map by nature: a permanent deletion may touch any connection.
// Both walk with forEach, which visits the leaves in place; the removals are
// made afterwards, so the walk never meets a changed map.
Collection::Connections connectionsAfterDeletion(const Collection::Connections& connections,
                                                 const QSet<ContentRef>& deleted) {
  std::vector<QString> gone;
  connections.forEach([&](const QString& id, const Connection& connection) {
    // One deleted end is enough to drop a connection. With A deleted, A–B and C–A both go and B–C
    // stays; a connection with both ends deleted is still listed once.
    if (deleted.contains(connection.a) || deleted.contains(connection.b)) gone.push_back(id);
  });
  Collection::Connections kept = connections;
  for (const QString& id : gone) kept.remove(id);
  return kept;
}

std::optional<Collection::Locations>
blockLocationsAfterDeletingThought(const std::optional<Collection::Locations>& locations, const QString& thoughtID) {
  if (!locations) return std::nullopt;
  std::vector<QString> gone;
  locations->forEach([&](const QString& blockID, const BlockLocation& location) {
    if (location.thoughtID == thoughtID) gone.push_back(blockID);
  });
  // The caller's index is left as it was. If every location pointed into the thought, the result
  // is a present but empty index, which is not the same as an absent one.
  Collection::Locations kept = *locations;
  for (const QString& id : gone) kept.remove(id);
  return kept;
}

std::set<QString> togglableTasks(const Collection& library, const std::set<QString>& selected) {
  std::set<QString> kept;
  for (const QString& id : selected) {
    const Block* block = library.blocks.find(id);
    // An id the library no longer holds gives a null block, so that test must come before the kind
    // is read. Blocks of another kind and unavailable to-dos drop out silently, and the result may
    // be empty.
    if (block && block->kind == BlockKind::todo && isAvailable(library, ContentRef::block(id))) kept.insert(id);
  }
  return kept;
}

RemovalAlert workspaceRemovalAlert(const Workspace& workspace, bool permanent) {
  // left() counts UTF-16 units, not graphemes, so the limit of 100 graphemes is first turned into
  // a length; cutting at 100 units could split an emoji or a combined character. Only the name
  // shown is shortened.
  const QString name = workspace.title.left(graphemePrefixLength(workspace.title, 100));
  if (!permanent)
    return {QStringLiteral("Move “") + name + QStringLiteral("” to Trash?"),
            QStringLiteral("Your thoughts and their connections will remain in your library and other workspaces. "
                           "You can restore this workspace, including its title and arrangement, from Trash."),
            {QStringLiteral("Move workspace to Trash"), QStringLiteral("Cancel")},
            0};
  // The button order is reversed here: the first button is the default, so Cancel leads when
  // nothing can be undone. The index must follow the order, 1 here and 0 for the Trash, or Cancel
  // would count as confirming.
  return {QStringLiteral("Delete “") + name + QStringLiteral("” permanently?"),
          QStringLiteral("Only this workspace’s saved topic and arrangement will be deleted. Your thoughts and their "
                         "connections will remain in your library and other workspaces. This cannot be undone."),
          {QStringLiteral("Cancel"), QStringLiteral("Delete permanently")},
          1};
}

} // namespace velmora
