/*
 * Builds a card's context menu as a plain list of items, and works out whether a card has linked
 * content the workspace does not show. The two meet in hiddenConnections: hasHiddenConnections
 * gives the answer that decides whether the menu offers to reveal connected thoughts. Read-only
 * mode disables editing items but keeps them in the list, so it does not change the menu's length.
 */
#include "Velmora/canvas/CanvasCardMenu.h"

#include "core/model/Explorations.h"

#include <algorithm>

namespace velmora {

std::vector<CardMenuItem> cardMenuItems(const Card& card, bool hiddenConnections, bool readOnly,
                                        const CardPassageChoice& passage) {
  using A = CardMenuAction;
  std::vector<CardMenuItem> items{{A::open, QStringLiteral("Open thought"), true}};
  if (passage.offered) {
    items.push_back({A::togglePassage,
                     passage.preferOverview ? QStringLiteral("Show relevant passage")
                                            : QStringLiteral("Show whole-thought overview"),
                     true});
    // Nested in the offered case: without a passage there is nothing to add, whatever passageKept
    // says.
    if (!passage.passageKept)
      items.push_back({A::addPassage, QStringLiteral("Add this passage to workspace"), !readOnly});
  }
  items.push_back({A::divider, {}, true});
  items.push_back({A::manageConnections, QStringLiteral("Manage connections…"), true});
  if (hiddenConnections) items.push_back({A::showConnected, QStringLiteral("Show connected thoughts"), true});
  if (!card.kept) items.push_back({A::add, QStringLiteral("Add to workspace"), !readOnly});
  items.push_back({A::divider, {}, true});
  // Exactly one of remove and dismiss appears. A kept card without a passage or hidden connections
  // gets six entries: open, divider, manage, divider, remove, trash.
  if (card.kept)
    items.push_back({A::remove, QStringLiteral("Remove from workspace…"), !readOnly});
  else
    items.push_back({A::dismiss,
                     card.suggested ? QStringLiteral("Dismiss suggestion") : QStringLiteral("Dismiss preview"),
                     !readOnly});
  items.push_back({A::trash, QStringLiteral("Move to Trash…"), !readOnly});
  return items;
}

bool hasHiddenConnections(const ContentRef& ref, const Workspace& workspace, const Collection& library) {
  for (const ContentRef& other : linked(library, ref)) {
    const bool placed = std::any_of(workspace.cards.begin(), workspace.cards.end(),
                                    [&](const Card& card) { return card.ref == other; });
    // One link that is neither placed nor excluded settles the answer, so the search stops there.
    if (!placed && !workspace.excluded.contains(other)) return true;
  }
  return false;
}

} // namespace velmora
