#pragma once
// Where the keyboard is on a canvas: on a card, or on one of the buttons
// painted on it. Tab walks the cards in their order, each card followed by
// its buttons in reading order (the footer's "Retry overview" and "Open
// thought", then the action row's buttons); Shift-Tab walks back. Past the
// last stop (or before the first) the keyboard leaves the canvas.

#include <QString>

#include <optional>
#include <vector>

namespace velmora {

// The buttons painted on a card.
enum class CardButton { open, why, add, dismiss, retry };

struct CanvasFocusStop {
  // The card's id ("t:…" or "b:…").
  QString card;
  // None: the card itself.
  std::optional<CardButton> button;

  friend bool operator==(const CanvasFocusStop&, const CanvasFocusStop&) = default;
};

// One card as the keyboard walks it: the card, then these buttons.
struct CanvasFocusCard {
  QString card;
  std::vector<CardButton> buttons;
};

namespace CanvasCardFocus {

// The buttons of a card the keyboard reaches, in reading order, given which
// the card shows; add and dismiss are passed over while they are disabled.
std::vector<CardButton> reachableButtons(const std::vector<CardButton>& shown, bool readOnly);

// The stop after `current` (forward) or before it; none when the keyboard
// leaves the canvas. Without a current stop, or when its card is no longer
// on the canvas, forward starts at the first card and backward at the last
// card's last stop; a button the card no longer shows counts as the card.
std::optional<CanvasFocusStop> step(const std::vector<CanvasFocusCard>& cards,
                                    const std::optional<CanvasFocusStop>& current, bool forward);

} // namespace CanvasCardFocus

} // namespace velmora
