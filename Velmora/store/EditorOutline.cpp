/*
 * Toggles the outline panel and publishes each editor's current heading in the store's interface
 * state, where a missing map entry stands for no heading.
 */
#include "Velmora/store/EditorOutline.h"

#include "Velmora/store/AppStore.h"

#include "core/foundation/Identifiers.h"

namespace velmora {

void toggleEditorOutline(AppStore& store) {
  store.editors().keepPlacesAcrossRelayout();
  const bool showing = !store.interface().showEditorOutline;
  store.updateInterface([&](InterfaceState& ui) {
    ui.outlineFocusRequested = showing;
    ui.showEditorOutline = showing;
    // A new token always differs from the last, so interfaceChanges reports an editor request on
    // each hiding.
    if (!showing) ui.editorFocusToken = newIdentifier();
  });
}

void publishCurrentHeading(AppStore& store, const ContentRef& ref, const std::optional<QString>& heading) {
  // No entry equals an empty `heading`, so repeating either state causes no update.
  if (currentHeading(store, ref) == heading) return;
  store.updateInterface([&](InterfaceState& ui) {
    if (heading)
      ui.editorCurrentHeadings[ref.id()] = *heading;
    else
      ui.editorCurrentHeadings.erase(ref.id());
  });
}

std::optional<QString> currentHeading(const AppStore& store, const ContentRef& ref) {
  const auto& headings = store.interface().editorCurrentHeadings;
  const auto found = headings.find(ref.id());
  if (found == headings.end()) return std::nullopt;
  return found->second;
}

} // namespace velmora
