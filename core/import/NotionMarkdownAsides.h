#pragma once
// Markdown pages of an export read with their callouts. The export writes a
// callout as a line "<aside>", the callout's Markdown and a line
// "</aside>"; left to the Markdown reader, the opening line and the text
// after it would be one piece of HTML (its Markdown kept literally) and the
// closing line a stray paragraph.
//
// readNotionMarkdown() reads the page with readMarkdown, except that each
// such callout (its lines found outside fenced code, at any indentation, the
// closing line that matches the opening one counting the asides between)
// stands in for one placeholder paragraph at the opening line's indentation,
// which is then replaced by the callout's blocks, as deep as the placeholder:
// - the content's lines, without the opening line's indentation, are read
//   the same way on their own (asides inside asides, up to 8 deep; deeper
//   ones are read as the Markdown reader reads them);
// - its first line may start with the icon: an image tag (dropped: the icon
//   is a picture) or a word of emoji (at most 32 units), which becomes the
//   callout's icon;
// - the first block read, when it is a paragraph, becomes the callout, its
//   inline Markdown read; otherwise an empty callout comes first and the
//   blocks follow it;
// - the adaptations of every piece are joined.
// An opening line without its closing line is left as it is. Pure.

#include "core/interchange/ClipboardDocument.h"
#include "core/interchange/LinkResolver.h"

#include <QString>

namespace velmora::NotionImporter {

ClipboardDocument readNotionMarkdown(const QString& text, const LinkResolver& resolve);

} // namespace velmora::NotionImporter
