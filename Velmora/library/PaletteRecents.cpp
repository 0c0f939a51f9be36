/*
 * Builds the list in two passes over the store, taking the front of each list in the order the
 * store gives. A row carries either a workspaceID or a ref, and that is how later code tells the
 * two kinds apart.
 */
#include "Velmora/library/PaletteRecents.h"

#include "Velmora/store/AppStore.h"

#include "core/model/ReadableText.h"

#include <algorithm>

namespace velmora {

namespace {
constexpr std::size_t kRecentWorkspaces = 4;
constexpr std::size_t kRecentThoughts = 7;
constexpr int kRecentPreview = 160;
} // namespace

std::vector<SearchMatch> paletteRecents(const AppStore& store) {
  std::vector<SearchMatch> recents;
  const std::vector<Workspace> workspaces = store.savedWorkspaces();
  // The smaller bound keeps short lists in range: with 2 saved workspaces, the thoughts start at
  // row 2.
  for (std::size_t i = 0; i < std::min(kRecentWorkspaces, workspaces.size()); ++i) {
    SearchMatch match;
    match.workspaceID = workspaces[i].id;
    match.title = workspaces[i].title;
    match.preview = QStringLiteral("Saved workspace");
    recents.push_back(std::move(match));
  }
  const Collection& library = store.archive().collection;
  const LiveThoughts& thoughts = store.liveThoughts();
  for (std::size_t i = 0; i < std::min(kRecentThoughts, thoughts.size()); ++i) {
    const ContentRef ref = ContentRef::thought(thoughts[i].get().id);
    SearchMatch match;
    match.ref = ref;
    match.preview = preview(library, ref, kRecentPreview);
    const std::optional<QString> title = generatedTitle(library, ref);
    // True whenever there is no generated title, even if the preview is empty too and the fixed
    // text is shown.
    match.isContentPreview = !title;
    match.title = title ? *title : !match.preview.isEmpty() ? match.preview : QStringLiteral("Untitled thought");
    recents.push_back(std::move(match));
  }
  return recents;
}

} // namespace velmora
