#include "Velmora/store/PaletteSelection.h"

#include <algorithm>

namespace velmora {

void PaletteSelection::move(std::int64_t offset, const std::vector<QString>& ids) {
  if (ids.empty()) {
    id.reset();
    return;
  }
  const auto found = id ? std::find(ids.begin(), ids.end(), *id) : ids.end();
  if (found == ids.end()) {
    id = ids.front();
    return;
  }
  const std::int64_t last = std::int64_t(ids.size()) - 1;
  const std::int64_t index = found - ids.begin();
  // Saturating: an offset near the limits of 64 bits must not wrap.
  std::int64_t target = 0;
  if (offset > 0)
    target = offset >= last - index ? last : index + offset;
  else
    target = offset <= -index ? 0 : index + offset;
  id = ids[size_t(target)];
}

void PaletteSelection::reconcile(const std::vector<QString>& ids) {
  if (id && std::find(ids.begin(), ids.end(), *id) != ids.end()) return;
  if (ids.empty())
    id.reset();
  else
    id = ids.front();
}

} // namespace velmora
