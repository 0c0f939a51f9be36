#pragma once
// Small rules shared by deleting writing for good, toggling selected tasks
// and removing a workspace: two filters that clean the library after a
// permanent deletion, the filter that narrows a task selection, and the
// confirmation asked before a workspace goes to the Trash or away for good.
// The filters are pure and return new values; the alert is shown through a
// presenter so tests can answer it.

#include "core/model/Collection.h"
#include "core/model/ContentRef.h"

#include <QSet>
#include <QString>

#include <functional>
#include <set>

namespace velmora {

// The connections none of whose ends is among `deleted`.
Collection::Connections connectionsAfterDeletion(const Collection::Connections& connections,
                                                 const QSet<ContentRef>& deleted);
// The block locations without those pointing into the deleted thought; an
// absent index stays absent.
std::optional<Collection::Locations>
blockLocationsAfterDeletingThought(const std::optional<Collection::Locations>& locations, const QString& thoughtID);
// The selected ids that name an available to-do block.
std::set<QString> togglableTasks(const Collection& library, const std::set<QString>& selected);

// The confirmation of a workspace removal. `destructiveButton` is the index
// (0 or 1) of the button that confirms; the first button is the default.
struct RemovalAlert {
  QString message;
  QString informative;
  QString buttons[2];
  int destructiveButton = 0;

  friend bool operator==(const RemovalAlert&, const RemovalAlert&) = default;
};

RemovalAlert workspaceRemovalAlert(const Workspace& workspace, bool permanent);

// Shows a removal alert and returns; `answered` is told, once the alert is
// answered (at once, or later while the alert was open), whether the
// destructive button was chosen. An alert that closes unanswered (its
// presenter gone) tells nothing, so whoever asked checks that what it asked
// about is still there.
class RemovalAlertPresenter {
public:
  virtual ~RemovalAlertPresenter() = default;
  virtual void confirm(const RemovalAlert& alert, std::function<void(bool confirmed)> answered) = 0;
};

} // namespace velmora
