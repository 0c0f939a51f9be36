/*
 * Draws and sizes the history screen's buttons on top of QAbstractButton, which still supplies the
 * clicks. The setters here store state and ask for a repaint, and also for a new layout where the
 * width may change; paintEvent turns that state into a fill, a focus ring, symbols and a title.
 * sizeHint and paintEvent rely on the same gaps and symbol sides, so a change of spacing has to be
 * made in both.
 */
#include "Velmora/activity/HistoryButton.h"

#include "Velmora/controls/look/PlainLabel.h"
#include "Velmora/controls/look/SymbolCatalog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace velmora {

namespace {

// Beside the 12-pixel title.
const int kSymbolSide = symbolSide(12);
constexpr int kSymbolGap = 6;
// The least room before a trailing symbol.
constexpr int kTrailingGap = 8;

} // namespace

QLabel* historyLabel(const QString& text, int pixels, QFont::Weight weight, const QColor& colour, QWidget* parent,
                     bool wraps) {
  QLabel* label = plainTextLabel(text, pixels, weight, colour, parent);
  label->setWordWrap(wraps);
  return label;
}

QColor historySecondaryText(Appearance appearance) {
  return appearance == Appearance::dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
}

QColor historyPrimaryText(Appearance appearance) {
  return appearance == Appearance::dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
}

HistoryButton::HistoryButton(const QString& title, const QString& focusID, Appearance appearance, QWidget* parent)
    : QAbstractButton(parent), appearance_(appearance) {
  setText(title);
  setObjectName(focusID);
  setAccessibleName(title);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setMinimumHeight(32);
  QFont font = this->font();
  font.setPixelSize(12);
  font.setWeight(QFont::Medium);
  setFont(font);
}

void HistoryButton::setSelected(bool selected) {
  // Selection changes the fill and not the size, so a repaint is enough and the layout is left
  // alone.
  if (selected == selected_) return;
  selected_ = selected;
  update();
}

void HistoryButton::setSymbol(const QString& symbol) {
  if (symbol == symbol_) return;
  symbol_ = symbol;
  updateGeometry();
  update();
}

void HistoryButton::setTrailingSymbol(const QString& symbol, double points, bool secondary) {
  trailingSymbol_ = symbol;
  trailingSide_ = symbolSide(points);
  trailingSecondary_ = secondary;
  updateGeometry();
  update();
}

void HistoryButton::adoptContent(QWidget* content) {
  content->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The search goes through the whole subtree, but only as it stands at this call. Lay out the
  // content first, then adopt it.
  for (QWidget* child : content->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize HistoryButton::sizeHint() const {
  // Without a title the size comes from the button's own layout, if it has one. A button with only
  // a symbol has none, so its owner must give it a width.
  if (text().isEmpty()) return QAbstractButton::sizeHint();
  const QFontMetrics metrics(font());
  const int symbol = symbol_.isEmpty() ? 0 : kSymbolSide + kSymbolGap;
  const int trailing = trailingSymbol_.isEmpty() ? 0 : kTrailingGap + trailingSide_;
  // The 24 covers what paintEvent takes off the width: 1 pixel of box and 10 of padding at each
  // side, with 2 to spare. A title 76 pixels wide without symbols asks for 100, and its text box
  // then runs from 11 to 89, which is 78.
  return {metrics.horizontalAdvance(text()) + symbol + trailing + 24, 32};
}

QSize HistoryButton::minimumSizeHint() const {
  return text().isEmpty() ? QAbstractButton::minimumSizeHint() : sizeHint();
}

void HistoryButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  ControlVisualState state;
  state.emphasis = emphasis_;
  state.selected = selected_;
  // hovered_ follows the pointer even while the button is disabled, so the enabled test belongs
  // here and not in enterEvent.
  state.hovered = hovered_ && isEnabled();
  state.pressed = isDown();
  state.enabled = isEnabled();
  // The focus ring's pen is 2 pixels wide and centred on this outline, so the inset of 1 keeps its
  // outer half from being clipped.
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  QColor fill = appearance_ == Appearance::dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
  fill.setAlphaF(float(state.fillOpacity() * 0.12));
  QPainterPath path;
  path.addRoundedRect(box, radius_, radius_);
  painter.fillPath(path, fill);
  if (hasFocus()) {
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawPath(path);
  }
  // With neither title nor leading symbol the child widgets are the content, and only the fill and
  // ring are painted.
  if (text().isEmpty() && symbol_.isEmpty()) return;
  QColor ink = historyPrimaryText(appearance_);
  if (!isEnabled()) ink.setAlphaF(0.35f);
  const auto symbolBox = [](QPointF centre) {
    return QRectF(centre - QPointF(kSymbolSide / 2.0, kSymbolSide / 2.0), QSizeF(kSymbolSide, kSymbolSide));
  };
  if (text().isEmpty()) {
    paintSymbol(painter, symbol_, symbolBox(box.center()), ink);
    return;
  }
  QRectF textBox = box.adjusted(10, 0, -10, 0);
  if (!symbol_.isEmpty()) {
    paintSymbol(painter, symbol_, symbolBox({textBox.left() + kSymbolSide / 2.0, box.center().y()}), ink);
    textBox.setLeft(textBox.left() + kSymbolSide + kSymbolGap);
  }
  if (!trailingSymbol_.isEmpty()) {
    QColor trailingInk = trailingSecondary_ ? historySecondaryText(appearance_) : ink;
    // The plain ink was already dimmed above; the secondary colour has its own alpha, so it is
    // halved instead, from 140 to about 70 in the dark appearance.
    if (!isEnabled() && trailingSecondary_) trailingInk.setAlphaF(trailingInk.alphaF() * 0.5f);
    const QRectF key(textBox.right() - trailingSide_, box.center().y() - trailingSide_ / 2.0, trailingSide_,
                     trailingSide_);
    paintSymbol(painter, trailingSymbol_, key, trailingInk);
    // The title gives up the room of the trailing symbol, so the two cannot overlap when the
    // button is at its hinted width.
    textBox.setRight(key.left() - kTrailingGap);
  }
  painter.setPen(ink);
  painter.setFont(font());
  painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, text());
}

void HistoryButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
    if (isEnabled()) click();
    // Accepting the key ends it here, so a parent widget does not act on the same press.
    event->accept();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void HistoryButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void HistoryButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

} // namespace velmora
