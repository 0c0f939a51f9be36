#pragma once
// RTF to rich text: what paste takes from the rich-text flavour other
// programs offer.
//
// API:
//   std::optional<RichTextDocument> readRTF(QByteArrayView rtf);
//
// Nothing unless the data (after white space) starts with "{\rtf". Read:
// - text in the document's code page (\ansicpg, \mac, \pc, \pca) or the
//   current font's character set (\fcharset), \'hh escapes (double-byte code
//   pages read in pairs), \uN with its \ucN fallback skipped, the special
//   characters (\tab, \line, \emdash, \bullet, quotes, non-breaking space);
// - bold, italic, underline (any \ul kind but \ulnone), strike (\strike,
//   \striked), font size, foreground colour (\colortbl, \cf), and a fixed
//   pitch from the font table (\fmodern, \fprq1, or a monospaced name);
// - paragraphs (\par, \sect, \page) and line breaks (\line: U+2028);
// - lists: \ls/\ilvl through the list and override tables (numbered when the
//   level's number format is decimal), and the older \pn paragraph
//   numbering; the marker text other programs add (\listtext, \pntext) is
//   left out;
// - tables: \intbl paragraphs, \cell and \row; a cell's several paragraphs
//   (and a nested table's cells) become one cell with U+2028 between them;
// - HYPERLINK fields: the result's runs carry the address;
// - pictures (\pict, in \shppict or an object's \result) as one attachment
//   run; \nonshppict, headers, footers, footnotes, style sheets, document
//   information and every unknown \* destination are skipped; \binN skips N
//   bytes.
// Guarantees: no paragraph text holds a line feed, a carriage return, U+2029
// or a control character other than tab; U+FFFC appears only as an
// attachment run; runs are never empty; cells count from 0. Group nesting
// deeper than 1,000 levels is read as skipped content, so memory stays
// linear in the input. Pure; keeps nothing between calls.

#include "core/interchange/RichTextDocument.h"

#include <QByteArrayView>

#include <optional>

namespace velmora {

std::optional<RichTextDocument> readRTF(QByteArrayView rtf);

} // namespace velmora
