/*
 * Answers with a copy of the matching thought, not a pointer into the store's archive; an address
 * without a page id ends the search before the library is looked at.
 */
#include "Velmora/import/ImportedPages.h"

#include "Velmora/store/AppStore.h"

#include "core/import/NotionIdentity.h"
#include "core/import/NotionImportedPages.h"

#include <QUrl>

namespace velmora {

std::optional<Thought> importedPage(const AppStore& store, const QString& link) {
  const std::optional<QString> pageID = NotionIdentity::pageID(QUrl(link));
  if (!pageID) return std::nullopt;
  const Thought* thought = NotionImportLookup::importedPage(store.archive().collection, *pageID);
  if (!thought) return std::nullopt;
  return *thought;
}

} // namespace velmora
