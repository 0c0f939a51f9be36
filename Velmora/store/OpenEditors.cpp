/*
 * Passes the store's requests on to the registered editors, held as plain pointers that this class
 * never deletes. The forwarding calls loop over a copy of the list, because an editor that
 * registers or unregisters during the loop would otherwise invalidate its iterators. composing is
 * the exception and reads the list itself.
 */
#include "Velmora/store/OpenEditors.h"

#include <algorithm>

namespace velmora {

void OpenEditors::add(OpenEditorSeam* editor) {
  // Null and repeated registrations are ignored, so an editor gets each call once and a single
  // remove ends its registration.
  if (editor && std::ranges::find(editors_, editor) == editors_.end()) editors_.push_back(editor);
}

void OpenEditors::remove(OpenEditorSeam* editor) {
  std::erase(editors_, editor);
}

void OpenEditors::commitMarkedText() const {
  const std::vector<OpenEditorSeam*> editors = editors_;
  for (OpenEditorSeam* editor : editors) editor->commitMarkedText();
}

void OpenEditors::holdShowing(bool held) const {
  const std::vector<OpenEditorSeam*> editors = editors_;
  for (OpenEditorSeam* editor : editors) editor->holdShowing(held);
}

bool OpenEditors::composing() const {
  // There is no copy here, so an editor's composing() must not add or remove editors. The search
  // stops at the first one that says yes.
  return std::ranges::any_of(editors_, [](const OpenEditorSeam* editor) { return editor->composing(); });
}

void OpenEditors::captureReadingPositions() const {
  const std::vector<OpenEditorSeam*> editors = editors_;
  for (OpenEditorSeam* editor : editors) editor->captureReadingPosition(false);
}

void OpenEditors::restorePositionsFromPresentation() const {
  const std::vector<OpenEditorSeam*> editors = editors_;
  for (OpenEditorSeam* editor : editors) editor->restorePositionFromPresentation();
}

void OpenEditors::closeFindBars() const {
  const std::vector<OpenEditorSeam*> editors = editors_;
  for (OpenEditorSeam* editor : editors) editor->closeFindBar(true, false);
}

void OpenEditors::keepPlacesAcrossRelayout() const {
  const std::vector<OpenEditorSeam*> editors = editors_;
  for (OpenEditorSeam* editor : editors) editor->keepPlaceAcrossRelayout();
}

} // namespace velmora
