#pragma once
// A workspace's canvas: its cards and the connection lines between them,
// drawn in canvas coordinates through one transform (zoom, then the view's
// centre plus the pan), so pans and fits are exact to the fraction. Made for
// one workspace id and replaced when another workspace shows.
//
// Input: the wheel pans (Ctrl zooms about the pointer), a pinch zooms, a
// left drag on empty canvas pans and a click there clears the selection or
// selects the line under it; a card is selected by a click, opened by a
// double click or Return, and moved by a drag of 5 points or more, which
// changes the library once, when it ends ("Move card"). Escape cancels a
// drag, then clears the line or card selection. The camera lives in the
// store: moving it marks the canvas visited and schedules a save, never an
// undo step. The scene is derived again on the store's coalesced signals,
// never per frame.

#include "Velmora/canvas/CanvasFrameDiff.h"
#include "Velmora/canvas/CanvasPointerInput.h"
#include "Velmora/canvas/scene/CanvasDragState.h"
#include "Velmora/canvas/scene/CanvasScene.h"
#include "Velmora/canvas/views/CanvasCardPicture.h"
#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/intelligence/CanvasReadingsSeam.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QLabel;
class QMenu;
class QRegion;
class QTimer;
class QVariantAnimation;

namespace velmora {

class AppStore;
class CanvasCardShelf;
class CanvasReadingTask;
class CanvasReadings;
class ControlButton;
class Intelligence;
class FloatingControlBar;
class SuggestionPopover;
class SuggestionPopoverHost;
class WritingEquationRenderer;
class WorkspaceDiscovery;
class WorkspaceSuggestionStatus;
class CanvasMeasurements;

// What the canvas asks of the window beyond the store's own operations.
struct CanvasActions {
  std::function<void(const ContentRef&, std::optional<QString> passageID)> openCard;
  // A new thought on the canvas, at a canvas point or near the view's centre.
  std::function<void(std::optional<QPointF> at)> newThought;
  // Both open their popover under `anchor`, or close it when a press on
  // the same control finds it open.
  std::function<void(QWidget* anchor)> addContent;
  std::function<void(const ContentRef&, QWidget* anchor)> manageConnections;
  // The control whose popover shows now, if any: it is drawn selected.
  std::function<const QWidget*()> popoverAnchor;
  std::function<void(const Connection&)> removeConnection;
  std::function<void(const ContentRef&)> removeCard;
  std::function<void(const ContentRef&)> trash;
};

// What the canvas follows beside the store, as the program made it for the
// store (each may be missing: a canvas without the model service shows its
// cards without readings or suggestions, and keeps its measurements to itself).
struct CanvasSessions {
  Intelligence* intelligence = nullptr;
  WorkspaceDiscovery* discovery = nullptr;
  CanvasMeasurements* measurements = nullptr;
};

class WorkspaceCanvas final : public QWidget {
  Q_OBJECT
public:
  WorkspaceCanvas(AppStore& store, QString workspaceID, Appearance appearance, CanvasSessions sessions = {},
                  QWidget* parent = nullptr);
  ~WorkspaceCanvas() override;

  void setActions(CanvasActions actions);
  // A popover opened or closed: the control it belongs to shows it.
  void popoversChanged();
  // The desktop's increased contrast (stronger borders, lines and bars) and
  // reduced motion (a card's border takes its hover state at once instead
  // of fading to it).
  void setIncreasedContrast(bool on);
  void setReduceMotion(bool on) { reduceMotion_ = on; }
  // The program's equation typesetting, for the cards' equations (none:
  // their source stands in). It must outlive the canvas.
  void setEquations(WritingEquationRenderer* equations);
  // Read by tests: whether a card's border is fading to its hover state.
  bool hoverFading() const;
  const QString& workspaceID() const { return workspaceID_; }
  // The cards show: the workspace's readings are prepared.
  bool readingsPrepared() const { return readingsPrepared_; }

  // Read by tests.
  const CanvasScene& scene() const { return scene_; }
  const CanvasDragState& drag() const { return drag_; }
  CanvasViewport viewport() const;
  // A card's rectangle in view coordinates, as drawn.
  QRectF cardViewRect(const ContentRef& ref) const;
  QWidget* emptyState() const { return emptyState_; }
  ControlButton* emptyNewThoughtButton() const { return emptyNewThought_; }
  ControlButton* emptyAddButton() const { return emptyAdd_; }
  ControlButton* manageConnectionsButton() const { return selectionConnections_; }
  FloatingControlBar* zoomBar() const { return zoomBar_; }
  ControlButton* zoomLabel() const { return zoomLabel_; }
  FloatingControlBar* selectionBar() const { return selectionBar_; }
  ControlButton* connectionButton() const { return connectionButton_; }
  // Shown while related writing could not be found.
  WorkspaceSuggestionStatus* suggestionStatus() const { return suggestionStatus_; }
  std::optional<QString> hoveredConnection() const { return hoveredConnection_; }
  // What a displayed card shows, and where one of its buttons is in view
  // coordinates (nothing when it has no such button).
  const CanvasCardFace* cardFace(const ContentRef& ref) const;
  std::optional<QRectF> cardButtonViewRect(const ContentRef& ref, CardButton button) const;
  // A displayed card's texts that read on their own, and where one of them
  // is in view coordinates.
  std::vector<CanvasCardText> cardTexts(const ContentRef& ref) const;
  std::optional<QRectF> cardTextViewRect(const ContentRef& ref, CanvasCardText::Kind kind) const;
  // "Why suggested" on a suggested card, and the popover it shows (if any).
  void showExplanation(const ContentRef& ref);
  SuggestionPopover* explanationPopover() const;

  // For assistive technology: a card's name (its title, else the start of
  // its writing, else "Untitled thought") and state, and its two actions.
  QString cardLabel(const ContentRef& ref) const;
  QString cardDescription(const ContentRef& ref) const;
  bool cardSelected(const ContentRef& ref) const;
  void selectCardForAccessibility(const ContentRef& ref);
  void openCardForAccessibility(const ContentRef& ref);
  // The buttons painted on a displayed card, and pressing one as a click would.
  std::vector<CardButton> cardButtons(const ContentRef& ref) const;
  void pressCardButtonForAccessibility(const ContentRef& ref, CardButton button);
  // The painted button of the selected card that the keyboard is on (Tab
  // and Shift-Tab walk the cards and their buttons; Space or Return press it).
  std::optional<CardButton> focusedButton() const;
  bool readOnly() const;
  // Read by tests and benchmarks: the zoom has settled and the pictures of
  // the cards in view are made at it, so frames draw them unscaled.
  bool zoomSettled() const { return pictureZoom_ == viewport().zoom; }
  // Read by tests: how many card pictures were drawn so far, and how many
  // times the lines' pieces were worked out for a frame's comparison.
  std::uint64_t picturesMade() const { return picturesMade_; }
  std::uint64_t lineItemsWorkedOut() const { return lineItemsWorkedOut_; }
  // How long a paint, or a later turn, may spend making cards' pictures:
  // cards in view still without one are drawn blank and their pictures made
  // on the turns after it, each card drawn again as its picture is made, so
  // that a workspace just opened never holds the window for all of them.
  // Zero (set by tests) makes none in a paint and one a turn after it.
  void setPictureSlice(std::chrono::nanoseconds slice) { pictureSlice_ = slice; }
  // Read by tests: cards in view were drawn blank and their pictures are
  // still to be made; how many times a card was drawn blank so far.
  bool picturesPending() const;
  std::uint64_t blankCardsDrawn() const { return blankCardsDrawn_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void focusInEvent(QFocusEvent* event) override;

private:
  struct CardPress {
    ContentRef ref;
    QPointF start;
    std::optional<CardButton> button;
    bool dragging = false;
  };

  std::optional<Workspace> storedWorkspace() const;
  bool showsThisWorkspace() const;
  void refreshScene();
  void refreshControls();
  // Keeps the readings of this workspace's cards coming while it shows.
  void followReadings();
  // The readings were prepared: the cards, controls and discovery's status
  // show, and a first visit is fitted.
  void showPrepared();
  void followDiscovery();
  void placeControls();
  void firstAppearance();
  void moveCamera(const CanvasViewport& viewport);
  void magnify(double factor, QPointF viewPoint);
  // A displayed card as a frame draws it.
  struct DrawnCard {
    const Card* card;
    const CanvasCardPicture* face;
    std::uint64_t serial;
    // As the scene measured it, so a frame looks up no sizes.
    QSizeF size;
    // Which card it is to the frame's comparison, worked out once.
    std::size_t key = 0;
  };
  // How a displayed card is drawn now, apart from its place.
  CanvasCardLook cardLook(const Card& card, const CanvasCardLook& base) const;
  // The cards with faces in drawing order: the selected one last, over the others.
  std::vector<DrawnCard> drawingOrder() const;
  // Everything the frame draws, by key, with where and how.
  CanvasFrameItems frameItems(const std::vector<DrawnCard>& order, const CanvasCardLook& base) const;
  // What every card's look starts from in this frame.
  CanvasCardLook baseLook() const;
  // Makes the pictures of the cards in view at the zoom that settled, a
  // slice per turn of the event loop, and draws them once all are made.
  void makeSettledPictures();
  // Makes the pictures at `scale` that the cards in view lack, in the
  // scene's order, until `slice` is spent (one at least, so the cards come
  // however short the slice); `each` hears of every card in view passed,
  // and whether its picture was made now. False when cards are left for
  // another turn.
  bool makePicturesInView(double scale, bool exact, std::chrono::nanoseconds slice,
                          const std::function<void(const DrawnCard&, bool made)>& each);
  // Where a displayed card paints, its shadow and focus ring included, in
  // view points through `transform`.
  QRectF paintedReach(const DrawnCard& drawn, const QTransform& transform) const;
  // A card's picture at `scale`, drawn unless it is kept.
  const QPixmap& pictureOf(const CanvasCardPicture& face, double scale, bool readOnly, bool rest);
  // Whether a card is drawn from a picture it keeps, as a frame at this
  // camera draws it: at the picture zoom, or while the zoom moves, at any.
  bool keepsPicture(const CanvasCardPicture& face, double scale, bool readOnly, bool rest, bool exact) const;
  // Makes the pictures of the cards in view drawn blank, a slice per turn,
  // and draws again each card the kept frame holds blank once it has its
  // picture, however it got it.
  void makePendingPictures();
  // A card draws differently now: the kept frame draws it again, and its
  // place on the screen is painted anew.
  void redrawCard(const CanvasCardPicture& face);
  // Paints the background, the lines and the cards that reach `area` (view
  // coordinates), clipped to it; `intoKeptFrame` when it paints the kept
  // frame, whose blank cards it keeps count of.
  void paintScene(QPainter& painter, const QRegion& area, const std::vector<DrawnCard>& order,
                  const CanvasCardLook& base, bool exact, bool intoKeptFrame);
  // For tests of the real program: once no card in view is left to draw
  // again, where the cards and the controls over them are in the window
  // (said again when that changes, or after cards were drawn blank).
  void sayCardsDrawn();
  // Brings the kept frame up to date with the camera and the scene,
  // drawing again only what a pan uncovered or what changed. False while a
  // zoom moves and the kept frame can stand in for it, scaled.
  bool updateFrame(const std::vector<DrawnCard>& order, const CanvasCardLook& base, bool exact, CanvasFrameItems items);
  void markVisited();
  QPointF toCanvas(QPointF viewPoint) const;
  const CanvasCardPicture* picture(const Card& card) const;
  std::optional<CardButton> buttonAt(const Card& card, QPointF canvasPoint) const;
  void openCard(const ContentRef& ref);
  void pressButton(const Card& card, CardButton button);
  void showCardMenu(const Card& card, QPoint globalPos);
  // A context menu of the canvas, to fill and pop up; it goes once closed.
  QMenu* openingMenu();
  void selectCardFromCanvas(const ContentRef& ref);
  void updateHover(QPointF viewPoint);
  QString cardHelp(const Card& card, QPointF canvasPoint, std::optional<CardButton> button) const;
  std::optional<CanvasConnectionSelection> selectedConnection() const;
  // Whether the selected card may take the keyboard: this canvas shows,
  // a card is selected and nothing covers the canvas.
  bool selectionCanOwnKeyboard() const;
  // A new editor focus request gives the canvas the keyboard back when its
  // selection may own it; each request once.
  void restoreKeyboard();
  // The cards and their buttons in the order the keyboard walks them.
  std::vector<CanvasFocusCard> focusCards() const;
  void moveKeyboard(const CanvasFocusStop& stop);

  AppStore& store_;
  QString workspaceID_;
  Appearance appearance_;
  CanvasActions actions_;
  CanvasScene scene_;
  CanvasDragState drag_;
  CanvasPointerInput pointer_;
  CanvasKeyboardMode keyboard_;
  std::map<QString, std::unique_ptr<CanvasCardPicture>> pictures_;
  // Where the cards go when the canvas does, and where a new face is looked
  // for before it is measured.
  QPointer<CanvasCardShelf> shelf_;
  // What the cards draw their embedded blocks with.
  std::shared_ptr<CanvasCardMedia> media_;
  std::optional<CardPress> cardPress_;
  std::optional<QString> hoveredConnection_;
  std::optional<ContentRef> hoveredCard_;
  std::optional<CardButton> hoveredButton_;
  // The card whose border is fading back from its hover state, while the
  // hovered one fades in; both follow hoverFade_.
  std::optional<ContentRef> unhoveredCard_;
  QVariantAnimation* hoverFade_ = nullptr;
  bool increasedContrast_ = false;
  bool reduceMotion_ = false;
  // Where Tab last put the keyboard; counts only while its card is selected.
  std::optional<CanvasFocusStop> keyboardStop_;
  // The workspace's readings are prepared (always, without readings): until
  // then the canvas shows only its colour and takes no input.
  bool readingsPrepared_ = true;
  bool fitPending_ = false;
  bool appeared_ = false;
  // Cards are drawn from pictures made at this zoom; while the zoom moves
  // they are scaled, and once it has stayed put for a moment the pictures
  // at the zoom it settled at are made between frames, which go on showing
  // the ones before, scaled, until all in view are ready.
  double pictureZoom_ = 0;
  double settledZoom_ = 0;
  QTimer* zoomSettled_ = nullptr;
  QTimer* pictureWork_ = nullptr;
  std::uint64_t picturesMade_ = 0;
  // Pictures are made in a paint until the slice is spent since it began;
  // the cards left are drawn blank and made by pendingPictures_.
  static constexpr std::chrono::nanoseconds kPictureSlice = std::chrono::milliseconds(12);
  std::chrono::nanoseconds pictureSlice_ = kPictureSlice;
  QElapsedTimer paintStarted_;
  bool cardsLeftBlank_ = false;
  // The cards the kept frame holds blank, whole or in part: a later paint
  // that makes such a card's picture may draw only the part of it that it
  // repaints (where another card changed), so each is drawn again whole
  // once it has its picture, and only then forgotten.
  std::unordered_set<const CanvasCardPicture*> blankInFrame_;
  QString saidCardsDrawn_;
  // Where the selected card's "Manage connections" was last said to be.
  QString saidConnectionsPlace_;
  QTimer* pendingPictures_ = nullptr;
  std::uint64_t blankCardsDrawn_ = 0;
  // The cards' shadows and paper at the picture zoom, shared by cards of a size.
  CanvasCardBackdrops backdrops_;
  // A refresh asked for by cards that grew, not yet run.
  bool sceneRefreshQueued_ = false;
  std::uint64_t frame_ = 0;
  // The canvas as last drawn (background, lines and cards), with what it
  // was drawn from: a pan scrolls it and draws only the strip it uncovers,
  // a change draws only the rectangles of what changed, and while a zoom
  // moves it is scaled until the zoom settles.
  struct KeptFrame {
    QPixmap pixels;
    CanvasViewport camera;
    // The view's size and pixel ratio, the picture zoom and what every card
    // shares (appearance, contrast, read-only, window activity).
    std::size_t settings = 0;
    // The same without the picture zoom: a zoom in progress may scale the
    // frame while this holds.
    std::size_t zoomlessSettings = 0;
    CanvasFrameItems items;
  };
  KeptFrame kept_;
  // The lines' pieces as the frame compares them, without their emphasis,
  // for the scene as it is; emptied when it changes.
  mutable CanvasFrameItems lineItems_;
  mutable std::uint64_t lineItemsWorkedOut_ = 0;
  // Tells card faces apart: a new face draws differently from the one
  // before it under the same id.
  std::unordered_map<const CanvasCardPicture*, std::uint64_t> faceSerials_;
  std::uint64_t nextFaceSerial_ = 0;
  // The displayed cards with their faces, in the scene's order.
  std::vector<DrawnCard> displayedFaces_;
  QString appliedFocusToken_;
  // The writing the card faces were made from: while it is the same, a
  // library change (a card moved, a line added) keeps every face.
  Collection::Thoughts facedThoughts_;
  Collection::Blocks facedBlocks_;
  Collection::TrashDates facedTrash_;
  // What each card showed of its reading when its face was made.
  std::map<QString, CanvasCardReading> shownReadings_;
  // Cards whose reader chose the whole-thought overview over the passage
  // picked for this workspace (kept while the canvas lives, never stored).
  std::set<QString> preferOverview_;
  CanvasSessions sessions_;
  CanvasReadings* readings_ = nullptr;
  std::unique_ptr<CanvasReadingTask> readingTask_;
  std::unique_ptr<SuggestionPopoverHost> explanations_;

  QWidget* emptyState_ = nullptr;
  ControlButton* emptyNewThought_ = nullptr;
  ControlButton* emptyAdd_ = nullptr;
  FloatingControlBar* zoomBar_ = nullptr;
  ControlButton* zoomOut_ = nullptr;
  ControlButton* zoomLabel_ = nullptr;
  ControlButton* zoomIn_ = nullptr;
  FloatingControlBar* selectionBar_ = nullptr;
  ControlButton* selectionOpen_ = nullptr;
  ControlButton* selectionConnections_ = nullptr;
  QWidget* selectionDivider_ = nullptr;
  ControlButton* selectionRemove_ = nullptr;
  FloatingControlBar* connectionBar_ = nullptr;
  ControlButton* connectionButton_ = nullptr;
  WorkspaceSuggestionStatus* suggestionStatus_ = nullptr;
};

} // namespace velmora
