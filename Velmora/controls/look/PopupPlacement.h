#pragma once
// Where a pop-up stands in its window, one rule for all of them.
//
// A pop-up stays inside the window's content area: a main window's central
// widget (the menu bar above it is never covered), a plain window's whole
// inside, kept 8 points clear of its edges. It hangs below its anchor by a
// gap; when the room below is too small and the room above is larger, it
// stands above instead. It then moves sideways, and up or down over its
// anchor when neither side holds it, to stay inside, never larger than the
// area. Rectangles are in one coordinate system: the window's for overlays,
// the screen's for pop-ups that are windows of their own.
//
// A pop-up that grows or shrinks while shown (its results arrive, a message
// appears) keeps its side while it still fits there, so typing into it does
// not make it jump, and turns only when it no longer does.

#include <QRect>

#include <optional>

class QWidget;

namespace velmora::PopupPlacement {

inline constexpr int kMargin = 8;

// The content area of `widget`'s window, inset by the margin, in that
// window's coordinates.
QRect bounds(const QWidget& widget);
// The same on the screen.
QRect screenBounds(const QWidget& widget);

// The pop-up's frame beside `anchor`, `size` wanted, its left edge wanted at
// `x`.
QRect beside(const QRect& anchor, QSize size, const QRect& bounds, int gap, int x);
// Whether beside() would stand it above its anchor.
bool standsAbove(const QRect& anchor, QSize size, const QRect& bounds, int gap);
// The side for a pop-up of `size` that stood above (true) or below (false)
// before, or that is first placed (none): the side it had while `size` fits
// there, else the side standsAbove() chooses.
bool standsAbove(const QRect& anchor, QSize size, const QRect& bounds, int gap, std::optional<bool> before);
// The same frame on a side chosen before (above when `above`), for a pop-up
// that keeps its side while it grows or the window changes.
QRect onSide(const QRect& anchor, QSize size, const QRect& bounds, int gap, int x, bool above);

} // namespace velmora::PopupPlacement
