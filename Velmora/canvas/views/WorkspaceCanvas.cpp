#include "Velmora/intelligence/WorkspaceDiscovery.h"
#include "Velmora/canvas/views/WorkspaceSuggestionControls.h"
#include "Velmora/canvas/views/WorkspaceCanvas.h"
#include "Velmora/canvas/views/WorkspaceCanvasBasics.h"

#include "Velmora/control-look/PlainLabel.h"

#include "Velmora/canvas/scene/CanvasCamera.h"
#include "Velmora/canvas/scene/CanvasMeasurements.h"
#include "Velmora/canvas/CanvasCardMenu.h"
#include "Velmora/canvas/CanvasCardPresentation.h"
#include "Velmora/canvas/CanvasControlPlacement.h"
#include "Velmora/control-look/ControlSurface.h"
#include "Velmora/canvas/views/CanvasAccessibility.h"
#include "Velmora/canvas/views/CanvasCardShelf.h"
#include "Velmora/canvas/views/CanvasGlyphs.h"
#include "Velmora/shell/controls/ShellSymbols.h"
#include "Velmora/shell/controls/ControlButton.h"
#include "Velmora/shell/controls/FloatingControlBar.h"
#include "Velmora/intelligence/views/SuggestionPopoverHost.h"
#include "Velmora/intelligence/CanvasReadingTask.h"
#include "Velmora/intelligence/CanvasReadings.h"
#include "Velmora/intelligence/Intelligence.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/LinkTargets.h"
#include "Velmora/store/WritingAssetNotifier.h"
#include "Velmora/blocks/WritingPreviewCache.h"
#include "Velmora/canvas/scene/CanvasCardOpening.h"
#include "Velmora/store/CanvasCards.h"
#include "Velmora/store/CanvasSuggestions.h"
#include "Velmora/shell/controls/MenuTrace.h"
#include "Velmora/store/ManualConnections.h"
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
#include <QVariantAnimation>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace velmora {

namespace {

// A card moves once the pointer has gone this far from its press.
constexpr double kCardDragDistance = 5;

QString sourceName(const Collection& library, const ContentRef& ref) {
  if (const Thought* holder = source(library, ref))
    if (std::optional<QString> title = generatedTitle(library, ContentRef::thought(holder->id))) return *title;
  return QStringLiteral("original thought");
}

// The titles of the link chips in `blocks` that point into the library.
void addLinkTitles(QHash<QString, QString>& titles, const std::vector<Block>& blocks, const Collection& library) {
  const auto add = [&](const std::vector<TextMark>& marks) {
    for (const TextMark& mark : marks) {
      if (!mark.linkMention || titles.contains(mark.linkMention->url)) continue;
      if (std::optional<QString> title = LinkTargets::localWritingLinkTitle(library, mark.linkMention->url))
        titles.insert(mark.linkMention->url, *title);
    }
  };
  for (const Block& block : blocks) {
    add(block.marks);
    if (block.cellMarks)
      for (const auto& row : *block.cellMarks)
        for (const std::vector<TextMark>& cell : row) add(cell);
  }
}

CanvasCardFace faceOf(const Card& card, const Collection& library, const CanvasCardReading& reading) {
  CanvasCardFace face;
  face.ref = card.ref;
  face.kept = card.kept;
  face.suggested = card.suggested;
  face.title = CanvasCardPresentation::title(card.ref, library);
  face.preview = CanvasPreviewContent::of(card.ref, library);
  if (card.ref.isThought()) {
    face.passage = reading.focus;
    if (!face.passage) face.overview = reading.overview;
  }
  addLinkTitles(face.linkTitles, face.preview.blocks, library);
  if (face.passage) addLinkTitles(face.linkTitles, {*face.passage}, library);
  if (card.ref.isBlock() || face.passage) {
    const QString name = sourceName(library, card.ref);
    face.status = (card.ref.isBlock() ? QStringLiteral("In \u201C") : QStringLiteral("From \u201C")) + name +
                  QStringLiteral("\u201D");
    face.statusHelp =
        QStringLiteral("Passage from \u201C") + name + QStringLiteral("\u201D. Open the thought to read it in context.");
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

QWidget* barDivider(Appearance appearance, QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedSize(5, 14);
  line->setAutoFillBackground(false);
  line->setObjectName(QStringLiteral("canvas-divider"));
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, canvasInk(appearance, 0.15));
  line->setPalette(palette);
  return line;
}

} // namespace

WorkspaceCanvas::WorkspaceCanvas(AppStore& store, QString workspaceID, Appearance appearance,
                                 CanvasSessions sessions, QWidget* parent)
    : QWidget(parent), store_(store), workspaceID_(std::move(workspaceID)), appearance_(appearance),
      sessions_(sessions) {
  installCanvasAccessibility();
  setObjectName(QStringLiteral("workspace-canvas"));
  setAccessibleName(QStringLiteral("Workspace canvas"));
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_AcceptTouchEvents);

  // A canvas never visited, holding 3 or more cards (available or not), is
  // fitted to its cards once, on its first appearance.
  if (const std::optional<Workspace> workspace = storedWorkspace())
    fitPending_ = !store_.viewports().presentation().visitedCanvases.contains(workspaceID_) &&
                  workspace->cards.size() >= 3;

  // The empty state.
  emptyState_ = new QWidget(this);
  emptyState_->setObjectName(QStringLiteral("canvas-empty-state"));
  auto* column = new QVBoxLayout(emptyState_);
  column->setSpacing(12);
  column->addWidget(plainTextLabel(QStringLiteral("Room to think"), 20, QFont::Medium, canvasInk(appearance_, 0.85),
                                    emptyState_),
                    0, Qt::AlignHCenter);
  column->addWidget(plainTextLabel(QStringLiteral("Start a thought or bring in writing from your library."), 12,
                                    QFont::Normal, canvasInk(appearance_, 0.55), emptyState_),
                    0, Qt::AlignHCenter);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  emptyNewThought_ =
      ControlButton::toolbarAction(QStringLiteral("New thought"), ControlEmphasis::primary, false, emptyState_);
  emptyNewThought_->setToolTip(QStringLiteral("Create a thought in this workspace and open it in the editor"));
  emptyAdd_ =
      ControlButton::toolbarAction(QStringLiteral("Add to workspace…"), ControlEmphasis::secondary, false, emptyState_);
  for (ControlButton* button : {emptyNewThought_, emptyAdd_}) {
    button->setAppearance(appearance_);
    buttons->addWidget(button);
  }
  column->addLayout(buttons);
  connect(emptyNewThought_, &ControlButton::clicked, this, [this] {
    if (!store_.readOnly() && actions_.newThought) actions_.newThought(std::nullopt);
  });
  connect(emptyAdd_, &ControlButton::clicked, this, [this] {
    if (!store_.readOnly() && actions_.addContent) actions_.addContent(emptyAdd_);
  });

  // The zoom bar, bottom right.
  const QColor glyphInk = canvasInk(appearance_, 0.8);
  zoomBar_ = new FloatingControlBar(appearance_, this);
  zoomBar_->setObjectName(QStringLiteral("canvas-zoom-bar"));
  zoomBar_->setAccessibleName(QStringLiteral("Canvas view"));
  zoomBar_->setToolTip(QStringLiteral("Scroll or drag to pan · Pinch to zoom"));
  zoomBar_->row()->setSpacing(4);
  zoomOut_ = ControlButton::quiet(canvasGlyph(CanvasGlyph::minus, glyphInk), QStringLiteral("Zoom out"), zoomBar_);
  zoomLabel_ = new ControlButton(ControlButton::Style{}, zoomBar_);
  zoomLabel_->setFixedSize(46, 32);
  zoomLabel_->setToolTip(QStringLiteral("Reset zoom to 100%"));
  zoomLabel_->setAccessibleName(QStringLiteral("Reset zoom"));
  QFont mono = zoomLabel_->font();
  mono.setPixelSize(12);
  mono.setStyleHint(QFont::Monospace);
  mono.setFamily(QStringLiteral("monospace"));
  zoomLabel_->setFont(mono);
  zoomIn_ = ControlButton::quiet(canvasGlyph(CanvasGlyph::plus, glyphInk), QStringLiteral("Zoom in"), zoomBar_);
  auto* fit = ControlButton::quiet(canvasGlyph(CanvasGlyph::fit, glyphInk), QStringLiteral("Fit all cards"), zoomBar_);
  for (QWidget* item : {static_cast<QWidget*>(zoomOut_), static_cast<QWidget*>(zoomLabel_),
                        static_cast<QWidget*>(zoomIn_), barDivider(appearance_, zoomBar_), static_cast<QWidget*>(fit)})
    zoomBar_->row()->addWidget(item);
  connect(zoomOut_, &ControlButton::clicked, this,
          [this] { moveCamera(CanvasCamera::zoomedAboutCentre(viewport(), viewport().zoom / 1.2)); });
  connect(zoomIn_, &ControlButton::clicked, this,
          [this] { moveCamera(CanvasCamera::zoomedAboutCentre(viewport(), viewport().zoom * 1.2)); });
  connect(zoomLabel_, &ControlButton::clicked, this,
          [this] { moveCamera(CanvasCamera::zoomedAboutCentre(viewport(), 1.0)); });
  connect(fit, &ControlButton::clicked, this, [this] { moveCamera(CanvasCamera::fitting(scene_.bounds(), size())); });

  // The selected card's toolbar, at screen size beside the card.
  selectionBar_ = new FloatingControlBar(appearance_, this);
  selectionBar_->setObjectName(QStringLiteral("canvas-card-actions"));
  selectionBar_->setAccessibleName(QStringLiteral("Card actions"));
  selectionBar_->row()->setSpacing(2);
  selectionOpen_ =
      ControlButton::quiet(canvasGlyph(CanvasGlyph::document, glyphInk), QStringLiteral("Open thought"), selectionBar_);
  selectionConnections_ = ControlButton::quiet(canvasGlyph(CanvasGlyph::link, glyphInk),
                                               QStringLiteral("View, add, or remove connections"), selectionBar_);
  selectionConnections_->setAccessibleName(QStringLiteral("Manage connections"));
  selectionDivider_ = barDivider(appearance_, selectionBar_);
  selectionRemove_ = ControlButton::quiet(canvasGlyph(CanvasGlyph::minus, glyphInk),
                                          QStringLiteral("Remove from this workspace. Keep the writing in your library."),
                                          selectionBar_);
  selectionRemove_->setAccessibleName(QStringLiteral("Remove from workspace…"));
  for (QWidget* item : {static_cast<QWidget*>(selectionOpen_), static_cast<QWidget*>(selectionConnections_),
                        selectionDivider_, static_cast<QWidget*>(selectionRemove_)})
    selectionBar_->row()->addWidget(item);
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

  // The selected line's button.
  connectionBar_ = new FloatingControlBar(appearance_, this);
  connectionButton_ = new ControlButton(ControlButton::Style{ControlEmphasis::quiet, true}, connectionBar_);
  connectionButton_->setObjectName(QStringLiteral("canvas-connection-action"));
  connectionButton_->setFixedSize(32, 32);
  connectionBar_->row()->addWidget(connectionButton_);
  connect(connectionButton_, &ControlButton::clicked, this, [this] {
    if (const std::optional<CanvasConnectionSelection> selection = selectedConnection(); selection && actions_.removeConnection)
      actions_.removeConnection(selection->connection);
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
  connect(hoverFade_, &QVariantAnimation::finished, this, [this] {
    unhoveredCard_.reset();
    update();
  });

  zoomSettled_ = new QTimer(this);
  zoomSettled_->setSingleShot(true);
  zoomSettled_->setInterval(150);
  connect(zoomSettled_, &QTimer::timeout, this, [this] {
    settledZoom_ = viewport().zoom;
    makeSettledPictures();
  });
  pictureWork_ = new QTimer(this);
  pictureWork_->setSingleShot(true);
  pictureWork_->setInterval(0);
  connect(pictureWork_, &QTimer::timeout, this, &WorkspaceCanvas::makeSettledPictures);

  for (auto signal : {&AppStore::selectionChanged, &AppStore::pagesChanged, &AppStore::readOnlyChanged})
    connect(&store_, signal, this, [this] {
      refreshControls();
      update();
    });
  connect(&store_, &AppStore::libraryChanged, this, [this] { refreshScene(); });
  // The readings of long cards: followed while the canvas shows, drawn as
  // they arrive.
  if (Intelligence* intelligence = sessions_.intelligence) {
    readings_ = &intelligence->canvasReadings();
    readingTask_ = std::make_unique<CanvasReadingTask>(*readings_, store_.delays());
    // The cards show once the workspace's readings are prepared, so they
    // don't change under the reader as titles, passages and overviews come.
    if (const std::optional<Workspace> workspace = storedWorkspace())
      readingsPrepared_ = readings_->isPrepared(*workspace);
    readingTask_->prepared = [this] { showPrepared(); };
    connect(readings_, &CanvasReadings::changed, this, [this] { refreshScene(); });
    connect(intelligence, &Intelligence::changed, this, [this] { followReadings(); });
    explanations_ = std::make_unique<SuggestionPopoverHost>(store_, intelligence->suggestionDetails(), workspaceID_,
                                                            appearance_);
  }
  connect(&store_, &AppStore::editorRequestsChanged, this, &WorkspaceCanvas::restoreKeyboard);
  // Embedded blocks show the editor's thumbnails of the library's
  // attachments; a card is drawn again as one arrives, and measured again
  // when it grew (a typeset equation).
  media_ = std::make_shared<CanvasCardMedia>();
  media_->clock = &store_.clock();
  media_->previews = &WritingPreviewCache::of(store_);
  if (!store_.file().isEmpty())
    media_->assets = WritingAssetStore(QFileInfo(store_.file()).absoluteDir().filePath(QStringLiteral("Attachments")));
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
        QTimer::singleShot(0, this, [this] {
          sceneRefreshQueued_ = false;
          refreshScene();
        });
      }
      return;
    }
    for (DrawnCard& drawn : displayedFaces_)
      if (drawn.face == &card) drawn.serial = serial;
    update();
  };
  connect(&WritingAssetNotifier::of(store_), &WritingAssetNotifier::assetAvailable, this, [this] {
    for (const auto& [id, face] : pictures_) face->prepareMediaAgain();
  });
  shelf_ = &CanvasCardShelf::of(store_);
  // The request current when the canvas is made is the one that showed it.
  appliedFocusToken_ = store_.interface().editorFocusToken;
  if (readingsPrepared_) followDiscovery();
  refreshScene();
}

void WorkspaceCanvas::followDiscovery() {
  if (WorkspaceDiscovery* discovery = sessions_.discovery) {
    suggestionStatus_->setDiscovery(discovery);
    connect(discovery, &WorkspaceDiscovery::changed, this, [this] { placeControls(); });
  }
}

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
    for (auto& [id, face] : pictures_) cards.push_back(std::move(face));
    shelf_->put(std::move(cards));
  }
}

QString WorkspaceCanvas::cardLabel(const ContentRef& ref) const {
  return displayName(store_.archive().collection, ref);
}

QString WorkspaceCanvas::cardDescription(const ContentRef& ref) const {
  QStringList parts;
  if (const CanvasCardFace* face = cardFace(ref)) {
    if (face->passage) parts << QStringLiteral("Showing a passage from the original thought");
    else if (face->overview) parts << QStringLiteral("Generated overview");
  }
  if (cardSelected(ref)) parts << QStringLiteral("Selected");
  const Card* card = scene_.displayedCard(ref);
  parts << (card && card->kept ? QStringLiteral("In workspace") : QStringLiteral("Preview, not added to workspace"));
  return parts.join(QStringLiteral(", "));
}

bool WorkspaceCanvas::cardSelected(const ContentRef& ref) const { return store_.interface().selectedCard == ref; }

void WorkspaceCanvas::selectCardForAccessibility(const ContentRef& ref) {
  if (scene_.displayedCard(ref)) selectCardFromCanvas(ref);
}

void WorkspaceCanvas::openCardForAccessibility(const ContentRef& ref) {
  if (scene_.displayedCard(ref)) openCard(ref);
}

std::vector<CardButton> WorkspaceCanvas::cardButtons(const ContentRef& ref) const {
  const Card* card = scene_.displayedCard(ref);
  const CanvasCardPicture* face = card ? picture(*card) : nullptr;
  return face ? face->buttons() : std::vector<CardButton>();
}

void WorkspaceCanvas::pressCardButtonForAccessibility(const ContentRef& ref, CardButton button) {
  const Card* card = scene_.displayedCard(ref);
  const std::vector<CardButton> shown = cardButtons(ref);
  if (!card || std::ranges::find(shown, button) == shown.end()) return;
  pressButton(*card, button);
}

std::optional<CardButton> WorkspaceCanvas::focusedButton() const {
  const std::optional<ContentRef> selected = store_.interface().selectedCard;
  if (!keyboardStop_ || !keyboardStop_->button || !selected || selected->id() != keyboardStop_->card) return std::nullopt;
  // A button the card no longer shows (or that is disabled now) leaves the
  // keyboard on the card itself.
  const std::vector<CardButton> reachable =
      CanvasCardFocus::reachableButtons(cardButtons(*selected), store_.readOnly());
  if (std::ranges::find(reachable, *keyboardStop_->button) == reachable.end()) return std::nullopt;
  return keyboardStop_->button;
}

bool WorkspaceCanvas::readOnly() const { return store_.readOnly(); }

void WorkspaceCanvas::setIncreasedContrast(bool on) {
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
  refreshScene();
}

bool WorkspaceCanvas::hoverFading() const { return hoverFade_->state() == QAbstractAnimation::Running; }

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
  if (!card) return;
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
  if (selected && (!current || current->card != selected->id())) current = CanvasFocusStop{selected->id(), std::nullopt};
  if (current && current->button && !focusedButton()) current->button.reset();
  if (const std::optional<CanvasFocusStop> stop = CanvasCardFocus::step(focusCards(), current, next)) {
    moveKeyboard(*stop);
    return true;
  }
  keyboardStop_.reset();
  update();
  return QWidget::focusNextPrevChild(next);
}

void WorkspaceCanvas::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  const Qt::FocusReason reason = event->reason();
  if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) return;
  // Tabbing in lands on the selected card, else on the first card (or, going
  // back, the last card's last button).
  if (keyboard_.keyPressed(false)) update();
  const std::optional<ContentRef> selected = store_.interface().selectedCard;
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
  if (!workspace || workspace->trashed) return std::nullopt;
  return *workspace;
}

bool WorkspaceCanvas::showsThisWorkspace() const {
  const AppSession& session = store_.archive().session;
  return session.onCanvas && session.workspaceID == workspaceID_;
}

CanvasViewport WorkspaceCanvas::viewport() const {
  if (std::optional<CanvasViewport> live = store_.viewports().canvasViewport(workspaceID_)) return *live;
  if (const std::optional<Workspace> workspace = storedWorkspace()) return store_.viewports().canvasCamera(*workspace);
  return {};
}

QPointF WorkspaceCanvas::toCanvas(QPointF viewPoint) const {
  return CanvasCamera::canvasPoint(viewport(), size(), viewPoint);
}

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

void WorkspaceCanvas::refreshScene() {
  const std::optional<Workspace> workspace = storedWorkspace();
  if (!workspace) return;
  // Until the readings are prepared only the canvas colour shows.
  if (!readingsPrepared_) {
    refreshControls();
    followReadings();
    update();
    return;
  }
  const Collection& library = store_.archive().collection;
  // Faces change only with their content; a card is measured again only then.
  // Compared by their shared trees, the same writing costs nothing to tell.
  const bool sameWriting = !pictures_.empty() && library.thoughts == facedThoughts_ &&
                           library.blocks == facedBlocks_ && library.trashBlocks == facedTrash_;
  facedThoughts_ = library.thoughts;
  facedBlocks_ = library.blocks;
  facedTrash_ = library.trashBlocks;
  std::map<QString, std::unique_ptr<CanvasCardPicture>> pictures;
  std::map<QString, CanvasCardReading> readings;
  MeasuredCards measured;
  for (const Card& card : workspace->cards) {
    const QString id = card.id();
    if (pictures.contains(id) || !isAvailable(library, card.ref)) continue;
    CanvasCardReading reading = readings_ ? readings_->reading(card.ref, *workspace) : CanvasCardReading();
    if (preferOverview_.contains(id)) reading.focus.reset();
    const auto shown = shownReadings_.find(id);
    const bool sameReading = shown != shownReadings_.end() ? shown->second == reading : reading == CanvasCardReading();
    readings.emplace(id, reading);
    auto kept = pictures_.find(id);
    if (kept != pictures_.end() && sameWriting && sameReading && kept->second->face().kept == card.kept &&
        kept->second->face().suggested == card.suggested) {
      pictures.emplace(id, std::move(kept->second));
    } else {
      CanvasCardFace face = faceOf(card, library, reading);
      if (kept != pictures_.end() && kept->second->face() == face)
        pictures.emplace(id, std::move(kept->second));
      else if (std::unique_ptr<CanvasCardPicture> shelved = shelf_ ? shelf_->take(face, appearance_) : nullptr)
        pictures.emplace(id, std::move(shelved));
      else
        pictures.emplace(id, std::make_unique<CanvasCardPicture>(std::move(face), appearance_));
      pictures.at(id)->setMedia(media_);
      pictures.at(id)->setIncreasedContrast(increasedContrast_);
    }
    measured.insert(id, pictures.at(id)->size());
  }
  // A face made now draws differently from the one its card had.
  std::unordered_map<const CanvasCardPicture*, std::uint64_t> serials;
  for (const auto& [id, face] : pictures) {
    const auto serial = faceSerials_.find(face.get());
    serials.emplace(face.get(), serial != faceSerials_.end() ? serial->second : ++nextFaceSerial_);
  }
  faceSerials_ = std::move(serials);
  pictures_ = std::move(pictures);
  shownReadings_ = std::move(readings);
  if (measured != scene_.measured())
    if (sessions_.measurements) sessions_.measurements->remember(workspaceID_, measured);
  scene_.update(*workspace, library, measured);
  displayedFaces_.clear();
  displayedFaces_.reserve(scene_.displayed().size());
  for (const Card& card : scene_.displayed()) {
    const CanvasCardPicture* face = picture(card);
    const auto serial = face ? faceSerials_.find(face) : faceSerials_.end();
    displayedFaces_.push_back(
        {&card, face, serial != faceSerials_.end() ? serial->second : 0, CanvasLayout::size(card, scene_.measured())});
  }
  // A card that left takes its drag with it.
  if (drag_.movement() && !scene_.displayedCard(drag_.movement()->ref)) drag_.reset();
  refreshControls();
  followReadings();
  update();
}

void WorkspaceCanvas::followReadings() {
  if (!readingTask_) return;
  const std::optional<Workspace> workspace = storedWorkspace();
  if (!workspace || !isVisible()) {
    readingTask_->cancel();
    return;
  }
  readingTask_->follow(
      CanvasReadingRequest::of(*workspace, store_.revisions().canvasWriting, sessions_.intelligence->configured()));
}

void WorkspaceCanvas::refreshControls() {
  const bool readOnly = store_.readOnly();
  emptyState_->setVisible(readingsPrepared_ && scene_.displayed().empty());
  zoomBar_->setVisible(readingsPrepared_);
  emptyNewThought_->setEnabled(!readOnly);
  emptyAdd_->setEnabled(!readOnly);
  const double zoom = viewport().zoom;
  zoomLabel_->setText(CanvasCamera::zoomLabel(zoom));
  zoomLabel_->setAccessibleDescription(QString::number(CanvasCamera::zoomPercent(zoom)) + QStringLiteral(" percent"));
  zoomOut_->setEnabled(zoom > CanvasViewport::kMinimumZoom);
  zoomIn_->setEnabled(zoom < CanvasViewport::kMaximumZoom);

  const std::optional<ContentRef> selected = store_.interface().selectedCard;
  const Card* card = selected ? scene_.displayedCard(*selected) : nullptr;
  selectionDivider_->setVisible(card && card->kept);
  selectionRemove_->setVisible(card && card->kept);
  selectionRemove_->setEnabled(!readOnly);

  if (const std::optional<CanvasConnectionSelection> selection = selectedConnection()) {
    const bool manual = selection->connection.isManual();
    connectionButton_->setIcon(canvasGlyph(manual ? CanvasGlyph::scissors : CanvasGlyph::magnifier,
                                           canvasInk(appearance_, 0.85)));
    connectionButton_->setToolTip(manual ? QStringLiteral("Remove connection everywhere… · Delete")
                                         : QStringLiteral("Show the reference in your writing"));
    const Collection& library = store_.archive().collection;
    const QString name =
        displayName(library, selection->connection.a) + QStringLiteral(" and ") + displayName(library, selection->connection.b);
    connectionButton_->setAccessibleName(
        (manual ? QStringLiteral("Remove connection between ") : QStringLiteral("Show written reference between ")) + name);
    connectionButton_->setEnabled(!(manual && readOnly) && !store_.interface().showSearch &&
                                  !store_.interface().showSettings);
  }
  placeControls();
}

std::optional<CanvasConnectionSelection> WorkspaceCanvas::selectedConnection() const {
  const std::optional<CanvasConnectionSelection>& selection = store_.interface().selectedConnection;
  if (!selection) return std::nullopt;
  // Only a line drawn here has a button here.
  for (const CanvasConnectionEdge& edge : scene_.edges())
    if (edge.connection.id() == selection->connection.id()) return selection;
  return std::nullopt;
}

void WorkspaceCanvas::placeControls() {
  const QSizeF view = size();
  emptyState_->adjustSize();
  emptyState_->move((width() - emptyState_->width()) / 2, (height() - emptyState_->height()) / 2);

  zoomBar_->adjustSize();
  zoomBar_->move(width() - 22 - zoomBar_->width(), height() - 22 - zoomBar_->height());
  if (suggestionStatus_->isVisible()) {
    suggestionStatus_->adjustSize();
    suggestionStatus_->move(width() - 12 - suggestionStatus_->width(), 12);
  }

  // The selected card's toolbar shows while any of the card is on screen.
  const std::optional<ContentRef> selected = store_.interface().selectedCard;
  const QRectF card = selected ? cardViewRect(*selected) : QRectF();
  const bool cardShown = !card.isNull() && card.intersects(QRectF(QPointF(), view));
  selectionBar_->setVisible(cardShown);
  if (cardShown) {
    selectionBar_->adjustSize();
    const QRectF frame = CanvasControlPlacement::toolbarFrame(card, selectionBar_->size(), view);
    selectionBar_->move(frame.topLeft().toPoint());
    selectionBar_->raise();
  }

  std::optional<QPointF> buttonCentre;
  if (const std::optional<CanvasConnectionSelection> selection = selectedConnection()) {
    QPointF anchor;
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
    connectionBar_->move((*buttonCentre - QPointF(connectionBar_->width(), connectionBar_->height()) / 2).toPoint());
    connectionBar_->raise();
  }
  // The status and the zoom bar float over the cards and their bars: a
  // card's toolbar kept inside the canvas may reach under them.
  if (suggestionStatus_->isVisible()) suggestionStatus_->raise();
  zoomBar_->raise();
}

bool WorkspaceCanvas::selectionCanOwnKeyboard() const {
  const InterfaceState& ui = store_.interface();
  const std::optional<Workspace> workspace = store_.workspace();
  return showsThisWorkspace() && workspace && workspace->id == workspaceID_ && ui.selectedCard && !ui.showSearch &&
         !ui.showSettings && !ui.showTrash && !ui.browserDestination && !ui.browsingTasks;
}

void WorkspaceCanvas::restoreKeyboard() {
  const QString token = store_.interface().editorFocusToken;
  if (token == appliedFocusToken_ || !isVisible()) return;
  appliedFocusToken_ = token;
  // On the next turn, when whatever asked has finished; the request is
  // dropped if the canvas or its selection can no longer take the keyboard.
  QTimer::singleShot(0, this, [this, token] {
    if (store_.interface().editorFocusToken == token && selectionCanOwnKeyboard()) setFocus(Qt::OtherFocusReason);
  });
}

void WorkspaceCanvas::markVisited() {
  if (store_.viewports().presentation().visitedCanvases.insert(workspaceID_).second) store_.saving().schedule();
}

void WorkspaceCanvas::firstAppearance() {
  if (appeared_ || !readingsPrepared_ || width() <= 0 || height() <= 0) return;
  appeared_ = true;
  if (fitPending_) {
    fitPending_ = false;
    // Only a camera nothing has moved yet is fitted.
    if (viewport() == CanvasViewport{} && !scene_.displayed().empty())
      moveCamera(CanvasCamera::fitting(scene_.bounds(), size()));
  }
  markVisited();
}

void WorkspaceCanvas::moveCamera(const CanvasViewport& target) {
  store_.moveCanvasCamera(workspaceID_, target);
  refreshControls();
  update();
}

void WorkspaceCanvas::magnify(double factor, QPointF viewPoint) {
  moveCamera(CanvasCamera::magnified(viewport(), factor, CanvasCamera::centred(size(), viewPoint)));
}

CanvasCardLook WorkspaceCanvas::cardLook(const Card& card, const CanvasCardLook& base) const {
  const std::optional<CanvasConnectionSelection>& selection = store_.interface().selectedConnection;
  CanvasCardLook look = base;
  look.selected = store_.interface().selectedCard == card.ref;
  look.connectionEnd = selection && (selection->connection.a == card.ref || selection->connection.b == card.ref);
  look.hovered = hoveredCard_ == card.ref;
  if (hoverFade_->state() == QAbstractAnimation::Running && (look.hovered || unhoveredCard_ == card.ref))
    look.hoverBlend = hoverFade_->currentValue().toDouble();
  const bool keyboardOnCard = look.selected && keyboard_.on() && hasFocus();
  if (keyboardOnCard) look.focusedButton = focusedButton();
  look.focusRing = keyboardOnCard && !look.focusedButton;
  if (look.hovered) look.hoveredButton = hoveredButton_;
  if (cardPress_ && cardPress_->ref == card.ref && !cardPress_->dragging) look.pressedButton = cardPress_->button;
  return look;
}

std::vector<WorkspaceCanvas::DrawnCard> WorkspaceCanvas::drawingOrder() const {
  const std::optional<ContentRef> selected = store_.interface().selectedCard;
  const Card* last = selected ? scene_.displayedCard(*selected) : nullptr;
  std::vector<DrawnCard> order;
  order.reserve(displayedFaces_.size());
  std::optional<DrawnCard> lastDrawn;
  for (const DrawnCard& drawn : displayedFaces_) {
    if (!drawn.face) continue;
    if (drawn.card == last)
      lastDrawn = drawn;
    else
      order.push_back(drawn);
  }
  if (lastDrawn) order.push_back(*lastDrawn);
  return order;
}

namespace {

// How far a card paints beyond its rectangle (its shadows and focus ring),
// in canvas points, and a line or an edge's smoothing beyond its bounds in
// view points.
constexpr double kCardReach = CanvasCardPicture::kShadowMargin + 2;
constexpr double kViewReach = 3;

constexpr int kLinePieces = 8;

// A cubic curve cut at t into the curves before and after it.
std::pair<std::array<QPointF, 4>, std::array<QPointF, 4>> splitCurve(const std::array<QPointF, 4>& c, double t) {
  const auto mix = [t](QPointF a, QPointF b) { return a + (b - a) * t; };
  const QPointF ab = mix(c[0], c[1]), bc = mix(c[1], c[2]), cd = mix(c[2], c[3]);
  const QPointF abc = mix(ab, bc), bcd = mix(bc, cd);
  const QPointF middle = mix(abc, bcd);
  return {{c[0], ab, abc, middle}, {middle, bcd, cd, c[3]}};
}

// The box of a curve's control points, which holds the curve.
QRectF hullBounds(const std::array<QPointF, 4>& c) {
  const auto [left, right] = std::minmax({c[0].x(), c[1].x(), c[2].x(), c[3].x()});
  const auto [top, bottom] = std::minmax({c[0].y(), c[1].y(), c[2].y(), c[3].y()});
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

std::size_t hashOf(double value) { return std::hash<double>{}(value); }

std::size_t hashOf(const std::optional<CardButton>& button) {
  return button ? static_cast<std::size_t>(*button) + 1 : 0;
}

QRectF viewBounds(const QTransform& transform, const QRectF& canvasBounds) {
  return transform.mapRect(canvasBounds).adjusted(-kViewReach, -kViewReach, kViewReach, kViewReach);
}

// Whether a line is drawn in the stronger stroke: hovered or selected.
class LineEmphasis {
public:
  LineEmphasis(const std::optional<QString>& hovered, const std::optional<CanvasConnectionSelection>& selection) {
    if (hovered) ids_.push_back(*hovered);
    if (selection) ids_.push_back(selection->connection.id());
  }
  bool operator()(const Connection& connection) const {
    return !ids_.empty() && std::ranges::find(ids_, connection.id()) != ids_.end();
  }

private:
  std::vector<QString> ids_;
};

} // namespace

CanvasFrameItems WorkspaceCanvas::frameItems(const std::vector<DrawnCard>& order, const CanvasCardLook& base) const {
  CanvasFrameItems items;
  items.reserve(scene_.edges().size() + order.size());
  const std::optional<CanvasDragState::Movement>& movement = drag_.movement();
  const LineEmphasis emphasized(hoveredConnection_, store_.interface().selectedConnection);
  for (const CanvasConnectionEdge& drawn : scene_.edges()) {
    // Copied only when a drag shifts it: most frames copy no line.
    std::optional<CanvasConnectionEdge> shifted;
    const CanvasConnectionEdge& edge = movement ? shifted.emplace(drawn.shifted(movement->ref, movement->translation)) : drawn;
    std::size_t look = emphasized(edge.connection) ? 1 : 0;
    for (const QPointF& point : edge.curve()) {
      CanvasFrameDiff::mixLook(look, hashOf(point.x()));
      CanvasFrameDiff::mixLook(look, hashOf(point.y()));
    }
    std::size_t key = 1;
    CanvasFrameDiff::mixLook(key, qHash(edge.connection.a));
    CanvasFrameDiff::mixLook(key, qHash(edge.connection.b));
    // A long line crosses much of the canvas: in pieces, a change to it
    // draws again only the strips it runs through.
    std::array<QPointF, 4> rest = edge.curve();
    for (int piece = 0; piece < kLinePieces; ++piece) {
      const auto [head, tail] = splitCurve(rest, 1.0 / (kLinePieces - piece));
      std::size_t pieceKey = key;
      CanvasFrameDiff::mixLook(pieceKey, static_cast<std::size_t>(piece));
      items.push_back({pieceKey, hullBounds(head), look});
      rest = tail;
    }
  }
  const QRectF visible = cameraTransform(viewport(), size()).inverted().mapRect(QRectF(0, 0, width(), height()));
  std::size_t rank = 0;
  for (const DrawnCard& drawn : order) {
    const Card* card = drawn.card;
    const CanvasCardLook look = cardLook(*card, base);
    std::size_t hash = drawn.serial;
    // Cards over one another must keep their order to look the same.
    CanvasFrameDiff::mixLook(hash, ++rank);
    CanvasFrameDiff::mixLook(hash, (look.selected ? 1 : 0) | (look.connectionEnd ? 2 : 0) | (look.hovered ? 4 : 0) |
                                       (look.focusRing ? 8 : 0));
    CanvasFrameDiff::mixLook(hash, hashOf(look.hoverBlend));
    CanvasFrameDiff::mixLook(hash, hashOf(look.focusedButton));
    CanvasFrameDiff::mixLook(hash, hashOf(look.hoveredButton));
    CanvasFrameDiff::mixLook(hash, hashOf(look.pressedButton));
    const QRectF rect = CanvasScene::placed(*card, drawn.size, drag_.translation(card->ref));
    // A card on screen keeps its picture: the kept frame may need it for
    // any part of it that changes.
    if (rect.intersects(visible)) drawn.face->lastFrame = frame_;
    items.push_back({qHash(card->ref), rect.adjusted(-kCardReach, -kCardReach, kCardReach, kCardReach), hash});
  }
  return items;
}

void WorkspaceCanvas::paintScene(QPainter& painter, const QRegion& area, const std::vector<DrawnCard>& order,
                                 const CanvasCardLook& base, bool exact) {
  painter.save();
  painter.setClipRegion(area, Qt::IntersectClip);
  painter.fillRect(area.boundingRect(), paletteColor(PaletteColor::canvas, appearance_));
  const CanvasViewport camera = viewport();
  const QTransform transform = cameraTransform(camera, size());
  painter.setTransform(transform);

  // Every line in two strokes, hovered and selected ones above the rest,
  // 1 and 2 screen points wide at any zoom.
  QPainterPath normal;
  QPainterPath emphasized;
  const std::optional<CanvasDragState::Movement>& movement = drag_.movement();
  const LineEmphasis strong(hoveredConnection_, store_.interface().selectedConnection);
  for (const CanvasConnectionEdge& drawn : scene_.edges()) {
    // Copied only when a drag shifts it: most frames copy no line.
    std::optional<CanvasConnectionEdge> shifted;
    const CanvasConnectionEdge& edge = movement ? shifted.emplace(drawn.shifted(movement->ref, movement->translation)) : drawn;
    if (!area.intersects(viewBounds(transform, edge.bounds()).toAlignedRect())) continue;
    const std::array<QPointF, 4> curve = edge.curve();
    QPainterPath& path = strong(edge.connection) ? emphasized : normal;
    path.moveTo(curve[0]);
    path.cubicTo(curve[1], curve[2], curve[3]);
  }
  painter.setRenderHint(QPainter::Antialiasing);
  const bool contrast = increasedContrast_;
  QPen line(canvasInk(appearance_, contrast ? 0.5 : 0.24), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  line.setCosmetic(true);
  painter.strokePath(normal, line);
  line.setColor(canvasInk(appearance_, contrast ? 0.9 : 0.65));
  line.setWidthF(2);
  painter.strokePath(emphasized, line);

  const double ratio = devicePixelRatioF();
  for (const DrawnCard& drawn : order) {
    const Card* card = drawn.card;
    const CanvasCardPicture* face = drawn.face;
    const QRectF rect = CanvasScene::placed(*card, drawn.size, drag_.translation(card->ref));
    const double margin = CanvasCardPicture::kShadowMargin;
    const QRectF reach = rect.adjusted(-kCardReach, -kCardReach, kCardReach, kCardReach);
    if (!area.intersects(viewBounds(transform, reach).toAlignedRect())) continue;
    face->lastFrame = frame_;
    // The body is copied from its picture in device pixels: whole pixels
    // when the picture was made at this zoom, scaled while the zoom moves.
    // A card at rest shows its border from its picture too.
    const CanvasCardLook look = cardLook(*card, base);
    const bool rest = CanvasCardPicture::atRest(look);
    const double scale = pictureZoom_ * ratio;
    const QPixmap& body = face->picture(scale, ratio, base.readOnly, backdrops_, rest);
    const QRectF outer = rect.adjusted(-margin, -margin, margin, margin);
    const QRectF placed = transform.mapRect(outer);
    painter.resetTransform();
    // What is drawn over the picture keeps to its pixels, as a border
    // drawn in the picture does.
    QPointF snapped;
    if (exact) {
      const QPointF at(std::round(placed.x()), std::round(placed.y()));
      snapped = at - placed.topLeft();
      painter.drawPixmap(at, body);
    } else {
      // Without smoothing of its edges, a scaled picture fills whole pixel
      // rows, which the raster engine draws in one go instead of handing
      // out to threads.
      painter.setRenderHint(QPainter::Antialiasing, false);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawPixmap(placed, body, QRectF(QPointF(), outer.size() * scale));
    }
    painter.setTransform(transform * QTransform::fromTranslate(snapped.x(), snapped.y()));
    if (!rest) {
      painter.save();
      painter.translate(rect.topLeft());
      face->paintOverlay(painter, look);
      painter.restore();
    }
  }
  painter.restore();
}

void WorkspaceCanvas::makeSettledPictures() {
  const CanvasViewport camera = viewport();
  // The zoom moved on: it is waited for to settle again.
  if (camera.zoom != settledZoom_) {
    zoomSettled_->start();
    return;
  }
  if (pictureZoom_ == settledZoom_) return;
  // A slice leaves room in a 16 ms frame for whatever else the turn does.
  constexpr qint64 slice = 4'000'000;
  const double ratio = devicePixelRatioF();
  const double scale = settledZoom_ * ratio;
  const CanvasCardLook base = baseLook();
  const QRectF visible = cameraTransform(camera, size()).inverted().mapRect(QRectF(0, 0, width(), height()));
  QElapsedTimer spent;
  spent.start();
  bool made = false;
  for (const DrawnCard& drawn : displayedFaces_) {
    if (!drawn.face) continue;
    const QRectF rect = CanvasScene::placed(*drawn.card, drawn.size, drag_.translation(drawn.card->ref));
    if (!rect.adjusted(-kCardReach, -kCardReach, kCardReach, kCardReach).intersects(visible)) continue;
    const bool rest = CanvasCardPicture::atRest(cardLook(*drawn.card, base));
    if (drawn.face->hasPictureFor(scale, base.readOnly, rest)) continue;
    if (spent.nsecsElapsed() >= slice) break;
    drawn.face->picture(scale, ratio, base.readOnly, backdrops_, rest);
    made = true;
  }
  // The frame that draws every card anew takes a turn of its own.
  if (made) {
    pictureWork_->start();
    return;
  }
  // Every card in view has its picture: the frame is drawn at this zoom.
  pictureZoom_ = settledZoom_;
  update();
}

bool WorkspaceCanvas::updateFrame(const std::vector<DrawnCard>& order, const CanvasCardLook& base, bool exact,
                                  CanvasFrameItems items) {
  const CanvasViewport camera = viewport();
  const double ratio = devicePixelRatioF();
  std::size_t zoomless = 0;
  for (std::size_t value : {static_cast<std::size_t>(width()), static_cast<std::size_t>(height()), hashOf(ratio),
                            static_cast<std::size_t>(appearance_), static_cast<std::size_t>(increasedContrast_),
                            static_cast<std::size_t>(base.readOnly), static_cast<std::size_t>(base.windowActive)})
    CanvasFrameDiff::mixLook(zoomless, value);
  std::size_t settings = zoomless;
  CanvasFrameDiff::mixLook(settings, hashOf(pictureZoom_));
  CanvasFrameDiff::mixLook(settings, hashOf(camera.zoom));

  const QRectF view(0, 0, width(), height());
  const bool kept = !kept_.pixels.isNull() && kept_.pixels.devicePixelRatio() == ratio;
  std::vector<QRectF> stale = kept ? CanvasFrameDiff::stale(kept_.items, items) : std::vector<QRectF>();
  // A zoom in progress scales the kept frame while nothing else changed.
  if (kept && !exact && kept_.zoomlessSettings == zoomless && kept_.camera.zoom != camera.zoom && stale.empty())
    return false;

  QRegion dirty;
  const QPointF shift = QPointF(camera.x - kept_.camera.x, camera.y - kept_.camera.y) * ratio;
  const bool whole = std::abs(shift.x() - std::round(shift.x())) < 1e-6 &&
                     std::abs(shift.y() - std::round(shift.y())) < 1e-6;
  if (!kept || kept_.settings != settings || !whole || std::abs(shift.x()) >= width() * ratio ||
      std::abs(shift.y()) >= height() * ratio) {
    if (!kept || kept_.pixels.size() != size() * ratio) {
      kept_.pixels = QPixmap(size() * ratio);
      kept_.pixels.setDevicePixelRatio(ratio);
    }
    dirty = QRegion(view.toAlignedRect());
  } else {
    const int dx = static_cast<int>(std::round(shift.x()));
    const int dy = static_cast<int>(std::round(shift.y()));
    if (dx != 0 || dy != 0) {
      QRegion uncovered;
      kept_.pixels.scroll(dx, dy, kept_.pixels.rect(), &uncovered);
      // The pixmap scrolls in device pixels; the drawing works in points.
      for (const QRect& rect : uncovered)
        dirty += QRectF(QPointF(rect.topLeft()) / ratio, QSizeF(rect.size()) / ratio).toAlignedRect();
    }
    const QTransform transform = cameraTransform(camera, size());
    for (const QRectF& rect : stale) dirty += viewBounds(transform, rect).toAlignedRect() & view.toAlignedRect();
  }
  if (!dirty.isEmpty()) {
    QPainter painter(&kept_.pixels);
    // Many small pieces cost more to walk than their box does to draw.
    if (dirty.rectCount() > 12) dirty = dirty.boundingRect();
    paintScene(painter, dirty, order, base, exact);
  }
  kept_.camera = camera;
  kept_.settings = settings;
  kept_.zoomlessSettings = zoomless;
  kept_.items = std::move(items);
  return true;
}

CanvasCardLook WorkspaceCanvas::baseLook() const {
  CanvasCardLook base;
  base.appearance = appearance_;
  base.windowActive = isActiveWindow();
  base.increasedContrast = increasedContrast_;
  base.readOnly = store_.readOnly();
  return base;
}

void WorkspaceCanvas::paintEvent(QPaintEvent*) {
  if (!readingsPrepared_) {
    QPainter(this).fillRect(rect(), paletteColor(PaletteColor::canvas, appearance_));
    return;
  }
  const CanvasViewport camera = viewport();
  if (pictureZoom_ <= 0) pictureZoom_ = camera.zoom;
  if (pictureZoom_ != camera.zoom && !zoomSettled_->isActive() && !pictureWork_->isActive()) zoomSettled_->start();
  const bool exact = pictureZoom_ == camera.zoom;
  ++frame_;
  const CanvasCardLook base = baseLook();
  const std::vector<DrawnCard> order = drawingOrder();

  QPainter painter(this);
  if (updateFrame(order, base, exact, frameItems(order, base))) {
    painter.drawPixmap(QPointF(), kept_.pixels);
  } else {
    // The kept frame, scaled from its camera to this one; what it does not
    // cover is drawn afresh.
    const QTransform from = cameraTransform(kept_.camera, size());
    const QTransform to = cameraTransform(camera, size());
    const QTransform scaled = from.inverted() * to;
    const QRectF view(0, 0, width(), height());
    const QRectF covered = scaled.mapRect(view);
    painter.save();
    painter.setTransform(scaled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QPointF(), kept_.pixels);
    painter.restore();
    const QRect inner(QPoint(static_cast<int>(std::ceil(covered.left())), static_cast<int>(std::ceil(covered.top()))),
                      QPoint(static_cast<int>(std::floor(covered.right())) - 1,
                             static_cast<int>(std::floor(covered.bottom())) - 1));
    paintScene(painter, QRegion(view.toAlignedRect()) - QRegion(inner), order, base, exact);
  }

  // Only the pictures of recently drawn cards are kept, those at this zoom
  // first, looked over now and then: most frames make none. A card drawn in
  // this frame keeps its picture: the kept frame may need it for any part
  // of it that changes.
  if (frame_ % 16 != 0) return;
  constexpr qint64 keptBytes = 64 << 20;
  std::vector<const CanvasCardPicture*> kept;
  for (const auto& [id, face] : pictures_)
    if (face->hasPicture()) kept.push_back(face.get());
  std::ranges::sort(kept, std::greater{}, &CanvasCardPicture::lastFrame);
  const double scale = pictureZoom_ * devicePixelRatioF();
  qint64 used = 0;
  for (const CanvasCardPicture* face : kept) {
    const qint64 other = face->otherPictureBytes(scale);
    used += face->pictureBytes() - other;
    if (used > keptBytes && face->lastFrame != frame_) {
      face->dropPicture();
      continue;
    }
    used += other;
    if (used > keptBytes) {
      face->dropOtherPictures(scale);
      used -= other;
    }
  }
}

void WorkspaceCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The canvas fills the working surface's rounded rectangle.
  QPainterPath surface;
  surface.addRoundedRect(QRectF(rect()), 18, 18);
  if (!isWindow()) setMask(QRegion(surface.toFillPolygon().toPolygon()));
  firstAppearance();
  placeControls();
}

void WorkspaceCanvas::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  firstAppearance();
  placeControls();
  followReadings();
}

void WorkspaceCanvas::hideEvent(QHideEvent* event) {
  // A drag in progress ends with the canvas going away, committing nothing.
  drag_.reset();
  cardPress_.reset();
  if (readingTask_) readingTask_->cancel();
  if (explanations_) explanations_->close();
  QWidget::hideEvent(event);
}

std::optional<CardButton> WorkspaceCanvas::buttonAt(const Card& card, QPointF canvasPoint) const {
  const CanvasCardPicture* face = picture(card);
  if (!face) return std::nullopt;
  const QPointF local = canvasPoint - scene_.cardRect(card, drag_.translation(card.ref)).topLeft();
  for (CardButton button : {CardButton::open, CardButton::why, CardButton::add, CardButton::dismiss, CardButton::retry})
    if (std::optional<QRectF> rect = face->buttonRect(button); rect && rect->contains(local)) return button;
  return std::nullopt;
}

void WorkspaceCanvas::selectCardFromCanvas(const ContentRef& ref) {
  setFocus(Qt::MouseFocusReason);
  if (store_.interface().selectedCard != ref) store_.selectCard(ref);
}

void WorkspaceCanvas::openCard(const ContentRef& ref) {
  // A card showing a focus passage opens its thought at that passage.
  std::optional<QString> passageID;
  if (const Card* card = scene_.displayedCard(ref))
    if (const CanvasCardPicture* face = picture(*card); face && face->face().passage)
      passageID = face->face().passage->id;
  if (actions_.openCard) actions_.openCard(ref, passageID);
}

void WorkspaceCanvas::showExplanation(const ContentRef& ref) {
  if (!explanations_) return;
  const QRectF anchor = cardButtonViewRect(ref, CardButton::why).value_or(cardViewRect(ref));
  explanations_->show(ref, this, anchor.toAlignedRect(), [this](const ContentRef& shown, const QString& blockID) {
    if (actions_.openCard) actions_.openCard(shown, blockID);
  });
}

SuggestionPopover* WorkspaceCanvas::explanationPopover() const {
  return explanations_ ? explanations_->shown() : nullptr;
}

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

void WorkspaceCanvas::mousePressEvent(QMouseEvent* event) {
  keyboard_.pointerPressed();
  // A press outside the explanation closes it, as a popover does.
  if (explanations_) explanations_->close();
  keyboardStop_.reset();
  // A press on the canvas ends any drag left over, so the next one starts clean.
  drag_.reset();
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  const QPointF point = toCanvas(event->position());
  if (const Card* card = scene_.cardAt(point, store_.interface().selectedCard, drag_)) {
    cardPress_ = CardPress{card->ref, event->position(), buttonAt(*card, point), false};
    update();
    return;
  }
  setFocus(Qt::MouseFocusReason);
  pointer_.press(event->position());
}

void WorkspaceCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (cardPress_ && (event->buttons() & Qt::LeftButton)) {
    if (!cardPress_->dragging && QLineF(cardPress_->start, event->position()).length() < kCardDragDistance) return;
    if (!cardPress_->dragging) {
      cardPress_->dragging = true;
      selectCardFromCanvas(cardPress_->ref);
    }
    if (store_.readOnly()) return;
    if (const Card* card = scene_.displayedCard(cardPress_->ref);
        card && drag_.update(*card, cardPress_->start, event->position(), viewport(), size())) {
      placeControls();
      update();
    }
    return;
  }
  if (pointer_.pressed() && (event->buttons() & Qt::LeftButton)) {
    if (std::optional<QPointF> delta = pointer_.move(event->position())) {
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
  for (const CanvasCardText& text : face->texts())
    if (text.rect.contains(local) && !text.help.isEmpty()) return text.help;
  return QStringLiteral("Click to select · Double-click to open thought · Drag to move");
}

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
  setToolTip(card ? cardHelp(*card, point, button) : QString());
  if (hoveredCard == hoveredCard_ && button == hoveredButton_ && connection == hoveredConnection_) return;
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
  if (std::optional<CardPress> press = std::exchange(cardPress_, std::nullopt)) {
    if (press->dragging) {
      const Card* card = scene_.displayedCard(press->ref);
      if (card && !store_.readOnly() && showsThisWorkspace())
        drag_.update(*card, press->start, event->position(), viewport(), size());
      finishCanvasDrag(store_, drag_, workspaceID_);
    } else if (const Card* card = scene_.displayedCard(press->ref)) {
      const std::optional<CardButton> button = buttonAt(*card, toCanvas(event->position()));
      if (button && button == press->button)
        pressButton(*card, *button);
      else
        selectCardFromCanvas(press->ref);
    }
    refreshControls();
    update();
    return;
  }
  if (!pointer_.release()) return;
  const QPointF point = toCanvas(event->position());
  const std::optional<CanvasConnectionSelection>& selection = store_.interface().selectedConnection;
  const std::optional<QString> selectedID = selection ? std::optional<QString>(selection->connection.id()) : std::nullopt;
  if (std::optional<Connection> hit = scene_.connectionAt(point, viewport().zoom, selectedID, drag_)) {
    setFocus(Qt::MouseFocusReason);
    selectConnection(store_, *hit, point);
    return;
  }
  store_.selectCard(std::nullopt);
}

void WorkspaceCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPointF point = toCanvas(event->position());
  if (const Card* card = scene_.cardAt(point, store_.interface().selectedCard, drag_)) {
    if (!buttonAt(*card, point)) {
      openCard(card->ref);
      return;
    }
  }
  // Anything else counts as one more press.
  mousePressEvent(event);
}

void WorkspaceCanvas::leaveEvent(QEvent* event) {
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
  event->accept();
}

bool WorkspaceCanvas::event(QEvent* event) {
  // Nothing to point at or move while the readings are being prepared.
  if (!readingsPrepared_) {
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
    if (ours) {
      event->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

void WorkspaceCanvas::keyPressEvent(QKeyEvent* event) {
  const bool controlOrMeta = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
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
      if (selection->connection.isManual() && !store_.readOnly() && actions_.removeConnection)
        actions_.removeConnection(selection->connection);
      return;
    }
    break;
  default: break;
  }
  QWidget::keyPressEvent(event);
}

void WorkspaceCanvas::showCardMenu(const Card& card, QPoint globalPos) {
  selectCardFromCanvas(card.ref);
  const std::optional<Workspace> workspace = storedWorkspace();
  const bool hidden = workspace && hasHiddenConnections(card.ref, *workspace, store_.archive().collection);
  CardPassageChoice passage;
  std::optional<ContentRef> passageRef;
  if (workspace && readings_ && card.ref.isThought()) {
    if (const std::optional<Block> focus = readings_->reading(card.ref, *workspace).focus) {
      passageRef = ContentRef::block(focus->id);
      passage.offered = true;
      passage.preferOverview = preferOverview_.contains(card.id());
      passage.passageKept = std::ranges::any_of(
          workspace->cards, [&](const Card& other) { return other.kept && other.ref == *passageRef; });
    }
  }
  QMenu menu(this);
  traceActiveMenuItems(menu);
  const ContentRef ref = card.ref;
  const QString cardID = card.id();
  for (const CardMenuItem& item : cardMenuItems(card, hidden, store_.readOnly(), passage)) {
    if (item.action == CardMenuAction::divider) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(item.text);
    action->setEnabled(item.enabled);
    connect(action, &QAction::triggered, this, [this, ref, cardID, passageRef, kind = item.action] {
      switch (kind) {
      case CardMenuAction::open: openCard(ref); break;
      case CardMenuAction::togglePassage:
        if (!preferOverview_.erase(cardID)) preferOverview_.insert(cardID);
        refreshScene();
        break;
      case CardMenuAction::addPassage:
        if (passageRef) addCard(store_, *passageRef, false);
        break;
      case CardMenuAction::manageConnections:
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
  menu.exec(globalPos);
}

void WorkspaceCanvas::contextMenuEvent(QContextMenuEvent* event) {
  const QPointF viewPoint = event->pos();
  const QPointF point = toCanvas(viewPoint);
  if (const Card* card = scene_.cardAt(point, store_.interface().selectedCard, drag_)) {
    showCardMenu(*card, event->globalPos());
    return;
  }
  const std::optional<CanvasConnectionSelection>& selection = store_.interface().selectedConnection;
  const std::optional<QString> selectedID = selection ? std::optional<QString>(selection->connection.id()) : std::nullopt;
  const bool readOnly = store_.readOnly();
  QMenu menu(this);
  traceActiveMenuItems(menu);
  if (std::optional<Connection> hit = scene_.connectionAt(point, viewport().zoom, selectedID, drag_)) {
    setFocus(Qt::MouseFocusReason);
    selectConnection(store_, *hit, point);
    QAction* action = menu.addAction(
        canvasGlyph(hit->isManual() ? CanvasGlyph::scissors : CanvasGlyph::magnifier, canvasInk(appearance_, 0.85)),
        hit->isManual() ? QStringLiteral("Remove connection…") : QStringLiteral("Show written reference"));
    action->setEnabled(!readOnly);
    connect(action, &QAction::triggered, this, [this, connection = *hit] {
      if (actions_.removeConnection) actions_.removeConnection(connection);
    });
  } else {
    if (readOnly) return;
    QAction* action =
        menu.addAction(shellSymbol(ShellSymbol::compose, canvasInk(appearance_, 0.85)), QStringLiteral("New thought here"));
    connect(action, &QAction::triggered, this, [this, point] {
      if (actions_.newThought) actions_.newThought(point);
    });
  }
  menu.exec(event->globalPos());
}

} // namespace velmora
