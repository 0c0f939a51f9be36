/*
 * Builds a fresh popup for one library row. A row with a workspace gets its own short menu and an
 * early return; otherwise the content reference decides the entries. Each handler holds copies of
 * its callback and identifiers, so it needs neither the row nor the actions once the function has
 * returned. The parent, if given, owns the menu, and a caller that wants it gone sooner has to
 * delete it.
 */
#include "Velmora/library/views/page/LibraryRowMenu.h"

#include "Velmora/store/AppStore.h"

#include "core/model/Availability.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include <algorithm>

namespace velmora {

QMenu* libraryRowMenu(const SearchMatch& row, AppStore& store, const LibraryPageActions& actions, QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("library-row-menu"));
  // Read once, so the enabled states are those of the moment of building and do not follow a later
  // change.
  const bool readOnly = store.readOnly();
  if (row.workspaceID) {
    const QString workspaceID = *row.workspaceID;
    const std::vector<QString>& pinned = store.interface().pinnedWorkspaceIDs;
    const bool isPinned = std::find(pinned.begin(), pinned.end(), workspaceID) != pinned.end();
    menu->addAction(isPinned ? QStringLiteral("Unpin workspace") : QStringLiteral("Pin workspace"), menu,
                    [togglePin = actions.togglePin, workspaceID] {
                      if (togglePin) togglePin(workspaceID);
                    });
    menu->addSeparator();
    QAction* trash = menu->addAction(QStringLiteral("Move workspace to Trash…"), menu,
                                     [trashWorkspace = actions.trashWorkspace, workspaceID] {
                                       if (trashWorkspace) trashWorkspace(workspaceID);
                                     });
    trash->setEnabled(!readOnly);
    return menu;
  }
  if (!row.ref) return menu;
  const ContentRef ref = *row.ref;
  // Renaming goes by the ID of the thought found for the reference; when none is found the entry
  // is left out, not disabled.
  if (const Thought* thought = source(store.archive().collection, ref)) {
    QAction* rename =
        menu->addAction(QStringLiteral("Rename…"), menu, [renameThought = actions.renameThought, id = thought->id] {
          if (renameThought) renameThought(id);
        });
    rename->setEnabled(!readOnly);
  }
  menu->addAction(QStringLiteral("Explore connections"), menu, [explore = actions.explore, ref] {
    if (explore) explore(ref);
  });
  // The QPointer turns null if the store is destroyed while the menu is open, and the handler then
  // does nothing.
  QAction* start = menu->addAction(QStringLiteral("New workspace from thought"), menu,
                                   [startWorkspace = actions.startWorkspace, ref, store = QPointer<AppStore>(&store)] {
                                     // Read-only may have begun while the menu was open.
                                     if (startWorkspace && store && !store->readOnly()) startWorkspace(ref);
                                   });
  start->setEnabled(!readOnly);
  menu->addSeparator();
  QAction* trash = menu->addAction(QStringLiteral("Move to Trash…"), menu, [trashWriting = actions.trashWriting, ref] {
    if (trashWriting) trashWriting(ref);
  });
  trash->setEnabled(!readOnly);
  return menu;
}

} // namespace velmora
