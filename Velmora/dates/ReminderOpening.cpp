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
  const Thought* holder = available ? source(library, ref) : nullptr;
  if (!holder) {
    store.updateInterface([](InterfaceState& ui) { ui.notice = ReminderOpeningTexts::unavailable; });
    return;
  }
  const ContentRef thought = ContentRef::thought(holder->id);
  open(store, context, thought, OpenRequest{false, true, EditorFocusIntent::reading});

  // Opening may have been refused (the leave question): reveal only in the
  // thought that is now shown.
  const auto holds = [&] {
    return std::ranges::any_of(content(store.archive().collection, thought),
                               [&](const Block& each) { return each.id == blockID; });
  };
  const AppSession& session = store.archive().session;
  if (session.focused != thought || session.onCanvas || !holds()) return;
  store.updateInterface([&](InterfaceState& ui) {
    ui.editorFocusIntent = EditorFocusIntent::reading;
    ui.editorReadingTarget = EditorReadingTarget{thought, blockID};
    ui.editorReveal = EditorRevealRequest{newIdentifier(), thought, blockID, false, false, EditorFocusIntent::reading};
  });
}

} // namespace velmora
