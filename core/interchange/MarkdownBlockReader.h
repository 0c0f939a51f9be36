#pragma once
// The block level of the Markdown reader: one node of the tree to blocks
// appended to the state, with fresh ids.
//
// - heading: Heading 1, 2, or 3 for deeper levels ("smaller headings use
//   Heading 3"); a paragraph that is only an image whose source is media gives
//   an image block with the alt text; other paragraphs give paragraphs, or
//   quotes inside a block quote.
// - lists: each item's first paragraph is a bullet, numbered or to-do block at
//   the list's level (checked as its task box says); everything else in the
//   item is read one level deeper; an empty item, or one that opens with a
//   nested list, gives an empty block of its own. A list
//   inside a quote records "lists inside quotes use list formatting", an
//   ordered list not starting at 1 "numbered lists start at 1".
// - block quote: its content at the same level, paragraphs as quotes; a first
//   block starting "[!NOTE]" becomes a callout without the marker (and the
//   line break after it).
// - thematic break: divider; code block: code with its fence's language;
//   table: MarkdownTableReader.h; HTML block: the HTML reader's blocks, or the
//   HTML as a paragraph of text when it gives none.
// Everything except plain paragraphs marks the text as structured.
// Recursion follows the tree: callers bound its depth first.

#include "core/interchange/MarkdownReadState.h"
#include "core/interchange/MarkdownTree.h"

#include <cstdint>

namespace velmora {

void readMarkdownBlock(MarkdownNode node, std::int64_t indent, bool quote, MarkdownReadState& state);

} // namespace velmora
