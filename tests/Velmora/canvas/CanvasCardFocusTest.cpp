// The keyboard's walk over a canvas's cards and their painted buttons.
#include "Velmora/canvas/CanvasCardFocus.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using B = CardButton;

CanvasFocusStop onCard(const char* card) {
  return {QString::fromLatin1(card), std::nullopt};
}
CanvasFocusStop onButton(const char* card, B button) {
  return {QString::fromLatin1(card), button};
}

TEST(CanvasCardFocus, ReachesShownButtonsInReadingOrderSkippingDisabledOnes) {
  struct Case {
    std::vector<B> shown;
    bool readOnly;
    std::vector<B> reached;
  };
  const std::vector<Case> cases = {
      {{B::open}, false, {B::open}},
      // Painted order differs from the enum's: the footer first, retry on its left.
      {{B::open, B::retry}, false, {B::retry, B::open}},
      {{B::dismiss, B::add, B::why, B::open}, false, {B::open, B::why, B::add, B::dismiss}},
      {{B::dismiss, B::add, B::why, B::open}, true, {B::open, B::why}},
      {{}, false, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(CanvasCardFocus::reachableButtons(c.shown, c.readOnly), c.reached);
}

TEST(CanvasCardFocus, TabWalksEachCardThenItsButtonsAndLeavesAtEitherEnd) {
  const std::vector<CanvasFocusCard> cards = {{"t:a", {B::retry, B::open}}, {"b:c", {B::open, B::add}}};
  struct Case {
    std::optional<CanvasFocusStop> from;
    bool forward;
    std::optional<CanvasFocusStop> to;
  };
  const std::vector<Case> cases = {
      {std::nullopt, true, onCard("t:a")},
      {std::nullopt, false, onButton("b:c", B::add)},
      {onCard("t:a"), true, onButton("t:a", B::retry)},
      {onButton("t:a", B::retry), true, onButton("t:a", B::open)},
      {onButton("t:a", B::open), true, onCard("b:c")},
      {onCard("b:c"), false, onButton("t:a", B::open)},
      {onButton("b:c", B::add), true, std::nullopt}, // leaves the canvas
      {onCard("t:a"), false, std::nullopt},
      // A button the card no longer shows counts as the card.
      {onButton("t:a", B::dismiss), true, onButton("t:a", B::retry)},
      // A card that left: start again from the end Tab comes from.
      {onCard("t:gone"), true, onCard("t:a")},
      {onButton("t:gone", B::open), false, onButton("b:c", B::add)},
  };
  for (const Case& c : cases) EXPECT_EQ(CanvasCardFocus::step(cards, c.from, c.forward), c.to);
  EXPECT_EQ(CanvasCardFocus::step({}, std::nullopt, true), std::nullopt);
}

} // namespace
} // namespace velmora
