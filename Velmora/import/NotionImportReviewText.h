#pragma once
// The import sheet's texts that depend on counts and paths, and the review
// list's rules (which pages match the filter, which are in the library
// already, how many chosen pages are new), as pure functions so the sheet
// only shows them.

#include "core/import/NotionImportRecords.h"
#include "core/model/Collection.h"

#include <QSet>
#include <QString>

#include <vector>

namespace velmora::importReview {

// The page's place in the export: its folders without the export's own
// "Export-…"/"ExportBlock-…" folders and without trailing page ids, joined
// by " › "; "Top level" when nothing remains.
QString folderLabel(const QString& path);

// Title or path contains the filter, case-insensitively; the filter is not
// trimmed. An empty filter matches everything.
bool matches(const NotionImportPage& page, const QString& filter);

// The same test on texts folded once (`QString::toCaseFolded`), so a filter
// pass over a large plan folds each page's title and path only once.
struct FoldedPage {
  QString title;
  QString path;
};
FoldedPage folded(const NotionImportPage& page);
bool matchesFolded(const FoldedPage& page, const QString& foldedFilter);

// "1 page" / "3 pages", "1 file" / "3 files".
QString pageCount(qsizetype pages);
QString fileCount(qsizetype files);
// "2 files couldn’t be converted", or "What changes during import".
QString detailsLabel(qsizetype issues);
// "Import 3 pages" / "Import 1 page", or "Keep originals" for none.
QString importTitle(qsizetype newPages);
// The completion's headline: "3 pages imported" or "Original files saved".
QString completionHeadline(int imported);

// Which pages of a plan the library holds already: by the page ids its
// imported thoughts record, or by a thought under the page's stable id.
// thoughtIDs are the plan's NotionImportPage::thoughtID(), in plan order.
std::vector<bool> alreadyImported(const NotionImportPlan& plan, const std::vector<QString>& thoughtIDs,
                                  const Collection& library);

// Chosen pages the library doesn't hold yet.
qsizetype newCount(const NotionImportPlan& plan, const std::vector<bool>& imported, const QSet<QString>& selected);

} // namespace velmora::importReview
