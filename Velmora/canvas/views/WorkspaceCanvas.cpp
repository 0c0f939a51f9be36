/*
 * Keeps one workspace's cards, their laid-out pictures and the control bars above them in step
 * with the store. refreshScene() does the main work: it reuses or makes a picture per available
 * card, measures them, updates scene_ and rebuilds displayedFaces_, which points into scene_ and
 * pictures_ and so has to follow any change to either. Library, reading and media-size changes
 * lead there; selection and camera changes need only refreshControls() and a repaint. Until
 * readingsPrepared_ is set no cards are built; showPrepared() then fills the scene and lets
 * firstAppearance() fit the camera.
 */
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
#include "Velmora/canvas/views/CanvasControlBars.h"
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
#include "core/foundation/NextTurn.h"
#include "core/model/Availability.h"
#include "core/model/ReadableText.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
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

// Warnings and above are on by default, so the information lines further down appear only when
// that level is switched on for the category.
Q_LOGGING_CATEGORY(canvasLog, "velmora.window", QtWarningMsg)

QString sourceName(const Collection& library, const ContentRef& ref) {
  // The general phrase serves both when the thought can't be found and when it has no title to
  // give.
  if (const Thought* holder = source(library, ref))
    if (std::optional<QString> title = generatedTitle(library, ContentRef::thought(holder->id))) return *title;
  return QStringLiteral("original thought");
}

// The titles of the link chips in `blocks` that point into the library.
void addLinkTitles(QHash<QString, QString>& titles, const std::vector<Block>& blocks, const Collection& library) {
  // The first title found for an address is kept and later mentions skip the lookup. Addresses
  // that lead to no writing in the library get no entry.
  const auto add = [&](const std::vector<TextMark>& marks) {
    for (const TextMark& mark : marks) {
      if (!mark.linkMention || titles.contains(mark.linkMention->url)) continue;
      if (std::optional<QString> title = LinkTargets::localWritingLinkTitle(library, mark.linkMention->url))
        titles.insert(mark.linkMention->url, *title);
    }
  };
  for (const Block& block : blocks) {
    add(block.marks);
    // Tables keep their marks cell by cell, apart from the block's own, so a link in a cell would
    // be missed without this walk.
    if (block.cellMarks)
      for (const auto& row : *block.cellMarks)
        for (const std::vector<TextMark>& cell : row) add(cell);
  }
}

// Decides what a card shows, by precedence. A thought shows the reading's focus passage if there
// is one, otherwise its overview. The status line then names the source for passages, else marks
// an overview, else says one is being prepared, else passes on a failure. A failure therefore
// shows only when there is nothing better to show.
CanvasCardFace faceOf(const Card& card, const Collection& library, const CanvasCardReading& reading) {
  CanvasCardFace face;
  face.ref = card.ref;
  face.kept = card.kept;
  face.suggested = card.suggested;
  face.title = CanvasCardPresentation::title(card.ref, library);
  face.preview = CanvasPreviewContent::of(card.ref, library);
  // Passage cards take neither a focus nor an overview from the reading, as they already are a
  // passage.
  if (card.ref.isThought()) {
    face.passage = reading.focus;
    if (!face.passage) face.overview = reading.overview;
  }
  addLinkTitles(face.linkTitles, face.preview.blocks, library);
  // The focus passage comes from the reading, not from the preview blocks, so its links are
  // gathered separately. Titles already found are kept.
  if (face.passage) addLinkTitles(face.linkTitles, {*face.passage}, library);
  if (card.ref.isBlock() || face.passage) {
    const QString name = sourceName(library, card.ref);
    // "In" marks a card that is itself a passage and "From" a thought shown through one of its
    // passages. A block in a thought titled Rivers reads: In “Rivers”.
    face.status = (card.ref.isBlock() ? QStringLiteral("In \u201C") : QStringLiteral("From \u201C")) + name +
                  QStringLiteral("\u201D");
    face.statusHelp = QStringLiteral("Passage from \u201C") + name +
                      QStringLiteral("\u201D. Open the thought to read it in context.");
  } else if (face.overview) {
    face.status = QStringLiteral("\u2726 Overview");
    face.statusHelp = QStringLiteral("Generated from this thought. Your original writing is unchanged.");
  } else if (reading.loading) {
    face.status = QStringLiteral("Preparing overview\u2026");
  } else if (reading.failure) {
    face.failure = reading.failure;
  }
  return face;
}

} // namespace

// The bars and timers are made before the signals that use them are connected, and the first
// refreshScene() comes last, because it touches the bars, the media, the shelf and the readings.
WorkspaceCanvas::WorkspaceCanvas(AppStore& store, QString workspaceID, Appearance appearance, CanvasSessions sessions,
                                 QWidget* parent)
    : QWidget(parent),
      store_(store),
      workspaceID_(std::move(workspaceID)),
      appearance_(appearance),
      sessions_(sessions) {
  installCanvasAccessibility();
  setObjectName(QStringLiteral("workspace-canvas"));
  setAccessibleName(QStringLiteral("Workspace canvas"));
  setFocusPolicy(Qt::StrongFocus);
  // Move events are wanted without a button held, which hovering depends on.
  setMouseTracking(true);
  // Qt no longer clears the background first, so painting has to cover the whole exposed area
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_AcceptTouchEvents);

  // A canvas never visited, holding 3 or more cards (available or not), is
  // fitted to its cards once, on its first appearance.
  if (const std::optional<Workspace> workspace = storedWorkspace())
    fitPending_ =
        !store_.viewports().presentation().visitedCanvases.contains(workspaceID_) && workspace->cards.size() >= 3;

  // The controls floating over the cards, each connected to what it does.
  const CanvasEmptyState empty = makeCanvasEmptyState(appearance_, this);
  emptyState_ = empty.widget;
  emptyNewThought_ = empty.newThought;
  emptyAdd_ = empty.add;
  // The handlers test for read-only themselves, beside the disabling in refreshControls(), and for
  // a callback, since setActions() comes after construction.
  connect(emptyNewThought_, &ControlButton::clicked, this, [this] {
    if (!store_.readOnly() && actions_.newThought) actions_.newThought(std::nullopt);
  });
  connect(emptyAdd_, &ControlButton::clicked, this, [this] {
    if (!store_.readOnly() && actions_.addContent) actions_.addContent(emptyAdd_);
  });

  const CanvasZoomBar zoom = makeCanvasZoomBar(appearance_, this);
  zoomBar_ = zoom.bar;
  zoomOut_ = zoom.zoomOut;
  zoomLabel_ = zoom.label;
  zoomIn_ = zoom.zoomIn;
  // Zooming out divides by the same 1.2 that zooming in multiplies by, so one step each way
  // returns to the start: 1.0, 1.2, 1.0. The view's centre stays in place.
  connect(zoomOut_, &ControlButton::clicked, this,
          [this] { moveCamera(CanvasCamera::zoomedAboutCentre(viewport(), viewport().zoom / 1.2)); });
  connect(zoomIn_, &ControlButton::clicked, this,
          [this] { moveCamera(CanvasCamera::zoomedAboutCentre(viewport(), viewport().zoom * 1.2)); });
  connect(zoomLabel_, &ControlButton::clicked, this,
          [this] { moveCamera(CanvasCamera::zoomedAboutCentre(viewport(), 1.0)); });
  connect(zoom.fit, &ControlButton::clicked, this,
          [this] { moveCamera(CanvasCamera::fitting(scene_.bounds(), size())); });

  const CanvasSelectionBar selection = makeCanvasSelectionBar(appearance_, this);
  selectionBar_ = selection.bar;
  selectionOpen_ = selection.open;
  selectionConnections_ = selection.connections;
  selectionDivider_ = selection.divider;
  selectionRemove_ = selection.remove;
  // The selection is read at the moment of the click, so the bar acts on the card selected then
  // and does nothing if there is none.
  connect(selectionOpen_, &ControlButton::clicked, this, [this] {
    if (const std::optional<ContentRef> card = store_.interface().selectedCard) openCard(*card);
  });
  connect(selectionConnections_, &ControlButton::clicked, this, [this] {
    if (const std::optional<ContentRef> card = store_.interface().selectedCard; card && actions_.manageConnections)
      actions_.manageConnections(*card, selectionConnections_);
  });
  connect(selectionRemove_, &ControlButton::clicked, this, [this] {
    if (const std::optional<ContentRef> card = store_.interface().selectedCard;
        card && !store_.readOnly() && actions_.removeCard)
      actions_.removeCard(*card);
  });

  const CanvasConnectionBar line = makeCanvasConnectionBar(appearance_, this);
  connectionBar_ = line.bar;
  connectionButton_ = line.button;
  // Goes through selectedConnection(), so a connection selected elsewhere but not drawn here is
  // left alone. The one callback receives both manual connections and written references.
  connect(connectionButton_, &ControlButton::clicked, this, [this] {
    if (const std::optional<CanvasConnectionSelection> selected = selectedConnection();
        selected && actions_.removeConnection)
      actions_.removeConnection(selected->connection);
  });

  // Discovery's failure, in the top trailing corner above the cards (it
  // follows discovery once the readings are prepared).
  suggestionStatus_ = new WorkspaceSuggestionStatus(appearance_, this);
  suggestionStatus_->hide();

  // A card's border eases out to its hover state in 0.12 s.
  hoverFade_ = new QVariantAnimation(this);
  hoverFade_->setStartValue(0.0);
  hoverFade_->setEndValue(1.0);
  hoverFade_->setDuration(120);
  hoverFade_->setEasingCurve(QEasingCurve::OutCubic);
  connect(hoverFade_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  // unhoveredCard_ is kept for as long as the fade runs and dropped at its end, with one more
  // repaint for the final state.
  connect(hoverFade_, &QVariantAnimation::finished, this, [this] {
    unhoveredCard_.reset();
    update();
  });

  // Starting a single-shot timer again restarts its wait, so this fires only after 150 ms without
  // another start. It then records the zoom reached and makes pictures for it.
  zoomSettled_ = new QTimer(this);
  zoomSettled_->setSingleShot(true);
  zoomSettled_->setInterval(150);
  connect(zoomSettled_, &QTimer::timeout, this, [this] {
    settledZoom_ = viewport().zoom;
    makeSettledPictures();
  });
  // A zero interval runs the work once the event loop is reached again, so pending input isn't
  // held up behind it.
  pictureWork_ = new QTimer(this);
  pictureWork_->setSingleShot(true);
  pictureWork_->setInterval(0);
  connect(pictureWork_, &QTimer::timeout, this, &WorkspaceCanvas::makeSettledPictures);
  pendingPictures_ = new QTimer(this);
  pendingPictures_->setSingleShot(true);
  pendingPictures_->setInterval(0);
  connect(pendingPictures_, &QTimer::timeout, this, &WorkspaceCanvas::makePendingPictures);

  for (auto signal : {&AppStore::selectionChanged, &AppStore::pagesChanged, &AppStore::readOnlyChanged})
    connect(&store_, signal, this, [this] {
      // These signals change what may be done and what is highlighted, not the cards' content, so
      // the scene isn't measured again.
      refreshControls();
      update();
    });
  connect(&store_, &AppStore::libraryChanged, this, [this] { refreshScene(); });
  // The readings of long cards: followed while the canvas shows, drawn as
  // they arrive.
  if (Intelligence* intelligence = sessions_.intelligence) {
    // Stays null without intelligence, and refreshScene() then uses an empty reading for each
    // card.
    readings_ = &intelligence->canvasReadings();
    readingTask_ = std::make_unique<CanvasReadingTask>(*readings_, store_.delays());
    // The cards show once the workspace's readings are prepared, so they
    // don't change under the reader as titles, passages and overviews come.
    if (const std::optional<Workspace> workspace = storedWorkspace())
      readingsPrepared_ = readings_->isPrepared(*workspace);
    // The counterpart of the check above: when the readings aren't ready yet, this call is what
    // brings the cards in.
    readingTask_->prepared = [this] { showPrepared(); };
    connect(readings_, &CanvasReadings::changed, this, [this] { refreshScene(); });
    // A change of settings may alter the reading request, which followReadings() builds anew.
    connect(intelligence, &Intelligence::changed, this, [this] { followReadings(); });
    explanations_ =
        std::make_unique<SuggestionPopoverHost>(store_, intelligence->suggestionDetails(), workspaceID_, appearance_);
  }
  connect(&store_, &AppStore::editorRequestsChanged, this, &WorkspaceCanvas::restoreKeyboard);
  // Embedded blocks show the editor's thumbnails of the library's
  // attachments; a card is drawn again as one arrives, and measured again
  // when it grew (a typeset equation).
  media_ = std::make_shared<CanvasCardMedia>();
  media_->clock = &store_.clock();
  media_->previews = &WritingPreviewCache::of(store_);
  // Attachments are looked for in the folder beside the library file. A store without a file has
  // no such folder, so no asset store is set.
  if (!store_.file().isEmpty())
    media_->assets = WritingAssetStore(QFileInfo(store_.file()).absoluteDir().filePath(QStringLiteral("Attachments")));
  // The callback holds a plain pointer to this canvas, while the pictures can outlive it on the
  // shelf. That is why the destructor clears it.
  media_->changed = [this](const CanvasCardPicture& card, bool resized) {
    // The card draws differently now: a new serial, so the kept frame draws
    // it again.
    const std::uint64_t serial = ++nextFaceSerial_;
    faceSerials_[&card] = serial;
    if (resized) {
      // Cards often grow together (their equations typeset in one batch):
      // the scene is measured again once for all of them.
      if (!sceneRefreshQueued_) {
        sceneRefreshQueued_ = true;
        onNextTurn(this, [this] {
          sceneRefreshQueued_ = false;
          refreshScene();
        });
      }
      // Nothing is lost by leaving here: refreshScene() copies the serial just stored into
      // displayedFaces_.
      return;
    }
    // With its size unchanged the card keeps its place, so changing the serial of its entry is
    // enough to have it drawn again.
    for (DrawnCard& drawn : displayedFaces_)
      if (drawn.face == &card) drawn.serial = serial;
    update();
  };
  // The handler looks at no particular asset; each picture is asked to prepare its media once
  // more.
  connect(&WritingAssetNotifier::of(store_), &WritingAssetNotifier::assetAvailable, this, [this] {
    for (const auto& [id, face] : pictures_) face->prepareMediaAgain();
  });
  shelf_ = &CanvasCardShelf::of(store_);
  // The request current when the canvas is made is the one that showed it.
  appliedFocusToken_ = store_.interface().editorFocusToken;
  // If the readings aren't prepared yet, showPrepared() makes this call instead.
  if (readingsPrepared_) followDiscovery();
  refreshScene();
}

// Connects on each call, so a second one would place the controls twice per change. The early
// return in showPrepared() guards against that.
void WorkspaceCanvas::followDiscovery() {
  if (WorkspaceDiscovery* discovery = sessions_.discovery) {
    suggestionStatus_->setDiscovery(discovery);
    connect(discovery, &WorkspaceDiscovery::changed, this, [this] { placeControls(); });
  }
}

// The flag comes first because refreshScene() builds no cards without it, and firstAppearance()
// comes last because it fits the camera to the scene just built. Later calls return at once.
void WorkspaceCanvas::showPrepared() {
  if (readingsPrepared_) return;
  readingsPrepared_ = true;
  followDiscovery();
  refreshScene();
  firstAppearance();
}

WorkspaceCanvas::~WorkspaceCanvas() {
  // A drag never outlives its canvas; nothing is committed.
  drag_.reset();
  // The laid-out cards serve the next canvas showing the same writing; they
  // no longer tell this one of thumbnails arriving.
  media_->changed = nullptr;
  if (shelf_) {
    std::vector<std::unique_ptr<CanvasCardPicture>> cards;
    cards.reserve(pictures_.size());
    // Ownership passes to the shelf and leaves null pointers in pictures_, so the map must not be
    // read after this loop.
    for (auto& [id, face] : pictures_) cards.push_back(std::move(face));
    shelf_->put(std::move(cards));
  }
}

QString WorkspaceCanvas::cardLabel(const ContentRef& ref) const {
  return displayName(store_.archive().collection, ref);
}

// Describes the card as it is shown at present: the passage or overview it displays comes from its
// picture's face, not from the store. A preview is told apart from a kept card in words, since a
// listener can't see the difference.
QString WorkspaceCanvas::cardDescription(const ContentRef& ref) const {
  QStringList parts;
  if (const CanvasCardFace* face = cardFace(ref)) {
    if (face->passage)
      parts << QStringLiteral("Showing a passage from the original thought");
    else if (face->overview)
      parts << QStringLiteral("Generated overview");
  }
  if (cardSelected(ref)) parts << QStringLiteral("Selected");
  const Card* card = scene_.displayedCard(ref);
  parts << (card && card->kept ? QStringLiteral("In workspace") : QStringLiteral("Preview, not added to workspace"));
  return parts.join(QStringLiteral(", "));
}

bool WorkspaceCanvas::cardSelected(const ContentRef& ref) const {
  return store_.interface().selectedCard == ref;
}

void WorkspaceCanvas::selectCardForAccessibility(const ContentRef& ref) {
  // An assistive tool may still hold a card that has since left the scene, so the card is looked
  // up before the selection changes.
  if (scene_.displayedCard(ref)) selectCardFromCanvas(ref);
}

void WorkspaceCanvas::openCardForAccessibility(const ContentRef& ref) {
  if (scene_.displayedCard(ref)) openCard(ref);
}

// The picture decides which buttons there are. A card that isn't displayed has none, so callers
// need no check of their own.
std::vector<CardButton> WorkspaceCanvas::cardButtons(const ContentRef& ref) const {
  const Card* card = scene_.displayedCard(ref);
  const CanvasCardPicture* face = card ? picture(*card) : nullptr;
  return face ? face->buttons() : std::vector<CardButton>();
}

void WorkspaceCanvas::pressCardButtonForAccessibility(const ContentRef& ref, CardButton button) {
  const Card* card = scene_.displayedCard(ref);
  const std::vector<CardButton> shown = cardButtons(ref);
  // Presses only a button the card shows now, as it may have gone since the caller last asked.
  if (!card || std::ranges::find(shown, button) == shown.end()) return;
  pressButton(*card, button);
}

// A remembered button counts only while its card is the selected one. If the keyboard was on a
// button of card A and card B is then selected, the answer is none, though keyboardStop_ still
// names A.
std::optional<CardButton> WorkspaceCanvas::focusedButton() const {
  const std::optional<ContentRef> selected = store_.interface().selectedCard;
  if (!keyboardStop_ || !keyboardStop_->button || !selected || selected->id() != keyboardStop_->card)
    return std::nullopt;
  // A button the card no longer shows (or that is disabled now) leaves the
  // keyboard on the card itself.
  const std::vector<CardButton> reachable =
      CanvasCardFocus::reachableButtons(cardButtons(*selected), store_.readOnly());
  if (std::ranges::find(reachable, *keyboardStop_->button) == reachable.end()) return std::nullopt;
  return keyboardStop_->button;
}

bool WorkspaceCanvas::readOnly() const {
  return store_.readOnly();
}

void WorkspaceCanvas::setIncreasedContrast(bool on) {
  // Remembered as well as applied, because refreshScene() hands it to pictures made or taken from
  // the shelf later.
  increasedContrast_ = on;
  for (FloatingControlBar* bar : {zoomBar_, selectionBar_, connectionBar_}) bar->setIncreasedContrast(on);
  for (const auto& [id, face] : pictures_) face->setIncreasedContrast(on);
  update();
}

void WorkspaceCanvas::setEquations(WritingEquationRenderer* equations) {
  if (media_->equations == equations) return;
  // A new value: the cards made from now on and those laid out already take it.
  auto media = std::make_shared<CanvasCardMedia>(*media_);
  media->equations = equations;
  media_ = std::move(media);
  for (const auto& [id, face] : pictures_) face->setMedia(media_);
  // Equations set by another renderer may come out at another size, so the cards are measured
  // again.
  refreshScene();
}

bool WorkspaceCanvas::hoverFading() const {
  return hoverFade_->state() == QAbstractAnimation::Running;
}

// Tab follows the order in which the scene lists its displayed cards, each with the buttons that
// can be used at present; a read-only library may leave fewer.
std::vector<CanvasFocusCard> WorkspaceCanvas::focusCards() const {
  std::vector<CanvasFocusCard> cards;
  for (const Card& card : scene_.displayed())
    cards.push_back({card.id(), CanvasCardFocus::reachableButtons(cardButtons(card.ref), store_.readOnly())});
  return cards;
}

void WorkspaceCanvas::moveKeyboard(const CanvasFocusStop& stop) {
  const Card* card = nullptr;
  for (const Card& displayed : scene_.displayed())
    if (displayed.id() == stop.card) card = &displayed;
  // A stop on a card that is no longer displayed is ignored, and the earlier stop stays.
  if (!card) return;
  // Set before the card is selected, so that handlers run by the selection change already find the
  // new stop.
  keyboardStop_ = stop;
  // The keyboard moving onto a card, or onto one of its buttons, selects it.
  if (store_.interface().selectedCard != card->ref) store_.selectCard(card->ref);
  notifyCanvasFocus(this, card->ref, stop.button);
  update();
}

bool WorkspaceCanvas::focusNextPrevChild(bool next) {
  // Only the canvas's own Tab walks the cards; its bars' buttons move on as
  // usual.
  if (!hasFocus()) return QWidget::focusNextPrevChild(next);
  keyboard_.keyPressed(false);
  std::optional<CanvasFocusStop> current = keyboardStop_;
  const std::optional<ContentRef> selected = store_.interface().selectedCard;
  // A selection made by other means, such as the pointer, wins over the remembered stop, so Tab
  // goes on from the card the user sees selected.
  if (selected && (!current || current->card != selected->id()))
    current = CanvasFocusStop{selected->id(), std::nullopt};
  // When the button has gone or is disabled, the walk goes on from its card instead of from a
  // place that isn't in the list.
  if (current && current->button && !focusedButton()) current->button.reset();
  if (const std::optional<CanvasFocusStop> stop = CanvasCardFocus::step(focusCards(), current, next)) {
    moveKeyboard(*stop);
    return true;
  }
  // Past either end there is no further stop. The stop is forgotten and Qt moves the focus to the
  // next or previous widget.
  keyboardStop_.reset();
  update();
  return QWidget::focusNextPrevChild(next);
}

void WorkspaceCanvas::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  const Qt::FocusReason reason = event->reason();
  // Focus gained by a click or from code leaves the keyboard's place as it was.
  if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) return;
  // Tabbing in lands on the selected card, else on the first card (or, going
  // back, the last card's last button).
  if (keyboard_.keyPressed(false)) update();
  const std::optional<ContentRef> selected = store_.interface().selectedCard;
  // The selected card is taken in both directions, so Shift+Tab also lands on the card itself and
  // not on its last button.
  if (selected && scene_.displayedCard(*selected)) {
    moveKeyboard({selected->id(), std::nullopt});
    return;
  }
  if (const std::optional<CanvasFocusStop> stop =
          CanvasCardFocus::step(focusCards(), std::nullopt, reason == Qt::TabFocusReason))
    moveKeyboard(*stop);
}

std::optional<Workspace> WorkspaceCanvas::storedWorkspace() const {
  const Workspace* workspace = store_.archive().collection.workspaces.find(workspaceID_);
  // A trashed workspace counts as missing. The caller gets a copy, which stays valid if the
  // collection changes afterwards.
  if (!workspace || workspace->trashed) return std::nullopt;
  return *workspace;
}

bool WorkspaceCanvas::showsThisWorkspace() const {
  const AppSession& session = store_.archive().session;
  return session.onCanvas && session.workspaceID == workspaceID_;
}

// The live camera comes first, then the one the store gives for the workspace, then a default view
// when the workspace is gone or trashed.
CanvasViewport WorkspaceCanvas::viewport() const {
  if (std::optional<CanvasViewport> live = store_.viewports().canvasViewport(workspaceID_)) return *live;
  if (const std::optional<Workspace> workspace = storedWorkspace()) return store_.viewports().canvasCamera(*workspace);
  return {};
}

QPointF WorkspaceCanvas::toCanvas(QPointF viewPoint) const {
  return CanvasCamera::canvasPoint(viewport(), size(), viewPoint);
}

// In view coordinates, with any drag under way included, so a bar placed from it follows the card
// being dragged. Null when the card isn't displayed, which placeControls() takes as nothing to
// show.
QRectF WorkspaceCanvas::cardViewRect(const ContentRef& ref) const {
  const Card* card = scene_.displayedCard(ref);
  if (!card) return {};
  return cameraTransform(viewport(), size()).mapRect(scene_.cardRect(*card, drag_.translation(ref)));
}

const CanvasCardFace* WorkspaceCanvas::cardFace(const ContentRef& ref) const {
  const Card* card = scene_.displayedCard(ref);
  const CanvasCardPicture* face = card ? picture(*card) : nullptr;
  return face ? &face->face() : nullptr;
}

std::optional<QRectF> WorkspaceCanvas::cardButtonViewRect(const ContentRef& ref, CardButton button) const {
  const Card* card = scene_.displayedCard(ref);
  const CanvasCardPicture* face = card ? picture(*card) : nullptr;
  const std::optional<QRectF> local = face ? face->buttonRect(button) : std::nullopt;
  if (!local) return std::nullopt;
  const QRectF cardRect = scene_.cardRect(*card, drag_.translation(ref));
  // The picture gives button places relative to its card. A button at (10, 8) on a card at (100,
  // 50) is at (110, 58) on the canvas, and the camera then turns that into view coordinates.
  return cameraTransform(viewport(), size()).mapRect(local->translated(cardRect.topLeft()));
}

std::vector<CanvasCardText> WorkspaceCanvas::cardTexts(const ContentRef& ref) const {
  const Card* card = scene_.displayedCard(ref);
  const CanvasCardPicture* face = card ? picture(*card) : nullptr;
  return face ? face->texts() : std::vector<CanvasCardText>();
}

std::optional<QRectF> WorkspaceCanvas::cardTextViewRect(const ContentRef& ref, CanvasCardText::Kind kind) const {
  const Card* card = scene_.displayedCard(ref);
  if (!card) return std::nullopt;
  // The first text of the kind is the one measured; a kind the card doesn't show gives no
  // rectangle.
  for (const CanvasCardText& text : cardTexts(ref))
    if (text.kind == kind) {
      const QRectF cardRect = scene_.cardRect(*card, drag_.translation(ref));
      return cameraTransform(viewport(), size()).mapRect(text.rect.translated(cardRect.topLeft()));
    }
  return std::nullopt;
}

const CanvasCardPicture* WorkspaceCanvas::picture(const Card& card) const {
  const auto found = pictures_.find(card.id());
  return found == pictures_.end() ? nullptr : found->second.get();
}

// Rebuilds the cards in new maps and swaps them in at the end, so pictures left out are freed
// together. The aim throughout is to keep a laid-out picture whenever its face is unchanged, as
// only a new one needs laying out.
void WorkspaceCanvas::refreshScene() {
  const std::optional<Workspace> workspace = storedWorkspace();
  // With the workspace gone or trashed, the last scene stays as it was.
  if (!workspace) return;
  // Until the readings are prepared only the canvas colour shows.
  if (!readingsPrepared_) {
    // The readings must be followed even now, because it is their being prepared that ends this
    // state.
    refreshControls();
    followReadings();
    update();
    return;
  }
  const Collection& library = store_.archive().collection;
  // Faces change only with their content; a card is measured again only then.
  // Compared by their shared trees, the same writing costs nothing to tell.
  const bool sameWriting = !pictures_.empty() && library.thoughts == facedThoughts_ && library.blocks == facedBlocks_ &&
                           library.trashBlocks == facedTrash_;
  // Stored only after the comparison above; the other way round, it would find the writing
  // unchanged each time.
  facedThoughts_ = library.thoughts;
  facedBlocks_ = library.blocks;
  facedTrash_ = library.trashBlocks;
  std::map<QString, std::unique_ptr<CanvasCardPicture>> pictures;
  std::map<QString, CanvasCardReading> readings;
  MeasuredCards measured;
  // Asked for all the cards at once: the readings check their batch once.
  const std::vector<CanvasCardReading> cardReadings =
      readings_ ? readings_->readings(*workspace) : std::vector<CanvasCardReading>();
  // The readings are matched to the cards by position, including cards skipped below, so the index
  // has to run over the stored list and not over the pictures made.
  for (std::size_t index = 0; index < workspace->cards.size(); ++index) {
    const Card& card = workspace->cards[index];
    const QString id = card.id();
    // The first card with an id wins and repeats are skipped, as are cards whose writing isn't
    // available.
    if (pictures.contains(id) || !isAvailable(library, card.ref)) continue;
    CanvasCardReading reading = readings_ ? cardReadings[index] : CanvasCardReading();
    // Done before the comparison below, so that switching a card between passage and overview
    // counts as a changed reading and gives it a new face.
    if (preferOverview_.contains(id)) reading.focus.reset();
    const auto shown = shownReadings_.find(id);
    // A card with no remembered reading is compared with an empty one, so having had nothing and
    // still having nothing counts as the same.
    const bool sameReading = shown != shownReadings_.end() ? shown->second == reading : reading == CanvasCardReading();
    readings.emplace(id, reading);
    auto kept = pictures_.find(id);
    // The cheap test: when writing, reading and card flags are unchanged, the face isn't even
    // built.
    if (kept != pictures_.end() && sameWriting && sameReading && kept->second->face().kept == card.kept &&
        kept->second->face().suggested == card.suggested) {
      // Leaves a null pointer in pictures_, so picture() must not be asked again before the new
      // map is in place.
      pictures.emplace(id, std::move(kept->second));
    } else {
      // Some writing changed, though perhaps not this card's. After an edit to one thought among
      // 20 cards, each face is built and compared, but the cards whose faces come out equal keep
      // their pictures. Only a differing face goes on to the shelf, and only one not found there
      // is laid out from scratch.
      CanvasCardFace face = faceOf(card, library, reading);
      if (kept != pictures_.end() && kept->second->face() == face)
        pictures.emplace(id, std::move(kept->second));
      else if (std::unique_ptr<CanvasCardPicture> shelved = shelf_ ? shelf_->take(face, appearance_) : nullptr)
        pictures.emplace(id, std::move(shelved));
      else
        pictures.emplace(id, std::make_unique<CanvasCardPicture>(std::move(face), appearance_));
      // A picture from the shelf may still hold the media of the canvas it came from, so this
      // one's are set each time.
      pictures.at(id)->setMedia(media_);
      pictures.at(id)->setIncreasedContrast(increasedContrast_);
    }
    // Reused pictures are asked for their size too, since an arrived thumbnail or equation may
    // have changed it.
    measured.insert(id, pictures.at(id)->size());
  }
  // A face made now draws differently from the one its card had.
  std::unordered_map<const CanvasCardPicture*, std::uint64_t> serials;
  // Kept pictures keep their serial and new ones get the next. The replaced pictures are still
  // alive in pictures_ here, so a new one can't have an old one's address and take over its
  // serial.
  for (const auto& [id, face] : pictures) {
    const auto serial = faceSerials_.find(face.get());
    serials.emplace(face.get(), serial != faceSerials_.end() ? serial->second : ++nextFaceSerial_);
  }
  faceSerials_ = std::move(serials);
  // A face that went takes its blank with it: its card is drawn anew.
  std::erase_if(blankInFrame_, [this](const CanvasCardPicture* face) { return !faceSerials_.contains(face); });
  pictures_ = std::move(pictures);
  shownReadings_ = std::move(readings);
  // Compared before scene_.update(), which takes over the new sizes; afterwards there would be no
  // difference to find.
  if (measured != scene_.measured())
    if (sessions_.measurements) sessions_.measurements->remember(workspaceID_, measured);
  scene_.update(*workspace, library, measured);
  // The old entries point at cards and pictures just replaced, so the list is rebuilt before
  // anything draws from it.
  displayedFaces_.clear();
  displayedFaces_.reserve(scene_.displayed().size());
  for (const Card& card : scene_.displayed()) {
    const CanvasCardPicture* face = picture(card);
    // A displayed card without a picture gets serial 0.
    const auto serial = face ? faceSerials_.find(face) : faceSerials_.end();
    displayedFaces_.push_back({&card, face, serial != faceSerials_.end() ? serial->second : 0,
                               CanvasLayout::size(card, scene_.measured()), qHash(card.ref)});
  }
  // The lines may have moved with their cards.
  lineItems_.clear();
  // A card that left takes its drag with it.
  if (drag_.movement() && !scene_.displayedCard(drag_.movement()->ref)) drag_.reset();
  // Comes after the scene and the drag are settled, since the bars are placed by the selected
  // card's current rectangle.
  refreshControls();
  followReadings();
  update();
}

void WorkspaceCanvas::setActions(CanvasActions actions) {
  actions_ = std::move(actions);
  // The new actions bring their own way of finding the open popover's anchor, so the buttons are
  // marked again.
  popoversChanged();
}

// The button an open popover belongs to is drawn as selected. With no popover open the anchor is
// null and neither is marked.
void WorkspaceCanvas::popoversChanged() {
  const QWidget* anchor = actions_.popoverAnchor ? actions_.popoverAnchor() : nullptr;
  emptyAdd_->setSelected(anchor && anchor == emptyAdd_);
  selectionConnections_->setSelected(anchor && anchor == selectionConnections_);
}

// Readings are followed only while the canvas is visible and its workspace exists; otherwise the
// work is cancelled. It can be called whenever one of these may have changed.
void WorkspaceCanvas::followReadings() {
  if (!readingTask_) return;
  const std::optional<Workspace> workspace = storedWorkspace();
  if (!workspace || !isVisible()) {
    readingTask_->cancel();
    return;
  }
  // sessions_.intelligence can't be null here, as the task is made only when there is one.
  readingTask_->follow(
      CanvasReadingRequest::of(*workspace, store_.revisions().canvasWriting, sessions_.intelligence->configured()));
}

void WorkspaceCanvas::refreshControls() {
  const bool readOnly = store_.readOnly();
  // Waits for the readings, since the scene is empty until then and a full workspace would briefly
  // be announced as an empty one.
  emptyState_->setVisible(readingsPrepared_ && scene_.displayed().empty());
  zoomBar_->setVisible(readingsPrepared_);
  emptyNewThought_->setEnabled(!readOnly);
  emptyAdd_->setEnabled(!readOnly);
  const double zoom = viewport().zoom;
  zoomLabel_->setText(CanvasCamera::zoomLabel(zoom));
  zoomLabel_->setAccessibleDescription(QString::number(CanvasCamera::zoomPercent(zoom)) + QStringLiteral(" percent"));
  // At either limit of the zoom the button in that direction is disabled, while the other one
  // stays usable.
  zoomOut_->setEnabled(zoom > CanvasViewport::kMinimumZoom);
  zoomIn_->setEnabled(zoom < CanvasViewport::kMaximumZoom);

  const std::optional<ContentRef> selected = store_.interface().selectedCard;
  const Card* card = selected ? scene_.displayedCard(*selected) : nullptr;
  // A preview has nothing to remove, so the button and its divider show for kept cards alone. A
  // read-only library leaves the button in view but disabled.
  selectionDivider_->setVisible(card && card->kept);
  selectionRemove_->setVisible(card && card->kept);
  selectionRemove_->setEnabled(!readOnly);

  // With no connection selected the button keeps its old icon and name, which nobody sees because
  // placeControls() hides its bar.
  if (const std::optional<CanvasConnectionSelection> selection = selectedConnection()) {
    const bool manual = selection->connection.isManual();
    connectionButton_->setIcon(
        canvasGlyph(manual ? CanvasGlyph::scissors : CanvasGlyph::magnifier, canvasInk(appearance_, 0.85)));
    connectionButton_->setToolTip(manual ? QStringLiteral("Remove connection everywhere… · Delete")
                                         : QStringLiteral("Show the reference in your writing"));
    const Collection& library = store_.archive().collection;
    const QString name = displayName(library, selection->connection.a) + QStringLiteral(" and ") +
                         displayName(library, selection->connection.b);
    connectionButton_->setAccessibleName(
        (manual ? QStringLiteral("Remove connection between ") : QStringLiteral("Show written reference between ")) +
        name);
    // Read-only blocks removing a manual connection but not showing a written reference. Both wait
    // while search or settings are open.
    connectionButton_->setEnabled(!(manual && readOnly) && !store_.interface().showSearch &&
                                  !store_.interface().showSettings);
  }
  // Comes last because the texts and visibility set above change the bars' sizes, which the
  // placing measures.
  placeControls();
}

// Gives back the store's selection, with its anchor, but only when this scene draws the line. A
// connection between cards not shown here would otherwise get a button with no line beneath it.
std::optional<CanvasConnectionSelection> WorkspaceCanvas::selectedConnection() const {
  const std::optional<CanvasConnectionSelection>& selection = store_.interface().selectedConnection;
  if (!selection) return std::nullopt;
  // Only a line drawn here has a button here.
  for (const CanvasConnectionEdge& edge : scene_.edges())
    if (edge.connection.id() == selection->connection.id()) return selection;
  return std::nullopt;
}

// Positions the bars from current sizes, the camera and the selection, and sets their stacking
// order. Each bar is adjusted to its content before its width is used, or it would be placed by
// its former size.
void WorkspaceCanvas::placeControls() {
  const QSizeF view = size();
  emptyState_->adjustSize();
  emptyState_->move((width() - emptyState_->width()) / 2, (height() - emptyState_->height()) / 2);

  zoomBar_->adjustSize();
  // Keeps 22 from the right and bottom edges: in a view 1000 wide, a bar of 160 starts at 1000 -
  // 22 - 160 = 818.
  zoomBar_->move(width() - 22 - zoomBar_->width(), height() - 22 - zoomBar_->height());
  if (suggestionStatus_->isVisible()) {
    suggestionStatus_->adjustSize();
    suggestionStatus_->move(width() - 12 - suggestionStatus_->width(), 12);
  }

  // The selected card's toolbar shows while any of the card is on screen.
  const std::optional<ContentRef> selected = store_.interface().selectedCard;
  const QRectF card = selected ? cardViewRect(*selected) : QRectF();
  // No selection and a card that isn't displayed both give a null rectangle, so the toolbar hides
  // in either case.
  const bool cardShown = !card.isNull() && card.intersects(QRectF(QPointF(), view));
  selectionBar_->setVisible(cardShown);
  if (cardShown) {
    selectionBar_->adjustSize();
    const QRectF frame = CanvasControlPlacement::toolbarFrame(card, selectionBar_->size(), view);
    selectionBar_->move(frame.topLeft().toPoint());
    selectionBar_->raise();
    // Where a person finds the card's "Manage connections", said when it
    // moves ("velmora.window.info=true").
    const QPoint centre = selectionConnections_->mapTo(window(), selectionConnections_->rect().center());
    const QString said = QStringLiteral("canvas button manage-connections at %1,%2").arg(centre.x()).arg(centre.y());
    // Placing happens on each camera step, so the line is written only when the position has
    // changed.
    if (said != saidConnectionsPlace_) {
      saidConnectionsPlace_ = said;
      qCInfo(canvasLog, "%s in the window", qUtf8Printable(said));
    }
  }

  std::optional<QPointF> buttonCentre;
  if (const std::optional<CanvasConnectionSelection> selection = selectedConnection()) {
    QPointF anchor;
    // The anchor is a point on the canvas. Without one the middle of the line serves: from (0, 0)
    // to (200, 100) that is (100, 50). Either is then turned into view coordinates, so the button
    // moves with the camera.
    if (selection->anchor) {
      anchor = *selection->anchor;
    } else {
      for (const CanvasConnectionEdge& edge : scene_.edges())
        if (edge.connection.id() == selection->connection.id()) anchor = (edge.start + edge.end) / 2;
    }
    buttonCentre =
        CanvasControlPlacement::connectionButtonCentre(CanvasCamera::viewPoint(viewport(), view, anchor), view);
  }
  connectionBar_->setVisible(buttonCentre.has_value());
  if (buttonCentre) {
    connectionBar_->adjustSize();
    // The placement gives a centre, while move() wants the top-left corner, hence the half size
    // taken off.
    connectionBar_->move((*buttonCentre - QPointF(connectionBar_->width(), connectionBar_->height()) / 2).toPoint());
    connectionBar_->raise();
  }
  // The status and the zoom bar float over the cards and their bars: a
  // card's toolbar kept inside the canvas may reach under them.
  if (suggestionStatus_->isVisible()) suggestionStatus_->raise();
  zoomBar_->raise();
}

// Both the session and the open workspace must name this canvas, a card must be selected, and no
// search, settings, trash, browser or task view may be showing. Otherwise taking the focus would
// draw the keyboard away from what the user is looking at.
bool WorkspaceCanvas::selectionCanOwnKeyboard() const {
  const InterfaceState& ui = store_.interface();
  const std::optional<Workspace> workspace = store_.workspace();
  return showsThisWorkspace() && workspace && workspace->id == workspaceID_ && ui.selectedCard && !ui.showSearch &&
         !ui.showSettings && !ui.showTrash && !ui.browserDestination && !ui.browsingTasks;
}

void WorkspaceCanvas::restoreKeyboard() {
  const QString token = store_.interface().editorFocusToken;
  // A request is taken once. A hidden canvas returns before noting the token, so the request still
  // counts as new if the signal comes again while it is visible.
  if (token == appliedFocusToken_ || !isVisible()) return;
  appliedFocusToken_ = token;
  // On the next turn, when whatever asked has finished; the request is
  // dropped if the canvas or its selection can no longer take the keyboard.
  onNextTurn(this, [this, token] {
    // If another request has come in the meantime the tokens differ and this one gives way to it.
    if (store_.interface().editorFocusToken == token && selectionCanOwnKeyboard()) setFocus(Qt::OtherFocusReason);
  });
}

void WorkspaceCanvas::markVisited() {
  // insert() reports whether the id was new, so a save is scheduled on the first visit and not on
  // later ones.
  if (store_.viewports().presentation().visitedCanvases.insert(workspaceID_).second) store_.saving().schedule();
}

// Called on showing, on resizing and once the readings are prepared, since either the size or the
// readings may come last. Whichever call finds both ready does the work, and appeared_ stops the
// rest.
void WorkspaceCanvas::firstAppearance() {
  if (appeared_ || !readingsPrepared_ || width() <= 0 || height() <= 0) return;
  appeared_ = true;
  if (fitPending_) {
    fitPending_ = false;
    // Only a camera nothing has moved yet is fitted.
    if (viewport() == CanvasViewport{} && !scene_.displayed().empty())
      moveCamera(CanvasCamera::fitting(scene_.bounds(), size()));
  }
  // Marked whether or not the camera was fitted, so a canvas made later for this workspace doesn't
  // fit it again.
  markVisited();
  // Its cards are where a person sees them from now on (tests of the real
  // program click beside them).
  qCInfo(canvasLog, "canvas shows %d cards", static_cast<int>(scene_.displayed().size()));
}

// The store holds the camera, so it is changed there first; the zoom label and the bars are then
// worked out from the new value.
void WorkspaceCanvas::moveCamera(const CanvasViewport& target) {
  store_.moveCanvasCamera(workspaceID_, target);
  refreshControls();
  update();
}

void WorkspaceCanvas::magnify(double factor, QPointF viewPoint) {
  // The point is first expressed relative to the view's centre, which is the form magnified()
  // takes, and not as a distance from the top-left corner.
  moveCamera(CanvasCamera::magnified(viewport(), factor, CanvasCamera::centred(size(), viewPoint)));
}

void WorkspaceCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The canvas fills the working surface's rounded rectangle.
  QPainterPath surface;
  surface.addRoundedRect(QRectF(rect()), 18, 18);
  // The mask cuts off both drawing and pointer input outside the rounded corners. A canvas that is
  // a window of its own is left rectangular.
  if (!isWindow()) setMask(QRegion(surface.toFillPolygon().toPolygon()));
  firstAppearance();
  // Needed even when the first appearance is long past, as the bars are placed from the view's
  // edges.
  placeControls();
}

void WorkspaceCanvas::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  firstAppearance();
  placeControls();
  // isVisible() is already true by now, so this starts the readings that hideEvent() cancelled.
  followReadings();
}

void WorkspaceCanvas::hideEvent(QHideEvent* event) {
  // A drag in progress ends with the canvas going away, committing nothing.
  drag_.reset();
  cardPress_.reset();
  // Work for a canvas out of sight is stopped; showEvent() takes it up again through
  // followReadings().
  if (readingTask_) readingTask_->cancel();
  // The explanations are shown by a separate host, so they are closed here and not left standing
  // over whatever replaces the canvas.
  if (explanations_) explanations_->close();
  QWidget::hideEvent(event);
}

} // namespace velmora
