#pragma once
// Unique titles for the workspaces outside the Trash. A title the store
// gives a workspace on its own (named after its writing, or saved without a
// chosen name) goes through availableWorkspaceTitle(); a title the user
// types is taken as typed, even when another workspace carries it.
//
// Titles compare by titleKey(): white-space runs, case and width do not
// matter, diacritics do. Trashed workspaces never block a title, nor does the
// workspace named by `excluding` (so a workspace keeps its own title).

#include "core/model/Collection.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace velmora {

inline const QString kUntitledWorkspace = QStringLiteral("Untitled workspace");

// The title trimmed of white space and line breaks ("Untitled workspace"
// when nothing is left), followed by " (2)", " (3)", ... when needed to be
// free. The base keeps its inner spacing as written. Walks every workspace
// once: O(workspaces).
QString availableWorkspaceTitle(const Collection& library, QStringView title,
                                const std::optional<QString>& excluding = std::nullopt);

} // namespace velmora
