#pragma once
// Inline HTML to one text with its marks: what the HTML reader does with every
// run of inline content, heading, caption, summary and table cell.
//
// - Text outside "white-space:pre" has its runs of tab, LF, CR and space
//   collapsed to one space, and a space that would follow a space is dropped.
//   Under "white-space:pre" text stays as written, its line feeds becoming the
//   line separator U+2028 (the one line break inside a block).
// - <br> is U+2028; a block tag starts and ends on a new line (U+2028 before
//   and after, never doubled); the separators carry no mark.
// - Style carried down: bold/italic (htmlEmphasis), code (<code>), link (<a>:
//   the href through the resolver, then LinkAddress::url; a refused non-empty
//   href is appended as " (href)" and recorded as "unsupported links kept as
//   text"), underline (<u>, text-decoration:underline), strike (<s>, <del>,
//   <strike>, line-through), colour and highlight (data-velmora-color /
//   -highlight with a lower-case colour name; <mark> highlights yellow).
// - <img> becomes a label (alt, else its accepted address, else "[Image]")
//   carrying only its link, recorded as "images kept as labels or links";
//   <input> and ignored tags add nothing.
// Nothing is trimmed here.

#include "core/interchange/HtmlDom.h"
#include "core/interchange/HtmlReaderContext.h"
#include "core/interchange/InlineAccumulation.h"

#include <QString>

#include <optional>
#include <span>
#include <string_view>

namespace velmora {

struct HtmlEmphasis {
  bool bold = false;
  bool italic = false;
};

// The bold and italic an element gives its content: <b>/<strong>, <i>/<em>,
// and font-weight / font-style in its style, where an explicit normal weight
// or style switches off what the tag or an ancestor gave.
HtmlEmphasis htmlEmphasis(HtmlNode element, std::string_view tag, bool bold, bool italic);

ClipboardInline readHtmlInline(std::span<const HtmlNode> nodes, bool bold, bool italic, HtmlReadContext& context);

// The link an address as written in the HTML stands for: resolved, then
// accepted by LinkAddress::url (its absolute text), or nothing.
std::optional<QString> htmlLinkTarget(const QString& written, const HtmlReadContext& context);

} // namespace velmora
