#pragma once
// What the menu asks of a writing editor's text view. The menu items with
// no target of their own (cut, copy, paste, the formatting commands, …) go
// to the widget that has the keyboard; when that widget is an editor text
// view it answers them through this interface, and it also tells the
// application's own commands what they need (the content it shows, its
// selection, its find bar, an input-method composition).
//
// Implemented by the editor's text view; the menu finds it with
// dynamic_cast from the focus widget, or through the store's open editors
// (OpenEditorSeam::commandTarget()). It lives with the store, below both the
// editor and the shell, and holds no Qt widget type.

#include "core/model/ContentRef.h"

#include <functional>
#include <optional>

namespace velmora {

enum class EditorCommand {
  cut,
  copy,
  copyAsMarkdown,
  paste,
  pasteAsPlainText,
  selectAll,
  selectBlocks,
  duplicateBlocks,
  showEditorCommands,
  bold,
  italic,
  inlineCode,
  underline,
  strikethrough,
  textColor,
  highlight,
  clearFormatting,
  editLink,
  showLinkTitles,
  turnInto,
};

class EditorCommandTarget {
public:
  virtual ~EditorCommandTarget() = default;

  // Validation of an untargeted command: false disables its item (and its
  // shortcut).
  virtual bool canPerform(EditorCommand command) const = 0;
  virtual void perform(EditorCommand command) = 0;

  // The content the editor shows; none once it shows nothing.
  virtual std::optional<ContentRef> commandContent() const = 0;
  // The editor edits a task (the task screen's quick editing), not writing.
  virtual bool taskEditing() const { return false; }
  // Shown in the main window.
  virtual bool shownInMainWindow() const = 0;
  virtual bool editable() const = 0;
  // A text selection longer than 0.
  virtual bool hasTextSelection() const = 0;
  // Forgets the link range a context click chose, so the link editor takes
  // the selection.
  virtual void clearContextLinkRange() {}

  // An input-method composition stands; commitComposition() ends it keeping
  // its text and reports the change as typing.
  virtual bool hasMarkedText() const { return false; }
  virtual void commitComposition() {}

  // While a paste into it is still read or lands, or what came after one
  // waits, a window command chosen now waits too, and runs in its turn
  // (true); false when nothing is under way and it should run now. When
  // the paste is finished at once because the editor goes or the program
  // ends, a waiting command is dropped, with what came after it.
  virtual bool waitBehindPaste(std::function<void()> /*command*/) { return false; }

  // The find bar: opening it, whether it is open, how many matches it has,
  // and moving its current match.
  virtual void showDocumentFind() {}
  virtual bool hasDocumentFind() const { return false; }
  virtual int documentFindMatches() const { return 0; }
  virtual void moveDocumentFind(int /*by*/) {}
};

} // namespace velmora
