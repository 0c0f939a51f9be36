/*
 * Counts the cells of a table row in one pass that remembers whether the last character was an
 * escaping backslash.
 */
#include "core/interchange/MarkdownTableCells.h"

#include "core/foundation/TextTrim.h"

#include <QString>

namespace velmora {

int markdownTableCellCount(QStringView line) {
  const QString trimmed = trimmedWhitespace(line);
  QStringView rest(trimmed);
  if (rest.startsWith(u'|')) rest = rest.sliced(1);
  int closed = 0;
  bool escaped = false;
  bool contentAfterLast = false;
  bool sawPipe = false;
  for (QChar c : rest) {
    if (escaped) {
      escaped = false;
      contentAfterLast = true;
    } else if (c == u'\\') {
      escaped = true;
      contentAfterLast = true;
    } else if (c == u'|') {
      ++closed;
      sawPipe = true;
      contentAfterLast = false;
    } else {
      contentAfterLast = true;
    }
  }
  // In "a | b" the pipe closes one cell and "b" adds the second; in "a | b |" nothing follows the
  // last pipe, so nothing is added.
  return closed + ((contentAfterLast || !sawPipe) ? 1 : 0);
}

} // namespace velmora
