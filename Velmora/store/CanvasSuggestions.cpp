/*
 * Puts suggestion cards on the open workspace and takes them off again, by two different routes.
 * Placing and reconciling change a copy of the whole archive and hand it back through setArchive,
 * without a content transaction. Declining and dismissing share takeOff, which commits one and
 * then repairs the selection. CanvasSuggestionPolicy decides which suggestions may appear and
 * which must go, and the StoreContentOperations members at the end pass its rules on to the
 * store's content operations.
 */
#include "Velmora/store/CanvasSuggestions.h"

#include "Velmora/canvas/CanvasLayout.h"
#include "Velmora/canvas/CanvasSuggestionPolicy.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/CanvasCards.h"
#include "Velmora/store/ContentTransaction.h"
#include "Velmora/store/WorkspaceAvailability.h"

#include <algorithm>

namespace velmora {

namespace {

// Counts suggestions examined, not cards placed: when two of the first five are ineligible, three
// are placed and the sixth is not tried.
constexpr size_t kSuggestionsLooked = 5;
constexpr double kSuggestionColumn = 380;
constexpr double kSuggestionRow = 340;

// After the card left: the selection goes to the workspace's centre.
void selectCentreInsteadOf(AppStore& store, const ContentRef& ref) {
  // A selection on anything else stays. With no open workspace, or one without a centre, the
  // selection is cleared.
  if (store.interface().selectedCard != ref) return;
  const std::optional<Workspace> workspace = store.workspace();
  store.selectCard(workspace ? workspace->center : std::nullopt);
}

// Removes the content's cards from the open workspace and remembers it in
// the set `into` picks.
void takeOff(AppStore& store, const ContentRef& ref, const QString& label, std::set<ContentRef> Workspace::*into) {
  // Needs an open workspace, since the result is used unchecked; both callers have tested for one
  // just before.
  const QString workspaceID = store.workspace()->id;
  ContentTransaction transaction{label};
  commitContentChange(store, transaction, [&](Collection& library) {
    const Workspace* stored = library.workspaces.find(workspaceID);
    if (!stored) return;
    // `curated` is left as it was, unlike in removeConfirmedCard, because turning down a card does
    // not count as shaping the workspace.
    Workspace next = *stored;
    std::erase_if(next.cards, [&](const Card& card) { return card.ref == ref; });
    (next.*into).insert(ref);
    library.workspaces.set(workspaceID, std::move(next));
  });
  selectCentreInsteadOf(store, ref);
}

} // namespace

std::vector<ContentRef> presentSuggestions(AppStore& store, const std::vector<Suggestion>& suggestions, bool reveal) {
  if (store.readOnly()) return {};
  const std::optional<Workspace> open = store.workspace();
  if (!open) return {};
  const Collection& library = store.archive().collection;
  // Grows with each placed card, so later suggestions are judged and positioned with the earlier
  // ones already in view.
  Workspace copy = *open;
  std::vector<ContentRef> placed;
  const size_t looked = std::min(kSuggestionsLooked, suggestions.size());
  for (size_t i = 0; i < looked; ++i) {
    const Suggestion& suggestion = suggestions[i];
    if (!CanvasSuggestionPolicy::isEligible(suggestion.ref, copy, library)) continue;
    // Indices 0 to 4 ask for x = -380, 0, 380, -380, 0, with y = -340 for the first three and -680
    // for the last two. The index is that of the suggestion, so an ineligible one leaves its slot
    // empty.
    const QPointF preferred((double(i % 3) - 1) * kSuggestionColumn, -kSuggestionRow - kSuggestionRow * double(i / 3));
    const QPointF at = CanvasLayout::availablePosition(preferred, copy.cards);
    Card card;
    card.ref = suggestion.ref;
    card.x = at.x();
    card.y = at.y();
    card.suggested = true;
    card.reason = suggestion.reason;
    card.evidence = suggestion.evidence;
    copy.cards.push_back(std::move(card));
    placed.push_back(suggestion.ref);
  }
  if (placed.empty()) return {};

  Archive next = store.archive();
  if (const Workspace* stored = next.collection.workspaces.find(copy.id)) {
    // Only the card list is carried over; the other fields stay as the archive holds them.
    Workspace updated = *stored;
    updated.cards = copy.cards;
    next.collection.workspaces.set(copy.id, std::move(updated));
  }
  store.setArchive(std::move(next));
  // Comes after setArchive because focusCard looks the card up in the store's workspace and does
  // nothing when it is not there.
  if (reveal) focusCard(store, placed.front());
  // No content transaction runs on this path, so the save is requested explicitly.
  store.saving().schedule();
  return placed;
}

void reconcileSuggestions(AppStore& store) {
  if (store.readOnly()) return;
  Archive next = store.archive();
  // The archive is replaced only when the policy answers true; otherwise the copy is discarded.
  if (CanvasSuggestionPolicy::reconcile(next.collection)) store.setArchive(std::move(next));
  // Read after the possible replacement, so the selection is checked against the cards that
  // survived.
  const std::optional<Workspace> workspace = store.workspace();
  const std::optional<ContentRef>& selected = store.interface().selectedCard;
  if (workspace && selected && !cardShowing(*workspace, *selected)) store.selectCard(std::nullopt);
}

void declineSuggestion(AppStore& store, const ContentRef& ref) {
  if (store.readOnly() || !store.archive().session.workspaceID) return;
  const std::optional<Workspace> workspace = store.workspace();
  if (!workspace) return;
  const bool suggested = std::ranges::any_of(
      workspace->cards, [&](const Card& card) { return card.ref == ref && card.suggested && !card.kept; });
  if (!suggested) return;
  takeOff(store, ref, QStringLiteral("Decline suggestion"), &Workspace::declined);
  store.updateInterface([](InterfaceState& ui) { ui.notice = kSuggestionDeclinedNotice; });
}

void dismissPreview(AppStore& store, const ContentRef& ref) {
  if (store.readOnly() || !store.archive().session.workspaceID) return;
  const std::optional<Workspace> workspace = store.workspace();
  if (!workspace) return;
  const Card* card = cardShowing(*workspace, ref);
  if (!card || card->kept) return;
  // Sent on so that the content is remembered in `declined` with the matching notice; only a plain
  // preview goes on to `excluded`.
  if (card->suggested) {
    declineSuggestion(store, ref);
    return;
  }
  takeOff(store, ref, QStringLiteral("Dismiss preview"), &Workspace::excluded);
  store.updateInterface([](InterfaceState& ui) { ui.notice = kPreviewDismissedNotice; });
}

// The store's own content rules reach the suggestion policy here.
void StoreContentOperations::reconcileSuggestions(AppStore& store) {
  // The qualification is required: inside this member the bare name would find the member itself
  // and recurse without end.
  velmora::reconcileSuggestions(store);
}

// Works on a bare library value, so unlike the store version it leaves the selection untouched.
bool StoreContentOperations::reconcileSuggestedCards(Collection& library) {
  return CanvasSuggestionPolicy::reconcile(library);
}

bool StoreContentOperations::reconcileChangedSuggestedCards(const Collection& before, Collection& after) {
  return CanvasSuggestionPolicy::reconcile(before, after);
}

} // namespace velmora
