/*
 * Sizes and draws a button from its Style and its present state. The setters store a value and ask
 * for a repaint; currentLook() gathers selection, press, hover, focus, contrast and window
 * activation into one SurfaceInput, and paintEvent() draws the look made from it, layer over
 * layer. sizeHint() and paintEvent() work from the same paddings, gaps and icon sizes, so a change
 * to one needs the same change in the other. Hover and liveness arrive through the event handlers
 * at the end.
 */
#include "Velmora/controls/ControlButton.h"

#include "Velmora/controls/ControlPointer.h"
#include "Velmora/controls/look/ControlAccessibility.h"
#include "Velmora/controls/look/FocusCue.h"
#include "Velmora/controls/look/HoverFade.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/controls/look/TabularDigits.h"
#include "Velmora/controls/look/WindowActivation.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {
// sizeHint() reserves these two, 15 pixels together, and paintEvent() takes them off the right end
// again.
constexpr int kChevronSide = 9;
constexpr int kChevronGap = 6;
} // namespace

QString fittedLabel(const QFontMetrics& metrics, const QString& text, int width) {
  // Eliding measures the laid-out text, which may run a fraction of a pixel
  // past its advance: a label given exactly its advance would lose its end.
  if (metrics.horizontalAdvance(text) <= width) return text;
  return metrics.elidedText(text, Qt::ElideRight, width);
}

// The size is fixed once, after the text is set, because sizeHint() measures that text. Whoever
// changes the text later has to fix the size again.
ControlButton* ControlButton::toolbarAction(const QString& text, ControlEmphasis emphasis, bool compact,
                                            QWidget* parent) {
  auto* button = new ControlButton(Style{emphasis, false, compact, false, false, false, 10, 16, {}, false}, parent);
  button->setText(text);
  button->setAccessibleName(text);
  button->setFixedSize(button->sizeHint());
  return button;
}

// An icon has no words to read out, so the title becomes the accessible name, and the tool tip too
// when no help is given.
ControlButton* ControlButton::toolbarIcon(const QIcon& symbol, const QString& title, const std::optional<QString>& help,
                                          ControlEmphasis emphasis, QWidget* parent) {
  auto* button = new ControlButton(Style{emphasis, true, false, false, false, false, 10, 16, {}, false}, parent);
  button->setIcon(symbol);
  button->setAccessibleName(title);
  button->setToolTip(help.value_or(title));
  button->setFixedSize(button->sizeHint());
  return button;
}

ControlButton* ControlButton::quiet(const QIcon& symbol, const QString& help, QWidget* parent) {
  auto* button =
      new ControlButton(Style{ControlEmphasis::quiet, true, false, false, false, true, 10, 14, {}, false}, parent);
  button->setIcon(symbol);
  button->setToolTip(help);
  button->setAccessibleName(help);
  button->setFixedSize(button->sizeHint());
  return button;
}

ControlButton::ControlButton(Style style, QWidget* parent)
    : QAbstractButton(parent), style_(style), hoverFade_(new HoverFade(*this)) {
  setAttribute(Qt::WA_Hover);
  // Tab reaches the button, but a click leaves the keyboard where it was.
  setFocusPolicy(Qt::TabFocus);
  applyControlPointer(this);
  QFont font = this->font();
  font.setPixelSize(13);
  font.setWeight(QFont::Medium);
  setFont(font);
}

void ControlButton::setSelected(bool selected) {
  if (style_.selected == selected) return;
  style_.selected = selected;
  update();
}

void ControlButton::setTint(std::optional<QColor> tint) {
  style_.tint = std::move(tint);
  update();
}

// Busy also means disabled, so a busy button can't be clicked. Ending it enables the button
// whatever its state was before.
void ControlButton::setBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  setEnabled(!busy);
  if (busy) {
    // The timer is made on the first busy spell and kept for later ones. Steps of 30 degrees every
    // 80 ms make a full turn in 12 steps, 960 ms.
    if (!spinner_) {
      spinner_ = new QTimer(this);
      spinner_->setInterval(80);
      connect(spinner_, &QTimer::timeout, this, [this] {
        spin_ = (spin_ + 30) % 360;
        update();
      });
    }
    spinner_->start();
  } else if (spinner_) {
    spinner_->stop();
  }
  update();
}

void ControlButton::setAppearance(Appearance appearance) {
  appearance_ = appearance;
  update();
}

void ControlButton::setIncreasedContrast(bool on) {
  increasedContrast_ = on;
  update();
}

QSize ControlButton::sizeHint() const {
  const int height = style_.compact ? 28 : 32;
  // An icon-only button is square and ignores text and padding: 28 when compact, otherwise 32.
  if (style_.iconOnly) return {height, height};
  const int symbol = icon().isNull() ? 0 : style_.iconSize + style_.symbolGap;
  const int chevron = style_.menuChevron ? kChevronGap + kChevronSide : 0;
  // The text's whole width, fractions of a pixel rounded up: a width rounded
  // down would have the text drawn elided at its own size.
  const int words = static_cast<int>(std::ceil(style_.tabularDigits ? TabularDigits::width(font(), text())
                                                                    : QFontMetricsF(font()).horizontalAdvance(text())));
  // For example, words 60.3 wide with a chevron, no icon and a padding of 10 need 61 + 15 + 20 =
  // 96 pixels.
  return {words + symbol + chevron + 2 * style_.textPadding, height};
}

double ControlButton::hoverProgress() const {
  return hoverFade_->progress();
}

SurfaceLook ControlButton::currentLook() const {
  SurfaceInput input;
  input.selected = style_.selected;
  input.emphasis = style_.emphasis;
  input.pressed = isDown();
  input.destructive = style_.destructive;
  input.tint = style_.tint;
  input.raisedSelection = style_.raisedSelection;
  input.enabled = isEnabled();
  input.windowActive = window() && window()->isActiveWindow();
  // The ring shows where a person moving with Tab put the keyboard, not
  // where it came to rest on its own or after a click.
  input.hasFocus = hasFocus() && focusCue_ && focusCue_->keyboard();
  input.increasedContrast = increasedContrast_ || controlAccessibility(*this).increasedContrast;
  input.appearance = appearance_;
  const double progress = hoverFade_->progress();
  input.hovered = progress >= 1;
  if (progress <= 0 || progress >= 1) return surfaceLook(input);
  // Here the fade is part way and input.hovered is false, so input stands for the resting look and
  // this copy for the hovered one; progress mixes the two.
  SurfaceInput hovered = input;
  hovered.hovered = true;
  return blendedLook(surfaceLook(input), surfaceLook(hovered), progress);
}

void ControlButton::paintEvent(QPaintEvent*) {
  const SurfaceLook look = currentLook();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The 2 pixels around the shape hold the focus ring: its path lies 1 pixel outside the shape and
  // its 2 pixel pen reaches just to the widget's edge. The raised plate's shadow, moved down by 2,
  // ends there as well.
  const QRectF shape = QRectF(rect()).adjusted(2, 2, -2, -2);
  const qreal radius = style_.cornerRadius;
  painter.setPen(Qt::NoPen);
  // The order matters: shadow, then the plate over it, then the fill, with the label and the
  // outlines on top.
  if (look.raisedPlate) {
    painter.setBrush(QColor(0, 0, 0, 11));
    painter.drawRoundedRect(shape.translated(0, 2), radius, radius);
    painter.setBrush(paletteColor(PaletteColor::paper, appearance_));
    painter.drawRoundedRect(shape, radius, radius);
  }
  if (look.fill.alpha() > 0) {
    painter.setBrush(look.fill);
    painter.drawRoundedRect(shape, radius, radius);
  }

  QColor label = look.label;
  if (style_.secondaryLabel) label.setAlphaF(label.alphaF() * 0.55F);
  if (style_.iconOnly) {
    const int side = style_.iconSize;
    const QRect iconRect(QPoint(0, 0), QSize(side, side));
    const QRect placed = iconRect.translated(rect().center() - iconRect.center());
    if (busy_) {
      painter.setPen(QPen(label, 1.6));
      painter.setBrush(Qt::NoBrush);
      // Qt counts arc angles in sixteenths of a degree, anticlockwise. The negative start makes a
      // growing spin_ turn the three-quarter arc clockwise.
      painter.drawArc(QRectF(placed).adjusted(3, 3, -3, -3), -spin_ * 16, 270 * 16);
    } else if (!icon().isNull()) {
      // An icon doesn't take the pen's colour, so the label's opacity is applied through the
      // painter, then put back to 1 for what follows.
      painter.setOpacity(label.alphaF());
      icon().paint(&painter, placed);
      painter.setOpacity(1);
    }
  } else if (!icon().isNull() || style_.menuChevron) {
    int textLeft = style_.textPadding;
    if (!icon().isNull()) {
      const int side = style_.iconSize;
      const QRect symbol(style_.textPadding, (height() - side) / 2, side, side);
      painter.setOpacity(label.alphaF());
      icon().paint(&painter, symbol);
      painter.setOpacity(1);
      // QRect::right() is the last pixel inside, hence the 1: with padding 10 and a 16 pixel icon
      // it is 25, and the gap starts at 26.
      textLeft = symbol.right() + 1 + style_.symbolGap;
    }
    int textRight = width() - style_.textPadding;
    if (style_.menuChevron) {
      // Laid out from the right: at width 133 and padding 6 the chevron starts at 118 and the text
      // must end by 112, which leaves 106 pixels for it when there is no icon.
      const QRect chevron(textRight - kChevronSide, (height() - kChevronSide) / 2, kChevronSide, kChevronSide);
      QColor ink = label;
      // The ink is made opaque because the painter's opacity already carries the label's alpha;
      // otherwise it would count twice.
      ink.setAlphaF(1);
      painter.setOpacity(label.alphaF());
      symbolIcon(QStringLiteral("chevron.down"), ink).paint(&painter, chevron);
      painter.setOpacity(1);
      textRight = chevron.left() - kChevronGap;
    }
    painter.setPen(label);
    painter.setFont(font());
    // A button narrower than its paddings and symbols gives a width of 0, not a negative one.
    const QRect textArea(textLeft, 0, std::max(0, textRight - textLeft), height());
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip,
                     fittedLabel(fontMetrics(), text(), textArea.width()));
  } else {
    painter.setPen(label);
    painter.setFont(font());
    if (style_.tabularDigits)
      TabularDigits::draw(painter, rect(), Qt::AlignHCenter, text());
    else
      painter.drawText(rect(), Qt::AlignCenter, text());
  }

  if (look.outlineOpacity > 0) {
    QColor outline = primaryLabelColor(appearance_);
    outline.setAlphaF(static_cast<float>(look.outlineOpacity));
    painter.setPen(QPen(outline, 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel in, so the 1 pixel line falls wholly inside the shape.
    painter.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  }
  if (look.focusRing) {
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(shape.adjusted(-1, -1, 1, 1), radius + 2, radius + 2);
  }
}

void ControlButton::enterEvent(QEnterEvent* event) {
  // Hover shows only on a live button (enabled, its window active).
  const bool live = isEnabled() && window() && window()->isActiveWindow();
  // With reduced motion the hover look is set without the fade.
  hoverFade_->set(live, !controlAccessibility(*this).reduceMotion);
  QAbstractButton::enterEvent(event);
}

void ControlButton::leaveEvent(QEvent* event) {
  hoverFade_->set(false, !controlAccessibility(*this).reduceMotion);
  QAbstractButton::leaveEvent(event);
}

void ControlButton::showEvent(QShowEvent* event) {
  // Made before the first Tab reaches the window, so that Tab is seen.
  focusCue_ = FocusCue::of(this);
  QAbstractButton::showEvent(event);
}

bool ControlButton::event(QEvent* event) {
  // The look follows the window's activation (WindowActivation.h). Qt
  // repaints a widget then only when the palette's active and inactive
  // colours differ, which the program's look does not rely on: without this,
  // a window given back its activation (a question over it answered) kept
  // its buttons drawn inactive.
  if (windowActivationChanged(*event)) followLiveness();
  return QAbstractButton::event(event);
}

void ControlButton::changeEvent(QEvent* event) {
  // Qt sends this to children too when a parent is disabled, so a button inside a disabled widget
  // also loses its hover.
  if (event->type() == QEvent::EnabledChange) followLiveness();
  QAbstractButton::changeEvent(event);
}

void ControlButton::followLiveness() {
  // Hover ends at once when the window stops being active or the button is
  // disabled.
  if (!isEnabled() || !(window() && window()->isActiveWindow())) hoverFade_->set(false, false);
  // Repaints even when no hover was showing, since the look depends on activation and enabling
  // too. A button that becomes live again shows hover only after the next enter event.
  update();
}

} // namespace velmora
