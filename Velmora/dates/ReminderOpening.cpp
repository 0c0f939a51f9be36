/*
 * Takes a clicked reminder's block id to the place where its writing is shown. The block is looked
 * up and checked for availability first, then goes to the task screen or to its thought. For a
 * thought, the scroll request is made in a callback passed to open(), which checks the state
 * again.
 */
#include "Velmora/dates/ReminderOpening.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/ContentOpening.h"

#include "core/foundation/Identifiers.h"
#include "core/model/Availability.h"

#include <algorithm>

namespace velmora {

void openReminderWriting(AppStore& store, OpeningContext& context, const QString& blockID) {
  store.updateInterface([](InterfaceState& ui) {
    ui.showSearch = false;
    ui.showSettings = false;
  });
  const Collection& library = store.archive().collection;
  const ContentRef ref = ContentRef::block(blockID);
  const Block* block = library.blocks.find(blockID);
  const bool available = block && isAvailable(library, ref);
  if (available && block->task && block->task->standalone) {
    openStandaloneTask(store, context, blockID, true);
    return;
  }
  // Null both for an unavailable block and for one without a source thought, so one check covers
  // the two.
  const Thought* holder = available ? source(library, ref) : nullptr;
  if (!holder) {
    store.updateInterface([](InterfaceState& ui) { ui.notice = ReminderOpeningTexts::unavailable; });
    return;
  }
  const ContentRef thought = ContentRef::thought(holder->id);
  // The thought's reference and the block id are captured by value, since `holder` may no longer
  // be valid when the callback runs.
  open(store, context, thought, OpenRequest{false, true, EditorFocusIntent::reading}, [&store, thought, blockID] {
    // Revealed only in the thought that shows, once it does, and only while
    // it still holds the block.
    const AppSession& session = store.archive().session;
    if (session.focused != thought || session.onCanvas) return;
    if (std::ranges::none_of(content(store.archive().collection, thought),
                             [&](const Block& each) { return each.id == blockID; }))
      return;
    store.updateInterface([&](InterfaceState& ui) {
      ui.editorFocusIntent = EditorFocusIntent::reading;
      ui.editorReadingTarget = EditorReadingTarget{thought, blockID};
      ui.editorReveal =
          EditorRevealRequest{newIdentifier(), thought, blockID, false, false, EditorFocusIntent::reading};
    });
  });
}

} // namespace velmora
