/*
 * Shows the library and task pages by changing interface flags and hands the history page to its
 * session. The outline query reads a collection directly and changes nothing.
 */
#include "Velmora/store/StoreBrowsing.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/EditorOutline.h"

#include "core/model/Availability.h"
#include "core/model/BlockKind.h"

namespace velmora {

void StoreBrowsing::browseLibrary(AppStore& store, std::optional<SearchScope> scope) {
  // Without a scope the library session keeps the one it has.
  if (scope) store.librarySession().setScope(*scope);
  store.updateInterface([](InterfaceState& ui) {
    ui.uncoverContent();
    ui.browserDestination = BrowserDestination::library;
  });
}

void StoreBrowsing::browseTasks(AppStore& store, std::optional<QString>) {
  store.updateInterface([](InterfaceState& ui) {
    ui.uncoverContent();
    ui.browsingTasks = true;
  });
}

void StoreBrowsing::browseHistory(AppStore& store) {
  store.historySession().browse(store);
}

void StoreBrowsing::searchHistory(AppStore& store) {
  store.historySession().focusSearch(store);
}

bool StoreBrowsing::historyVisible(const AppStore& store) const {
  const InterfaceState& ui = store.interface();
  // Settings and search cover the page, so history can be the browsed page and still not be
  // visible.
  return ui.browsingHistory() && !ui.showSettings && !ui.showSearch;
}

void StoreBrowsing::toggleEditorOutline(AppStore& store) {
  // The qualified name reaches the free function; unqualified, the call would find this member and
  // recurse without end.
  velmora::toggleEditorOutline(store);
}

bool StoreBrowsing::hasOutline(const Collection& library, const ContentRef& ref) const {
  auto heading = [](const Block& block) {
    return (block.kind == BlockKind::heading1 || block.kind == BlockKind::heading2 ||
            block.kind == BlockKind::heading3) &&
           !block.text.trimmed().isEmpty();
  };
  if (ref.isBlock()) {
    const Block* block = library.blocks.find(ref.rawID);
    return block && heading(*block);
  }
  const Thought* thought = library.thoughts.find(ref.rawID);
  if (!thought) return false;
  // Walks the thought's own list without copying its blocks: this runs on
  // every menu validation.
  for (const QString& id : thought->blocks) {
    // An id in the thought's list may have no stored block, and a trashed block can still be
    // listed, so both are passed over.
    const Block* block = library.blocks.find(id);
    if (block && !library.trashBlocks.contains(id) && heading(*block)) return true;
  }
  return false;
}

} // namespace velmora
