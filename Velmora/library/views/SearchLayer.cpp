#include "Velmora/library/views/SearchLayer.h"

#include "Velmora/controls/SoftShadow.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/FloatingContentView.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velmora {

namespace {
constexpr int kFadeMilliseconds = 160;
constexpr int kPaletteWidth = 640;
constexpr int kPaletteHeight = 560;
constexpr qreal kCornerRadius = 24;
constexpr qreal kShadowBlur = 36;
constexpr qreal kShadowDrop = 14;
QPainterPath roundedShape(const QRectF& frame, qreal inset) {
  QPainterPath shape;
  shape.addRoundedRect(frame.adjusted(inset, inset, -inset, -inset), kCornerRadius - inset, kCornerRadius - inset);
  return shape;
}

// The palette's frame: opaque, on the floating colour, but cut to the
// rounded shape a pixel inside its smooth edge, which the layer beneath
// paints with the outline; so its corners show the dimmed page, and a change
// inside the palette paints the palette alone, never the page beneath it.
class PaletteFrame final : public FloatingContentView {
public:
  using FloatingContentView::FloatingContentView;

protected:
  void resizeEvent(QResizeEvent*) override {
    setMask(QRegion(roundedShape(QRectF(rect()), 1).toFillPolygon().toPolygon()));
  }
};

} // namespace

SearchLayer::SearchLayer(Appearance appearance, bool reduceMotion, QWidget* parent)
    : QWidget(parent), appearance_(appearance), reduceMotion_(reduceMotion) {
  setFocusPolicy(Qt::StrongFocus);
  hide();

  // Until the palette's content is set, its frame holds a plain title on the
  // floating colour.
  palette_ = new PaletteFrame(appearance, parent ? parent : this);
  palette_->setObjectName(QStringLiteral("search-palette"));
  palette_->hide();
  // Escape, left unhandled by the palette's controls, rises to the frame.
  palette_->installEventFilter(this);
  auto* layout = new QVBoxLayout(palette_);
  auto* label = new QLabel(QStringLiteral("Search"), palette_);
  placeholder_ = label;
  QPalette text = label->palette();
  text.setColor(QPalette::WindowText,
                appearance == Appearance::dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128));
  label->setPalette(text);
  layout->addWidget(label, 0, Qt::AlignCenter);

  fade_ = new QVariantAnimation(this);
  fade_->setDuration(kFadeMilliseconds);
  fade_->setEasingCurve(QEasingCurve::OutCubic);
  connect(fade_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { setOpacity(value.toDouble()); });
  connect(fade_, &QVariantAnimation::finished, this, [this] {
    if (!presented_) hide();
  });
}

SearchLayer::~SearchLayer() {
  if (palette_ && palette_->parent() != this) delete palette_;
}

void SearchLayer::setContent(QWidget* content, QWidget* focus) {
  delete placeholder_;
  placeholder_ = nullptr;
  palette_->layout()->setContentsMargins(0, 0, 0, 0);
  content->setParent(palette_);
  palette_->layout()->addWidget(content);
  // The keyboard given to the layer goes to the palette's field.
  if (focus) setFocusProxy(focus);
}

void SearchLayer::present(bool shown) {
  if (shown == presented_) return;
  presented_ = shown;
  fade_->stop();
  // Leaving, it no longer takes the pointer: a click during the fade-out
  // reaches the page beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
  palette_->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
  if (shown) {
    show();
    raise();
    palette_->raise();
    setFocus();
  }
  if (reduceMotion_) {
    setOpacity(1);
    setVisible(shown);
    return;
  }
  fade_->setStartValue(opacity_);
  fade_->setEndValue(shown ? 1.0 : 0.0);
  fade_->start();
}

void SearchLayer::setOpacity(double opacity) {
  opacity_ = opacity;
  // The palette scales from 98.5 % as it fades in; a widget cannot scale,
  // so only its opacity follows.
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(palette_->graphicsEffect());
  if (opacity >= 1) {
    if (effect) palette_->setGraphicsEffect(nullptr);
  } else {
    if (!effect) {
      effect = new QGraphicsOpacityEffect(palette_);
      palette_->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
  }
  update();
}

void SearchLayer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, static_cast<float>(0.18 * opacity_)));
  // Beneath the palette: its shadow, black at 14 %, 36 soft, 14 down, then
  // its rounded shape with the outline, whose smooth edge the frame's cut
  // leaves to show.
  if (!palette_ || palette_->parentWidget() != parentWidget()) return;
  const QRect frame = palette_->geometry().translated(-pos());
  if (shadow_.isNull() || shadowFor_ != frame.size()) {
    shadowFor_ = frame.size();
    shadow_ = softShadow(frame.size(), kCornerRadius, kShadowBlur, QColor(0, 0, 0, 36));
  }
  const int reach = softShadowReach(kShadowBlur);
  painter.setOpacity(opacity_);
  painter.drawImage(frame.topLeft() + QPoint(-reach, -reach + static_cast<int>(kShadowDrop)), shadow_);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath shape = roundedShape(QRectF(frame), 0.3);
  painter.fillPath(shape, paletteColor(PaletteColor::floating, appearance_));
  QColor outline = primaryLabelColor(appearance_);
  outline.setAlphaF(0.08F);
  painter.setPen(QPen(outline, 0.6));
  painter.drawPath(shape);
}

void SearchLayer::mousePressEvent(QMouseEvent* event) {
  event->accept();
  const QPoint at = mapTo(palette_->parentWidget(), event->position().toPoint());
  if (!palette_->geometry().contains(at) && dismiss_) dismiss_();
}

void SearchLayer::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && dismiss_) {
    dismiss_();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool SearchLayer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == palette_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && dismiss_) {
    dismiss_();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void SearchLayer::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  palette_->show();
  palette_->raise();
}

void SearchLayer::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  palette_->hide();
}

void SearchLayer::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  placePalette();
}

void SearchLayer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placePalette();
}

void SearchLayer::placePalette() {
  const QRect room = rect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
  const QSize size(std::min(kPaletteWidth, room.width()), std::min(kPaletteHeight, std::max(0, availableHeight())));
  QRect frame(QPoint(0, 0), size);
  frame.moveCenter(room.center());
  palette_->setGeometry(QRect(mapTo(palette_->parentWidget(), frame.topLeft()), frame.size()));
}

} // namespace velmora
