#pragma once
// The store's own browsing: each page shows by the store's flags alone, the
// history page through its session. The shell derives from it for what needs
// the window (the Back stack, the leave check, the rename dialog).

#include "Velmora/store/StoreSeams.h"

namespace velmora {

class StoreBrowsing : public BrowsingSeam {
public:
  void browseLibrary(AppStore& store, std::optional<SearchScope> scope) override;
  void browseTasks(AppStore& store, std::optional<QString> workspaceID) override;
  void browseHistory(AppStore& store) override;
  bool historyVisible(const AppStore& store) const override;
  void searchHistory(AppStore& store) override;
  void toggleEditorOutline(AppStore& store) override;
  // Counts heading blocks with text.
  bool hasOutline(const Collection& library, const ContentRef& ref) const override;
};

} // namespace velmora
