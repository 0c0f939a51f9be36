// The canvas under the pointer and the keyboard: pressing, dragging, hovering,
// wheeling, gestures and keys.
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

namespace {

// A card moves once the pointer has gone this far from its press.
constexpr double kCardDragDistance = 5;

} // namespace

// Hit-tests the card's painted buttons in the card's own coordinates and gives the first whose
// rectangle holds the point. A button the card doesn't show has no rectangle and is passed over,
// and a card without a face has no buttons at all.
std::optional<CardButton> WorkspaceCanvas::buttonAt(const Card& card, QPointF canvasPoint) const {
  const CanvasCardPicture* face = picture(card);
  if (!face) return std::nullopt;
  // The rectangle includes the drag's translation, so buttons are found where a moving card stands
  // now. With the card's corner at (100, 40), the canvas point (130, 60) becomes (30, 20).
  const QPointF local = canvasPoint - scene_.cardRect(card, drag_.translation(card.ref)).topLeft();
  for (CardButton button : {CardButton::open, CardButton::why, CardButton::add, CardButton::dismiss, CardButton::retry})
    if (std::optional<QRectF> rect = face->buttonRect(button); rect && rect->contains(local)) return button;
  return std::nullopt;
}

// Focus is taken even when the card is selected already, so a click brings the keyboard back to
// the canvas. The store hears only of a real change.
void WorkspaceCanvas::selectCardFromCanvas(const ContentRef& ref) {
  setFocus(Qt::MouseFocusReason);
  if (store_.interface().selectedCard != ref) store_.selectCard(ref);
}

void WorkspaceCanvas::openCard(const ContentRef& ref) {
  // A card showing a focus passage opens its thought at that passage.
  std::optional<QString> passageID;
  // The passage stays empty when the card isn't displayed, has no face or shows no passage; the
  // thought is then opened without one.
  if (const Card* card = scene_.displayedCard(ref))
    if (const CanvasCardPicture* face = picture(*card); face && face->face().passage)
      passageID = face->face().passage->id;
  if (actions_.openCard) actions_.openCard(ref, passageID);
}

void WorkspaceCanvas::showExplanation(const ContentRef& ref) {
  if (!explanations_) return;
  // The popover points at the "why" button, or at the whole card when that button isn't there.
  const QRectF anchor = cardButtonViewRect(ref, CardButton::why).value_or(cardViewRect(ref));
  // Opening a passage from the explanation takes the same action as opening a card, with the
  // block's id as the passage.
  explanations_->show(ref, this, anchor.toAlignedRect(), [this](const ContentRef& shown, const QString& blockID) {
    if (actions_.openCard) actions_.openCard(shown, blockID);
  });
}

SuggestionPopover* WorkspaceCanvas::explanationPopover() const {
  return explanations_ ? explanations_->shown() : nullptr;
}

// Mouse release and the keyboard both end here, so the read-only checks for adding and dismissing
// hold for either. Opening, explaining and retrying stay available in a read-only library.
void WorkspaceCanvas::pressButton(const Card& card, CardButton button) {
  switch (button) {
  case CardButton::open: openCard(card.ref); return;
  case CardButton::why:
    selectCardFromCanvas(card.ref);
    showExplanation(card.ref);
    return;
  case CardButton::add:
    if (!store_.readOnly()) addCard(store_, card.ref, false);
    return;
  case CardButton::dismiss:
    if (!store_.readOnly()) dismissPreview(store_, card.ref);
    return;
  case CardButton::retry:
    if (readings_) readings_->retry(workspaceID_);
    return;
  }
}

// A left press only records what lies under it; selecting, pressing a button and opening wait for
// the release or the double click. The steps before the button check run for a press of any mouse
// button.
void WorkspaceCanvas::mousePressEvent(QMouseEvent* event) {
  keyboard_.pointerPressed();
  // A press outside the explanation closes it, as a popover does.
  if (explanations_) explanations_->close();
  // A press takes the keyboard off the painted button Tab had reached, so a later Return doesn't
  // press that button.
  keyboardStop_.reset();
  // A press on the canvas ends any drag left over, so the next one starts clean.
  drag_.reset();
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  const QPointF point = toCanvas(event->position());
  if (const Card* card = scene_.cardAt(point, store_.interface().selectedCard, drag_)) {
    // Keeps the button under the press, because the release acts on a button only if it is the
    // same one. The start is kept in view points, which the drag distance is measured in.
    cardPress_ = CardPress{card->ref, event->position(), buttonAt(*card, point), false};
    update();
    return;
  }
  // Empty canvas takes the focus at once, whereas a card takes it when it is selected, at the
  // release or the start of a drag.
  setFocus(Qt::MouseFocusReason);
  pointer_.press(event->position());
}

// A card press comes first, then a pan that began on empty canvas, and only a move that belongs to
// neither updates the hover state.
void WorkspaceCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (cardPress_ && (event->buttons() & Qt::LeftButton)) {
    // A press at (100, 100) moved to (103, 103) has gone about 4.2 points and is still a click; at
    // (103, 104) it has gone 5 and drags. Once dragging, the distance no longer counts, so the
    // card can be brought back close to its start.
    if (!cardPress_->dragging && QLineF(cardPress_->start, event->position()).length() < kCardDragDistance) return;
    if (!cardPress_->dragging) {
      cardPress_->dragging = true;
      // Runs once per drag, and before the read-only check: in a read-only library the card is
      // selected but doesn't move.
      selectCardFromCanvas(cardPress_->ref);
    }
    if (store_.readOnly()) return;
    // The card is looked up by its reference on every move, since the scene can be derived again
    // during a drag and a kept pointer would not outlast that.
    if (const Card* card = scene_.displayedCard(cardPress_->ref);
        card && drag_.update(*card, cardPress_->start, event->position(), viewport(), size())) {
      placeControls();
      update();
    }
    return;
  }
  if (pointer_.pressed() && (event->buttons() & Qt::LeftButton)) {
    if (std::optional<QPointF> delta = pointer_.move(event->position())) {
      // The lines slide under the pointer as the camera moves, so the line hovered before may no
      // longer be there.
      hoveredConnection_.reset();
      moveCamera(CanvasCamera::panned(viewport(), *delta));
    }
    return;
  }
  updateHover(event->position());
}

// A button's help, else that of the text under the pointer, else how a card
// is used.
QString WorkspaceCanvas::cardHelp(const Card& card, QPointF canvasPoint, std::optional<CardButton> button) const {
  const CanvasCardPicture* face = picture(card);
  if (!face) return {};
  if (button) return CanvasCardPicture::buttonHelp(*button, face->face());
  const QPointF local = canvasPoint - scene_.cardRect(card, drag_.translation(card.ref)).topLeft();
  // A text without help of its own doesn't end the search; if no text under the pointer has any,
  // the general sentence below is given.
  for (const CanvasCardText& text : face->texts())
    if (text.rect.contains(local) && !text.help.isEmpty()) return text.help;
  return QStringLiteral("Click to select · Double-click to open thought · Drag to move");
}

// Works out afresh what is under the pointer and repaints only if that differs from the state
// kept. A card hides the lines beneath it: lines are tried only when no card is hit.
void WorkspaceCanvas::updateHover(QPointF viewPoint) {
  const QPointF point = toCanvas(viewPoint);
  const Card* card = scene_.cardAt(point, store_.interface().selectedCard, drag_);
  std::optional<ContentRef> hoveredCard = card ? std::optional<ContentRef>(card->ref) : std::nullopt;
  std::optional<CardButton> button = card ? buttonAt(*card, point) : std::nullopt;
  std::optional<QString> connection;
  if (!card) {
    const std::optional<CanvasConnectionSelection>& selection = store_.interface().selectedConnection;
    const std::optional<QString> selectedID =
        selection ? std::optional<QString>(selection->connection.id()) : std::nullopt;
    if (std::optional<Connection> hit = scene_.connectionAt(point, viewport().zoom, selectedID, drag_))
      connection = hit->id();
  }
  setCursor(connection || button ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // Set before the early return below, because the help can change from one text to another while
  // card, button and line stay the same.
  setToolTip(card ? cardHelp(*card, point, button) : QString());
  if (hoveredCard == hoveredCard_ && button == hoveredButton_ && connection == hoveredConnection_) return;
  // Only a change of card starts the fade; going from one button to another on the same card
  // doesn't. From card A to card B, A becomes the one fading out and B the one fading in, both on
  // a single animation started anew. From empty canvas to B, nothing fades out.
  if (hoveredCard != hoveredCard_) {
    unhoveredCard_ = hoveredCard_;
    hoverFade_->stop();
    if (!reduceMotion_ && isActiveWindow()) hoverFade_->start();
  }
  hoveredCard_ = hoveredCard;
  hoveredButton_ = button;
  hoveredConnection_ = connection;
  update();
}

void WorkspaceCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  // The press is taken out before anything acts on it, so whatever a button or an opened card sets
  // off finds no press still under way.
  if (std::optional<CardPress> press = std::exchange(cardPress_, std::nullopt)) {
    if (press->dragging) {
      const Card* card = scene_.displayedCard(press->ref);
      // The release position counts as a last move, so the card lands where the pointer let go and
      // not where the last move event left it.
      if (card && !store_.readOnly() && showsThisWorkspace())
        drag_.update(*card, press->start, event->position(), viewport(), size());
      // Reached for every press that became a drag, even if its card is no longer displayed and
      // the update above was skipped.
      finishCanvasDrag(store_, drag_, workspaceID_);
    } else if (const Card* card = scene_.displayedCard(press->ref)) {
      const std::optional<CardButton> button = buttonAt(*card, toCanvas(event->position()));
      // Press and release must meet on the same button. Pressing "add" and letting go on
      // "dismiss", or beside both, only selects the card.
      if (button && button == press->button)
        pressButton(*card, *button);
      else
        selectCardFromCanvas(press->ref);
    }
    refreshControls();
    update();
    return;
  }
  // Only a click on empty canvas goes on from here; a release that ends a pan leaves the selection
  // as it was.
  if (!pointer_.release()) return;
  const QPointF point = toCanvas(event->position());
  const std::optional<CanvasConnectionSelection>& selection = store_.interface().selectedConnection;
  const std::optional<QString> selectedID =
      selection ? std::optional<QString>(selection->connection.id()) : std::nullopt;
  if (std::optional<Connection> hit = scene_.connectionAt(point, viewport().zoom, selectedID, drag_)) {
    setFocus(Qt::MouseFocusReason);
    selectConnection(store_, *hit, point);
    return;
  }
  store_.selectCard(std::nullopt);
}

// Qt sends the second press of a double click as this event in place of an ordinary press. Opening
// a card records no press, so the release that follows does nothing more to it.
void WorkspaceCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPointF point = toCanvas(event->position());
  if (const Card* card = scene_.cardAt(point, store_.interface().selectedCard, drag_)) {
    // Buttons are excepted, so two quick clicks on one count as two presses of it instead of
    // opening the card.
    if (!buttonAt(*card, point)) {
      openCard(card->ref);
      return;
    }
  }
  // Anything else counts as one more press.
  mousePressEvent(event);
}

void WorkspaceCanvas::leaveEvent(QEvent* event) {
  // Without a hovered card there is nothing to fade out, and a fade already running for the card
  // left earlier goes on undisturbed.
  if (hoveredCard_) {
    unhoveredCard_ = hoveredCard_;
    hoverFade_->stop();
    if (!reduceMotion_ && isActiveWindow()) hoverFade_->start();
  }
  hoveredCard_.reset();
  hoveredButton_.reset();
  hoveredConnection_.reset();
  update();
  QWidget::leaveEvent(event);
}

void WorkspaceCanvas::wheelEvent(QWheelEvent* event) {
  hoveredConnection_.reset();
  const CanvasPointerInput::WheelIntent intent = CanvasPointerInput::wheel(
      event->pixelDelta().toPointF(), event->angleDelta().toPointF(), event->modifiers() & Qt::ControlModifier);
  if (const auto* pan = std::get_if<CanvasPointerInput::Pan>(&intent))
    moveCamera(CanvasCamera::panned(viewport(), pan->delta));
  else if (const auto* zoom = std::get_if<CanvasPointerInput::Zoom>(&intent))
    magnify(zoom->factor, event->position());
  // Accepted even when the wheel gave neither a pan nor a zoom, so that Qt doesn't pass it on to
  // the parent widget.
  event->accept();
}

bool WorkspaceCanvas::event(QEvent* event) {
  // Nothing to point at or move while the readings are being prepared.
  if (!readingsPrepared_) {
    // Stopped here, before QWidget::event hands them out, so the separate handlers need no check
    // of their own. Painting, resizing and showing still go through.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::NativeGesture:
    case QEvent::ContextMenu:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::ToolTip: event->ignore(); return false;
    default: break;
    }
  }
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      hoveredConnection_.reset();
      // Qt reports a pinch step as a change in scale, so one is added to make a factor: 0.1 zooms
      // by 1.1, and -0.1 by 0.9.
      magnify(gesture->value() + 1, gesture->position());
      return true;
    }
  }
  if (event->type() == QEvent::ShortcutOverride) {
    // Return, Escape and Delete belong to the canvas while it has something
    // to do with them; otherwise the window's shortcuts take them.
    auto* key = static_cast<QKeyEvent*>(event);
    const InterfaceState& ui = store_.interface();
    bool ours = false;
    // Keys held with a modifier are left to the window's shortcuts.
    if (key->modifiers() == Qt::NoModifier) {
      switch (key->key()) {
      case Qt::Key_Escape: ours = drag_.movement() || ui.selectedConnection || ui.selectedCard; break;
      case Qt::Key_Return:
      case Qt::Key_Enter: ours = ui.selectedCard.has_value(); break;
      case Qt::Key_Space: ours = focusedButton().has_value(); break;
      case Qt::Key_Delete:
      case Qt::Key_Backspace: ours = ui.selectedConnection.has_value(); break;
      default: break;
      }
    }
    // Accepting a ShortcutOverride makes Qt deliver the key to keyPressEvent instead of firing a
    // shortcut. The conditions above therefore have to keep in step with the cases handled there.
    if (ours) {
      event->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

void WorkspaceCanvas::keyPressEvent(QKeyEvent* event) {
  const bool controlOrMeta = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
  // Comes before the modifier check, so the keyboard mode hears of Ctrl and Meta combinations too,
  // which the canvas then passes on.
  if (keyboard_.keyPressed(controlOrMeta)) update();
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
    QWidget::keyPressEvent(event);
    return;
  }
  const std::optional<ContentRef> selected = store_.interface().selectedCard;
  switch (event->key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
  case Qt::Key_Space:
    // Null when no card is selected, the canvas may not own the keyboard or the card isn't
    // displayed; the key then goes to the base class.
    if (const Card* card = selected && selectionCanOwnKeyboard() ? scene_.displayedCard(*selected) : nullptr) {
      // The button the keyboard is on takes Return and Space; the card
      // itself opens on Return.
      if (const std::optional<CardButton> button = focusedButton()) {
        pressButton(*card, *button);
        return;
      }
      if (event->key() != Qt::Key_Space) {
        openCard(*selected);
        return;
      }
    }
    break;
  case Qt::Key_Escape:
    // Each Escape undoes one layer and stops: first the drag, then the selected line, then the
    // card along with the keyboard focus.
    if (drag_.movement()) {
      // The card goes back at once; the rest of the gesture is ignored.
      drag_.cancel();
      placeControls();
      update();
      return;
    }
    if (store_.interface().selectedConnection) {
      store_.updateInterface([](InterfaceState& ui) { ui.selectedConnection.reset(); });
      return;
    }
    keyboardStop_.reset();
    if (selected) store_.selectCard(std::nullopt);
    clearFocus();
    return;
  case Qt::Key_Delete:
  case Qt::Key_Backspace:
    if (const std::optional<CanvasConnectionSelection> selection = store_.interface().selectedConnection) {
      // A line that isn't manual, or a read-only library, removes nothing, yet the key still
      // counts as used while a line is selected.
      if (selection->connection.isManual() && !store_.readOnly() && actions_.removeConnection)
        actions_.removeConnection(selection->connection);
      return;
    }
    break;
  default: break;
  }
  QWidget::keyPressEvent(event);
}

} // namespace velmora
