#pragma once
// What the task composer may add and where. Pure functions of the library
// and the composer's values, shared by the composer's controls and the
// store's createTask so that what the button offers is what the store takes.

#include "core/model/Collection.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmora {

// The thoughts a new task may go into while the list is limited to
// `workspaceID`, in card order: thoughts of kept, unsuggested thought cards,
// each once, existing and not trashed. None without a limit or when the
// workspace is missing.
std::vector<QString> composerDestinations(const Collection& library, const std::optional<QString>& workspaceID);

struct ComposerDraft {
  bool readOnly = false;
  QString draft;
  std::optional<QString> workspaceID;
  std::optional<QString> destination;
};

// Not read-only, a draft with more than white space and line breaks, and
// either no workspace limit or a destination among the offered thoughts.
bool composerCanAdd(const Collection& library, const ComposerDraft& draft);

// The destination to keep when the composer shows: a stale one is dropped.
std::optional<QString> composerKeptDestination(const Collection& library, const std::optional<QString>& workspaceID,
                                               const std::optional<QString>& destination);

// Whether a measured height is worth a new layout (more than half a point).
bool heightChangeMatters(double current, double reported);

} // namespace velmora
