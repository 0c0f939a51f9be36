/*
 * Writes one styled text as inline Markdown, or as inline HTML when the marks cannot be said in
 * Markdown. The marks are checked first; then each segment is split into lines, each line is
 * escaped and wrapped in its delimiters, and the pieces are joined with the break that suits a
 * block or a table cell. Escapes for line starts come last on both routes, because they depend on
 * the finished lines.
 */
#include "core/interchange/MarkdownInlineWriter.h"

#include "core/foundation/TextTrim.h"
#include "core/interchange/HtmlInlineWriter.h"
#include "core/interchange/InlineSegments.h"
#include "core/model/Block.h"

#include <QRegularExpression>

#include <algorithm>

namespace velmora {

namespace {

// Half of a surrogate pair counts as white space: it never joins a word here.
bool breaksWord(QChar unit) {
  return unit.isSurrogate() || isWhitespaceOrNewline(unit.unicode());
}

bool isBoldOrItalic(const TextMark& mark) {
  return mark.bold || mark.italic;
}

// Markdown has no underline, colour or highlight, and emphasis that changes
// inside a word does not read back ("**bo***ld*" is not bold then italic).
bool needsHTML(const QString& text, const std::vector<TextMark>& usable, const std::vector<qsizetype>& cuts) {
  for (const TextMark& mark : usable) {
    if (mark.underline.value_or(false) || mark.color || mark.highlight) return true;
  }
  for (qsizetype cut : cuts) {
    // A cut at either end of the text has no character on one side; skipping it also keeps the two
    // lookups below in range.
    if (cut <= 0 || cut >= text.size()) continue;
    if (breaksWord(text[cut - 1]) || breaksWord(text[cut])) continue;
    bool ends = false;
    bool starts = false;
    for (const TextMark& mark : usable) {
      if (!isBoldOrItalic(mark)) continue;
      const qsizetype end = mark.start + mark.length;
      // With "hello" bold and its "llo" italic, the cut at 2 lies inside the bold mark. With "bo"
      // bold and "ld" italic in "bold", one mark ends at 2 and another starts there. Both need
      // HTML, while bold on "bo" alone only ends there and can stay Markdown.
      if (mark.start < cut && end > cut) return true;
      ends = ends || end == cut;
      starts = starts || mark.start == cut;
    }
    if (ends && starts) return true;
  }
  return false;
}

// Space separators and the tab: what may be trimmed off a piece without
// touching its line structure.
bool isBlankUnit(QChar unit) {
  return unit == u'\t' || unit.category() == QChar::Separator_Space;
}

// Styles one line of a segment. Emphasis delimiters must touch visible text to be read as such, so
// outer white space is put back outside them: a bold " a " gives " **a** ". An empty or blank
// piece comes back unchanged, as "****" would read as literal asterisks.
QString pieceMarkdown(const QString& piece, const InlineSegment& segment) {
  if (std::all_of(piece.begin(), piece.end(), isBlankUnit)) return piece;
  qsizetype begin = 0;
  qsizetype end = piece.size();
  while (begin < end && isWhitespaceOrNewline(piece[begin].unicode())) ++begin;
  while (end > begin && isWhitespaceOrNewline(piece[end - 1].unicode())) --end;
  // Only other line-break characters: nothing to style.
  if (begin == end) return piece;

  const QStringView core = QStringView(piece).sliced(begin, end - begin);
  // The text is escaped before any delimiter is added, otherwise the delimiters would be escaped
  // too. A code span takes its text raw because backslashes are literal inside it.
  QString styled = segment.code ? markdownCodeSpan(core) : escapeMarkdown(core);
  if (segment.bold) styled = QStringLiteral("**") + styled + QStringLiteral("**");
  if (segment.italic) styled = u'*' + styled + u'*';
  if (segment.strike) styled = QStringLiteral("~~") + styled + QStringLiteral("~~");
  if (segment.link)
    styled = u'[' + styled + QStringLiteral("](<") + markdownDestination(*segment.link) + QStringLiteral(">)");
  return piece.first(begin) + styled + piece.sliced(end);
}

} // namespace

QString writeInlineMarkdown(const QString& text, const std::vector<TextMark>& marks, bool tableCell,
                            const InterchangeOptions& options) {
  const std::vector<TextMark> usable = usableMarks(text, marks);
  if (needsHTML(text, usable, cutPoints(text, usable))) {
    QString html = inlineHTML(text, marks, options, InlineHTMLText::markdownSafe);
    // Replacing in the finished HTML also covers a pipe inside an attribute, which would split the
    // cell just the same.
    if (tableCell) html.replace(u'|', QStringLiteral("&#124;"));
    return escapingLineStarts(html);
  }

  QString markdown;
  for (const InlineSegment& segment : inlineSegments(text, marks, options)) {
    QString segmentText = segment.text;
    // Both kinds of break become one so that a single split finds them. Each line then gets its
    // own delimiters, and no pair has to span a break.
    segmentText.replace(u'\n', kLineSeparator);
    QStringList pieces;
    for (const QString& piece : segmentText.split(kLineSeparator)) pieces.append(pieceMarkdown(piece, segment));
    QString joined = pieces.join(tableCell ? QStringLiteral("<br>") : QStringLiteral("  \n"));
    // Runs after styling so that pipes in code spans and addresses are escaped as well: a table
    // row is split into cells before its inline syntax is read.
    if (tableCell) joined.replace(u'|', QStringLiteral("\\|"));
    markdown += joined;
  }
  // Only the joined text shows what really starts a line; a "-" that opens a later segment in
  // mid-line needs no backslash.
  return escapingLineStarts(markdown);
}

QString escapeMarkdown(QStringView text) {
  // Reading would decode "&lt;" into "<", so it is written "&amp;lt;". "R&D" has no closing
  // semicolon and stays as it is.
  static const QRegularExpression reference(QStringLiteral("&(?=(?:#[0-9]+|#[xX][0-9a-fA-F]+|[A-Za-z][A-Za-z0-9]*);)"));
  QString referencesKept = text.toString();
  referencesKept.replace(reference, QStringLiteral("&amp;"));

  QString escaped;
  escaped.reserve(referencesKept.size() + 8);
  for (QChar unit : referencesKept) {
    switch (unit.unicode()) {
    case u'\\':
    case u'`':
    case u'*':
    case u'_':
    case u'[':
    case u']':
    case u'<':
    case u'>':
    case u'~': escaped += u'\\'; break;
    default: break;
    }
    escaped += unit;
  }
  return escaped;
}

QString markdownCodeSpan(QStringView code) {
  qsizetype longest = 0;
  qsizetype run = 0;
  for (QChar unit : code) {
    run = unit == u'`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  const QString delimiter(longest + 1, u'`');
  // Reading strips the inner spaces only when both are there, so one backtick at either end pads
  // both sides. "`x`" has a longest run of 1 and becomes "`` `x` ``".
  const bool padded = code.startsWith(u'`') || code.endsWith(u'`');
  const QString pad = padded ? QStringLiteral(" ") : QString();
  QString span = delimiter + pad;
  span.append(code);
  return span + pad + delimiter;
}

// A percent sign passes unchanged, so an address that already holds "%20" is not encoded twice.
QString markdownDestination(QStringView address) {
  QString destination;
  destination.reserve(address.size());
  for (QChar unit : address) {
    switch (unit.unicode()) {
    case u'&': destination += u"&amp;"; break;
    case u'<': destination += u"%3C"; break;
    case u'>': destination += u"%3E"; break;
    case u' ': destination += u"%20"; break;
    case u'\n': destination += u"%0A"; break;
    case u'\\': destination += u"%5C"; break;
    default: destination += unit;
    }
  }
  return destination;
}

QString escapingLineStarts(const QString& markdown) {
  // (*ANY): every Unicode line break starts a line, as for the platform's
  // regular expressions; \s is Unicode white space. Group 1 is kept, and a
  // backslash goes before group 2.
  static const auto options = QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption;
  static const QRegularExpression marker(QStringLiteral("(*ANY)^([ ]*)([#>+=\\-])"), options);
  static const QRegularExpression ordinal(QStringLiteral("(*ANY)^([ ]*[0-9]+)([.)])(?=\\s|$)"), options);
  QString escaped = markdown;
  // The first character after the spaces is either a sign or a digit, so no line matches both
  // patterns and gets two backslashes. "1. a" becomes "1\. a", while "1.5" stays because a digit
  // follows the dot.
  for (const QRegularExpression* pattern : {&marker, &ordinal}) {
    QString result;
    qsizetype copied = 0;
    for (const QRegularExpressionMatch& match : pattern->globalMatch(escaped)) {
      result += QStringView(escaped).sliced(copied, match.capturedStart(2) - copied);
      result += u'\\';
      copied = match.capturedStart(2);
    }
    result += QStringView(escaped).sliced(copied);
    escaped = std::move(result);
  }
  return escaped;
}

} // namespace velmora
