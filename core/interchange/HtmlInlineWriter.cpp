/*
 * Builds inline HTML by wrapping each segment's escaped text from the inside out, one mark after
 * another. Each segment closes all the tags it opens, so marks that overlap in the text still give
 * well-nested tags. Escaping comes first, before any tag is added, since doing it later would turn
 * the tags themselves into text.
 */
#include "core/interchange/HtmlInlineWriter.h"

#include "core/interchange/InlineSegments.h"
#include "core/interchange/LinkAddress.h"

namespace velmora {

namespace {

QString segmentText(const QString& text, InlineHTMLText mode) {
  QString escaped;
  escaped.reserve(text.size() + 8);
  // A single pass over the source, so the "&" of an entity just written is not escaped again: "<"
  // gives "&lt;", not "&amp;lt;".
  for (QChar unit : text) {
    switch (unit.unicode()) {
    case u'&': escaped += u"&amp;"; break;
    case u'<': escaped += u"&lt;"; break;
    case u'>': escaped += u"&gt;"; break;
    case u'"': escaped += u"&quot;"; break;
    case u'\n':
    case 0x2028: escaped += u"<br>"; break;
    case u'\\':
    case u'`':
    case u'*':
    case u'_':
    case u'[':
    case u']':
    case u'~':
      // Only the backslash depends on the mode; the character itself follows either way, so "a*b"
      // becomes "a\*b" or stays as it is.
      if (mode == InlineHTMLText::markdownSafe) escaped += u'\\';
      escaped += unit;
      break;
    default: escaped += unit;
    }
  }
  return escaped;
}

QString wrapped(const QString& inner, QStringView open, QStringView close) {
  QString result;
  result.reserve(open.size() + inner.size() + close.size());
  result.append(open).append(inner).append(close);
  return result;
}

} // namespace

// Unlike segmentText, this leaves line breaks and Markdown characters alone, so an address put in
// an attribute keeps them.
QString escapeHTML(QStringView text) {
  QString escaped;
  escaped.reserve(text.size());
  for (QChar unit : text) {
    switch (unit.unicode()) {
    case u'&': escaped += u"&amp;"; break;
    case u'<': escaped += u"&lt;"; break;
    case u'>': escaped += u"&gt;"; break;
    case u'"': escaped += u"&quot;"; break;
    default: escaped += unit;
    }
  }
  return escaped;
}

QString inlineHTML(const QString& text, const std::vector<TextMark>& marks, const InterchangeOptions& options,
                   InlineHTMLText mode) {
  QString html;
  for (const InlineSegment& segment : inlineSegments(text, marks, options)) {
    QString piece = segmentText(segment.text, mode);
    if (segment.code) piece = wrapped(piece, u"<code>", u"</code>");
    if (segment.italic) piece = wrapped(piece, u"<em>", u"</em>");
    if (segment.bold) piece = wrapped(piece, u"<strong>", u"</strong>");
    if (segment.underline) piece = wrapped(piece, u"<u>", u"</u>");
    if (segment.strike) piece = wrapped(piece, u"<s>", u"</s>");
    if (segment.color) {
      // The name comes from an enum value, not from the text, so it goes in unescaped.
      const QString name = QString::fromLatin1(rawString(*segment.color));
      piece = QStringLiteral("<span data-velmora-color=\"") + name + QStringLiteral("\" style=\"color:") + name +
              QStringLiteral("\">") + piece + QStringLiteral("</span>");
    }
    if (segment.highlight) {
      piece = QStringLiteral("<mark data-velmora-highlight=\"") + QString::fromLatin1(rawString(*segment.highlight)) +
              QStringLiteral("\">") + piece + QStringLiteral("</mark>");
    }
    // The check only decides whether to link; the stored address is what gets written, escaped
    // because a double quote would end the attribute.
    if (segment.link && LinkAddress::url(*segment.link))
      piece = QStringLiteral("<a href=\"") + escapeHTML(*segment.link) + QStringLiteral("\">") + piece +
              QStringLiteral("</a>");
    html += piece;
  }
  return html;
}

} // namespace velmora
