// The canvas's context menus: a card's and the background's.
#include "Velmora/canvas/views/WorkspaceCanvas.h"
#include "Velmora/canvas/views/WorkspaceCanvasBasics.h"
#include "Velmora/canvas/views/WorkspaceSuggestionControls.h"
#include "Velmora/intelligence/WorkspaceDiscovery.h"

#include "Velmora/controls/look/PlainLabel.h"

#include "Velmora/blocks/WritingPreviewCache.h"
#include "Velmora/canvas/CanvasCardMenu.h"
#include "Velmora/canvas/CanvasCardPresentation.h"
#include "Velmora/canvas/CanvasControlPlacement.h"
#include "Velmora/canvas/scene/CanvasCamera.h"
#include "Velmora/canvas/scene/CanvasCardOpening.h"
#include "Velmora/canvas/scene/CanvasMeasurements.h"
#include "Velmora/canvas/views/CanvasAccessibility.h"
#include "Velmora/canvas/views/CanvasCardShelf.h"
#include "Velmora/canvas/views/CanvasGlyphs.h"
#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/FloatingControlBar.h"
#include "Velmora/controls/MenuTrace.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/intelligence/CanvasReadingTask.h"
#include "Velmora/intelligence/CanvasReadings.h"
#include "Velmora/intelligence/Intelligence.h"
#include "Velmora/intelligence/views/SuggestionPopoverHost.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/CanvasCards.h"
#include "Velmora/store/CanvasSuggestions.h"
#include "Velmora/store/LinkTargets.h"
#include "Velmora/store/ManualConnections.h"
#include "Velmora/store/WritingAssetNotifier.h"
#include "core/model/Availability.h"
#include "core/model/ReadableText.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <functional>

namespace velmora {

// Builds the right-click menus of the canvas and shows them without waiting for an answer. A right
// click is tried against the cards first, then the connections, then falls through to the empty
// background, and the first match decides the menu. Each menu comes from one shared helper, gets
// its items here and is popped up at the click's global position. The chosen item runs later,
// through handlers that hold their own copies of what they act on and reach the store or the
// canvas's optional action callbacks.
void WorkspaceCanvas::showCardMenu(const Card& card, QPoint globalPos) {
  selectCardFromCanvas(card.ref);
  const std::optional<Workspace> workspace = storedWorkspace();
  const bool hidden = workspace && hasHiddenConnections(card.ref, *workspace, store_.archive().collection);
  // The passage entries need a stored workspace, readings and a thought whose reading has a focus
  // block. Otherwise the choice keeps its defaults and passageRef stays empty.
  CardPassageChoice passage;
  std::optional<ContentRef> passageRef;
  if (workspace && readings_ && card.ref.isThought()) {
    if (const std::optional<Block> focus = readings_->reading(card.ref, *workspace).focus) {
      passageRef = ContentRef::block(focus->id);
      passage.offered = true;
      passage.preferOverview = preferOverview_.contains(card.id());
      // Only a kept card for the same block counts; one that is shown without being kept does not.
      passage.passageKept = std::ranges::any_of(
          workspace->cards, [&](const Card& other) { return other.kept && other.ref == *passageRef; });
    }
  }
  QMenu* menu = openingMenu();
  // Copied because the handlers run after this function has returned, when the card reference may
  // no longer be valid.
  const ContentRef ref = card.ref;
  const QString cardID = card.id();
  for (const CardMenuItem& item : cardMenuItems(card, hidden, store_.readOnly(), passage)) {
    // Separators are added here and get no handler, so the divider case in the switch below only
    // completes it.
    if (item.action == CardMenuAction::divider) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(item.text);
    action->setEnabled(item.enabled);
    // With the canvas as context object, Qt drops the connection when the canvas is destroyed, so
    // no handler runs on a dead one.
    connect(action, &QAction::triggered, this, [this, ref, cardID, passageRef, kind = item.action] {
      switch (kind) {
      case CardMenuAction::open: openCard(ref); break;
      case CardMenuAction::togglePassage:
        // Erasing doubles as the test: if the id was in the set it is now gone, and if nothing was
        // erased it is put in. Choosing the item twice restores the first state.
        if (!preferOverview_.erase(cardID)) preferOverview_.insert(cardID);
        refreshScene();
        break;
      case CardMenuAction::addPassage:
        if (passageRef) addCard(store_, *passageRef, false);
        break;
      case CardMenuAction::manageConnections:
        // Callbacks may be unset, and the item then does nothing.
        if (actions_.manageConnections) actions_.manageConnections(ref, this);
        break;
      case CardMenuAction::showConnected: revealConnections(store_, ref); break;
      case CardMenuAction::add: addCard(store_, ref, false); break;
      case CardMenuAction::remove:
        if (actions_.removeCard) actions_.removeCard(ref);
        break;
      case CardMenuAction::dismiss: dismissPreview(store_, ref); break;
      case CardMenuAction::trash:
        if (actions_.trash) actions_.trash(ref);
        break;
      case CardMenuAction::divider: break;
      }
    });
  }
  menu->popup(globalPos);
}

void WorkspaceCanvas::contextMenuEvent(QContextMenuEvent* event) {
  const QPointF viewPoint = event->pos();
  // Hit tests and the new thought's place use canvas coordinates, while the menus open at the
  // global position.
  const QPointF point = toCanvas(viewPoint);
  if (const Card* card = scene_.cardAt(point, store_.interface().selectedCard, drag_)) {
    showCardMenu(*card, event->globalPos());
    return;
  }
  const std::optional<CanvasConnectionSelection>& selection = store_.interface().selectedConnection;
  // Taken as a copy of the id before the click changes the selection further down.
  const std::optional<QString> selectedID =
      selection ? std::optional<QString>(selection->connection.id()) : std::nullopt;
  const bool readOnly = store_.readOnly();
  if (std::optional<Connection> hit = scene_.connectionAt(point, viewport().zoom, selectedID, drag_)) {
    setFocus(Qt::MouseFocusReason);
    selectConnection(store_, *hit, point);
    QMenu* menu = openingMenu();
    QAction* action = menu->addAction(
        canvasGlyph(hit->isManual() ? CanvasGlyph::scissors : CanvasGlyph::magnifier, canvasInk(appearance_, 0.85)),
        hit->isManual() ? QStringLiteral("Remove connection…") : QStringLiteral("Show written reference"));
    // In a read-only store the connection is still selected and its menu still opens, with the
    // item greyed out. The background gets no menu at all.
    action->setEnabled(!readOnly);
    connect(action, &QAction::triggered, this, [this, connection = *hit] {
      if (actions_.removeConnection) actions_.removeConnection(connection);
    });
    menu->popup(event->globalPos());
    return;
  }
  if (readOnly) return;
  QMenu* menu = openingMenu();
  QAction* action = menu->addAction(symbolIcon(QStringLiteral("square.and.pencil"), canvasInk(appearance_, 0.85)),
                                    QStringLiteral("New thought here"));
  // The point is held in canvas coordinates, so a camera move while the menu is open does not
  // shift where the thought goes.
  connect(action, &QAction::triggered, this, [this, point] {
    if (actions_.newThought) actions_.newThought(point);
  });
  menu->popup(event->globalPos());
}

// Callers must pop the menu up: its deletion hangs on its hiding, so one never shown would stay
// until the canvas goes.
QMenu* WorkspaceCanvas::openingMenu() {
  // Shown without a loop of its own: the canvas may be made again while
  // the menu is open (a change of look, the workspace closing), and nothing
  // of it is still running then. The items act through the canvas, and do
  // nothing once it is gone; the menu goes once it closes, or with the
  // canvas.
  auto* menu = new QMenu(this);
  traceActiveMenuItems(*menu);
  // Deletion is deferred because the menu hides before the chosen action is triggered; deleting at
  // once would destroy that action, and the menu in the middle of its own signal.
  connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
  return menu;
}

} // namespace velmora
