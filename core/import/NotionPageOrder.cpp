/*
 * Links pages to parents through the export's folder layout and puts them in display order. Both
 * functions change the caller's vector in place and need the complete list, because a parent may
 * stand anywhere in it.
 */
#include "core/import/NotionPageOrder.h"

#include "core/import/NotionIdentity.h"

#include <QCollator>
#include <QHash>

#include <algorithm>

namespace velmora::NotionImporter {

namespace {

QString folderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? QString() : path.first(slash);
}

QString withoutExtension(const QString& path) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  return dot < 0 || dot < path.lastIndexOf(QLatin1Char('/')) ? path : path.first(dot);
}

} // namespace

void assignParentsFromFolders(std::vector<NotionImportPage>& pages) {
  QHash<QString, std::vector<QString>> index;
  auto file = [&](const QString& key, const QString& id) {
    std::vector<QString>& ids = index[key];
    // Filing an id once per key makes a size of 1 mean one page, even when a page's two keys are
    // the same text.
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  };
  for (const NotionImportPage& page : pages) {
    file(withoutExtension(page.path), page.id);
    const QString folder = folderOf(page.path);
    const QString title = NotionIdentity::title(page.path);
    file(folder.isEmpty() ? title : folder + QLatin1Char('/') + title, page.id);
  }
  for (NotionImportPage& page : pages) {
    const QString folder = folderOf(page.path);
    if (folder.isEmpty()) continue;
    const auto owners = index.constFind(folder);
    // With two claimants the folder is ambiguous, so the parent set earlier stays.
    if (owners != index.cend() && owners->size() == 1) page.parentID = owners->front();
  }
}

void sortPagesByPath(std::vector<NotionImportPage>& pages, const QLocale& locale) {
  QCollator collator(locale);
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // Paths that the collator finds equal, such as "a.md" and "A.md", keep their earlier order.
  std::stable_sort(pages.begin(), pages.end(), [&](const NotionImportPage& a, const NotionImportPage& b) {
    return collator.compare(a.path, b.path) < 0;
  });
}

} // namespace velmora::NotionImporter
