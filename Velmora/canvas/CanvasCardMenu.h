#pragma once
// The items of a card's context menu, by the card's kind: open it, switch
// between its focus passage and its overview and add that passage as a card
// of its own (only when a reading chose a passage), manage and reveal its
// connections, add a card that is not kept, take the card off
// (remove a kept card, dismiss a suggestion or a preview) and move its
// content to the Trash. Editing items are disabled while the library is
// read-only; opening and connections stay available.

#include "core/model/Card.h"
#include "core/model/Collection.h"
#include "core/model/Workspace.h"

#include <QString>

#include <vector>

namespace velmora {

enum class CardMenuAction {
  open,
  togglePassage,
  addPassage,
  manageConnections,
  showConnected,
  add,
  remove,
  dismiss,
  trash,
  divider
};

// The card's focus passage, when its reading chose one for this workspace.
struct CardPassageChoice {
  bool offered = false;
  // The card shows its overview instead of the passage.
  bool preferOverview = false;
  // The passage is already a kept card of the workspace.
  bool passageKept = false;
};

struct CardMenuItem {
  CardMenuAction action = CardMenuAction::divider;
  QString text;
  bool enabled = true;

  friend bool operator==(const CardMenuItem&, const CardMenuItem&) = default;
};

std::vector<CardMenuItem> cardMenuItems(const Card& card, bool hasHiddenConnections, bool readOnly,
                                        const CardPassageChoice& passage = {});

// Whether writing linked to the card is neither on the workspace nor
// excluded from it.
bool hasHiddenConnections(const ContentRef& ref, const Workspace& workspace, const Collection& library);

} // namespace velmora
