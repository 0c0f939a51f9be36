#pragma once
// The canvas to assistive technology: one element per displayed card, in
// drawing order, named after its writing, with "Select" and "Open thought",
// followed by the canvas's own controls.

class QAccessibleInterface;
class QObject;
class QString;

namespace velmora {

// The accessibility factory of the workspace canvas; installed once.
void installCanvasAccessibility();

} // namespace velmora
