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
// The scan also counts the elements the parse would make. The parser reopens
// every formatting element (b, i, a, font...) left open when a block closed
// around it, before each later piece of text, so a fragment of a few dozen
// kilobytes can make millions of elements: the count models that list of
// formatting elements (its markers and its limit of three alike) and errs
// larger too.
//
// nestsDeeperThan() stops at the first point where the estimate exceeds the
// limit; htmlParseExceeds() also where the elements exceed the budget of the
// input's size. Linear in the input; pure.

#include <QByteArrayView>

namespace velmora {

bool nestsDeeperThan(QByteArrayView utf8, int limit);

// The elements a parse of this many bytes may make: ordinary markup makes
// far fewer than one per byte.
qsizetype htmlElementBudget(qsizetype bytes);

// Whether input is kept from the parser: nested deeper than the limit, or
// making more elements than htmlElementBudget(utf8.size()).
bool htmlParseExceeds(QByteArrayView utf8, int depthLimit);

// The whole estimate, for tests.
struct HtmlParseEstimate {
  int depth = 0;
  qsizetype elements = 0;
};
HtmlParseEstimate estimateHtmlParse(QByteArrayView utf8);

} // namespace velmora
