/*
 * Turns a block, its first line and the column's edges into rectangles, marker strings and
 * placeholder words. Heights come in from the caller, which measures the block's lines and passes
 * them through blockHeight() first. Dividers and the drop line ignore the block's indent and span
 * the whole column; quotes, callouts and list markers move right with it.
 */
#include "Velmora/editor/controls/PageDrawing.h"

#include <algorithm>

namespace velmora::PageDrawing {

namespace {

// Line breaks are skipped from both ends, so a paragraph made of nothing else counts as empty.
bool paragraphLooksEmpty(const Block& block, const QString& paragraph) {
  qsizetype start = 0;
  qsizetype end = paragraph.size();
  const auto lineBreak = [](QChar c) { return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029); };
  while (start < end && lineBreak(paragraph[start])) ++start;
  while (end > start && lineBreak(paragraph[end - 1])) --end;
  if (start == end) return true;
  // An empty code block holds one zero-width space to keep its frame.
  return block.kind == BlockKind::code && end - start == 1 && paragraph[start] == QChar(0x200B);
}

} // namespace

std::optional<QString> placeholder(const Block& block, const PlaceholderContext& context) {
  if (!context.caretOnly || !block.text.isEmpty()) return std::nullopt;
  if (block.kind == BlockKind::table || block.kind == BlockKind::divider) return std::nullopt;
  // An empty block text is not enough: the paragraph standing in the editor must look empty as
  // well, or the placeholder would be drawn over its characters.
  if (!context.atCaret || !paragraphLooksEmpty(block, context.caretParagraph)) return std::nullopt;
  if (context.taskEditing) return QStringLiteral("What needs doing?");
  switch (block.kind) {
  case BlockKind::heading1:
  case BlockKind::heading2:
  case BlockKind::heading3: return QStringLiteral("Heading");
  case BlockKind::bullet:
  case BlockKind::numbered: return QStringLiteral("List item");
  case BlockKind::todo: return QStringLiteral("To-do");
  case BlockKind::quote: return QStringLiteral("Quote");
  case BlockKind::callout: return QStringLiteral("Something worth keeping in view…");
  case BlockKind::toggle: return QStringLiteral("Toggle heading");
  case BlockKind::code: return QStringLiteral("Write code…");
  default: break;
  }
  return context.soleBlock ? QStringLiteral("Write a thought, or type / for blocks…")
                           : QStringLiteral("Type / for blocks");
}

// Indent 2 in a column starting at 100 gives 2 * 24 + 100 + 2 = 150.
double markerX(const Block& block, double origin) {
  return static_cast<double>(block.indent) * kIndentStep + origin + 2;
}

QString ordinalMarker(const QHash<QString, int>& ordinals, const QString& blockID) {
  return QString::number(ordinals.value(blockID, 1)) + u'.';
}

QRectF quoteRule(const Block& block, double origin, const QRectF& firstLine, double height) {
  return {markerX(block, origin), firstLine.top(), 2, height};
}

QRectF calloutBackground(const Block& block, double origin, double writingWidth, const QRectF& firstLine,
                         double height) {
  // With origin 100, width 600 and indent 1, the background starts at 116 and is 592 wide. It ends
  // at 708, 8 past the column's right edge.
  const double indentX = static_cast<double>(block.indent) * kIndentStep;
  return {origin + indentX - 8, firstLine.top() - 8, std::max(writingWidth - indentX + 16, 40.0), height + 16};
}

QRectF calloutSymbol(const Block& block, double origin, const QRectF& firstLine) {
  return {markerX(block, origin) + 2, firstLine.center().y() - 9, 16, 18};
}

QRectF dividerLine(double origin, double writingWidth, const QRectF& firstLine) {
  return {origin, firstLine.top() + kDividerOffset, writingWidth, 0.7};
}

QRectF dividerSelection(double origin, double writingWidth, const QRectF& firstLine) {
  // The band leaves 4 above and 4 below the 0.7 line, hence 8.7.
  return {origin, firstLine.top() + kDividerOffset - 4, writingWidth, 8.7};
}

QRectF dropLine(double origin, double writingWidth, double y) {
  return {origin, y, writingWidth, 2};
}

double blockHeight(const QRectF& firstLine, std::optional<double> lastLineBottom) {
  // Without a last line the first line's bottom is used, which gives that line's own height.
  const double bottom = lastLineBottom.value_or(firstLine.bottom());
  return std::max(firstLine.height(), bottom - firstLine.top());
}

} // namespace velmora::PageDrawing
