#pragma once
// SVG and MathML read as ordinary elements. gumbo's handling of foreign
// content aborts the process on some hostile input (an SVG or MathML element
// named like a table cell, with a select inside, ends in a failed assertion),
// and the reader wants nothing of either but their text. So every tag named
// "svg" or "math" (any letter case, start or end tag, wherever it stands) is
// renamed "x-svg" / "x-math" before the parser sees the bytes: gumbo then
// never enters foreign content, and the elements' text reads as before.
// Idempotent; linear; pure.

#include <QByteArray>
#include <QByteArrayView>

namespace velmora {

QByteArray withoutForeignContent(QByteArrayView html);

} // namespace velmora
