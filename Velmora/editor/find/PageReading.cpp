/*
 * Answers keys and commands while the editor is read as a page. keyPress() first asks
 * pageHasKeyboard(), then tries Return, the reading keys and the standard shortcuts in that order,
 * with scrollTarget() doing the arithmetic without touching the view. Select All and paste go
 * through perform(), which switches the store's focus intent to editing before the text is acted
 * on.
 */
#include "Velmora/editor/find/PageReading.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/find/EditorReading.h"
#include "Velmora/editor/input/EditorInput.h"
#include "Velmora/store/AppStore.h"

#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace velmora::PageReading {

namespace {

constexpr double kLine = 40;

// Drops the other bits, such as the keypad flag Qt sets on some keys, so that comparing with
// NoModifier still works for them.
Qt::KeyboardModifiers pageModifiers(Qt::KeyboardModifiers modifiers) {
  return modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

} // namespace

std::optional<double> scrollTarget(int key, Qt::KeyboardModifiers modifiers, double top, double viewportHeight,
                                   double end) {
  const Qt::KeyboardModifiers held = pageModifiers(modifiers);
  // Never below 1, so a viewport of 40 or less still moves. A height of 600 pages by 560.
  const double page = std::max(viewportHeight - kLine, 1.0);
  std::optional<double> target;
  if (held == Qt::NoModifier) {
    switch (key) {
    case Qt::Key_Down: target = top + kLine; break;
    case Qt::Key_Up: target = top - kLine; break;
    case Qt::Key_Space:
    case Qt::Key_PageDown: target = top + page; break;
    case Qt::Key_PageUp: target = top - page; break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = end; break;
    default: break;
    }
  } else if (held == Qt::ShiftModifier && key == Qt::Key_Space) {
    target = top - page;
  } else if (held == Qt::ControlModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
    target = key == Qt::Key_Up ? 0 : end;
  }
  if (!target) return std::nullopt;
  // The inner max keeps the range valid, as std::clamp needs a low bound not above the high one.
  // From top 980 with height 600 and end 1000, Page Down aims at 1540 and gets 1000.
  return std::clamp(*target, 0.0, std::max(end, 0.0));
}

bool pageHasKeyboard(const BlockTextView& view) {
  const BlockEditorCoordinator* editor = view.owner();
  return editor && !editor->taskEditing && view.hasFocus() &&
         editor->store().interface().editorFocusIntent == EditorFocusIntent::reading;
}

KeyResult keyPress(BlockTextView& view, QKeyEvent& event) {
  if (!pageHasKeyboard(view)) return KeyResult::notPage;
  BlockEditorCoordinator& editor = *view.owner();
  const int key = event.key();
  const Qt::KeyboardModifiers held = pageModifiers(event.modifiers());
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && held == Qt::NoModifier) {
    editor.reading().beginEditingRevealedPassage();
    return KeyResult::handled;
  }
  QScrollBar* vertical = view.verticalScrollBar();
  // A reading key counts as handled even when the page is already at that end and the bar does not
  // move.
  if (const std::optional<double> target =
          scrollTarget(key, held, vertical->value(), view.viewport()->height(), vertical->maximum())) {
    vertical->setValue(static_cast<int>(std::lround(*target)));
    return KeyResult::handled;
  }
  if (event.matches(QKeySequence::SelectAll)) {
    perform(view, EditorCommand::selectAll);
    return KeyResult::handled;
  }
  if (event.matches(QKeySequence::Paste)) {
    perform(view, EditorCommand::paste);
    return KeyResult::handled;
  }
  if (event.matches(QKeySequence::Copy)) {
    // Goes straight to the view, since perform() below returns false for copy.
    view.perform(EditorCommand::copy);
    return KeyResult::handled;
  }
  // The library's history and the editor's own shortcuts (find, …) work
  // as while editing; whatever else would type or move the caret does not.
  if (event.matches(QKeySequence::Undo) || event.matches(QKeySequence::Redo) || view.input().takesShortcut(event))
    return KeyResult::notPage;
  return KeyResult::ignored;
}

bool perform(BlockTextView& view, EditorCommand command) {
  if (command != EditorCommand::selectAll && command != EditorCommand::paste &&
      command != EditorCommand::pasteAsPlainText)
    return false;
  if (!pageHasKeyboard(view)) return false;
  BlockEditorCoordinator& editor = *view.owner();
  if (command == EditorCommand::selectAll) {
    // The intent is switched before the focus is applied, and the reading target is dropped with
    // it, so a later beginEditingRevealedPassage() finds no passage to move the caret to.
    editor.store().updateInterface([](InterfaceState& ui) {
      ui.editorFocusIntent = EditorFocusIntent::editing;
      ui.editorReadingTarget.reset();
    });
    view.clearPassageCue();
    if (const std::shared_ptr<FocusableEditor> focus = view.focusHandle().lock()) focus->applyEditorFocus();
    view.input().selections().selectWholeWriting();
    return true;
  }
  // Paste lands at the end of the revealed passage (unless the caret is in
  // it already); a read-only page pastes nothing.
  if (!view.editable()) return true;
  editor.reading().beginEditingRevealedPassage();
  // The command is passed on only once the page has given up the keyboard. If the store refused
  // editing, the intent is still reading, and the paste ends here while still returning true.
  if (!pageHasKeyboard(view)) view.perform(command);
  return true;
}

} // namespace velmora::PageReading
