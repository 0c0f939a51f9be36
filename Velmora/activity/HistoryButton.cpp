#include "Velmora/activity/HistoryButton.h"

#include "Velmora/controls/look/PlainLabel.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace velmora {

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
  if (selected == selected_) return;
  selected_ = selected;
  update();
}

void HistoryButton::adoptContent(QWidget* content) {
  content->setAttribute(Qt::WA_TransparentForMouseEvents);
  for (QWidget* child : content->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize HistoryButton::sizeHint() const {
  if (text().isEmpty()) return QAbstractButton::sizeHint();
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(text()) + 24, 32};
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
  state.hovered = hovered_ && isEnabled();
  state.pressed = isDown();
  state.enabled = isEnabled();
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
  if (text().isEmpty()) return;
  QColor ink = historyPrimaryText(appearance_);
  if (!isEnabled()) ink.setAlphaF(0.35f);
  painter.setPen(ink);
  painter.setFont(font());
  painter.drawText(box.adjusted(10, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void HistoryButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
    if (isEnabled()) click();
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
