/*
 * Walks from the focused widget through its block text view and editor to the current block,
 * giving nullopt when a step fails.
 */
#include "Velmora/tasks/views/compose/CaretTask.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/store/AppStore.h"

namespace velmora {

std::optional<QString> caretTask(const QWidget* focus) {
  // A null focus casts to null, so it needs no check.
  const auto* view = qobject_cast<const BlockTextView*>(focus);
  if (!view || !view->owner()) return std::nullopt;
  const BlockEditorCoordinator& editor = *view->owner();
  const std::optional<QString> id = editor.currentID();
  if (!id) return std::nullopt;
  const Block* block = editor.store().archive().collection.blocks.find(*id);
  if (!block || block->kind != BlockKind::todo) return std::nullopt;
  return id;
}

} // namespace velmora
