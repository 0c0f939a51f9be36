#pragma once
// The inline content of a Markdown node (paragraph, heading, table cell) to
// one text with its marks.
//
// - A node holding inline HTML with a formatting tag (<b>, <strong>, <em>,
//   <i>, <code>, <span>, <a>, <u>, <s>, <del>, <mark>, opening or closing) is
//   rendered to HTML as a whole and read by the HTML reader as one run of
//   inline text (HtmlReader.h, readHTMLInline), so nothing of it is lost;
//   its line breaks, soft ones included, stay U+2028 and its adaptations join
//   the document's. This makes the text structured.
// - Otherwise the node is walked: text as written; emphasis italic, strong
//   bold, ~~ strike, `code` code (each of these, and links, images, hard
//   breaks and inline HTML, makes the text structured); soft and hard breaks
//   and <br> as U+2028 carrying the style in force; other inline HTML kept as
//   its source text ("inline HTML kept as text").
// - Links: the destination through the resolver, then LinkAddress::url; a
//   refused non-empty address follows the link text as " (address)" with
//   "unsupported links kept as text".
// - Images become their alt text (or address) linked to the accepted address,
//   "images kept as links"; a refused address follows as " (address)".
// Internal to the Markdown reader.

#include "core/interchange/InlineAccumulation.h"
#include "core/interchange/MarkdownReadState.h"
#include "core/interchange/MarkdownTree.h"

#include <QString>

#include <optional>

namespace velmora {

ClipboardInline readMarkdownInline(MarkdownNode node, MarkdownReadState& state);

// The plain text of an image's description (its alt text), every style off.
QString markdownAltText(MarkdownNode image, MarkdownReadState& state);

} // namespace velmora
