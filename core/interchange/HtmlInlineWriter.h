#pragma once
// Inline HTML of one styled text (a block's or a table cell's), as the
// clipboard HTML carries it.
//
// API:
//   QString escapeHTML(QStringView text);
//   QString inlineHTML(const QString& text, const std::vector<TextMark>& marks,
//                      const InterchangeOptions& options,
//                      InlineHTMLText mode = InlineHTMLText::html);
//
// escapeHTML: "&" -> "&amp;", then "<", ">" and '"' -> "&lt;", "&gt;",
// "&quot;". The apostrophe stays.
//
// inlineHTML cuts the text into segments (InlineSegments.h) and writes each
// as its escaped text with U+2028 and "\n" as "<br>", wrapped innermost first
// in <code>, <em>, <strong>, <u>, <s>, a colour span
// (<span data-velmora-color="red" style="color:red">), a highlight
// (<mark data-velmora-highlight="yellow">) and, outermost, <a href="..."> when
// LinkAddress::url() accepts the segment's link (the href is the link as
// stored, escaped; a refused link leaves the text unlinked). An empty text
// gives "".
//
// markdownSafe mode is for inline HTML standing in a Markdown paragraph, where
// the text between tags is still read as Markdown: the segment texts also get
// a backslash before "\", "`", "*", "_", "[", "]" and "~", so they read back
// literally. (Line-start escapes are the Markdown writer's business.)

#include "core/interchange/InterchangeOptions.h"
#include "core/model/TextMark.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace velmora {

enum class InlineHTMLText { html, markdownSafe };

QString escapeHTML(QStringView text);

QString inlineHTML(const QString& text, const std::vector<TextMark>& marks, const InterchangeOptions& options,
                   InlineHTMLText mode = InlineHTMLText::html);

} // namespace velmora
