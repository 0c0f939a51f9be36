#pragma once
// Exported HTML and Markdown pages converted into blocks.
//
// convertHTML() rewrites the page's tree for the HTML reader, then reads its
// body:
// 1. the tree is parsed under its guards (HtmlEditTree.h);
// 2. title: the first ".page-title" text when not empty, else the file title;
// 3. an "index.html" without title element and without article is not a
//    page (nothing is answered);
// 4. the title element is removed; callouts, equations and tables of
//    contents are rewritten for the reader (NotionHtmlConstructs.h); then
//    decorations (cover, icons, scripts, styles) and empty descriptions
//    (NotionDescriptions.h) are removed;
// 5. iframe, object (its "data"), embed: a link paragraph before it when
//    resolveLink gives a target, then removed; note "Embedded content...";
// 6. ".checkbox": a real check-box input (ticked with "checkbox-on");
// 7. time[datetime]: a plain day read in the context's zone becomes a date
//    placeholder (chip id from "date:" + page id + ":" + its index); other
//    values are shown with "T" as a space unless the text holds them already;
// 8. a[href] rewritten by resolveLink when it gives a target; then bookmarks
//    are rewritten with the addresses as they stand;
// 9. img, audio, video, source [src]: a link paragraph (or a name paragraph
//    when nothing resolves) named by alt, the decoded file name or
//    "Attachment", then removed; note "Images and files...";
// 10. the body's HTML is read by readHTML, placeholders become chips,
//    callouts take their icons, and the comment and structure notes are
//    added when the tree shows them.
// Elements matched by a step but removed with an earlier match are passed
// over (an embed inside a removed object, a source inside a removed video).
//
// convertMarkdown() reads with readMarkdown, callouts as callouts
// (NotionMarkdownAsides.h), links through resolveLink; the title is the file
// title, and a first heading 1 repeating it is dropped.
//
// Both are pure but for the date reader's time zone, which the context gives.

#include "core/import/NotionImportError.h"
#include "core/import/NotionPageContext.h"

#include <QString>

#include <expected>
#include <optional>

namespace velmora::NotionImporter {

// Nothing inside the answer: the file is not a page.
std::expected<std::optional<NotionPageContent>, NotionImportError> convertHTML(const QString& text,
                                                                               const NotionPageContext& context);

NotionPageContent convertMarkdown(const QString& text, const NotionPageContext& context);

} // namespace velmora::NotionImporter
