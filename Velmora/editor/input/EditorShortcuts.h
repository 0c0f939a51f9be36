#pragma once
// The editor's own shortcut table: the Ctrl keys it answers while it has
// the keyboard, before the menus see them. A key that matches no row (Ctrl+K
// without a selection, for one) is left to the menus. Pure.

#include <Qt>

#include <optional>

namespace velmora {

enum class EditorShortcut {
  editLink,
  undo,
  redo,
  editorCommands,
  duplicateBlocks,
  selectBlocks,
  bold,
  italic,
  inlineCode,
  underline,
  strikethrough,
  find,
  findNext,
  findPrevious,
};

// `key` is Qt's key code; only Shift, Ctrl, Alt and Meta of the modifiers
// count, and they must match exactly.
std::optional<EditorShortcut> editorShortcut(int key, Qt::KeyboardModifiers modifiers, bool hasSelection);

} // namespace velmora
