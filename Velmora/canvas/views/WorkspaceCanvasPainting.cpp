// The canvas drawn: the cards in order, the kept frame and the pictures made
// once a zoom settles.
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

Q_LOGGING_CATEGORY(drawnLog, "velmora.window", QtWarningMsg)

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

std::size_t hashOf(double value) {
  return std::hash<double>{}(value);
}

std::size_t hashOf(const std::optional<CardButton>& button) {
  return button ? static_cast<std::size_t>(*button) + 1 : 0;
}

QRectF viewBounds(const QTransform& transform, const QRectF& canvasBounds) {
  return transform.mapRect(canvasBounds).adjusted(-kViewReach, -kViewReach, kViewReach, kViewReach);
}

// Where a card placed at `rect` paints, in canvas points.
QRectF cardReach(const QRectF& rect) {
  return rect.adjusted(-kCardReach, -kCardReach, kCardReach, kCardReach);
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

namespace {

// A line's pieces as the frame compares them, apart from its emphasis.
void addLinePieces(CanvasFrameItems& items, const CanvasConnectionEdge& edge) {
  std::size_t look = 0;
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

} // namespace

CanvasFrameItems WorkspaceCanvas::frameItems(const std::vector<DrawnCard>& order, const CanvasCardLook& base) const {
  CanvasFrameItems items;
  items.reserve(scene_.edges().size() * kLinePieces + order.size());
  const std::optional<CanvasDragState::Movement>& movement = drag_.movement();
  // The lines' pieces change only with the scene, or while a drag shifts
  // them: a frame that only moves the camera works none of them out again.
  if (movement || lineItems_.size() != scene_.edges().size() * kLinePieces) {
    lineItems_.clear();
    for (const CanvasConnectionEdge& drawn : scene_.edges())
      addLinePieces(lineItems_, movement ? drawn.shifted(movement->ref, movement->translation) : drawn);
    ++lineItemsWorkedOut_;
  }
  const LineEmphasis emphasized(hoveredConnection_, store_.interface().selectedConnection);
  for (std::size_t edge = 0; edge < scene_.edges().size(); ++edge) {
    const bool strong = emphasized(scene_.edges()[edge].connection);
    for (int piece = 0; piece < kLinePieces; ++piece) {
      CanvasFrameItem item = lineItems_[edge * kLinePieces + piece];
      CanvasFrameDiff::mixLook(item.look, strong ? 1 : 0);
      items.push_back(item);
    }
  }
  // Pieces shifted by a drag are worked out again next frame.
  if (movement) lineItems_.clear();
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
    items.push_back({drawn.key, cardReach(rect), hash});
  }
  return items;
}

void WorkspaceCanvas::paintScene(QPainter& painter, const QRegion& area, const std::vector<DrawnCard>& order,
                                 const CanvasCardLook& base, bool exact, bool intoKeptFrame) {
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
    const CanvasConnectionEdge& edge =
        movement ? shifted.emplace(drawn.shifted(movement->ref, movement->translation)) : drawn;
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
    const QRect reach = viewBounds(transform, cardReach(rect)).toAlignedRect();
    if (!area.intersects(reach)) continue;
    face->lastFrame = frame_;
    // The body is copied from its picture in device pixels: whole pixels
    // when the picture was made at this zoom, scaled while the zoom moves.
    // A card at rest shows its border from its picture too.
    const CanvasCardLook look = cardLook(*card, base);
    const bool rest = CanvasCardPicture::atRest(look);
    const double scale = pictureZoom_ * ratio;
    // Out of time for pictures in this turn: the card is drawn blank, and
    // again once its picture is made on a later turn. Blank, it is the
    // backdrop its picture will be drawn over, made while a second slice
    // lasts (small ones are cheap, and shared by cards of a height); past
    // that, unless one is kept, shapes.
    const qint64 spent = paintStarted_.nsecsElapsed();
    const bool blank = !keepsPicture(*face, scale, base.readOnly, rest, exact) && spent >= pictureSlice_.count();
    const QPixmap* backdrop = blank ? face->blank(scale, backdrops_, rest, spent < 2 * pictureSlice_.count()) : nullptr;
    if (blank) {
      cardsLeftBlank_ = true;
      ++blankCardsDrawn_;
      if (intoKeptFrame) blankInFrame_.insert(face);
    } else if (intoKeptFrame && blankInFrame_.contains(face) &&
               (QRegion(reach & QRect(QPoint(), size())) - area).isEmpty()) {
      // Drawn whole from its picture: none of its blank is left.
      blankInFrame_.erase(face);
    }
    if (blank && !backdrop) {
      painter.setTransform(transform);
      painter.save();
      painter.translate(rect.topLeft());
      face->paintBlank(painter);
      face->paintOverlay(painter, look);
      painter.restore();
      continue;
    }
    // While the zoom moves, a card stands in with any picture it keeps,
    // scaled: its pictures at the zoom are made once the zoom settles.
    const std::optional<CanvasCardPicture::KeptPicture> standIn =
        exact || blank ? std::nullopt : face->nearestPicture(scale, base.readOnly, rest);
    const QPixmap& body = backdrop  ? *backdrop
                          : standIn ? *standIn->pixels
                                    : pictureOf(*face, scale, base.readOnly, rest);
    const double bodyScale = standIn ? standIn->scale : scale;
    const QRectF outer = rect.adjusted(-margin, -margin, margin, margin);
    const QRectF placed = transform.mapRect(outer);
    painter.resetTransform();
    // What is drawn over the picture keeps to its pixels, as a border
    // drawn in the picture does.
    QPointF snapped;
    if (exact) {
      const QPointF at(std::round(placed.x()), std::round(placed.y()));
      snapped = at - placed.topLeft();
      // A backdrop keeps the device pixel ratio of 1 it is shared with.
      if (blank)
        painter.drawPixmap(QRectF(at, QSizeF(body.size()) / ratio), body, QRectF(body.rect()));
      else
        painter.drawPixmap(at, body);
    } else {
      // Without smoothing of its edges, a scaled picture fills whole pixel
      // rows, which the raster engine draws in one go instead of handing
      // out to threads.
      painter.setRenderHint(QPainter::Antialiasing, false);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawPixmap(placed, body, QRectF(QPointF(), outer.size() * bodyScale));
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

QRectF WorkspaceCanvas::paintedReach(const DrawnCard& drawn, const QTransform& transform) const {
  return viewBounds(transform,
                    cardReach(CanvasScene::placed(*drawn.card, drawn.size, drag_.translation(drawn.card->ref))));
}

const QPixmap& WorkspaceCanvas::pictureOf(const CanvasCardPicture& face, double scale, bool readOnly, bool rest) {
  if (!face.hasPictureFor(scale, readOnly, rest)) ++picturesMade_;
  return face.picture(scale, devicePixelRatioF(), readOnly, backdrops_, rest);
}

bool WorkspaceCanvas::keepsPicture(const CanvasCardPicture& face, double scale, bool readOnly, bool rest,
                                   bool exact) const {
  return exact ? face.hasPictureFor(scale, readOnly, rest) : face.nearestPicture(scale, readOnly, rest).has_value();
}

bool WorkspaceCanvas::picturesPending() const {
  return pendingPictures_->isActive();
}

void WorkspaceCanvas::redrawCard(const CanvasCardPicture& face) {
  const std::uint64_t serial = ++nextFaceSerial_;
  faceSerials_[&face] = serial;
  const CanvasViewport camera = viewport();
  const QTransform transform = cameraTransform(camera, size());
  for (DrawnCard& drawn : displayedFaces_) {
    if (drawn.face != &face) continue;
    drawn.serial = serial;
    // At the picture zoom the kept frame draws only the card again; while
    // the zoom moves it is drawn anew at this camera, all of it shown.
    if (pictureZoom_ == camera.zoom)
      update(paintedReach(drawn, transform).toAlignedRect());
    else
      update();
  }
}

bool WorkspaceCanvas::makePicturesInView(double scale, bool exact, std::chrono::nanoseconds slice,
                                         const std::function<void(const DrawnCard&, bool made)>& each) {
  const QTransform transform = cameraTransform(viewport(), size());
  const QRectF view(0, 0, width(), height());
  const CanvasCardLook base = baseLook();
  QElapsedTimer spent;
  spent.start();
  bool madeAny = false;
  for (const DrawnCard& drawn : displayedFaces_) {
    if (!drawn.face) continue;
    // In view as a frame draws it.
    if (!paintedReach(drawn, transform).intersects(view)) continue;
    const bool rest = CanvasCardPicture::atRest(cardLook(*drawn.card, base));
    const bool made = !keepsPicture(*drawn.face, scale, base.readOnly, rest, exact);
    if (made) {
      if (madeAny && spent.nsecsElapsed() >= slice.count()) return false;
      pictureOf(*drawn.face, scale, base.readOnly, rest);
      madeAny = true;
    }
    each(drawn, made);
  }
  return true;
}

void WorkspaceCanvas::makePendingPictures() {
  // A canvas put away makes none; shown again, its paint finds the cards it
  // holds blank and starts again.
  if (!isVisible()) return;
  const bool exact = pictureZoom_ == viewport().zoom;
  // The faces the cards have now: a card whose writing changed since it
  // was drawn blank gets the picture of its new face only.
  bool redrawn = false;
  const bool all = makePicturesInView(pictureZoom_ * devicePixelRatioF(), exact, pictureSlice_,
                                      [this, &redrawn](const DrawnCard& drawn, bool made) {
                                        if (!made && !blankInFrame_.contains(drawn.face)) return;
                                        redrawCard(*drawn.face);
                                        redrawn = true;
                                      });
  if (!all)
    pendingPictures_->start();
  else if (!redrawn)
    sayCardsDrawn();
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
  constexpr std::chrono::nanoseconds slice = std::chrono::milliseconds(4);
  bool made = false;
  const bool all = makePicturesInView(settledZoom_ * devicePixelRatioF(), true, slice,
                                      [&made](const DrawnCard&, bool now) { made = made || now; });
  // The frame that draws every card anew takes a turn of its own.
  if (!all || made) {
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
  const bool whole =
      std::abs(shift.x() - std::round(shift.x())) < 1e-6 && std::abs(shift.y() - std::round(shift.y())) < 1e-6;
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
    // A card scrolled out of the frame takes its blank with it.
    if (!blankInFrame_.empty())
      for (const DrawnCard& drawn : order)
        if (blankInFrame_.contains(drawn.face) && !paintedReach(drawn, transform).intersects(view))
          blankInFrame_.erase(drawn.face);
  }
  if (!dirty.isEmpty()) {
    QPainter painter(&kept_.pixels);
    // Many small pieces cost more to walk than their box does to draw.
    if (dirty.rectCount() > 12) dirty = dirty.boundingRect();
    // Drawn anew, the frame holds only the blanks it is given now.
    if (dirty == QRegion(view.toAlignedRect())) blankInFrame_.clear();
    paintScene(painter, dirty, order, base, exact, true);
  }
  kept_.camera = camera;
  kept_.settings = settings;
  kept_.zoomlessSettings = zoomless;
  kept_.items = std::move(items);
  return true;
}

void WorkspaceCanvas::sayCardsDrawn() {
  if (!drawnLog().isInfoEnabled() || !isVisible() || cardsLeftBlank_ || !blankInFrame_.empty() ||
      pendingPictures_->isActive() || pictureZoom_ != viewport().zoom)
    return;
  const QPoint origin = mapTo(window(), QPoint());
  const auto place = [](const QRect& rect) {
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
  };
  QString said = QStringLiteral("view ") + place(QRect(origin, size()));
  for (const QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (control->isVisible()) said += QStringLiteral("; control ") + place(control->geometry().translated(origin));
  // In the order they are drawn: a later card covers an earlier one.
  const QTransform transform = cameraTransform(viewport(), size());
  const QRectF view(0, 0, width(), height());
  int shown = 0;
  for (const DrawnCard& drawn : drawingOrder()) {
    const QRectF reach = paintedReach(drawn, transform);
    if (!reach.intersects(view)) continue;
    ++shown;
    const QRectF rect = CanvasScene::placed(*drawn.card, drawn.size, drag_.translation(drawn.card->ref));
    said += QStringLiteral("; card ") + place(transform.mapRect(rect).toAlignedRect().translated(origin)) +
            QStringLiteral(" reach ") + place(reach.toAlignedRect().translated(origin));
  }
  if (said == saidCardsDrawn_) return;
  saidCardsDrawn_ = said;
  qCInfo(drawnLog, "canvas drew %d cards in view whole, in the window: %s", shown, qUtf8Printable(said));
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
  paintStarted_.start();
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
    const QRect inner(
        QPoint(static_cast<int>(std::ceil(covered.left())), static_cast<int>(std::ceil(covered.top()))),
        QPoint(static_cast<int>(std::floor(covered.right())) - 1, static_cast<int>(std::floor(covered.bottom())) - 1));
    paintScene(painter, QRegion(view.toAlignedRect()) - QRegion(inner), order, base, exact, false);
  }
  // Cards drawn blank, or held blank in part by the kept frame, are drawn
  // again on the turns after this one.
  if (cardsLeftBlank_ || !blankInFrame_.empty()) {
    cardsLeftBlank_ = false;
    pendingPictures_->start();
    saidCardsDrawn_.clear();
  }
  sayCardsDrawn();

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

} // namespace velmora
