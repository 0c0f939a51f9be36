#pragma once
// Inline Markdown of one styled text (a block's or a table cell's), and the
// escapes the Markdown writer uses.
//
// API:
//   QString writeInlineMarkdown(const QString& text, const std::vector<TextMark>& marks,
//                               bool tableCell, const InterchangeOptions& options = {});
//   QString escapeMarkdown(QStringView text);
//   QString markdownCodeSpan(QStringView code);
//   QString markdownDestination(QStringView address);
//   QString escapingLineStarts(const QString& markdown);
//
// writeInlineMarkdown writes the segments of InlineSegments.h as Markdown:
// code spans, "**", "*", "~~" (innermost first) and "[..](<..>)" links (every
// link, accepted by LinkAddress or not), around the segment's text without its
// surrounding white space; line breaks ("\n", U+2028) become hard breaks
// ("  \n"), or "<br>" in a table cell, where "|" is written "\|".
// When Markdown cannot say it — underline, colour or highlight anywhere, or
// bold/italic changing inside a word — the whole text is written as inline
// HTML instead, with its text escaped for Markdown too (so it reads back
// literally) and "|" as "&#124;" in a table cell. Both forms end with the
// line-start escapes.
//
// escapeMarkdown: "&" that starts a character reference becomes "&amp;"; a
// backslash goes before "\", "`", "*", "_", "[", "]", "<", ">" and "~".
// markdownCodeSpan: backticks one longer than the longest run inside, with a
// space inside each delimiter when the code starts or ends with a backtick.
// markdownDestination: the text between "<" and ">" of a link destination:
// "&" -> "&amp;", "<" -> "%3C", ">" -> "%3E", " " -> "%20", "\n" -> "%0A",
// "\" -> "%5C".
// escapingLineStarts: on every line, a backslash before a leading "#", ">",
// "+", "=" or "-" (after optional spaces), and before the "." or ")" of a
// leading number followed by white space or the line's end.

#include "core/interchange/InterchangeOptions.h"
#include "core/model/TextMark.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace velmora {

QString writeInlineMarkdown(const QString& text, const std::vector<TextMark>& marks, bool tableCell,
                            const InterchangeOptions& options = {});

QString escapeMarkdown(QStringView text);
QString markdownCodeSpan(QStringView code);
QString markdownDestination(QStringView address);
QString escapingLineStarts(const QString& markdown);

} // namespace velmora
