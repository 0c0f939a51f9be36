/*
 * Wraps the whole text with a text layout and gives QLabel the lines that fit, joined by newlines.
 * wrap() is the shared measure: heightForWidth() counts its lines to ask for room, and
 * showFitting() turns its spans into the shown text once the room is known. paintEvent() splits
 * that text at the newlines again and draws it at the same line spacing.
 */
#include "Velmora/controls/look/ElidedLinesLabel.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <vector>

namespace velmora {

ElidedLinesLabel::ElidedLinesLabel(QString text, int maxLines, QWidget* parent)
    : QLabel(parent), full_(std::move(text)), maxLines_(std::max(1, maxLines)) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setAccessibleName(full_);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // QLabel's text and shown_ are both still empty here, so the fitting does not mistake QLabel's
  // text for a new whole text and full_ survives.
  showFitting();
}

void ElidedLinesLabel::setFullText(const QString& text) {
  if (text == full_) return;
  full_ = text;
  setAccessibleName(full_);
  updateGeometry();
  showFitting();
}

std::vector<ElidedLinesLabel::Span> ElidedLinesLabel::wrap(int width) const {
  std::vector<Span> lines;
  QTextLayout layout(full_, font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // Margins wider than the label would make the width negative, so it is raised to 1.
    line.setLineWidth(std::max(1, width));
    lines.push_back({line.textStart(), line.textLength()});
  }
  layout.endLayout();
  return lines;
}

int ElidedLinesLabel::heightForWidth(int width) const {
  const QMargins margins = contentsMargins();
  // With maxLines_ at 3, a text that wraps to 5 lines asks for 3, and an empty one for 1.
  const int lines = std::clamp(static_cast<int>(wrap(width - margins.left() - margins.right()).size()), 1, maxLines_);
  return lines * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
}

QSize ElidedLinesLabel::sizeHint() const {
  const QMargins margins = contentsMargins();
  const int oneLine = fontMetrics().horizontalAdvance(QString(full_).replace(u'\n', u' '));
  const int width = oneLine + margins.left() + margins.right();
  // Until the label has a width, the height is worked out for the whole text on one line.
  return {width, heightForWidth(this->width() > 0 ? this->width() : width)};
}

QSize ElidedLinesLabel::minimumSizeHint() const {
  const QMargins margins = contentsMargins();
  return {0, fontMetrics().lineSpacing() + margins.top() + margins.bottom()};
}

void ElidedLinesLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  showFitting();
}

void ElidedLinesLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    updateGeometry();
    showFitting();
  }
}

void ElidedLinesLabel::showFitting() {
  // Set through QLabel, past setFullText(): that is the whole text now.
  if (QLabel::text() != shown_) {
    full_ = QLabel::text();
    setAccessibleName(full_);
    updateGeometry();
  }
  const QRect room = contentsRect();
  const std::vector<Span> lines = wrap(room.width());
  // A room 50 high with a spacing of 20 holds two whole lines and leaves 10 empty.
  const int fitting = std::max(1, room.height() / std::max(1, fontMetrics().lineSpacing()));
  const int shown = std::clamp(static_cast<int>(lines.size()), 1, std::min(fitting, maxLines_));
  QStringList texts;
  for (int i = 0; i < shown && i < static_cast<int>(lines.size()); ++i) {
    const Span& span = lines[static_cast<std::size_t>(i)];
    const bool last = i == shown - 1;
    // The wrapped line would end at its word, so the cut starts from all the remaining text. Its
    // newlines become spaces because paintEvent() would take each for a new line.
    if (last && static_cast<int>(lines.size()) > shown) {
      // The rest of the text from this line on, ended where the line ends.
      const QString rest = full_.mid(span.start).replace(u'\n', u' ');
      texts << fontMetrics().elidedText(rest, Qt::ElideRight, room.width());
    } else {
      texts << full_.mid(span.start, span.length).trimmed();
    }
  }
  shownLines_ = shown;
  shown_ = texts.join(u'\n');
  if (shown_ != QLabel::text()) QLabel::setText(shown_);
}

void ElidedLinesLabel::paintEvent(QPaintEvent*) {
  // Drawn line by line at the spacing the fit was worked out with.
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(palette().color(foregroundRole()));
  const QRect room = contentsRect();
  const QFontMetrics metrics = fontMetrics();
  int top = room.top();
  for (const QString& line : QLabel::text().split(u'\n')) {
    // The point given is on the baseline, so the ascent moves the line down from its top.
    painter.drawText(QPoint(room.left(), top + metrics.ascent()), line);
    top += metrics.lineSpacing();
  }
}

} // namespace velmora
