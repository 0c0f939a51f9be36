/*
 * Adds, removes, selects and reveals connections between pieces of content. toggleConnection()
 * connects two items or, when a connection is already stored, hands over to
 * requestRemoveConnection(), which goes by the stored record: a manual one is confirmed and then
 * removed by disconnectConnection(), a reference-only one opens a passage that refers. Stored
 * connections are looked up by id, so a Connection built from its two ends is enough to ask with.
 * Connecting and disconnecting go through commitContentChange(), while revealConnections() assigns
 * the archive card by card.
 */
#include "Velmora/store/ManualConnections.h"

#include "Velmora/canvas/CanvasLayout.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/CanvasCards.h"
#include "Velmora/store/CanvasSuggestions.h"
#include "Velmora/store/ContentTransaction.h"
#include "Velmora/store/StoreQueries.h"

#include "core/model/Availability.h"
#include "core/model/Explorations.h"
#include "core/model/ReadableText.h"

#include <QPointer>

#include <algorithm>

namespace velmora {

namespace {

constexpr qsizetype kAlertTitleLength = 100;
constexpr double kRevealColumn = 380;
constexpr double kRevealRow = 230;

QString alertTitle(const Collection& library, const ContentRef& ref) {
  return displayName(library, ref).left(kAlertTitleLength);
}

bool hasReferences(const Connection& connection) {
  return connection.referenceBlocks && !connection.referenceBlocks->empty();
}

} // namespace

void toggleConnection(AppStore& store, ConnectionPrompts& prompts, const ContentRef& from, const ContentRef& chosen) {
  const Collection& library = store.archive().collection;
  if (store.readOnly() || from == chosen || !isAvailable(library, from) || !isAvailable(library, chosen)) return;
  // Also true of a reference-only connection: toggling that one goes to its passage and doesn't
  // make it manual.
  if (library.connections.contains(Connection::idBetween(from, chosen))) {
    requestRemoveConnection(store, prompts, Connection{from, chosen, std::nullopt, std::nullopt});
    return;
  }
  const std::optional<QString> workspaceID = store.archive().session.workspaceID;
  const StoreViewports& viewports = store.viewports();
  // The connection and both cards belong to one transaction, so they are made under a single name.
  // With no workspace open, only the connection is made.
  commitContentChange(store, ContentTransaction{QStringLiteral("Connect blocks")}, [&](Collection& next) {
    connect(next, from, chosen);
    if (!workspaceID) return;
    keepOnWorkspace(next, from, *workspaceID, viewports);
    keepOnWorkspace(next, chosen, *workspaceID, viewports);
  });
  store.selectCard(from);
}

void requestRemoveConnection(AppStore& store, ConnectionPrompts& prompts, const Connection& connection) {
  const Connection* stored = store.archive().collection.connections.find(connection.id());
  if (!stored) return;
  if (stored->isManual()) {
    // Read-only stops the removal alone; a connection held only by references can still lead to
    // its passage.
    if (store.readOnly()) return;
    prompts.alerts.confirm(connectionRemovalAlert(store.archive().collection, connection),
                           [store = QPointer<AppStore>(&store), connection](bool confirmed) {
                             // The alert may be answered much later: the store may be gone by
                             // then, and disconnectConnection() looks the connection up and checks
                             // it again.
                             if (confirmed && store) disconnectConnection(*store, connection);
                           });
    return;
  }
  if (!stored->referenceBlocks) return;
  const Collection& library = store.archive().collection;
  for (const QString& blockID : *stored->referenceBlocks) {
    const ContentRef block = ContentRef::block(blockID);
    if (!isAvailable(library, block)) continue;
    // Only the first available block counts, even when no thought holds it.
    if (const Thought* thought = source(library, block))
      openPassage(store, prompts.opening, blockID, ContentRef::thought(thought->id), false, false);
    return;
  }
}

RemovalAlert connectionRemovalAlert(const Collection& library, const Connection& connection) {
  RemovalAlert alert;
  alert.message = QStringLiteral("Remove this connection everywhere?");
  alert.informative = QStringLiteral("“") + alertTitle(library, connection.a) + QStringLiteral("” ↔ “") +
                      alertTitle(library, connection.b) +
                      QStringLiteral("”\n\nBoth items, their writing, and their positions will remain in every "
                                     "workspace. You can undo this.");
  const Connection* stored = library.connections.find(connection.id());
  if (stored && hasReferences(*stored))
    alert.informative += QStringLiteral("\n\nWritten references also connect these thoughts. Those links will "
                                        "remain; this removes only the manual connection.");
  alert.buttons[0] = QStringLiteral("Remove connection");
  alert.buttons[1] = QStringLiteral("Cancel");
  alert.destructiveButton = 0;
  return alert;
}

void disconnectConnection(AppStore& store, const Connection& connection) {
  if (store.readOnly()) return;
  const QString id = connection.id();
  const Connection* found = store.archive().collection.connections.find(id);
  // A connection already removed, or by now held only by references, ends here without a commit.
  if (!found || !found->isManual()) return;
  // Copied, because `found` points into the archive that the commit replaces.
  const Connection stored = *found;
  const std::optional<CanvasConnectionSelection>& selection = store.interface().selectedConnection;
  const bool wasSelected = selection && selection->connection.id() == id;

  const bool keepsReferences = hasReferences(stored);
  commitContentChange(store, ContentTransaction{QStringLiteral("Remove connection")}, [&](Collection& library) {
    // Written references outlive the manual link: with one reference block the record stays with
    // `manual` false, while with an empty or absent list it is removed whole.
    if (keepsReferences) {
      Connection referenceOnly = stored;
      referenceOnly.manual = false;
      library.connections.set(id, std::move(referenceOnly));
    } else {
      library.connections.remove(id);
    }
  });

  const QString scope = store.transactions().historyKey();
  const History* history = store.archive().history.find(scope);
  store.updateInterface([&](InterfaceState& ui) {
    // Read after the commit, so that the newest undo entry under this key is taken; the key and
    // the entry's time together identify it.
    if (history && !history->undo.empty())
      ui.connectionRemovalUndo = ConnectionRemovalUndo{scope, history->undo.back().time};
    if (wasSelected) {
      ui.selectedConnection.reset();
      const std::optional<Workspace> workspace = store.workspace();
      // The selection passes to end `a` only if a card on the open workspace shows it; otherwise
      // the selected card stays as it was.
      if (workspace && cardShowing(*workspace, connection.a)) ui.selectedCard = connection.a;
    }
    ui.notice = keepsReferences ? kManualConnectionRemoved : kConnectionRemovedEverywhere;
  });
}

void selectConnection(AppStore& store, const Connection& connection, std::optional<QPointF> anchor) {
  const std::optional<Workspace> current = store.workspace();
  store.updateInterface(
      [&](InterfaceState& ui) { selectShownConnection(ui, store.archive(), current, connection, anchor); });
}

void revealConnections(AppStore& store, const ContentRef& ref) {
  const std::optional<QString> workspaceID = store.archive().session.workspaceID;
  if (!workspaceID) return;
  const std::optional<Workspace> open = store.workspace();
  std::vector<Card> cards = open ? open->cards : std::vector<Card>{};
  const Card* own = open ? cardShowing(*open, ref) : nullptr;
  // New cards start one column to the right of the item's own card: with that card at (100, 50),
  // the third candidate is first tried at (480, 510), as 50 + 2 × 230 = 510. Without a card of its
  // own, the column starts at (380, 0).
  const QPointF base = own ? QPointF(own->x + kRevealColumn, own->y) : QPointF(kRevealColumn, 0);

  std::vector<ContentRef> candidates;
  for (const ContentRef& other : linked(store.archive().collection, ref)) {
    const bool onCanvas = std::ranges::any_of(cards, [&](const Card& card) { return card.ref == other; });
    if (!onCanvas && !(open && open->excluded.contains(other))) candidates.push_back(other);
  }
  for (size_t k = 0; k < candidates.size(); ++k) {
    // `cards` grows by each card placed below, so availablePosition() is also given those of the
    // earlier rounds.
    const QPointF at = CanvasLayout::availablePosition(QPointF(base.x(), base.y() + kRevealRow * double(k)), cards);
    Card card;
    card.ref = candidates[k];
    card.x = at.x();
    card.y = at.y();
    // Starts from the store's current archive each round; a copy made once before the loop would
    // lack the cards already assigned.
    Archive next = store.archive();
    const Workspace* stored = next.collection.workspaces.find(*workspaceID);
    if (!stored) break;
    Workspace updated = *stored;
    updated.cards.push_back(card);
    next.collection.workspaces.set(*workspaceID, std::move(updated));
    cards.push_back(std::move(card));
    store.setArchive(std::move(next));
  }
  // Runs once after all the cards, and also when there was no candidate: the item is still
  // selected and a save scheduled.
  reconcileSuggestions(store);
  store.selectCard(ref);
  store.saving().schedule();
}

} // namespace velmora
