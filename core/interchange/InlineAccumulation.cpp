/*
 * Builds up a text together with the marks that style it. Runs are added at the end, so marks are
 * created in text order and only the last one can be a candidate for lengthening. Trimming then
 * shifts text and marks together.
 */
#include "core/interchange/InlineAccumulation.h"

#include "core/foundation/TextTrim.h"

#include <algorithm>

namespace velmora {

namespace {

// A field added to InlineStyle must be tested here as well, or a run styled by it alone would get
// no mark.
bool isPlain(const InlineStyle& style) {
  return !style.bold && !style.italic && !style.code && !style.underline && !style.strike && !style.link &&
         !style.color && !style.highlight;
}

// Equal in everything but position.
bool sameStyle(const TextMark& a, const TextMark& b) {
  // Copying the position across lets TextMark's own equality compare the remaining fields.
  TextMark moved = b;
  moved.start = a.start;
  moved.length = a.length;
  return moved == a;
}

// Every White_Space character is in the BMP, so a surrogate is never one.
bool isSpace(QChar unit) {
  return isWhitespaceOrNewline(unit.unicode());
}

} // namespace

void ClipboardInline::append(const QString& run, const InlineStyle& style) {
  if (run.isEmpty()) return;
  const qsizetype start = text.size();
  text += run;
  if (isPlain(style)) return;

  TextMark mark;
  mark.start = start;
  mark.length = run.size();
  mark.bold = style.bold;
  mark.italic = style.italic;
  mark.code = style.code;
  mark.link = style.link;
  if (style.underline) mark.underline = true;
  if (style.strike) mark.strikethrough = true;
  mark.color = style.color;
  mark.highlight = style.highlight;

  if (!marks.empty()) {
    TextMark& last = marks.back();
    // Bold "Hel" followed by bold "lo" turns the mark at 0 of length 3 into one of length 5.
    if (last.start + last.length == start && sameStyle(last, mark)) {
      last.length += mark.length;
      return;
    }
  }
  marks.push_back(std::move(mark));
}

void ClipboardInline::trimWhitespace() {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  if (begin == end) {
    text.clear();
    marks.clear();
    return;
  }
  text = text.sliced(begin, end - begin);

  std::vector<TextMark> kept;
  kept.reserve(marks.size());
  for (TextMark& mark : marks) {
    // For "  ab " with a mark over the first three units, the kept range is 2 to 4; the mark is
    // cut to 2 to 3 and stored at 0 with length 1.
    const qsizetype from = std::max<qsizetype>(mark.start, begin);
    const qsizetype to = std::min<qsizetype>(mark.start + mark.length, end);
    if (to <= from) continue;
    mark.start = from - begin;
    mark.length = to - from;
    kept.push_back(std::move(mark));
  }
  marks = std::move(kept);
}

} // namespace velmora
