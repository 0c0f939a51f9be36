#pragma once
// Following a link to a Notion page to the thought imported from it.
//
// importedPage(store, link): the page id of a link to a Notion page (none
// for any other address) looked up in the store's library
// (NotionImportLookup::importedPage): the thought under the page's stable
// id, in the Trash or not, else the best match of a walk (outside the Trash
// first, then the smaller id). Read-only; GUI thread.
//
// NotionLinkServices fills the link services' importedPage hook with it, so
// following such a link opens the thought (or says it is in the Trash); the
// application's link services derive from it.

#include "Velmora/store/InternalLinks.h"

#include <QString>

#include <optional>

namespace velmora {

std::optional<Thought> importedPage(const AppStore& store, const QString& link);

class NotionLinkServices : public LinkServices {
public:
  std::optional<Thought> importedPage(const AppStore& store, const QString& link) const override {
    return velmora::importedPage(store, link);
  }
};

} // namespace velmora
