#pragma once
// The "$$" equation blocks of Markdown, turned into the HTML equation divisions
// the HTML reader knows, before the Markdown is parsed.
//
// An equation is a line of "$$" (then only spaces or tabs) at the very start
// of a line, the LaTeX lines, and the next such line at least two lines
// further down. It becomes
//   <div data-velmora-equation="true">LaTeX</div>
// with "&", "<", ">" and '"' of the LaTeX escaped, followed by a line feed
// (so a blank line follows the division). Equations are taken in document
// order; a "$$" line inside a code block (as the Markdown parser sees the
// text) opens nothing, so code that shows "$$" lines stays code.
// The text must use "\n" line endings. Pure.

#include <QString>

namespace velmora {

QString withEquationBlocks(const QString& markdown);

} // namespace velmora
