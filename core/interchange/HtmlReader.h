#pragma once
// Clipboard and exported HTML to blocks: what paste does with the HTML flavour,
// what the Markdown reader does with raw HTML, and what the Notion import does
// with exported pages. The HTML written by writeHTML reads back into blocks of
// the same kinds, texts, marks, media and nesting.
//
// API:
//   std::optional<ClipboardDocument> readHTML(QStringView html, const LinkResolver& resolveLink = {});
//   std::optional<HtmlInlineText> readHTMLInline(QStringView html, const LinkResolver& resolveLink = {});
//
// readHTML:
// - Only the text between "<!--StartFragment-->" and a later
//   "<!--EndFragment-->" is read when both are present.
// - The rest is parsed as the content of a <body>; nothing is returned when it
//   cannot be parsed.
// - Depth guard: a fragment whose tree holds a node more than 100 levels below
//   the body gives its words, never its tags: one paragraph per line of its
//   text (HtmlPlainText.h), and the adaptation "deeply nested HTML kept as
//   text". Input that would nest far deeper is caught by a linear scan before
//   it is parsed.
// - Otherwise the body's nodes are read into blocks (HtmlBlockReader.h,
//   HtmlInlineReader.h, HtmlTableReader.h) with fresh ids; addresses of links,
//   images and media go through resolveLink first (nothing from it keeps the
//   address).
// - isStructured is always true. The blocks are bounded as ReaderBounds.h
//   says (indents 0...32, marks inside their texts).
//
// readHTMLInline reads the same way but takes the whole body as one run of
// inline content (block tags become line breaks, images labels), trimmed: the
// Markdown reader uses it for a paragraph that holds formatting HTML, so that
// no part of the paragraph is lost.
// Pure; keeps nothing between calls.

#include "core/interchange/ClipboardDocument.h"
#include "core/interchange/InlineAccumulation.h"
#include "core/interchange/LinkResolver.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <set>

namespace velmora {

struct HtmlInlineText {
  ClipboardInline content;
  std::set<QString> adaptations;
};

std::optional<ClipboardDocument> readHTML(QStringView html, const LinkResolver& resolveLink = {});

std::optional<HtmlInlineText> readHTMLInline(QStringView html, const LinkResolver& resolveLink = {});

} // namespace velmora
