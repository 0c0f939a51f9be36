/*
 * Converts one Markdown page into a title, blocks and notes, reading callouts and resolving links
 * relative to the page's own path.
 */
#include "core/foundation/TextTrim.h"
#include "core/import/NotionLinks.h"
#include "core/import/NotionMarkdownAsides.h"
#include "core/import/NotionPages.h"

namespace velmora::NotionImporter {

NotionPageContent convertMarkdown(const QString& text, const NotionPageContext& context) {
  // The resolver holds context by reference and dereferences its files and pages, so both must be
  // set and outlive the reading.
  const LinkResolver resolve = [&](const QString& address) {
    return resolveLink(address, context.path, *context.files, *context.pages, context.batchID);
  };
  ClipboardDocument document = readNotionMarkdown(text, resolve);
  // The title comes from the file name; a first heading that differs from it stays in the blocks.
  NotionPageContent content{context.fileTitle, std::move(document.blocks), std::move(document.adaptations)};
  // The export repeats the page's title as its first heading.
  if (!content.blocks.empty() && content.blocks.front().kind == BlockKind::heading1 &&
      trimmedWhitespace(content.blocks.front().text) == content.title)
    content.blocks.erase(content.blocks.begin());
  return content;
}

} // namespace velmora::NotionImporter
