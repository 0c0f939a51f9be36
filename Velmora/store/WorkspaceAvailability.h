#pragma once
// Keeping the window consistent with the workspaces in the library: the list
// of trashed workspaces, the repair that moves the window off an open
// workspace that is gone or in the Trash, and forgetting the view state a
// leaving workspace held (its live camera, written back first; the card
// sizes the canvas measured; discovery when it was the open one).
//
// The repair records nothing in the undo history; the operations that take
// a workspace away record their own steps. GUI thread only.

#include "Velmora/store/StoreSeams.h"

#include "core/model/Workspace.h"

#include <QString>

#include <vector>

namespace velmora {

class AppStore;

// Every workspace with a trashed date, saved or not, most recently trashed
// first (equal dates by id).
std::vector<Workspace> trashedWorkspaces(const AppStore& store);

// When the session names a workspace that is missing or trashed: the window
// leaves the canvas for the first available of the selected card and the
// focused writing (the card first while the canvas shows), the trashed
// workspace's centre and its cards in order, else the most recently opened
// live thought, else nothing; the editor is asked to read with a fresh focus
// token, and the card and connection selections and editor requests clear.
void reconcileWorkspaceAvailability(AppStore& store);

// Writes a workspace's live camera back into its record (when it exists),
// then forgets the camera and the measured card sizes, and cancels discovery
// when it is the open workspace.
void retireWorkspacePresentation(AppStore& store, const QString& workspaceID);

// The content operations the store's own rules call, with the bodies of this
// file; the application's neighbours derive from it.
class StoreContentOperations : public ContentOperationsSeam {
public:
  void reconcileWorkspaceAvailability(AppStore& store) override;
  void retireWorkspacePresentation(AppStore& store, const QString& workspaceID) override;
  // The suggestion policy (CanvasSuggestions.cpp).
  void reconcileSuggestions(AppStore& store) override;
  bool reconcileSuggestedCards(Collection& library) override;
  bool reconcileChangedSuggestedCards(const Collection& before, Collection& after) override;
};

} // namespace velmora
