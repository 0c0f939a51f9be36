#pragma once
// A linear estimate of how deep the HTML parser would nest a fragment, made
// before parsing it: the parser's time grows with the square of the nesting
// depth (every tag searches the stack of open elements), so input that would
// nest absurdly deep must never reach it.
//
// The scan tokenizes tags, comments and raw-text elements and keeps a model of
// the stack of open elements with the tree builder's common rules: void
// elements, end tags closing to the matching open element within scope, and
// the implied ends of p, li, dd/dt, table rows and cells, options, selects,
// headings and repeated anchors. There is no foreign content: callers pass
// bytes with SVG and MathML already renamed (HtmlForeignContent.h), exactly
// as the parser will get them. It follows the
// builder closely enough that the estimate never falls far below the real
// depth (it errs deeper where the two differ), and an input with a depth of a
// few dozen never estimates anywhere near the limits callers use.
//
// nestsDeeperThan() stops at the first point where the estimate exceeds the
// limit. Linear in the input; pure.

#include <QByteArrayView>

namespace velmora {

bool nestsDeeperThan(QByteArrayView utf8, int limit);

} // namespace velmora
