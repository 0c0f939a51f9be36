/*
 * Works out the height of a destination row and paints it. Measuring and painting break the text
 * with the same helper, fonts and inner width, so a row given its measured height has room for
 * what is drawn in it. The view asks for a size through sizeHint, which prefers one stored on the
 * item, and paint takes the title and the preview from the item's own roles.
 */
#include "Velmora/tasks/views/compose/TaskMoveRows.h"

#include "Velmora/controls/look/WrappedLines.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace velmora {

namespace {

constexpr int kTaskMoveRowPadding = 9;
constexpr int kTaskMoveLineGap = 4;
constexpr int kTaskMoveMostLines = 2;

// At most two lines of `text` at this width, the second ending in "…" when
// text remains.
QStringList taskMoveLines(const QFont& font, const QString& text, int width) {
  // Callers take the padding off first, so a narrow row can bring a width below zero: a row 10
  // wide leaves 10 - 18 = -8, which becomes 1 here.
  return wrappedLines(text, font, std::max(width, 1), kTaskMoveMostLines);
}

int taskMoveLinesHeight(const QFont& font, const QString& text, int width) {
  return static_cast<int>(taskMoveLines(font, text, width).size()) * QFontMetrics(font).lineSpacing();
}

// The lines drawn from `top` down; where the next block of lines starts.
int drawLines(QPainter& painter, const QFont& font, const QString& text, int left, int top, int width) {
  const QFontMetrics metrics(font);
  painter.setFont(font);
  for (const QString& line : taskMoveLines(font, text, width)) {
    // drawText takes this point as the baseline, not the top of the line, hence the ascent.
    painter.drawText(QPoint(left, top + metrics.ascent()), line);
    top += metrics.lineSpacing();
  }
  return top;
}

} // namespace

TaskMoveRowLook TaskMoveRowLook::of(const QFont& base, const QPalette& palette) {
  TaskMoveRowLook look;
  look.title = base;
  look.title.setPixelSize(13);
  look.title.setWeight(QFont::Medium);
  look.preview = base;
  look.preview.setPixelSize(12);
  look.preview.setWeight(QFont::Normal);
  look.titleColour = palette.color(QPalette::Text);
  look.previewColour = palette.color(QPalette::PlaceholderText);
  return look;
}

int taskMoveRowHeight(const TaskMoveRowLook& look, const QString& title, const QString& preview, int width) {
  // This must stay equal to the inner width in paint, or more lines could be drawn than were
  // measured. With line spacings of 16 and 15, a one-line title over a two-line preview gives 16 +
  // 4 + 30 + 18 = 68.
  const int inner = width - 2 * kTaskMoveRowPadding;
  int height = taskMoveLinesHeight(look.title, title, inner);
  if (!preview.isEmpty()) height += kTaskMoveLineGap + taskMoveLinesHeight(look.preview, preview, inner);
  return height + 2 * kTaskMoveRowPadding;
}

void TaskMoveRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The row's background and highlight as the list draws them, without its text.
  QStyleOptionViewItem background = option;
  initStyleOption(&background, index);
  // Cleared after initStyleOption, which fills in the display text; otherwise the style would draw
  // that text beneath the lines painted below.
  background.text.clear();
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

  const TaskMoveRowLook look = TaskMoveRowLook::of(option.font, option.palette);
  const QString title = index.data(kTaskMoveTitleRole).toString();
  const QString preview = index.data(kTaskMovePreviewRole).toString();
  const QRect inner =
      option.rect.adjusted(kTaskMoveRowPadding, kTaskMoveRowPadding, -kTaskMoveRowPadding, -kTaskMoveRowPadding);
  const bool enabled = option.state & QStyle::State_Enabled;
  painter->save();
  // A row shorter than its text is cut at its edge rather than running into the next one.
  painter->setClipRect(option.rect);
  QColor titleColour = look.titleColour;
  if (!enabled) titleColour.setAlphaF(titleColour.alphaF() * 0.5f);
  painter->setPen(titleColour);
  const int below = drawLines(*painter, look.title, title, inner.left(), inner.top(), inner.width());
  if (!preview.isEmpty()) {
    painter->setPen(look.previewColour);
    drawLines(*painter, look.preview, preview, inner.left(), below + kTaskMoveLineGap, inner.width());
  }
  painter->restore();
}

QSize TaskMoveRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The picker measures its rows for the list's width as it fills it.
  if (const QVariant measured = index.data(Qt::SizeHintRole); measured.isValid()) return measured.toSize();
  const TaskMoveRowLook look = TaskMoveRowLook::of(option.font, option.palette);
  const int width = option.rect.width() > 0 ? option.rect.width() : 1;
  return {width, taskMoveRowHeight(look, index.data(kTaskMoveTitleRole).toString(),
                                   index.data(kTaskMovePreviewRole).toString(), width)};
}

} // namespace velmora
