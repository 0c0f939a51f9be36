#pragma once
// Words a canvas shows about its cards: the title above a card's preview
// and the one-line summary of a workspace's cards. Pure rules of the library
// value.

#include "core/model/Collection.h"
#include "core/model/ContentRef.h"
#include "core/model/Workspace.h"

#include <QString>

#include <optional>

namespace velmora::CanvasCardPresentation {

// A thought's generated title, unless it only repeats the first readable
// block (compared without case and runs of white space). Blocks have none.
std::optional<QString> title(const ContentRef& ref, const Collection& library);

// "3 in workspace · 2 previews", "New workspace · 1 added" or "Exploring
// connections", counting only cards of available content.
QString workspaceSummary(const Workspace& workspace, const Collection& library);

} // namespace velmora::CanvasCardPresentation
