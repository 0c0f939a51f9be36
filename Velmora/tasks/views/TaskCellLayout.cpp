/*
 * Turns a task record and a table width into the pixel sizes of its row, by two routes.
 * TaskCellLayout::make measures the title with real text layout, while TaskRowHeightEstimate
 * guesses the number of lines from the title's length. Both go through the same helpers for
 * widths, source line, heading room and row height, so the two results differ only through the
 * plan button's width and the title's height. A change to the row's geometry belongs in those
 * helpers, or guessed and measured rows drift apart.
 */
#include "Velmora/tasks/views/TaskCellLayout.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// A title holding a break needs the full layout even when its advance width would fit on one line.
bool hasLineBreak(const QString& text) {
  return std::ranges::any_of(text, [](QChar c) {
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029 || u == 0x0085 || u == 0x000B || u == 0x000C;
  });
}

struct RowWidths {
  int column = 0;
  int indentation = 0;
  int plan = 0;
  int text = 0;
};

// The column is the width less 48, at most 880; the plan button takes at
// most 0.3 of it, the indentation at most 0.4, the title what is left (at
// least 40).
RowWidths rowWidths(const TaskRecord& item, int planWidth, double width) {
  RowWidths widths;
  // NaN becomes 0 first, because clamp would pass it through and casting it to int is undefined. A
  // width of 1000 gives 952, cut to 880; a width of 48 or less gives 0.
  const double column = std::isnan(width) ? 0.0 : std::clamp(width - 48.0, 0.0, 880.0);
  widths.column = static_cast<int>(column);
  const int w = widths.column;
  // 24 px per ancestor until the cap: in a column of 880 the cap is 352, reached at the fifteenth
  // level (360).
  widths.indentation = static_cast<int>(std::min(0.4 * w, 24.0 * static_cast<double>(item.ancestorIDs.size())));
  // The floor of 28 keeps the button without a date whole in a narrow column: at 60, 0.3 would
  // leave it only 18.
  widths.plan = std::min(planWidth, static_cast<int>(std::max(0.3 * w, 28.0)));
  // With a column of 880, a plan button of 100 and two ancestors (48), the title gets 880 - 96 -
  // 100 - 48 = 636. When the floor of 40 wins, the parts add up to more than the column.
  widths.text = std::max(w - 20 - 24 - 28 - widths.plan - 24 - widths.indentation, 40);
  return widths;
}

// On the All page the headings already name the source, and a subtask leaves it to its top-level
// row.
bool showsSource(const TaskRecord& item, TaskListPage page) {
  return page != TaskListPage::all && item.ancestorIDs.empty();
}

int headingRoom(const std::optional<QString>& heading, bool first) {
  return !heading ? 0 : first ? 30 : 46;
}

// A 20 px title makes a row of 42, or 61 with a source line; a heading's room is added on top,
// outside the minimum of 40.
int rowHeight(int headingHeight, int textHeight, bool source) {
  return headingHeight + std::max(textHeight + 20 + (source ? 19 : 0), 40) + 2;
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
  // QTextLayout ends a line at LineSeparator, not at a newline, so the breaks are swapped one for
  // one in a copy.
  QString laid = text;
  // Every break the text may hold ends a line in the layout.
  for (QChar& c : laid)
    if (c == u'\n' || c == u'\r' || c.unicode() == 0x2029 || c.unicode() == 0x0085) c = QChar::LineSeparator;
  QTextLayout layout(laid, font);
  QTextOption option;
  // A word longer than the width is split rather than left to run past it.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  double y = 0;
  int lines = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // The width decides how much text the line takes, so it must be set before the height is read
    // or the next line is created.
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
  const RowWidths widths = rowWidths(item, planWidth, width);
  layout.width = widths.column;
  if (showsSource(item, page)) layout.source = item.sourceName;
  layout.indentation = widths.indentation;
  layout.planWidth = widths.plan;
  layout.textWidth = widths.text;
  layout.secondary = item.block.checked || item.isContext;
  layout.struck = item.block.checked;
  layout.text = item.text.isEmpty() ? QStringLiteral("Empty task") : item.text;
  // Needs the text and textWidth set above; an empty task is measured by its placeholder.
  layout.textHeight = measuredTitleHeight(layout.text, layout.textWidth);
  layout.heading = heading;
  layout.date = date;
  layout.headingHeight = headingRoom(heading, first);
  layout.height = rowHeight(layout.headingHeight, layout.textHeight, layout.source.has_value());
  return layout;
}

TaskRowHeightEstimate::TaskRowHeightEstimate() {
  const QFontMetricsF metrics(TaskCellLayout::bodyFont());
  // The floor of 1 keeps a font that reports no average width from making every title one line
  // high.
  charWidth_ = std::max(metrics.averageCharWidth(), 1.0);
  lineHeight_ = static_cast<int>(std::ceil(metrics.height()));
}

int TaskRowHeightEstimate::height(const TaskRecord& item, const std::optional<QString>& heading, bool first,
                                  TaskListPage page, double width) const {
  // A dated row's button is about as wide as a short date's caption.
  const bool dated = item.block.task && (item.block.task->due || item.block.task->planned);
  const RowWidths widths = rowWidths(item, dated ? 100 : 28, width);
  // Ten is the length of the "Empty task" placeholder that make() would draw.
  const qsizetype length = item.text.isEmpty() ? 10 : item.text.size();
  // 200 characters at 8 px in a width of 756 come to 2.1, so 3 lines; with lines of 20 px the
  // title is 3 * 20 + 2 * 5 = 70 high.
  const int lines = std::max(1, static_cast<int>(std::ceil(static_cast<double>(length) * charWidth_ / widths.text)));
  const int textHeight = lines * lineHeight_ + (lines - 1) * TaskCellLayout::kLineSpacing;
  return rowHeight(headingRoom(heading, first), textHeight, showsSource(item, page) && item.sourceName);
}

} // namespace velmora
