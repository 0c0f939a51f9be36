#pragma once
// The items of a card's context menu, by the card's kind: open it, manage
// and reveal its connections, add a card that is not kept, take the card off
// (remove a kept card, dismiss a suggestion or a preview) and move its
// content to the Trash. Editing items are disabled while the library is
// read-only; opening and connections stay available.

#include "core/model/Card.h"
#include "core/model/Collection.h"
#include "core/model/Workspace.h"

#include <QString>

#include <vector>

namespace velmora {

enum class CardMenuAction { open, manageConnections, showConnected, add, remove, dismiss, trash, divider };

struct CardMenuItem {
  CardMenuAction action = CardMenuAction::divider;
  QString text;
  bool enabled = true;

  friend bool operator==(const CardMenuItem&, const CardMenuItem&) = default;
};

std::vector<CardMenuItem> cardMenuItems(const Card& card, bool hasHiddenConnections, bool readOnly);

// Whether writing linked to the card is neither on the workspace nor
// excluded from it.
bool hasHiddenConnections(const ContentRef& ref, const Workspace& workspace, const Collection& library);

} // namespace velmora
