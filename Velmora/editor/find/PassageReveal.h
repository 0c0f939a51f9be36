#pragma once
// Where a revealed passage goes in the viewport, and the page's fade-in for
// a task (the reveal itself is EditorReading's).

namespace velmora {

class BlockTextView;

namespace PassageReveal {

// The viewport's new top for a passage whose first line starts at `lineTop`
// (document coordinates): with `alignToTop` the line 24 points below the
// top; for a task (`taskContext` alone) a quarter of the viewport down, at
// most 140 points; never above the document's top. Negative when the
// passage is only to be scrolled into view the ordinary way.
double viewportTop(double lineTop, double viewportHeight, bool alignToTop, bool taskContext);

// Fades the page in over 0.16 s (nothing under reduced motion).
void presentTaskContext(BlockTextView& view, bool reduceMotion);

} // namespace PassageReveal

} // namespace velmora
