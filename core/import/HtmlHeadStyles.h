#pragma once
// Exported pages carry a large style sheet in their head, which the parser
// tokenizes character by character only for the conversion to remove it
// again. withBlankHeadStyles() replaces the content of each non-empty <style>
// element of the document's prologue by one space before parsing: the tree
// keeps the same elements and nodes (the style's one text node), so the
// depth and node limits count exactly as before, and nothing else changes.
//
// Only the prologue is touched, where the parser is certainly reading the
// head: white space, comments, a doctype, and the start or end tags of html,
// head, meta, link, base, basefont, bgsound, title (its text skipped), style
// and script (skipped unless its text holds "<!--", whose escaping rules end
// the walk). The first anything else — text, another tag, a tag that does not
// close — ends the walk and the rest is left as it is. Linear; pure.

#include <QByteArray>

namespace velmora {

QByteArray withBlankHeadStyles(QByteArray html);

} // namespace velmora
