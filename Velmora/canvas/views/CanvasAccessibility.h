#pragma once
// The canvas to assistive technology: one element per displayed card, in
// drawing order, named after its writing, with "Select" and "Open thought",
// holding its painted buttons (the open button identified as "canvas-open-"
// and the card's id) and its texts (the preview read block by block, or the
// generated overview, the footer's status, "Not added"), followed by the
// canvas's own controls.

#include "Velmora/canvas/CanvasCardFocus.h"
#include "core/model/ContentRef.h"

#include <optional>

class QAccessibleInterface;
class QObject;
class QString;

namespace velmora {

// The accessibility factory of the workspace canvas; installed once.
void installCanvasAccessibility();

class WorkspaceCanvas;
// Tells assistive technology that the keyboard is now on a card, or on one
// of the buttons painted on it.
void notifyCanvasFocus(WorkspaceCanvas* canvas, const ContentRef& card, std::optional<CardButton> button);

} // namespace velmora
