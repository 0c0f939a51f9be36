/*
 * Paints the small parts of a task row: the wrapped title with its source line, and the action
 * buttons with their symbol and label. Setters do the costly work ahead of painting: setMetrics()
 * breaks the title into lines, while setSymbol() and setTint() draw the icons. The paint handlers
 * then place those prepared pieces at fixed pixel offsets, and make an icon themselves when it is
 * still null.
 */
#include "Velmora/tasks/views/TaskRowButtons.h"

#include "Velmora/controls/look/SymbolCatalog.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace velmora {

// Breaks the title at textWidth and stacks its lines from y = 0, with kLineSpacing between
// neighbours but none above the first.
std::unique_ptr<QTextLayout> layOutTaskTitle(const TaskCellLayout& layout) {
  QFont font = TaskCellLayout::bodyFont();
  font.setStrikeOut(layout.struck);
  QString text = layout.text;
  // QTextLayout does not break at newline characters, but it does at a line separator. Each swap
  // is one character for one.
  for (QChar& c : text)
    if (c == u'\n' || c == u'\r' || c.unicode() == 0x2029 || c.unicode() == 0x0085) c = QChar::LineSeparator;
  auto lines = std::make_unique<QTextLayout>(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  lines->setTextOption(option);
  lines->setCacheEnabled(true);
  lines->beginLayout();
  double y = 0;
  bool first = true;
  for (QTextLine line = lines->createLine(); line.isValid(); line = lines->createLine()) {
    // The width comes first: it decides which text the line takes, and so the height added to y
    // below.
    line.setLineWidth(layout.textWidth);
    if (!first) y += TaskCellLayout::kLineSpacing;
    first = false;
    line.setPosition({0, y});
    y += line.height();
  }
  lines->endLayout();
  return lines;
}

QIcon taskRowSymbol(TaskRowSymbol symbol, const QColor& colour) {
  switch (symbol) {
  case TaskRowSymbol::calendar: return symbolIcon(QStringLiteral("calendar"), colour);
  case TaskRowSymbol::openInThought: return symbolIcon(QStringLiteral("arrow.up.right"), colour);
  case TaskRowSymbol::pencil: return symbolIcon(QStringLiteral("pencil"), colour);
  case TaskRowSymbol::source: return symbolIcon(QStringLiteral("text.alignleft"), colour);
  }
  // Reached by a value outside the enumerators; a null icon paints nothing.
  return {};
}

// ---- the title ----

TaskTitleButton::TaskTitleButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
  setAccessibleDescription(QStringLiteral("Select task. Return opens it."));
}

TaskTitleButton::~TaskTitleButton() = default;

void TaskTitleButton::setMetrics(std::optional<TaskCellLayout> metrics) {
  // Compared before metrics_ is replaced. A change in another field, such as the source or the
  // secondary colour, keeps the laid-out title and just repaints.
  const bool sameText = metrics_ && metrics && metrics_->text == metrics->text &&
                        metrics_->textWidth == metrics->textWidth && metrics_->struck == metrics->struck;
  metrics_ = std::move(metrics);
  if (!sameText) title_ = metrics_ ? layOutTaskTitle(*metrics_) : nullptr;
  update();
}

void TaskTitleButton::paintEvent(QPaintEvent*) {
  if (!metrics_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool dark = appearance_ == Appearance::dark;
  const QColor label = dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
  const QColor secondary = dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
  if (title_) {
    painter.setPen(metrics_->secondary ? secondary : label);
    title_->draw(&painter, {0, 0});
  }
  if (!metrics_->source) return;
  if (sourceSymbol_.isNull()) sourceSymbol_ = taskRowSymbol(TaskRowSymbol::source, secondary);
  // The 12 px symbol and the 15 px caption line have nearly the same middle, 11 and 11.5 px below
  // the title. The caption starts at x = 19, 7 px after the symbol.
  sourceSymbol_.paint(&painter, QRect(0, metrics_->textHeight + 5, 12, 12));
  painter.setFont(TaskCellLayout::captionFont());
  painter.setPen(secondary);
  const QRectF line(19, metrics_->textHeight + 4, std::max(width() - 19, 0), 15);
  painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(painter.font()).elidedText(*metrics_->source, Qt::ElideRight, line.width()));
}

// ---- the action buttons ----

TaskRowActionButton::TaskRowActionButton(QWidget* parent) : EditorControlButton(parent) {
  // Tab reaches the button, but a click leaves the keyboard focus where it was.
  setFocusPolicy(Qt::TabFocus);
  QFont font;
  font.setPixelSize(12);
  setFont(font);
}

void TaskRowActionButton::setSymbol(TaskRowSymbol symbol) {
  // The null check matters on a new button: symbol_ starts as calendar, so asking for calendar
  // first would otherwise build no icon.
  if (symbol_ == symbol && !icon_.isNull()) return;
  symbol_ = symbol;
  refreshIcon();
  update();
}

void TaskRowActionButton::setTint(const QColor& tint) {
  if (tint_ == tint && !icon_.isNull()) return;
  tint_ = tint;
  refreshIcon();
  update();
}

void TaskRowActionButton::refreshIcon() {
  // An invalid tint stands for the default grey. The disabled icon ignores the tint altogether.
  icon_ = taskRowSymbol(symbol_, tint_.isValid() ? tint_ : QColor(0, 0, 0, 128));
  disabledIcon_ = taskRowSymbol(symbol_, QColor(0, 0, 0, 64));
}

QRectF TaskRowActionButton::symbolFrame() const {
  // Without a label the 14 px symbol is centred: a 28 px wide button puts it at x = 7. With one it
  // spans 8 to 22, leaving 6 px before the label.
  const double left = text().isEmpty() ? width() / 2.0 - 7 : 8;
  return {left, height() / 2.0 - 7, 14, 14};
}

void TaskRowActionButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fillColor());
  painter.drawRoundedRect(QRectF(rect()), 7, 7);
  const QColor tint = isEnabled() ? (tint_.isValid() ? tint_ : QColor(0, 0, 0, 128)) : QColor(0, 0, 0, 64);
  if (icon_.isNull()) refreshIcon();
  (isEnabled() ? icon_ : disabledIcon_).paint(&painter, symbolFrame().toRect());
  if (!text().isEmpty()) {
    painter.setPen(tint);
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    const double h = std::ceil(metrics.height());
    // The 36 px are the 28 before the label and 8 after it; a narrower button gets an empty label,
    // not a negative width.
    const QRectF label(28, (height() - h) / 2, std::max(width() - 36, 0), h);
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(text(), Qt::ElideRight, label.width()));
  }
  if (isEnabled() && hasFocus() && window()->isActiveWindow()) {
    // Inset by 1 px so that the 2 px stroke stays inside the widget; the radius shrinks from 7 to
    // 6 to follow the fill's corners.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
  }
}

} // namespace velmora
