/*
 * Checks a chosen hit against the live archive, works out which thought to open and which block to
 * reveal, and hands both to open(). The reveal is set in the callback passed along, which tests
 * the interface, the focus and the passage again before it changes any state. The callback holds
 * copies of target and passage but only a reference to the store, which must outlive it.
 */
#include "Velmora/store/SearchResultOpening.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/ContentOpening.h"
#include "Velmora/store/WorkspaceOpening.h"

#include "core/foundation/Identifiers.h"
#include "core/model/Availability.h"

#include <algorithm>

namespace velmora {

void openSearchResult(AppStore& store, OpeningContext& context, const SearchMatch& result) {
  if (result.workspaceID) {
    openWorkspace(store, context, *result.workspaceID);
    return;
  }
  if (!result.ref) return;
  const ContentRef ref = *result.ref;
  const Collection& library = store.archive().collection;
  if (!isAvailable(library, ref)) return;
  const Thought* holder = source(library, ref);
  const ContentRef target = holder ? ContentRef::thought(holder->id) : ref;
  std::optional<QString> passage = result.passageID;
  // A block hit without a passage stands for itself: block B held by thought T opens T and reveals
  // B.
  if (!passage && ref.isBlock()) passage = ref.rawID;
  open(store, context, target, OpenRequest{false, true, EditorFocusIntent::reading}, [&store, target, passage] {
    // A standalone task went to the task screen instead.
    const InterfaceState& ui = store.interface();
    if (!passage || ui.showSearch || ui.browsingTasks) return;
    if (store.archive().session.focused != target) return;
    // Read once it shows: the library may have changed meanwhile.
    const std::vector<Block> blocks = content(store.archive().collection, target);
    if (std::ranges::none_of(blocks, [&](const Block& block) { return block.id == *passage; })) return;
    store.updateInterface([&](InterfaceState& state) {
      state.editorFocusIntent = EditorFocusIntent::reading;
      state.editorReadingTarget = EditorReadingTarget{target, *passage};
      // The new identifier sets a repeated request for the same passage apart from the last one.
      state.editorReveal =
          EditorRevealRequest{newIdentifier(), target, *passage, false, false, EditorFocusIntent::reading};
    });
  });
}

} // namespace velmora
