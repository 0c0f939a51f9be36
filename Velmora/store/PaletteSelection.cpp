/*
 * Finds the highlighted id among the rows given, works out the new position with step and stores
 * the id found there. No position is kept between calls, so rows may be reordered freely.
 */
#include "Velmora/store/PaletteSelection.h"

#include <algorithm>

namespace velmora {

void PaletteSelection::move(std::int64_t offset, const std::vector<QString>& ids) {
  // No highlight and an unlisted one both end up as ids.end(), which step receives as no position.
  const auto found = id ? std::find(ids.begin(), ids.end(), *id) : ids.end();
  const std::optional<std::size_t> at =
      found == ids.end() ? std::nullopt : std::optional(static_cast<std::size_t>(found - ids.begin()));
  const std::optional<std::size_t> target = step(at, ids.size(), offset);
  id = target ? std::optional(ids[*target]) : std::nullopt;
}

std::optional<std::size_t> PaletteSelection::step(std::optional<std::size_t> at, std::size_t count,
                                                  std::int64_t offset) {
  if (count == 0) return std::nullopt;
  if (!at || *at >= count) return 0;
  // With five rows and row 3 highlighted, an offset of 4 is at least 4 - 3, so it lands on row 4;
  // an offset of -9 is below -3 and lands on row 0.
  const auto last = static_cast<std::int64_t>(count) - 1;
  const auto index = static_cast<std::int64_t>(*at);
  // Saturating: an offset near the limits of 64 bits must not wrap.
  if (offset > 0) return static_cast<std::size_t>(offset >= last - index ? last : index + offset);
  return static_cast<std::size_t>(offset <= -index ? 0 : index + offset);
}

void PaletteSelection::reconcile(const std::vector<QString>& ids) {
  if (id && std::find(ids.begin(), ids.end(), *id) != ids.end()) return;
  if (ids.empty())
    id.reset();
  else
    id = ids.front();
}

} // namespace velmora
