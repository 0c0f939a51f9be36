/*
 * Turns plan data into the labels and counts the import sheet shows. The functions keep no state,
 * and the lists passed between them run parallel to the plan's pages, so position i means the same
 * page in each. alreadyImported produces the marks that newCount later sets against the selection,
 * and importTitle words a count of new pages.
 */
#include "Velmora/import/NotionImportReviewText.h"

#include "core/import/NotionImportMerge.h"

#include <QRegularExpression>

namespace velmora::importReview {

QString folderLabel(const QString& path) {
  // Matches a run of spaces, underscores or hyphens followed by 32 hex digits at the very end. A
  // folder that is nothing but such an id has no separator before it and keeps its name.
  static const QRegularExpression trailingID(QStringLiteral("[ _-]+[0-9a-f]{32}$"),
                                             QRegularExpression::CaseInsensitiveOption);
  const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (components.size() < 2) return QStringLiteral("Top level");
  QStringList folders;
  // The last component is the page itself and is left out: "Export-1/Work/Plans/Page.md" becomes
  // "Work › Plans".
  for (qsizetype i = 0; i + 1 < components.size(); ++i) {
    const QString& folder = components[i];
    if (folder.startsWith(QLatin1String("Export-")) || folder.startsWith(QLatin1String("ExportBlock-"))) continue;
    QString shown = folder;
    shown.remove(trailingID);
    folders << shown;
  }
  if (folders.isEmpty()) return QStringLiteral("Top level");
  return folders.join(QStringLiteral(" \u203A "));
}

bool matches(const NotionImportPage& page, const QString& filter) {
  return filter.isEmpty() || page.title.contains(filter, Qt::CaseInsensitive) ||
         page.path.contains(filter, Qt::CaseInsensitive);
}

FoldedPage folded(const NotionImportPage& page) {
  return {page.title.toCaseFolded(), page.path.toCaseFolded()};
}

// The contains calls are case-sensitive, so both sides must have been case-folded beforehand.
bool matchesFolded(const FoldedPage& page, const QString& foldedFilter) {
  return foldedFilter.isEmpty() || page.title.contains(foldedFilter) || page.path.contains(foldedFilter);
}

QString pageCount(qsizetype pages) {
  return QStringLiteral("%1 %2").arg(pages).arg(pages == 1 ? QStringLiteral("page") : QStringLiteral("pages"));
}

QString fileCount(qsizetype files) {
  return QStringLiteral("%1 %2").arg(files).arg(files == 1 ? QStringLiteral("file") : QStringLiteral("files"));
}

QString detailsLabel(qsizetype issues) {
  if (issues == 0) return QStringLiteral("What changes during import");
  return QStringLiteral("%1 %2 be converted")
      .arg(issues)
      .arg(issues == 1 ? QStringLiteral("file couldn’t") : QStringLiteral("files couldn’t"));
}

QString importTitle(qsizetype newPages) {
  if (newPages == 0) return QStringLiteral("Keep originals");
  return QStringLiteral("Import ") + pageCount(newPages);
}

QString completionHeadline(int imported) {
  if (imported == 0) return QStringLiteral("Original files saved");
  return pageCount(imported) + QStringLiteral(" imported");
}

std::vector<bool> alreadyImported(const NotionImportPlan& plan, const std::vector<QString>& thoughtIDs,
                                  const Collection& library) {
  const QSet<QString> existing = NotionImportMerge::existingIDs(library);
  std::vector<bool> imported(plan.pages.size(), false);
  // A page without an entry in thoughtIDs is judged by its page id alone.
  for (std::size_t i = 0; i < plan.pages.size(); ++i)
    imported[i] = existing.contains(plan.pages[i].id) ||
                  (i < thoughtIDs.size() && library.thoughts.find(thoughtIDs[i]) != nullptr);
  return imported;
}

// imported must hold an entry for every page of the plan. Three chosen pages, one of them marked
// as imported, give 2.
qsizetype newCount(const NotionImportPlan& plan, const std::vector<bool>& imported, const QSet<QString>& selected) {
  qsizetype count = 0;
  for (std::size_t i = 0; i < plan.pages.size(); ++i)
    if (!imported[i] && selected.contains(plan.pages[i].id)) ++count;
  return count;
}

} // namespace velmora::importReview
