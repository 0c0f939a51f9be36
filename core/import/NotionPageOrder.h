#pragma once
// The last two steps of page conversion.
//
// assignParentsFromFolders(): every page is filed under its path without
// extension and under its folder + "/" + its title (the title alone at the
// top); a page whose own folder is filed for exactly one page gets that page
// as parent; otherwise it keeps the parent its folder's name gave it.
//
// sortPagesByPath(): stable order by path as a file manager sorts in the
// locale: numbers by value ("2" before "10"), letter case ignored.

#include "core/import/NotionImportRecords.h"

#include <QLocale>

#include <vector>

namespace velmora::NotionImporter {

void assignParentsFromFolders(std::vector<NotionImportPage>& pages);
void sortPagesByPath(std::vector<NotionImportPage>& pages, const QLocale& locale);

} // namespace velmora::NotionImporter
