/*
 * Decides whether the text up to the caret has just closed an inline span, and reports which range
 * to replace, which part to keep and its style. completed() goes by the last unit: a closing
 * parenthesis hands over to completedLink(), while anything else is counted as a run, mapped to a
 * style and paired with an equal run found by scanning backwards. The helpers share no state, and
 * each failed check ends in an empty result.
 */
#include "core/interchange/TypedInlineMarkdown.h"

#include "core/foundation/Graphemes.h"
#include "core/foundation/TextTrim.h"
#include "core/interchange/LinkAddress.h"

namespace velmora::InlineMarkdown {

namespace {

constexpr qsizetype kShortest = 3;
constexpr qsizetype kLongest = 8192;

bool isSpace(QChar unit) {
  return !unit.isSurrogate() && isWhitespaceOrNewline(unit.unicode());
}

bool isLineBreak(QChar unit) {
  return unit == u'\n' || unit == u'\r' || unit == QChar(0x2028) || unit == QChar(0x2029);
}

// The platform's newline set, for the link rule.
bool isNewline(QChar unit) {
  const char16_t c = unit.unicode();
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Letters, marks and digits.
bool isAlphanumeric(QChar unit) {
  return unit.isLetterOrNumber() || unit.isMark();
}

// Callers test the parity: backslashes pair up as escaped backslashes, so only an odd one left
// over escapes the unit at position.
qsizetype backslashesBefore(QStringView text, qsizetype position) {
  qsizetype count = 0;
  while (position - count > 0 && text[position - count - 1] == u'\\') ++count;
  return count;
}

std::optional<Style> delimiterStyle(QChar delimiter, qsizetype count) {
  switch (delimiter.unicode()) {
  case u'*':
  case u'_':
    if (count == 1) return Italic{};
    if (count == 2) return Bold{};
    if (count == 3) return BoldItalic{};
    return std::nullopt;
  case u'~': return count == 2 ? std::optional<Style>(Strike{}) : std::nullopt;
  case u'`': return count == 1 ? std::optional<Style>(Code{}) : std::nullopt;
  default: return std::nullopt;
  }
}

// The last user-perceived character is the delimiter itself, not a
// delimiter carrying a combining mark. A short tail decides the last cluster.
bool endsWithLone(QStringView text, QChar unit) {
  // back() needs a non-empty text, which the length check in completed() guarantees.
  if (text.back() != unit) return false;
  const QStringView tail = text.last(std::min<qsizetype>(text.size(), 16));
  qsizetype lastStart = 0;
  forEachGrapheme(tail, [&](qsizetype start, qsizetype) {
    lastStart = start;
    return true;
  });
  return lastStart == tail.size() - 1;
}

std::optional<Match> completedLink(QStringView text) {
  const qsizetype length = text.size();
  const qsizetype b = text.lastIndexOf(u"](");
  // Zero is refused along with "not found", since no "[" could stand before it.
  if (b <= 0) return std::nullopt;
  const qsizetype d = text.first(b).lastIndexOf(u'[');
  if (d < 0 || d + 1 >= b) return std::nullopt;
  if (backslashesBefore(text, d) % 2 == 1) return std::nullopt;
  if (d > 0 && text[d - 1] == u'!') return std::nullopt;
  for (QChar unit : text.sliced(d))
    if (isNewline(unit)) return std::nullopt;

  // Leaves out the final parenthesis: "[a](b)" has b = 2 and length 6, so the address is the one
  // unit at 4 and the label the one at 1.
  const QStringView address = text.sliced(b + 2, length - 1 - (b + 2));
  if (address.isEmpty()) return std::nullopt;
  for (QChar unit : address)
    if (isWhitespaceOrNewline(unit.unicode())) return std::nullopt;
  const std::optional<LinkURL> url = LinkAddress::url(address);
  if (!url) return std::nullopt;
  return Match{{d, length - d}, {d + 1, b - d - 1}, Link{url->absoluteString()}};
}

} // namespace

std::optional<Match> completed(QStringView text) {
  const qsizetype length = text.size();
  if (length < kShortest || length > kLongest) return std::nullopt;
  const QChar last = text.back();
  if (!endsWithLone(text, last)) return std::nullopt;
  if (last == u')') return completedLink(text);

  qsizetype count = 0;
  while (count < length && text[length - 1 - count] == last) ++count;
  const std::optional<Style> style = delimiterStyle(last, count);
  if (!style) return std::nullopt;

  const qsizetype close = length - count;
  // The zero test must come first, as the next check reads text[close - 1].
  if (close == 0 || backslashesBefore(text, close) % 2 == 1) return std::nullopt;
  if (isSpace(text[close - 1])) return std::nullopt;

  // Runs are measured whole: in "**a*b**" the single delimiter at 3 is passed over, and the pair
  // at 0 opens with content {2, 3}.
  for (qsizetype j = close - 1; j >= 0;) {
    const QChar unit = text[j];
    if (isLineBreak(unit)) return std::nullopt;
    if (unit != last) {
      --j;
      continue;
    }
    qsizetype start = j;
    while (start > 0 && text[start - 1] == last) --start;
    // A surrogate half cannot be classified by itself, so a run right after one does not open.
    const bool opens =
        j - start + 1 == count && backslashesBefore(text, start) % 2 == 0 && j + 1 < close && !isSpace(text[j + 1]) &&
        (start == 0 || (!text[start - 1].isSurrogate() && text[start - 1] != u'_' && !isAlphanumeric(text[start - 1])));
    if (opens) return Match{{start, length - start}, {j + 1, close - j - 1}, *style};
    j = start - 1;
  }
  return std::nullopt;
}

} // namespace velmora::InlineMarkdown
