#pragma once
// Questions about an archive that the store and its operations ask, as pure
// functions, so a step can decide on the archive it is about to assign.

#include "Velmora/store/InterfaceState.h"
#include "Velmora/store/StoreValues.h"
#include "Velmora/store/StoreViewports.h"

#include "core/storage/Archive.h"

#include <QString>

#include <functional>

#include <optional>
#include <vector>

namespace velmora {

// The session's workspace when it exists outside the Trash, with its live
// camera applied.
std::optional<Workspace> currentWorkspace(const Archive& archive, const StoreViewports& viewports);

// Shown on the canvas: the session is on the canvas, the connection exists,
// and both ends are available cards of the current workspace.
bool connectionIsVisible(const Archive& archive, const std::optional<Workspace>& current, const Connection& connection);

// Drops a selected connection that is no longer shown.
void dropHiddenConnection(InterfaceState& state, const Archive& archive, const std::optional<Workspace>& current);
// Selects a shown connection (clearing the selected card), unless the trash,
// the search palette or the settings cover the canvas.
void selectShownConnection(InterfaceState& state, const Archive& archive, const std::optional<Workspace>& current,
                           const Connection& connection, std::optional<QPointF> anchor);

// A list of thoughts that refers into the thoughts maps it was made from
// rather than copying them: whoever keeps the list keeps those maps
// alongside it. (A map set again to an equal thought holds a new entry that
// no difference reports, so the map the list started from must stay too.)
using LiveThoughts = std::vector<std::reference_wrapper<const Thought>>;

// Thoughts outside the Trash, opened newest first (equal dates by id, so the
// order is the same in every run).
LiveThoughts liveThoughtsOf(const Collection& library);
// Brings `live`, the list liveThoughtsOf gave for the thoughts `before`, in
// line with `after`, at the cost of the thoughts that differ (each moved into
// place by its order); false, with `live` unspecified, when that is not
// cheaper than starting again (more than a few thoughts differ) or `live`
// does not hold what it should. Afterwards `live` refers into `after` and
// into the maps it referred into before.
bool followLiveThoughts(LiveThoughts& live, const Collection::Thoughts& before, const Collection::Thoughts& after);
// The first of those, without sorting them all.
std::optional<QString> newestLiveThought(const Collection& library);

} // namespace velmora
