// A card's context menu by kind and in a read-only library.
#include "Velmora/canvas/CanvasCardMenu.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Dividers are dropped whatever their enabled state, and the menu's order is kept, so comparing
// two of these lists checks the order of the items as well as their presence.
QStringList menuTexts(const std::vector<CardMenuItem>& items, bool enabledOnly = false) {
  QStringList texts;
  for (const CardMenuItem& item : items)
    if (item.action != CardMenuAction::divider && (!enabledOnly || item.enabled)) texts << item.text;
  return texts;
}

TEST(CanvasCardMenu, ItemsFollowTheCardsKindAndTheLibrarysState) {
  Card kept;
  kept.kept = true;
  Card suggestion;
  suggestion.suggested = true;
  // Neither kept nor suggested: this card relies on the default flags, and the table expects
  // "Dismiss preview" for it where the suggestion gets "Dismiss suggestion".
  const Card preview;
  struct Case {
    const Card* card;
    // When true, the menu gains "Show connected thoughts", for kept cards and suggestions alike.
    bool hidden;
    bool readOnly;
    QStringList all;
    QStringList enabled;
  };
  const QString open = QStringLiteral("Open thought");
  const QString manage = QStringLiteral("Manage connections…");
  const QString reveal = QStringLiteral("Show connected thoughts");
  const QString add = QStringLiteral("Add to workspace");
  const QString trash = QStringLiteral("Move to Trash…");
  const QString remove = QStringLiteral("Remove from workspace…");
  const QString dismissSuggestion = QStringLiteral("Dismiss suggestion");
  const QString dismissPreview = QStringLiteral("Dismiss preview");
  // A read-only library removes nothing from the menu, it only disables what would change
  // something. The kept card in the fourth row still lists all five items, but only open, manage
  // and reveal stay enabled.
  const Case cases[] = {
      {&kept, false, false, {open, manage, remove, trash}, {open, manage, remove, trash}},
      {&suggestion,
       true,
       false,
       {open, manage, reveal, add, dismissSuggestion, trash},
       {open, manage, reveal, add, dismissSuggestion, trash}},
      {&preview, false, false, {open, manage, add, dismissPreview, trash}, {open, manage, add, dismissPreview, trash}},
      {&kept, true, true, {open, manage, reveal, remove, trash}, {open, manage, reveal}},
      {&preview, false, true, {open, manage, add, dismissPreview, trash}, {open, manage}},
  };
  for (const Case& c : cases) {
    const std::vector<CardMenuItem> items = cardMenuItems(*c.card, c.hidden, c.readOnly);
    EXPECT_EQ(menuTexts(items), c.all);
    EXPECT_EQ(menuTexts(items, true), c.enabled);
  }
}

TEST(CanvasCardMenu, AChosenPassageCanBeSwitchedForTheOverviewAndAddedUnlessItIsKept) {
  Card kept;
  kept.kept = true;
  const QString open = QStringLiteral("Open thought");
  const QString showOverview = QStringLiteral("Show whole-thought overview");
  const QString showPassage = QStringLiteral("Show relevant passage");
  const QString addPassage = QStringLiteral("Add this passage to workspace");
  struct Case {
    // Its three flags, in order: the card has a chosen passage, the overview is showing in its
    // place, and the passage is already kept. The second picks which switch is offered; the third
    // takes away "Add this passage to workspace".
    CardPassageChoice passage;
    bool readOnly;
    QStringList leading;
    QStringList enabledLeading;
  };
  const Case cases[] = {
      {{}, false, {open}, {open}},
      {{true, false, false}, false, {open, showOverview, addPassage}, {open, showOverview, addPassage}},
      {{true, true, false}, false, {open, showPassage, addPassage}, {open, showPassage, addPassage}},
      {{true, false, true}, false, {open, showOverview}, {open, showOverview}},
      {{true, false, false}, true, {open, showOverview, addPassage}, {open, showOverview}},
  };
  for (const Case& c : cases) {
    // The card is kept and nothing is hidden in every row, so the differences come from the
    // passage and the read-only state alone.
    const std::vector<CardMenuItem> items = cardMenuItems(kept, false, c.readOnly, c.passage);
    // The passage items come before the first divider.
    std::vector<CardMenuItem> leading;
    // Stopping here also pins where the divider stands: the first row expects only "Open thought",
    // which fails if "Manage connections…" follows without one.
    for (const CardMenuItem& item : items) {
      if (item.action == CardMenuAction::divider) break;
      leading.push_back(item);
    }
    EXPECT_EQ(menuTexts(leading), c.leading);
    EXPECT_EQ(menuTexts(leading, true), c.enabledLeading);
  }
}

} // namespace
} // namespace velmora
