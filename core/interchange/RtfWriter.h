#pragma once
// Rich text as RTF: the rich-text flavour a copy puts on the clipboard for
// other programs.
//
// API:
//   QByteArray writeRTF(const RichTextDocument& document);
//
// ASCII text is written as it is (backslash and braces escaped), every other
// character as \uN (no fallback: \uc0), tabs as \tab and U+2028 as \line.
// Two fonts: a proportional one and a fixed-pitch one (\fmodern) for fixed
// runs; colours in a colour table; lists through one bullet and one decimal
// list of nine levels (\ls1 and \ls2 with \ilvl); a table's cells row by row
// (\trowd, \intbl, \cell, \row; a row ends where the next cell's row
// differs); links as HYPERLINK fields. Attachment runs are left out.
// readRTF (RtfReader.h) gives back the same document for every document
// without attachments whose tables' cells come in row order from column 0.
// Pure; never fails.

#include "core/interchange/RichTextDocument.h"

#include <QByteArray>

namespace velmora {

QByteArray writeRTF(const RichTextDocument& document);

} // namespace velmora
