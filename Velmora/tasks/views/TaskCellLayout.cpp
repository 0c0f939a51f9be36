#include "Velmora/tasks/views/TaskCellLayout.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

bool hasLineBreak(const QString& text) {
  return std::ranges::any_of(text, [](QChar c) {
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029 || u == 0x0085 || u == 0x000B || u == 0x000C;
  });
}

} // namespace

QFont TaskCellLayout::bodyFont() {
  QFont font;
  font.setPixelSize(16);
  return font;
}

QFont TaskCellLayout::captionFont() {
  QFont font;
  font.setPixelSize(12);
  return font;
}

int measuredTitleHeight(const QString& text, int width) {
  const QFont font = TaskCellLayout::bodyFont();
  const QFontMetricsF metrics(font);
  // The usual title: one line, no layout needed.
  if (!hasLineBreak(text) && metrics.horizontalAdvance(text) <= width)
    return static_cast<int>(std::ceil(metrics.height()));
  QString laid = text;
  // Every break the text may hold ends a line in the layout.
  for (QChar& c : laid)
    if (c == u'\n' || c == u'\r' || c.unicode() == 0x2029 || c.unicode() == 0x0085) c = QChar::LineSeparator;
  QTextLayout layout(laid, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  double y = 0;
  int lines = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    if (lines > 0) y += TaskCellLayout::kLineSpacing;
    line.setPosition({0, y});
    y += line.height();
    ++lines;
  }
  layout.endLayout();
  return static_cast<int>(std::ceil(y));
}

int datePlanWidth(const QString& line) {
  return static_cast<int>(std::ceil(QFontMetricsF(TaskCellLayout::captionFont()).horizontalAdvance(line))) + 36;
}

TaskCellLayout TaskCellLayout::make(const TaskRecord& item, const std::optional<QString>& heading, bool first,
                                    TaskListPage page, const std::optional<QString>& date, int planWidth,
                                    double width) {
  TaskCellLayout layout;
  const double column = std::isnan(width) ? 0.0 : std::clamp(width - 48.0, 0.0, 880.0);
  layout.width = static_cast<int>(column);
  const int w = layout.width;
  if (page != TaskListPage::all && item.ancestorIDs.empty()) layout.source = item.sourceName;
  layout.indentation = static_cast<int>(std::min(0.4 * w, 24.0 * static_cast<double>(item.ancestorIDs.size())));
  layout.planWidth = std::min(planWidth, static_cast<int>(std::max(0.3 * w, 28.0)));
  layout.textWidth = std::max(w - 20 - 24 - 28 - layout.planWidth - 24 - layout.indentation, 40);
  layout.secondary = item.block.checked || item.isContext;
  layout.struck = item.block.checked;
  layout.text = item.text.isEmpty() ? QStringLiteral("Empty task") : item.text;
  layout.textHeight = measuredTitleHeight(layout.text, layout.textWidth);
  layout.heading = heading;
  layout.date = date;
  layout.headingHeight = !heading ? 0 : first ? 30 : 46;
  const int textShare = layout.textHeight + 20 + (layout.source ? 19 : 0);
  layout.height = layout.headingHeight + std::max(textShare, 40) + 2;
  return layout;
}

} // namespace velmora
