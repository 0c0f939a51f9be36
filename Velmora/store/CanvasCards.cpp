/*
 * Turns actions on canvas cards into edits of one workspace, plus changes of selection and camera.
 * Every edit follows the same pattern: find the workspace by id in the library, copy it, change
 * the copy and set it back, inside a content transaction. Adding, moving and removing check that
 * the store is writable before they commit; adding and removing settle the selection only after
 * the commit. Removal is split by an alert: the first half remembers the card by value, and the
 * second compares that copy with the current card before anything is taken off.
 */
#include "Velmora/store/CanvasCards.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/ContentTransaction.h"

#include "core/model/Availability.h"
#include "core/model/ReadableText.h"

#include <QPointer>

#include <cmath>

namespace velmora {

namespace {

constexpr double kSmallestMove = 0.01;
const QString kAddLabel = QStringLiteral("Add to workspace");
const QString kConnectLabel = QStringLiteral("Connect blocks");

bool hasCardFor(const Workspace& workspace, const ContentRef& ref) {
  return cardShowing(workspace, ref) != nullptr;
}

// Cards of unavailable content stay in the workspace but are left out here, so they do not take up
// room when a free spot is looked for.
std::vector<Card> availableCards(const Collection& library, const Workspace& workspace) {
  std::vector<Card> cards;
  for (const Card& card : workspace.cards)
    if (isAvailable(library, card.ref)) cards.push_back(card);
  return cards;
}

} // namespace

// The pointer leads into the given workspace's own card list, so it holds only while that value
// lives and its cards are not rearranged. Callers therefore keep the workspace in a named local.
const Card* cardShowing(const Workspace& workspace, const ContentRef& ref) {
  for (const Card& card : workspace.cards)
    if (card.ref == ref) return &card;
  return nullptr;
}

// Pan is the canvas position scaled by the zoom and negated, so dividing by the zoom and flipping
// the sign undoes it: pan (-300, 150) at zoom 1.5 gives the canvas point (200, -100).
QPointF viewCentre(const Workspace& workspace, const StoreViewports& viewports) {
  const Workspace shown = viewports.withCamera(workspace);
  const QPointF centre(-shown.panX / shown.zoom, -shown.panY / shown.zoom);
  // A broken stored camera (zero or non-finite zoom) must not put a card at
  // a point that cannot be saved.
  if (!std::isfinite(centre.x()) || !std::isfinite(centre.y())) return {};
  return centre;
}

void keepOnWorkspace(Collection& library, const ContentRef& ref, const QString& workspaceID,
                     const StoreViewports& viewports) {
  if (!isAvailable(library, ref)) return;
  const Workspace* stored = library.workspaces.find(workspaceID);
  if (!stored) return;
  Workspace workspace = *stored;
  bool found = false;
  for (Card& card : workspace.cards) {
    if (card.ref != ref) continue;
    // Both flags change together: declineSuggestion acts only on cards that are suggested and not
    // kept, so from here on the card can no longer be declined.
    card.kept = true;
    card.suggested = false;
    found = true;
    break;
  }
  if (!found) {
    Card card;
    card.ref = ref;
    // The spot is sought before the new card joins the list. When addCard keeps two pieces of
    // content in a row, the second search already counts the first one's card as occupied space.
    const QPointF at =
        CanvasLayout::availablePosition(viewCentre(workspace, viewports), availableCards(library, workspace));
    card.x = at.x();
    card.y = at.y();
    card.kept = true;
    workspace.cards.push_back(std::move(card));
  }
  // Adding by hand overrides an earlier removal or declined suggestion, which these two sets
  // remember. Erasing content that is in neither does nothing.
  workspace.excluded.erase(ref);
  workspace.declined.erase(ref);
  workspace.curated = true;
  library.workspaces.set(workspaceID, std::move(workspace));
}

std::optional<ContentRef> connectionAnchor(const AppStore& store, const ContentRef& ref) {
  const std::optional<Workspace> workspace = store.workspace();
  if (!workspace) return std::nullopt;
  const Collection& library = store.archive().collection;
  if (const std::optional<ContentRef>& selected = store.interface().selectedCard;
      selected && *selected != ref && isAvailable(library, *selected)) {
    const Card* card = cardShowing(*workspace, *selected);
    // A suggestion is passed over, not treated as the end of the search. addCard keeps whatever
    // anchor it is given, so returning a suggestion would accept it without the user having asked.
    if (card && !card->suggested) return selected;
  }
  if (workspace->center && *workspace->center != ref && isAvailable(library, *workspace->center))
    return workspace->center;
  for (const Card& card : workspace->cards)
    if (card.kept && card.ref != ref && isAvailable(library, card.ref)) return card.ref;
  return std::nullopt;
}

void addCard(AppStore& store, const ContentRef& ref, bool connected) {
  if (store.readOnly()) return;
  const std::optional<QString> workspaceID = store.archive().session.workspaceID;
  const std::optional<Workspace> workspace = store.workspace();
  if (!workspaceID || !workspace || !isAvailable(store.archive().collection, ref)) return;
  std::optional<ContentRef> anchor;
  if (connected) {
    // Settled before the commit: without an anchor the whole action is dropped, instead of adding
    // the content unconnected.
    anchor = connectionAnchor(store, ref);
    if (!anchor) return;
  }
  // Has to be read from the workspace as it was before the commit; asked afterwards, it would find
  // the card just added and the camera would never move.
  const bool hadCard = hasCardFor(*workspace, ref);
  const StoreViewports& viewports = store.viewports();
  // Both cards and the connection share one transaction, so a single undo takes back all three.
  // The anchor may be a workspace centre without a card, in which case keepOnWorkspace gives it
  // one.
  commitContentChange(store, ContentTransaction{connected ? kConnectLabel : kAddLabel}, [&](Collection& library) {
    keepOnWorkspace(library, ref, *workspaceID, viewports);
    if (anchor) {
      keepOnWorkspace(library, *anchor, *workspaceID, viewports);
      connect(library, *anchor, ref);
    }
  });
  store.selectCard(ref);
  if (!hadCard) focusCard(store, ref);
}

void focusCard(AppStore& store, const ContentRef& ref) {
  const std::optional<Workspace> workspace = store.workspace();
  if (!workspace) return;
  const Card* card = cardShowing(*workspace, ref);
  if (!card) return;
  const double x = card->x;
  const double y = card->y;
  store.selectCard(ref);
  const double zoom = workspace->zoom;
  store.viewports().canvasCamera(*workspace);
  // The reverse of viewCentre: a card at (200, -100) with zoom 1.5 needs pan (-300, 150).
  store.moveCanvasCamera(workspace->id, CanvasViewport{zoom, -x * zoom, -y * zoom});
}

void moveCard(AppStore& store, const ContentRef& ref, double dx, double dy) {
  // The finite tests cannot be folded into the size test, since a NaN compares false with the
  // limit and would pass it. A drag of (0.004, 0.005) sums to 0.009 and leaves no undo step.
  if (!std::isfinite(dx) || !std::isfinite(dy) || std::abs(dx) + std::abs(dy) <= kSmallestMove) return;
  const std::optional<QString> workspaceID = store.archive().session.workspaceID;
  if (!workspaceID || store.readOnly()) return;
  commitContentChange(store, ContentTransaction{QStringLiteral("Move card")}, [&](Collection& library) {
    const Workspace* stored = library.workspaces.find(*workspaceID);
    if (!stored) return;
    Workspace workspace = *stored;
    for (Card& card : workspace.cards) {
      if (card.ref != ref) continue;
      const double x = card.x + dx;
      const double y = card.y + dy;
      // A card far out at the edge of the doubles would overflow.
      if (!std::isfinite(x) || !std::isfinite(y)) return;
      card.x = x;
      card.y = y;
      card.manuallyPlaced = true;
      workspace.curated = true;
      library.workspaces.set(*workspaceID, std::move(workspace));
      // Only the content's first card moves. The loop must also end here because the workspace it
      // walks through has just been moved from.
      return;
    }
  });
}

RemovalAlert cardRemovalAlert(const Collection& library, const ContentRef& ref) {
  RemovalAlert alert;
  alert.message = QStringLiteral("Remove from this workspace?");
  alert.informative = QStringLiteral("“") + displayName(library, ref) +
                      QStringLiteral("” will stay in your library and keep its connections. It won’t be suggested "
                                     "here again unless you add it.");
  alert.buttons[0] = QStringLiteral("Remove from workspace");
  alert.buttons[1] = QStringLiteral("Cancel");
  // An index into `buttons`, so it has to follow if their order changes.
  alert.destructiveButton = 0;
  return alert;
}

namespace {

// Once confirmed: the card goes only when it is still the one asked about.
void removeConfirmedCard(AppStore& store, const ContentRef& ref, const QString& workspaceID, const Card& remembered) {
  const std::optional<Workspace> now = store.workspace();
  // Null covers three cases: no workspace is open, a different one is open (it may show the same
  // content), or the card is gone.
  const Card* current = now && now->id == workspaceID ? cardShowing(*now, ref) : nullptr;
  // Finding a card for the same content is not enough; it must equal the copy taken when the
  // question was asked.
  if (!current || !(*current == remembered)) {
    store.updateInterface([](InterfaceState& ui) { ui.notice = kCardChangedNotice; });
    return;
  }

  commitContentChange(store, ContentTransaction{QStringLiteral("Remove from workspace")}, [&](Collection& library) {
    const Workspace* stored = library.workspaces.find(workspaceID);
    if (!stored) return;
    Workspace next = *stored;
    // Every card of the content goes, not just the first one that was compared, because the
    // exclusion below applies to the content as a whole.
    std::erase_if(next.cards, [&](const Card& card) { return card.ref == ref; });
    next.excluded.insert(ref);
    next.curated = true;
    if (next.center == ref) next.center.reset();
    library.workspaces.set(workspaceID, std::move(next));
  });

  // A selection on other content is left alone. Otherwise it passes to the first remaining card
  // with available content, or is cleared when there is none.
  if (store.interface().selectedCard != ref) return;
  std::optional<ContentRef> replacement;
  if (const std::optional<Workspace> after = store.workspace()) {
    for (const Card& card : after->cards)
      if (isAvailable(store.archive().collection, card.ref)) {
        replacement = card.ref;
        break;
      }
  }
  store.selectCard(replacement);
}

} // namespace

void removeCard(AppStore& store, RemovalAlertPresenter& alerts, const ContentRef& ref) {
  if (store.readOnly() || !store.archive().session.workspaceID) return;
  const std::optional<Workspace> workspace = store.workspace();
  if (!workspace) return;
  const Card* shown = cardShowing(*workspace, ref);
  if (!shown) return;
  // Copied by value because the local workspace, and the card pointer into it, are gone once this
  // function returns, while the answer may come later.
  const QString workspaceID = workspace->id;
  const Card remembered = *shown;

  // The store may be destroyed or turn read-only while the alert is open, so the callback holds it
  // through a QPointer and tests both again.
  alerts.confirm(cardRemovalAlert(store.archive().collection, ref),
                 [store = QPointer<AppStore>(&store), ref, workspaceID, remembered](bool confirmed) {
                   if (!confirmed || !store || store->readOnly()) return;
                   removeConfirmedCard(*store, ref, workspaceID, remembered);
                 });
}

MeasuredCards measuredCanvasCards(const AppStore& store, const QString& workspaceID) {
  return store.neighbours().canvas().measuredCards(workspaceID);
}

} // namespace velmora
