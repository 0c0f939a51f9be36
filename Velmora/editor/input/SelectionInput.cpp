// The selection state kept over the platform's character selection: the
// widening of repeated Select All (cell, block, the whole writing) and the
// block range Shift+Up and Shift+Down build from an empty block, line by
// visual line. Any other change of the selection ends both.
#include "Velmora/editor/input/SelectionInput.h"

#include "Velmora/editor/input/EditorInput.h"

#include "Velmora/editor/BlockEditorCoordinator.h"

#include <QAbstractTextDocumentLayout>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextLayout>

namespace velmora {

namespace {

// Qt keeps a soft line break inside a block as U+2028, so testing for a newline alone would leave
// it in the line.
bool selectAllIsLineBreak(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

// Visits the visual lines of the document from the block holding
// `position`, forwards or backwards, as (start, end) document positions
// with the line breaks at their end left out; lines of nothing but line
// breaks are skipped. The visitor returns false to stop.
void forEachVisualLine(QTextDocument& document, int position, bool forward,
                       const std::function<bool(int, int)>& visit) {
  QAbstractTextDocumentLayout* layout = document.documentLayout();
  // Starts with the whole block, so lines on the far side of the position are visited too. The
  // visitors have to compare positions themselves.
  for (QTextBlock block = document.findBlock(position); block.isValid();
       block = forward ? block.next() : block.previous()) {
    // Laid out on demand: the layout is lazy below what was shown.
    layout->blockBoundingRect(block);
    const QTextLayout* lines = block.layout();
    if (!lines) continue;
    const QString text = block.text();
    const int count = lines->lineCount();
    for (int n = 0; n < count; ++n) {
      // Going backwards, the lines of a block are also taken from the last: with 3 lines the order
      // is 2, 1, 0.
      const QTextLine line = lines->lineAt(forward ? n : count - 1 - n);
      int start = line.textStart();
      int end = start + line.textLength();
      while (end > start && selectAllIsLineBreak(text.at(end - 1))) --end;
      if (end == start) continue;
      if (!visit(block.position() + start, block.position() + end)) return;
    }
  }
}

} // namespace

// The two flags are raised while this class sets the selection itself, so its own change does not
// wipe the state it is building. The table spans hear only of changes from elsewhere.
void SelectionInput::selectionChanged() {
  if (!applyingSelectAll_) selectAll_.reset();
  if (!applyingKeyboardSelection_) keyboardSelection_.reset();
  if (!applyingSelectAll_ && !applyingKeyboardSelection_) input_.tableSpans().selectionChanged();
}

void SelectionInput::selectAll() {
  selectNearestWritingScope();
}

// Picks the narrowest scope that is not selected yet: in a table the cell, then the table, then
// everything; in other blocks the block, then everything. A missing owner, block or range, or a
// structural selection, leads straight to the whole writing.
void SelectionInput::selectNearestWritingScope() {
  input_.composition().unmarkText();
  BlockEditorCoordinator* editor = input_.owner();
  const Block* block = input_.currentBlock();
  if (!editor || !block || view_.structuralSelectionIDs()) return selectWholeWriting();
  const std::optional<TextRange> found = editor->range(block->id);
  if (!found) return selectWholeWriting();
  const TextRange selected = input_.selection();
  // The widest step is already in place, so another Select All changes nothing.
  if (selectAll_ && selectAll_->scope == SelectAllExpansion::Scope::writing && selectAll_->range == selected) return;
  // A selection that reaches beyond the current block has outgrown the cell and block steps.
  if (selected.location < found->location || selected.end() > found->end()) return selectWholeWriting();

  // An empty range looks the same as a plain caret, so it counts as selected only if the last step
  // recorded this very scope. In an empty paragraph the first Select All records the block and the
  // second widens to everything.
  const auto alreadySelected = [&](TextRange range, const SelectAllExpansion& scope) {
    if (selected != range) return false;
    if (!range.isEmpty()) return true;
    return selectAll_ && selectAll_->sameScope(scope) && selectAll_->range == range;
  };
  const auto apply = [&](TextRange range, SelectAllExpansion scope) {
    const QScopedValueRollback<bool> applying(applyingSelectAll_, true);
    editor->setSelectedRange(range);
    scope.range = range;
    selectAll_ = scope;
    view_.viewport()->update();
  };
  if (block->kind == BlockKind::table) {
    const std::optional<TableCellPosition> cell = input_.tablesAndCode().tableCell();
    const std::optional<TextRange> content = input_.tablesAndCode().cellContentRange(selected.location);
    SelectAllExpansion cellScope{SelectAllExpansion::Scope::cell, cell, {}, {}};
    // A selection running past the end of the cell's content skips the cell and goes on to the
    // table.
    if (cell && content && content->end() >= selected.end() && !alreadySelected(*content, cellScope))
      return apply(*content, cellScope);
    SelectAllExpansion blockScope{SelectAllExpansion::Scope::block, std::nullopt, block->id, {}};
    if (!alreadySelected(*found, blockScope)) {
      const QScopedValueRollback<bool> applying(applyingSelectAll_, true);
      editor->selectWritingBlocks({block->id});
      // Read back after the call, because selectWritingBlocks decides which characters the block
      // selection covers.
      blockScope.range = input_.selection();
      selectAll_ = blockScope;
      return;
    }
    return selectWholeWriting();
  }
  const DocumentEditorText& text = view_.editorText();
  qsizetype length = found->length;
  // Leaves out the newline that ends the block: a block at 10 with length 6 gives the range from
  // 10 to 15.
  if (length > 0 && found->end() <= text.length() && text.text({found->end() - 1, 1}) == u"\n") --length;
  // The range of an empty code block can hold placeholder text, which is not content to select.
  if (block->kind == BlockKind::code && block->text.isEmpty()) length = 0;
  const TextRange step{found->location, length};
  SelectAllExpansion blockScope{SelectAllExpansion::Scope::block, std::nullopt, block->id, {}};
  if ((selected.isEmpty() || selected.end() <= step.end()) && !alreadySelected(step, blockScope))
    return apply(step, blockScope);
  selectWholeWriting();
}

void SelectionInput::selectWholeWriting() {
  input_.composition().unmarkText();
  BlockEditorCoordinator* editor = input_.owner();
  if (!editor) return;
  std::vector<QString> ids;
  ids.reserve(editor->lastBlocks().size());
  for (const Block& block : editor->lastBlocks()) ids.push_back(block.id);
  const QScopedValueRollback<bool> applying(applyingSelectAll_, true);
  editor->selectWritingBlocks(ids);
  selectAll_ = SelectAllExpansion{SelectAllExpansion::Scope::writing, std::nullopt, {}, input_.selection()};
}

// True means the key is used up, even at the edge of the document where nothing moves. False hands
// it back to keyPress, which leaves it to the platform.
bool SelectionInput::extendBlockSelection(int direction) {
  BlockEditorCoordinator* editor = input_.owner();
  if (input_.hasMarkedText() || !editor) {
    keyboardSelection_.reset();
    return false;
  }
  const TextRange selected = input_.selection();
  qsizetype anchor = 0;
  qsizetype head = 0;
  // The stored range is continued only while the selection still matches it; otherwise the press
  // is judged as a new start.
  if (keyboardSelection_ && keyboardSelection_->range == selected) {
    anchor = keyboardSelection_->anchor;
    head = keyboardSelection_->head;
  } else {
    keyboardSelection_.reset();
    // A new range starts only from a caret at the start of an empty block that is not code, a
    // divider or a table. Text already selected, or a block with text, is left to the platform.
    if (!selected.isEmpty()) return false;
    const Block* block = input_.currentBlock();
    if (!block || !block->text.isEmpty() || block->kind == BlockKind::code || block->kind == BlockKind::divider ||
        block->kind == BlockKind::table)
      return false;
    const std::optional<TextRange> found = editor->range(block->id);
    if (!found || found->location != selected.location) return false;
    anchor = head = selected.location;
  }
  DocumentEditorText& text = view_.editorText();
  QTextDocument& document = *view_.document();
  const int headAt = text.documentPosition(head);
  const int anchorAt = text.documentPosition(anchor);
  std::optional<int> found;
  // Four cases: the head moves away from the anchor or back to it, downwards or upwards. Moving
  // away goes to the far end of the next line. Moving back stops at the anchor: with it at 50, the
  // head at 20 and lines starting at 20, 35 and 50, Down goes to 35, then to 50.
  if (direction > 0 && head >= anchor) {
    forEachVisualLine(document, headAt, true, [&](int, int end) {
      if (end > headAt) found = end;
      return !found;
    });
    if (!found) return true;
  } else if (direction > 0) {
    forEachVisualLine(document, headAt, true, [&](int start, int) {
      if (start >= anchorAt) return false;
      if (start > headAt) found = start;
      return !found;
    });
    if (!found) found = anchorAt;
  } else if (head > anchor) {
    forEachVisualLine(document, headAt, false, [&](int, int end) {
      if (end <= anchorAt) return false;
      if (end < headAt) found = end;
      return !found;
    });
    if (!found) found = anchorAt;
  } else {
    forEachVisualLine(document, headAt, false, [&](int start, int) {
      if (start < headAt) found = start;
      return !found;
    });
    if (!found) return true;
  }
  const qsizetype newHead = text.textPosition(*found);
  const TextRange range{std::min(anchor, newHead), std::abs(newHead - anchor)};
  {
    const QScopedValueRollback<bool> applying(applyingKeyboardSelection_, true);
    // The anchor is set before the head, so the cursor keeps its direction when the head lies
    // above it.
    QTextCursor cursor(&document);
    cursor.setPosition(anchorAt);
    cursor.setPosition(*found, QTextCursor::KeepAnchor);
    view_.setTextCursor(cursor);
  }
  // The head is back at the anchor and the selection is empty, so the range ends and the next
  // press starts a new one.
  if (newHead == anchor)
    keyboardSelection_.reset();
  else
    keyboardSelection_ = BlockKeyboardSelection{anchor, newHead, range};
  view_.scrollRangeToVisible({newHead, 0});
  view_.viewport()->update();
  return true;
}

} // namespace velmora
