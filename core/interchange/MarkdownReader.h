#pragma once
// Markdown to blocks: what paste does with Markdown and what the Notion import
// does with exported Markdown pages. The Markdown written by writeMarkdown
// reads back into the same blocks wherever Markdown can say them.
//
// API:
//   ClipboardDocument readMarkdown(QStringView markdown, const LinkResolver& resolveLink = {});
//
// - Line endings become "\n"; "$$" equation blocks outside code become
//   equation divisions (MarkdownEquations.h).
// - The text is parsed as CommonMark with GitHub tables, strikethrough and task
//   items (no autolinks) and read block by block (MarkdownBlockReader.h,
//   MarkdownInlineReader.h, MarkdownTableReader.h); raw HTML goes to the HTML
//   reader with the same resolver.
// - Literal fallback: a tree nested more than 100 levels deep, or a text on
//   which the parser would run away (MarkdownHazards.h), gives one paragraph
//   per line of the text, isStructured true and only the adaptation "deep
//   nesting kept as text".
// - A one-line text read as one paragraph keeps its leading and trailing
//   spaces and tabs.
// - isStructured tells whether anything beyond plain paragraphs was met. The
//   blocks are bounded as ReaderBounds.h says.
// Never fails; an empty text gives no blocks. Pure; keeps nothing between
// calls.

#include "core/interchange/ClipboardDocument.h"
#include "core/interchange/LinkResolver.h"

#include <QStringView>

namespace velmora {

ClipboardDocument readMarkdown(QStringView markdown, const LinkResolver& resolveLink = {});

} // namespace velmora
