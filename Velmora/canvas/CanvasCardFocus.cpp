/*
 * Walks keyboard focus by laying the cards and their buttons out as one flat list, finding the
 * current stop in it and taking its neighbour. No position is kept between calls: the caller
 * passes the current stop and gets the new one back. step takes each card's buttons as given, so
 * it is reachableButtons that keeps disabled ones out of the walk.
 */
#include "Velmora/canvas/CanvasCardFocus.h"

#include <algorithm>

namespace velmora::CanvasCardFocus {

std::vector<CardButton> reachableButtons(const std::vector<CardButton>& shown, bool readOnly) {
  std::vector<CardButton> reachable;
  // This list sets the reading order; the order of `shown` has no effect.
  for (CardButton button :
       {CardButton::retry, CardButton::open, CardButton::why, CardButton::add, CardButton::dismiss}) {
    if (std::ranges::find(shown, button) == shown.end()) continue;
    if (readOnly && (button == CardButton::add || button == CardButton::dismiss)) continue;
    reachable.push_back(button);
  }
  return reachable;
}

std::optional<CanvasFocusStop> step(const std::vector<CanvasFocusCard>& cards,
                                    const std::optional<CanvasFocusStop>& current, bool forward) {
  // Every stop in order: each card, then its buttons.
  std::vector<CanvasFocusStop> stops;
  for (const CanvasFocusCard& card : cards) {
    stops.push_back({card.card, std::nullopt});
    for (CardButton button : card.buttons) stops.push_back({card.card, button});
  }
  if (stops.empty()) return std::nullopt;

  std::optional<std::size_t> at;
  if (current) {
    for (std::size_t i = 0; i < stops.size() && !at; ++i)
      if (stops[i] == *current) at = i;
    // The button is gone, so look for its card's own stop; stepping forward from there reaches the
    // card's first remaining button, if it has one.
    if (!at)
      for (std::size_t i = 0; i < stops.size() && !at; ++i)
        if (stops[i].card == current->card && !stops[i].button) at = i;
  }
  if (!at) return forward ? stops.front() : stops.back();
  if (forward) return *at + 1 < stops.size() ? std::optional(stops[*at + 1]) : std::nullopt;
  return *at > 0 ? std::optional(stops[*at - 1]) : std::nullopt;
}

} // namespace velmora::CanvasCardFocus
