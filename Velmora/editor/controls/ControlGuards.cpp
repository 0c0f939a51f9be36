/*
 * Caches the comparison of shown and stored blocks under a key of coordinator, library revision
 * and block generation, and builds the edit permission on top of it.
 */
#include "Velmora/editor/controls/ControlGuards.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/store/AppStore.h"

namespace velmora {

bool ControlGuards::hasCurrentStoredContent() {
  const BlockEditorCoordinator* editor = view_.owner();
  if (!editor) return false;
  // A running batch is ahead of the library by its own steps.
  if (editor->batching) return editor->hasCurrentStoredContent();
  const Key key{editor, editor->store().revisions().collection, editor->blocksGeneration()};
  // An empty key_ equals no key, so the first call asks the coordinator.
  if (key_ != key) {
    key_ = key;
    current_ = editor->hasCurrentStoredContent();
  }
  return current_;
}

bool ControlGuards::canEditBlockControls() {
  // The cheap tests stand first, so the comparison runs only when they all pass.
  const BlockEditorCoordinator* editor = view_.owner();
  return editor && !view_.isReadOnly() && !view_.hasMarkedText() && !editor->store().readOnly() &&
         hasCurrentStoredContent();
}

} // namespace velmora
