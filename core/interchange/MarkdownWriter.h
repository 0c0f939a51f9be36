#pragma once
// Markdown of a list of blocks: what "Copy as Markdown" puts on the
// pasteboard, and the plain text of a copy holding embedded blocks or
// toggles. CommonMark with GitHub tables, strikethrough and task items, plus
// three conventions the Markdown reader reads back: a callout is a quote
// starting with "> [!NOTE]", an equation is a "$$" block, and toggles, media
// other than images and the table of contents are one line of clipboard HTML
// (HtmlWriter.h, without its <meta>).
//
// API:
//   QString writeMarkdown(std::span<const Block> blocks, const InterchangeOptions& options = {});
//   (inline Markdown and escapes: MarkdownInlineWriter.h)
//
// Blocks are separated by a blank line, except that list items (bullet,
// numbered, todo, at any indents) follow each other line by line; no final
// line break. Indents count relative to the smallest indent among the blocks;
// list items are padded with four spaces per level (at most 32 levels), a
// paragraph only right after a shallower list item. Code is fenced with one
// more backtick than its longest backtick run (at least three), its U+2028
// lines as lines. Tables always take their first row as the header row.
// In the embedded HTML lines every line feed (and carriage return) of code,
// equations and names is written as a character reference, so the line
// stays one line and no blank line can end it early.
// Pure; never fails.

#include "core/interchange/InterchangeOptions.h"
#include "core/model/Block.h"

#include <QString>

#include <span>

namespace velmora {

QString writeMarkdown(std::span<const Block> blocks, const InterchangeOptions& options = {});

} // namespace velmora
