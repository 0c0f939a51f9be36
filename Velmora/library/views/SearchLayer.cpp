#include "Velmora/library/views/SearchLayer.h"

#include "Velmora/controls/ShellLook.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velmora {

namespace {
constexpr int kFadeMilliseconds = 160;
constexpr int kPaletteWidth = 640;
constexpr int kPaletteHeight = 560;
} // namespace

SearchLayer::SearchLayer(Appearance appearance, bool reduceMotion, QWidget* parent)
    : QWidget(parent), reduceMotion_(reduceMotion) {
  setFocusPolicy(Qt::StrongFocus);
  hide();

  // Until the palette's content is set, its frame holds a plain title on the
  // floating colour.
  palette_ = new QWidget(parent ? parent : this);
  palette_->setObjectName(QStringLiteral("search-palette"));
  palette_->hide();
  // Escape, left unhandled by the palette's controls, rises to the frame.
  palette_->installEventFilter(this);
  fillBackground(palette_, paletteColor(PaletteColor::floating, appearance));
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
