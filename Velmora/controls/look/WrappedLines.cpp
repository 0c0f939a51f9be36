/*
 * Breaks one paragraph into lines that fit a width. QTextLayout finds the breaks of all but the
 * last allowed line, which takes the whole remainder and is elided if too long.
 */
#include "Velmora/controls/look/WrappedLines.h"

#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>

namespace velmora {

namespace {

QString flattened(QString text) {
  for (QChar& c : text)
    if (c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029)) c = u' ';
  return text;
}

} // namespace

QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines) {
  const QString flat = flattened(text);
  const QFontMetrics metrics(font);
  if (maxLines <= 0) return {};
  if (metrics.horizontalAdvance(flat) <= width) return {flat};
  QTextLayout layout(flat, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList lines;
  qsizetype start = 0;
  layout.beginLayout();
  // With maxLines 3 at most two lines are laid out here and the rest goes to the third; with 1 the
  // loop is skipped.
  while (static_cast<int>(lines.size()) < maxLines - 1) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(std::max(1, width));
    // At least one character is taken per line, so start advances on each pass.
    const qsizetype length = std::max<qsizetype>(1, line.textLength());
    lines << flat.mid(start, length).trimmed();
    start += length;
    if (start >= flat.size()) break;
  }
  layout.endLayout();
  const QString rest = flat.mid(start).trimmed();
  if (!rest.isEmpty()) lines << metrics.elidedText(rest, Qt::ElideRight, width);
  return lines;
}

} // namespace velmora
