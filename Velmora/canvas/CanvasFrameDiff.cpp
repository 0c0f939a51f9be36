#include "Velmora/canvas/CanvasFrameDiff.h"

#include <unordered_map>

namespace velmora {

std::vector<QRectF> CanvasFrameDiff::stale(const CanvasFrameItems& before, const CanvasFrameItems& after) {
  std::vector<QRectF> rects;
  // Frames mostly draw the same things in the same order: those are
  // compared in step, and only the rest are looked up by key.
  std::size_t common = 0;
  while (common < before.size() && common < after.size() && before[common].key == after[common].key) {
    if (!(before[common] == after[common])) {
      rects.push_back(before[common].bounds);
      rects.push_back(after[common].bounds);
    }
    ++common;
  }
  if (common == before.size() && common == after.size()) return rects;
  std::unordered_map<std::size_t, std::size_t> earlier;
  earlier.reserve(before.size() - common);
  for (std::size_t i = common; i < before.size(); ++i) earlier.emplace(before[i].key, i);
  std::vector<bool> matched(before.size(), false);
  for (std::size_t j = common; j < after.size(); ++j) {
    const CanvasFrameItem& item = after[j];
    const auto found = earlier.find(item.key);
    // A key not drawn before, or drawn twice now, counts as new.
    if (found == earlier.end() || matched[found->second]) {
      rects.push_back(item.bounds);
      continue;
    }
    matched[found->second] = true;
    const CanvasFrameItem& was = before[found->second];
    if (was == item) continue;
    rects.push_back(was.bounds);
    rects.push_back(item.bounds);
  }
  for (std::size_t i = common; i < before.size(); ++i)
    if (!matched[i]) rects.push_back(before[i].bounds);
  return rects;
}

} // namespace velmora
