#pragma once
// Which thought an import made of a page: for following a link to the page's
// web address from the writing.
//
// importedPage(library, pageID), the page id in normal form (32 lower-case
// hex digits):
// 1. the thought under the page's stable id, in the Trash or not, when it is
//    imported from Notion and records this page id;
// 2. otherwise, of every imported thought recording this page id, one not in
//    the Trash before one in the Trash, then the smaller id.
// A recorded page id is compared without its hyphens and letter case. The
// second step walks every thought once and runs only when the first fails.

#include "core/model/Collection.h"

#include <QString>
#include <QStringView>

namespace velmora::NotionImportLookup {

const Thought* importedPage(const Collection& library, const QString& pageID);

// The same for a link: the page id any of the import source's page
// addresses carries; none for every other link.
const Thought* importedPageOfLink(const Collection& library, const QString& link);

// Whether a recorded page id (hyphens and upper case allowed) names `pageID`.
bool samePage(QStringView recorded, QStringView pageID);

} // namespace velmora::NotionImportLookup
