/*
 * Shows a text cut to the label's width while keeping the whole of it: setting, resizing and a
 * font change all end in showFitting(), and the size hint's width is measured from the whole text.
 */
#include "Velmora/controls/look/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>

namespace velmora {

ElidedLabel::ElidedLabel(QString text, QWidget* parent, Qt::TextElideMode mode)
    : QLabel(parent), full_(std::move(text)), mode_(mode) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  shown_ = full_;
  QLabel::setText(shown_);
}

void ElidedLabel::setFullText(const QString& text) {
  if (text == full_) return;
  full_ = text;
  updateGeometry();
  showFitting();
}

QSize ElidedLabel::sizeHint() const {
  const QMargins margins = contentsMargins();
  return {fontMetrics().horizontalAdvance(full_) + margins.left() + margins.right(), QLabel::sizeHint().height()};
}

// A width of zero lets a layout squeeze the label below its text, while the height still holds a
// line.
QSize ElidedLabel::minimumSizeHint() const {
  return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  showFitting();
}

void ElidedLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) showFitting();
}

void ElidedLabel::showFitting() {
  // Set through QLabel, past setFullText(): that is the whole text now.
  if (text() != shown_) {
    full_ = text();
    updateGeometry();
  }
  // Recorded before it is set, so the next fitting recognises it as the label's own text.
  shown_ = fontMetrics().elidedText(full_, mode_, contentsRect().width());
  if (shown_ != text()) QLabel::setText(shown_);
}

} // namespace velmora
