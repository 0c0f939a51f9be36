/*
 * Works out which thoughts a new task can go into under a workspace limit, and whether a draft may
 * be added. composerCanAdd and composerKeptDestination both search the list that
 * composerDestinations builds afresh, so for one library they agree on what is offered.
 */
#include "Velmora/store/TaskComposerRules.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace velmora {

std::vector<QString> composerDestinations(const Collection& library, const std::optional<QString>& workspaceID) {
  std::vector<QString> result;
  if (!workspaceID) return result;
  const Workspace* workspace = library.workspaces.find(*workspaceID);
  if (!workspace) return result;
  QSet<QString> seen;
  for (const Card& card : workspace->cards) {
    if (!card.kept || card.suggested || !card.ref.isThought()) continue;
    const QString& id = card.ref.rawID;
    if (seen.contains(id)) continue;
    seen.insert(id);
    const Thought* thought = library.thoughts.find(id);
    if (thought && !thought->trashed) result.push_back(id);
  }
  return result;
}

bool composerCanAdd(const Collection& library, const ComposerDraft& draft) {
  if (draft.readOnly) return false;
  // QString::trimmed() takes U+2028 and U+2029 as white space too.
  if (draft.draft.trimmed().isEmpty()) return false;
  // Without a workspace limit the destination is not looked at, so a missing or stale one does not
  // block the draft.
  if (!draft.workspaceID) return true;
  if (!draft.destination) return false;
  const std::vector<QString> offered = composerDestinations(library, draft.workspaceID);
  return std::ranges::find(offered, *draft.destination) != offered.end();
}

std::optional<QString> composerKeptDestination(const Collection& library, const std::optional<QString>& workspaceID,
                                               const std::optional<QString>& destination) {
  if (!destination) return std::nullopt;
  // Without a workspace limit this list is empty, so any destination is dropped.
  const std::vector<QString> offered = composerDestinations(library, workspaceID);
  if (std::ranges::find(offered, *destination) == offered.end()) return std::nullopt;
  return destination;
}

bool heightChangeMatters(double current, double reported) {
  // Strictly more than half: from 20, a reported 20.5 gives false and 20.6 gives true.
  return std::abs(reported - current) > 0.5;
}

} // namespace velmora
