#pragma once
// What changed on a canvas between two frames, so a frame draws again only
// that: every drawn thing (a card, a line) by key, with the canvas rectangle
// it paints into and a fingerprint of how it looks. A thing that appeared,
// went, moved or looks different makes its old and new rectangles stale.
// Pure: the canvas keeps the last frame's items and asks with the new ones.

#include <QRectF>

#include <cstddef>
#include <vector>

namespace velmora {

struct CanvasFrameItem {
  // Which thing it is (a hash of its identity, unique within a frame).
  std::size_t key = 0;
  // In canvas points, grown by everything the thing paints outside itself.
  QRectF bounds;
  // Equal fingerprints draw the same pixels inside the same bounds; it also
  // holds the thing's place in the drawing order where that matters.
  std::size_t look = 0;

  friend bool operator==(const CanvasFrameItem&, const CanvasFrameItem&) = default;
};

using CanvasFrameItems = std::vector<CanvasFrameItem>;

namespace CanvasFrameDiff {

// The canvas rectangles whose pixels differ between `before` and `after`:
// for each changed thing its old and new bounds, for each new or gone thing
// its bounds. Empty when both frames draw the same things alike.
std::vector<QRectF> stale(const CanvasFrameItems& before, const CanvasFrameItems& after);

// Combines values into a fingerprint.
inline void mixLook(std::size_t& look, std::size_t value) {
  look ^= value + 0x9e3779b97f4a7c15ULL + (look << 6) + (look >> 2);
}

} // namespace CanvasFrameDiff

} // namespace velmora
