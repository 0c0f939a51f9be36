#pragma once
// Notion's own constructs in an exported HTML page, rewritten in the page's
// tree into what the HTML reader turns into blocks of their kinds.
//
// rewriteCallouts(): each "figure.callout" (an icon division, then the text
// division) becomes an aside of class "callout" holding the rest of the
// figure. Its first text starts with the callout's marker, "VELMORACALLOUT"
// + its number + "END" (inside the first paragraph when the content starts
// with one; before the content when it starts with another block, so the
// callout is then empty and the blocks follow it). The icon division's text
// is the callout's icon: none when it is empty (an image icon); a text of
// more than 32 units is no icon and stays as writing.
//
// rewriteEquations(): each "figure.equation" becomes an equation division
// whose text is the TeX source, KaTeX's annotation of encoding
// "application/x-tex" as written, trimmed; each inline token
// (".notion-text-equation-token") becomes inline code of its source. One
// without such an annotation stays as it is.
//
// rewriteTablesOfContents(): each ".table_of_contents" becomes one contents
// division; the editor lists the page's headings itself.
//
// rewriteBookmarks(): each "figure.bookmark", and each "a.bookmark" (with
// the figure around it, when there is one), becomes a bookmark figure of the
// link's address, its media named by the address's host with the type
// "text/html" and labelled with the ".bookmark-title" text. When the address
// is no web address, or a Notion page's (which, as a link, opens the
// imported page), it becomes a paragraph linking the address under the title
// (the address when there is no title).
// A caption with text stays as a paragraph after it. A bookmark without a
// link stays as it is. Run after the links are resolved: the address is used
// as it stands.
//
// restoreCalloutIcons(): after reading, every marker of the table is taken
// out of the blocks' texts (with the white space after one that starts a
// text; marks keep to their characters), and a callout that started with one
// takes that callout's icon.
//
// An element matched inside one already replaced is passed over. Pure.

#include "core/import/HtmlEditTree.h"
#include "core/model/Block.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmora::NotionImporter {

// The icon of each callout, by its number.
using NotionCalloutIcons = std::vector<std::optional<QString>>;

NotionCalloutIcons rewriteCallouts(HtmlEditTree& tree);
void rewriteEquations(HtmlEditTree& tree);
void rewriteTablesOfContents(HtmlEditTree& tree);
void rewriteBookmarks(HtmlEditTree& tree);

void restoreCalloutIcons(const NotionCalloutIcons& icons, std::vector<Block>& blocks);

} // namespace velmora::NotionImporter
