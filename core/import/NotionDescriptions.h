#pragma once
// Empty page descriptions of HTML exports: a "p.page-description" in an
// article's header that holds nothing to read.
//
// emptyDescription(): a text node is empty when it is only white space (the
// Unicode white space and line breaks; U+200B and U+FEFF are content); a
// comment is empty; an element is empty when it is a p, br or span without
// "href" or "src" and all its children are empty; any other node is content.
//
// removeEmptyDescriptions(): removes every empty "article > header >
// p.page-description" of the document. Nothing else is touched.
//
// hasLeadingEmptyDescription(): parses a whole page, takes out the title,
// cover, icons, scripts and styles, and tells whether the body's first
// content is an article whose first content is a header whose first content
// is an empty description paragraph. Leading white space, comments and other
// non-element nodes are passed over at each level. A page the tree refuses
// gives its error.

#include "core/import/HtmlEditTree.h"

#include <QByteArrayView>

namespace velmora::NotionImportRepair {

bool emptyDescription(const HtmlEditNode& node);
void removeEmptyDescriptions(HtmlEditTree& tree);
std::expected<bool, NotionImportError> hasLeadingEmptyDescription(QByteArrayView utf8);

} // namespace velmora::NotionImportRepair
