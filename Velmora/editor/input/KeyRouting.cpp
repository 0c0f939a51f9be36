// The front door of the keyboard: the shortcut table, the order a key press
// is offered in (find bar, block selection, pop-ups, each topic's rules),
// and the editor's helpers every input rule shares.
#include "Velmora/editor/input/EditorInput.h"

#include "Velmora/editor/BlockActions.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockReplacement.h"
#include "Velmora/editor/KindChanges.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/find/PageReading.h"
#include "Velmora/store/AppStore.h"

#include "core/model/TaskMetadata.h"
#include "core/model/WritingStructure.h"

#include <QKeyEvent>
#include <QTextCursor>

namespace velmora {

namespace {

using Deletion = DeletionKeys::Deletion;

// Shift is left out, so a check against this mask lets shifted keys through: Shift+Tab still
// counts as a tab, and a slash typed with Shift on some keyboard layouts still counts as a slash.
constexpr Qt::KeyboardModifiers kKeyRoutingCommandKeys = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// Drops bits such as Qt's keypad modifier, so an exact comparison with Qt::ShiftModifier in
// keyPress also holds for keys on the number pad.
Qt::KeyboardModifiers keyRoutingModifiers(const QKeyEvent& event) {
  return event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

bool isNavigationKey(int key) {
  switch (key) {
  case Qt::Key_Left:
  case Qt::Key_Right:
  case Qt::Key_Up:
  case Qt::Key_Down:
  case Qt::Key_Home:
  case Qt::Key_End:
  case Qt::Key_PageUp:
  case Qt::Key_PageDown: return true;
  default: return false;
  }
}

} // namespace

// The helpers receive a reference to this object while it is still being built. Their constructors
// may store it but must not call back through it, since members initialized later do not exist
// yet.
EditorInput::EditorInput(BlockTextView& view)
    : view_(view),
      tablesAndCode_(*this, view),
      formatting_(*this, view),
      selections_(*this, view),
      tableSpans_(*this, view),
      pointer_(*this, view),
      composition_(*this, view),
      deletion_(*this, view),
      indentation_(*this, view),
      breaks_(*this, view),
      typing_(*this, view) {}

// ---- shared ----

BlockEditorCoordinator* EditorInput::owner() const {
  return view_.owner();
}

bool EditorInput::editable() const {
  return !view_.isReadOnly();
}

bool EditorInput::hasMarkedText() const {
  return view_.hasMarkedText();
}

// Null both without an owner and when the coordinator has no current block, so callers test the
// pointer before reading the kind or text.
const Block* EditorInput::currentBlock() const {
  BlockEditorCoordinator* editor = owner();
  return editor ? editor->currentBlock() : nullptr;
}

TextRange EditorInput::selection() const {
  return view_.selectedTextRange();
}

// Prepares a new block list for commitList. The fold pass runs first and compares with the last
// rendered blocks, so the metadata pass works on the list the fold pass returned. Without an owner
// the blocks come back unchanged.
std::vector<Block> EditorInput::committable(std::vector<Block> blocks) const {
  BlockEditorCoordinator* editor = owner();
  if (!editor) return blocks;
  if (!editor->collapsedBlocks().isEmpty())
    blocks =
        WritingStructure::retainingFoldedContent(std::move(blocks), editor->lastBlocks(), editor->collapsedBlocks());
  AppStore& store = editor->store();
  return preservingTaskMetadata(store.archive().collection, std::move(blocks), store.clock().now(), true);
}

// Renders first and files afterwards: when render refuses, nothing is persisted and the caller
// gets false. What is filed is lastBlocks() as it stands after the render, not the list passed in.
bool EditorInput::commitList(std::vector<Block> blocks, const QString& label) {
  BlockEditorCoordinator* editor = owner();
  if (!editor) return false;
  // A copy, because the render below replaces the last blocks and persist needs the state before
  // it.
  const std::vector<Block> previous = editor->lastBlocks();
  if (!editor->render(committable(std::move(blocks)), true, {}, true)) return false;
  editor->persist(editor->lastBlocks(), previous, label, false);
  return true;
}

// Runs a step that may edit several times and files the result once under one label. A batch
// started inside another only runs its step: the outer batch compares the blocks from before and
// after everything and files both under its own label. Without an owner the step still runs, but
// nothing is filed.
void EditorInput::labelledBatch(const QString& label, const std::function<void()>& step) {
  BlockEditorCoordinator* editor = owner();
  if (!editor) return step();
  if (editor->batching) return step();
  const std::vector<Block> previous = editor->lastBlocks();
  // Taken before the step moves the caret, so the filed edit carries the selection from both sides
  // of the change.
  const std::optional<WritingSelection> before = editor->captureWritingSelection();
  editor->batching = true;
  step();
  editor->batching = false;
  // A step that changed nothing files nothing.
  if (editor->lastBlocks() == previous) return;
  editor->persist(editor->lastBlocks(), previous, label, false,
                  WritingEditSelections{before, editor->captureWritingSelection()});
}

// Moves the caret in editor text positions. The typing attributes are synchronized after the move,
// so they go with the new place and not the one left behind. Without an owner nothing happens, not
// even the scroll.
void EditorInput::placeCaret(qsizetype at) {
  BlockEditorCoordinator* editor = owner();
  if (!editor) return;
  editor->setSelectedRange({at, 0});
  editor->synchronizeTypingAttributes();
  view_.scrollRangeToVisible({at, 0});
}

// Replaces the range with plain text through a document cursor, without the rules of the typing
// helpers. Positions come in as editor text positions and are converted, since the cursor counts
// in document positions.
void EditorInput::standardInsert(const QString& text, TextRange range) {
  const DocumentEditorText& editorText = view_.editorText();
  QTextCursor cursor = view_.textCursor();
  // A range equal to the selection uses the view's cursor as it is. Any other range is clamped
  // first: in a text of length 10, positions 8 to 14 become 8 to 10, and a range starting at 12
  // becomes an empty one at 10.
  if (range != selection()) {
    const qsizetype length = editorText.length();
    const qsizetype start = std::clamp<qsizetype>(range.location, 0, length);
    const qsizetype end = std::clamp<qsizetype>(range.end(), start, length);
    cursor.setPosition(editorText.documentPosition(start));
    cursor.setPosition(editorText.documentPosition(end), QTextCursor::KeepAnchor);
  }
  // Typed text never continues a chip or an empty code block's placeholder.
  QTextCharFormat format = cursor.charFormat();
  format.setObjectType(QTextFormat::NoObject);
  for (const EditorKey key : {EditorKey::codePlaceholder, EditorKey::attachment, EditorKey::dateMention,
                              EditorKey::linkMention, EditorKey::toolTip})
    format.clearProperty(static_cast<int>(key));
  cursor.insertText(text, format);
  // textCursor() returned a copy, so the view takes over the new caret only when the cursor is
  // handed back.
  view_.setTextCursor(cursor);
}

// Removing the selection and splitting the block share one edit block, so the document reports
// them as a single change and no listener sees the state between them.
void EditorInput::standardNewline() {
  QTextCursor cursor = view_.textCursor();
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  cursor.insertBlock();
  cursor.endEditBlock();
  view_.setTextCursor(cursor);
}

// ---- key routing ----

bool EditorInput::takesShortcut(const QKeyEvent& event) const {
  // Whether text is selected goes into the lookup with the key and modifiers, so the answer holds
  // only for the selection of the moment.
  return editorShortcut(event.key(), event.modifiers(), !selection().isEmpty()).has_value();
}

// Tells whether several typed letters may arrive as one event. keyPress offers an event to the
// pop-ups as a whole, so with a popover or mention query open, joined letters would count there as
// a single press.
bool EditorInput::takesJoinedLetters() const {
  const BlockEditorCoordinator* editor = owner();
  if (!editor || !editable() || hasMarkedText() || view_.structuralSelectionIDs()) return false;
  const EditorNeighbours& neighbours = editor->neighbours();
  return !neighbours.popoverShown() && !neighbours.mentionQueryRange();
}

// Every listed shortcut returns true, even when a missing owner leaves it with nothing to do, so
// the key counts as taken either way.
bool EditorInput::runShortcut(EditorShortcut shortcut) {
  BlockEditorCoordinator* editor = owner();
  switch (shortcut) {
  case EditorShortcut::editLink:
    // Forgets the link remembered for the context menu, so a leftover range from there cannot
    // decide which link is edited.
    pointer().setContextLinkRange(std::nullopt);
    formatting().editSelectedLink();
    return true;
  case EditorShortcut::undo:
  case EditorShortcut::redo:
    // The library keeps the history; the document has none.
    if (!editor) return true;
    // Ends the composition before the store changes the text under it. This comes ahead of the
    // read-only check, so a composition ends even when the undo is then refused.
    composition().unmarkText();
    // A paste still showing in steps is one step, taken whole or not at all.
    if (editor->store().readOnly() || editor->landingInSteps) return true;
    if (shortcut == EditorShortcut::undo)
      editor->store().transactions().undo();
    else
      editor->store().transactions().redo();
    return true;
  case EditorShortcut::editorCommands:
    if (editor)
      if (const std::optional<QString> id = editor->currentID())
        editor->neighbours().showEditorCommandPage(*id, EditorCommandPage::commands, editor->selectedBlockIDs());
    return true;
  case EditorShortcut::duplicateBlocks:
    if (editor) BlockActions::duplicateBlocks(*editor, editor->selectedBlockIDs());
    return true;
  case EditorShortcut::selectBlocks:
    if (editor) editor->selectWritingBlocks(editor->selectedBlockIDs());
    return true;
  case EditorShortcut::bold: formatting().toggleTrait(InlineFormatting::Trait::bold); return true;
  case EditorShortcut::italic: formatting().toggleTrait(InlineFormatting::Trait::italic); return true;
  case EditorShortcut::inlineCode: formatting().toggleCode(); return true;
  case EditorShortcut::underline:
    formatting().toggleWritingStyle(EditorKey::inlineUnderline, EditorKey::underlineStyle, InputLabels::kUnderline);
    return true;
  case EditorShortcut::strikethrough:
    formatting().toggleWritingStyle(EditorKey::inlineStrike, EditorKey::strikethroughStyle,
                                    InputLabels::kStrikethrough);
    return true;
  case EditorShortcut::find: view_.showDocumentFind(); return true;
  case EditorShortcut::findNext:
  case EditorShortcut::findPrevious:
    // With no search to step through, both directions open the find bar instead of doing nothing.
    if (view_.hasDocumentFind())
      view_.moveDocumentFind(shortcut == EditorShortcut::findNext ? 1 : -1);
    else
      view_.showDocumentFind();
    return true;
  }
  return false;
}

void EditorInput::focusLost() {
  selections().forgetSelectAll();
  if (BlockEditorCoordinator* editor = owner()) editor->neighbours().editorFocusLost();
}

// The first matching branch ends the walk, so the order of the branches is their precedence: one
// moved up takes keys from those below it. The result handled also covers presses that changed
// nothing, such as Return in a read-only editor, while platform leaves the movement to the text
// widget.
EditorInput::KeyResult EditorInput::keyPress(QKeyEvent& event) {
  // While the editor is read, the page answers first.
  switch (PageReading::keyPress(view_, event)) {
  case PageReading::KeyResult::handled: return KeyResult::handled;
  case PageReading::KeyResult::ignored: return KeyResult::ignored;
  case PageReading::KeyResult::notPage: break;
  }
  const Qt::KeyboardModifiers modifiers = keyRoutingModifiers(event);
  const int key = event.key();
  // Shortcuts come before the find bar, the pop-ups and the composition checks, so a key in the
  // shortcut table never reaches handlePopupKey.
  if (const std::optional<EditorShortcut> shortcut = editorShortcut(key, modifiers, !selection().isEmpty())) {
    runShortcut(*shortcut);
    return KeyResult::handled;
  }
  BlockEditorCoordinator* editor = owner();
  const bool escape = key == Qt::Key_Escape;
  // Each Escape closes one layer. With the find bar open and blocks selected, the first press
  // closes the bar and the second clears the block selection. Both branches return before the
  // focus intent below is set to editing.
  if (escape && view_.findBarOpen()) {
    view_.closeDocumentFind(true, true);
    return KeyResult::handled;
  }
  if (escape && view_.structuralSelectionIDs()) {
    if (editor)
      editor->clearStructuralSelection();
    else
      view_.setStructuralSelectionIDs(std::nullopt);
    view_.viewport()->update();
    return KeyResult::handled;
  }
  // Past this point any key counts as editing, even one that ends as ignored. The comparison first
  // avoids a store update on every key press.
  if (editor && editor->store().interface().editorFocusIntent != EditorFocusIntent::editing)
    editor->store().updateInterface([](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::editing; });
  const Block* current = currentBlock();
  // The substitutions follow the caret: never inside code.
  substitutions_ = !(current && current->kind == BlockKind::code);
  view_.clearPassageCue();
  if (escape && editor && editor->neighbours().formatPopoverShown()) {
    editor->neighbours().closeFormatPopover();
    return KeyResult::handled;
  }
  // Shift+Up and Shift+Down keep the remembered anchor and head, because extendBlockSelection
  // further down continues from them. Any other key that gets this far ends the range.
  if (!((key == Qt::Key_Down || key == Qt::Key_Up) && modifiers == Qt::ShiftModifier))
    selections().forgetKeyboardSelection();
  // Pop-ups are asked before Tab, Return, the arrows and typed text, so an open one can take those
  // keys before they edit the document.
  if (editor && editor->neighbours().handlePopupKey(event)) return KeyResult::handled;

  // Qt usually reports Shift+Tab as Key_Backtab, but Key_Tab with Shift held is accepted too, so
  // both tab branches outdent for either form.
  const bool tab = key == Qt::Key_Tab || key == Qt::Key_Backtab;
  if (tab && current && current->kind == BlockKind::code && !hasMarkedText() && !(modifiers & kKeyRoutingCommandKeys)) {
    if (key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier))
      indentation().insertBacktab();
    else
      indentation().insertTab();
    return KeyResult::handled;
  }
  // With marked text this is passed over, and as Escape carries no printable text, the press ends
  // as ignored at the bottom.
  if (escape && editor && editor->taskEditing && !hasMarkedText()) {
    editor->neighbours().endTaskEditing();
    view_.clearFocus();
    return KeyResult::handled;
  }
  if (editor && !editor->taskEditing && event.text() == u"/" && !(modifiers & kKeyRoutingCommandKeys) &&
      selection().isEmpty() && !hasMarkedText() && current && editable()) {
    // An empty text block starts a slash command; so does an embedded
    // element, whose typing goes into a new empty paragraph after it.
    const bool emptyText = isText(current->kind) && current->kind != BlockKind::code && current->text.isEmpty();
    if (emptyText || isEmbedded(current->kind)) {
      // For an empty text block the id is known before the insert. For an embedded element the
      // paragraph does not exist yet, so its id is read afterwards, and only if the current block
      // is a text block holding exactly the slash.
      std::optional<QString> id;
      if (emptyText) id = current->id;
      insertText(QStringLiteral("/"));
      if (!emptyText)
        if (const Block* typed = currentBlock(); typed && isText(typed->kind) && typed->text == u"/") id = typed->id;
      // The slash is already in the document, so the press ends here even without a picker; going
      // on to the typed text branch would insert it a second time.
      if (!id) return KeyResult::handled;
      // Dismissing comes first, since doing it after the opening could close the new picker as
      // well.
      editor->neighbours().dismissAllCommands();
      editor->neighbours().openSlashPicker(*id);
      return KeyResult::handled;
    }
  }
  const bool returnKey = key == Qt::Key_Return || key == Qt::Key_Enter;
  if (key == Qt::Key_Return && (modifiers & Qt::ControlModifier)) {
    // The exits are tried in turn: the code block is asked only when no table was left, and a
    // to-do is toggled only when both declined.
    if (tablesAndCode().exitTable() || tablesAndCode().exitCodeBlock(false)) return KeyResult::handled;
    if (editor && current && current->kind == BlockKind::todo && editor->canEditBlockControls())
      KindChanges::toggleCheck(*editor, current->id);
    // Consumed everywhere: no other block gives Ctrl+Return a meaning.
    return KeyResult::handled;
  }
  // Needs Shift alone. During a composition the key goes on to the next branch and acts as a plain
  // Return.
  if (returnKey && modifiers == Qt::ShiftModifier && !hasMarkedText()) {
    if (editable()) breaks().insertLineBreak();
    return KeyResult::handled;
  }

  // What the platform's key bindings would do, as the editor's actions.
  if (returnKey && !(modifiers & kKeyRoutingCommandKeys)) {
    if (editable()) breaks().insertNewline();
    return KeyResult::handled;
  }
  if (tab && !(modifiers & kKeyRoutingCommandKeys)) {
    if (editable()) {
      if (key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier))
        indentation().insertBacktab();
      else
        indentation().insertTab();
    }
    return KeyResult::handled;
  }
  if (event.matches(QKeySequence::SelectAll)) {
    selections().selectAll();
    return KeyResult::handled;
  }
  // Catches platform bindings that the shortcut table did not claim and sends them through
  // runShortcut, so they reach the library's history and not the text widget's own undo.
  if (event.matches(QKeySequence::Undo) || event.matches(QKeySequence::Redo)) {
    runShortcut(event.matches(QKeySequence::Undo) ? EditorShortcut::undo : EditorShortcut::redo);
    return KeyResult::handled;
  }
  if (event.matches(QKeySequence::Cut) || event.matches(QKeySequence::Copy) || event.matches(QKeySequence::Paste)) {
    const EditorCommand command = event.matches(QKeySequence::Cut)    ? EditorCommand::cut
                                  : event.matches(QKeySequence::Copy) ? EditorCommand::copy
                                                                      : EditorCommand::paste;
    view_.perform(command);
    return KeyResult::handled;
  }
  struct DeletionKey {
    QKeySequence::StandardKey sequence;
    Deletion deletion;
  };
  // The word and line deletions follow the platform's bindings and are tested before the bare
  // Backspace and Delete keys below, which refuse Ctrl, Alt and Meta.
  for (const DeletionKey& row : {DeletionKey{QKeySequence::DeleteStartOfWord, Deletion::wordBackward},
                                 DeletionKey{QKeySequence::DeleteEndOfWord, Deletion::wordForward},
                                 DeletionKey{QKeySequence::DeleteEndOfLine, Deletion::toLineEnd},
                                 DeletionKey{QKeySequence::Delete, Deletion::forward}}) {
    if (!event.matches(row.sequence)) continue;
    if (editable()) {
      if (row.deletion == Deletion::forward)
        deletion().deleteForward();
      else
        deletion().deleteByMove(row.deletion);
    }
    return KeyResult::handled;
  }
  if (key == Qt::Key_Backspace && !(modifiers & kKeyRoutingCommandKeys)) {
    if (editable()) deletion().deleteBackward();
    return KeyResult::handled;
  }
  // Shift+Delete gets here only where the platform does not bind it to Cut, because the Cut test
  // above comes first.
  if (key == Qt::Key_Delete && !(modifiers & kKeyRoutingCommandKeys)) {
    if (editable()) deletion().deleteForward();
    return KeyResult::handled;
  }
  if ((key == Qt::Key_Down || key == Qt::Key_Up) && modifiers == Qt::ShiftModifier) {
    // False means the selection is not a block range, and the platform then extends it by a line
    // in its own way.
    if (selections().extendBlockSelection(key == Qt::Key_Down ? 1 : -1)) return KeyResult::handled;
    return KeyResult::platform;
  }
  if (isNavigationKey(key)) return KeyResult::platform;

  const QString typed = event.text();
  // Alt alone does not stop typing, since some layouts use it to produce characters. The printable
  // test keeps control characters, such as the one Escape carries, out of the text.
  if (!typed.isEmpty() && !(modifiers & (Qt::ControlModifier | Qt::MetaModifier)) && typed.front().isPrint()) {
    if (!editable()) return KeyResult::handled;
    if (substitutions_ && editor) {
      // Letters typed ahead of the window come joined (KeyBacklog); only
      // the first of them can follow a dash or a quote.
      const TextRange at = selection();
      const TextRange paragraph = view_.editorText().paragraphRange(at.location);
      // The paragraph's text up to the start of the selection: with the paragraph at 40 and the
      // caret at 45, these are the 5 characters from 40 to 45.
      const QString before = view_.editorText().text({paragraph.location, at.location - paragraph.location});
      const TypedTextInput::Substitution substituted = TypedTextInput::substitution(before, typed.front());
      const QString text = substituted.text + typed.mid(1);
      // If the substitution takes back 1 character with the caret at 45, the replaced range starts
      // at 44 and has length 1. Letters joined behind the first were appended unchanged. With text
      // selected the count is not used, and the result goes through the plain insert.
      if (substituted.replacing > 0 && at.isEmpty()) {
        // The dash joins the characters before it: one replacement.
        insertText(text, TextRange{at.location - substituted.replacing, substituted.replacing + 0});
        return KeyResult::handled;
      }
      insertText(text);
      return KeyResult::handled;
    }
    insertText(typed);
    return KeyResult::handled;
  }
  return KeyResult::ignored;
}

} // namespace velmora
