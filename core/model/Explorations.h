#pragma once
// What a piece of content is connected to, and a new workspace around it.
//
// linked() lists the available content at the other end of every connection
// touching a reference (manual and reference-only alike), sorted by display
// name in code-point order (TextOrder), equal names by connection id. It
// walks every connection: O(connections).
// exploration() builds, without inserting it, a workspace centred on the
// reference: the centre card at the origin, then one card per linked item on
// rings of six around it (ellipses of 470 by 340 points per ring). Neither
// changes the library.
// workspaceForExploring() picks the workspace an exploration reuses instead
// of starting a new one; it walks the workspaces once: O(workspaces + cards).

#include "core/foundation/Identifiers.h"
#include "core/foundation/Timestamp.h"
#include "core/model/Collection.h"
#include "core/model/ContentRef.h"
#include "core/model/Workspace.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmora {

std::vector<ContentRef> linked(const Collection& library, const ContentRef& ref);

// Titled after the reference's generated title, else "Untitled workspace";
// opened at `now`.
Workspace exploration(const Collection& library, const ContentRef& ref, Timestamp now, QString id = newIdentifier());

// Where the linked card at `position` (0 for the first) lies, in canvas points.
struct CanvasPoint {
  double x = 0;
  double y = 0;
};
CanvasPoint explorationRingPosition(int position);

// The workspace to open when exploring `ref`, or null to start a new one.
// Never a trashed workspace, and nothing for unavailable content. The open
// workspace (`currentID`) wins whenever any of its cards shows the writing.
// Otherwise a workspace qualifies only with a kept card of the writing, and
// the best rank wins: saved and centred on it, then saved, then unsaved and
// centred on it (an unsaved workspace centred elsewhere never qualifies);
// equal ranks go to the later `opened`, then to the smaller id (TextOrder).
// The pointer is valid until the library is next written.
const Workspace* workspaceForExploring(const Collection& library, const ContentRef& ref,
                                       const std::optional<QString>& currentID);

} // namespace velmora
