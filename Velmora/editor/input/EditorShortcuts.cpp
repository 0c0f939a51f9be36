/*
 * Answers which editor command a key press stands for, as a linear search through a constant
 * table. The modifiers are first cut down to four, so other flags Qt sets, such as the keypad's,
 * cannot spoil a match. Presses without Ctrl, or with Alt or Meta, are turned away before the
 * search. No state is kept: the same three arguments give the same answer.
 */
#include "Velmora/editor/input/EditorShortcuts.h"

#include <array>

namespace velmora {

namespace {

// Shift is part of the match, so one key can have two rows: Z is undo without it and redo with it.
struct EditorShortcutRow {
  int key;
  bool shift;
  EditorShortcut shortcut;
};

// Tried top to bottom; Ctrl is always held.
constexpr std::array kEditorShortcutRows{
    EditorShortcutRow{Qt::Key_K, false, EditorShortcut::editLink},
    EditorShortcutRow{Qt::Key_Z, false, EditorShortcut::undo},
    EditorShortcutRow{Qt::Key_Z, true, EditorShortcut::redo},
    EditorShortcutRow{Qt::Key_P, true, EditorShortcut::editorCommands},
    EditorShortcutRow{Qt::Key_D, false, EditorShortcut::duplicateBlocks},
    EditorShortcutRow{Qt::Key_A, true, EditorShortcut::selectBlocks},
    EditorShortcutRow{Qt::Key_B, false, EditorShortcut::bold},
    EditorShortcutRow{Qt::Key_I, false, EditorShortcut::italic},
    EditorShortcutRow{Qt::Key_E, false, EditorShortcut::inlineCode},
    EditorShortcutRow{Qt::Key_U, false, EditorShortcut::underline},
    EditorShortcutRow{Qt::Key_S, true, EditorShortcut::strikethrough},
    EditorShortcutRow{Qt::Key_F, false, EditorShortcut::find},
    EditorShortcutRow{Qt::Key_G, false, EditorShortcut::findNext},
    EditorShortcutRow{Qt::Key_G, true, EditorShortcut::findPrevious},
};

} // namespace

std::optional<EditorShortcut> editorShortcut(int key, Qt::KeyboardModifiers modifiers, bool hasSelection) {
  const Qt::KeyboardModifiers held =
      modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (!(held & Qt::ControlModifier) || (held & (Qt::AltModifier | Qt::MetaModifier))) return std::nullopt;
  const bool shift = held & Qt::ShiftModifier;
  for (const EditorShortcutRow& row : kEditorShortcutRows) {
    // Shift must agree both ways: Ctrl+Shift+B finds nothing, because B is listed only without
    // Shift.
    if (row.key != key || row.shift != shift) continue;
    // Ctrl+K edits a link only over a selection; otherwise the menu's.
    if (row.shortcut == EditorShortcut::editLink && !hasSelection) return std::nullopt;
    return row.shortcut;
  }
  return std::nullopt;
}

} // namespace velmora
