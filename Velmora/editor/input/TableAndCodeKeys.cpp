// Where tables and code blocks are in the text, moving between cells with
// Tab, clearing the cells a selection crosses, and leaving a table or a code
// block with Ctrl+Return or Shift+Return.
#include "Velmora/editor/input/TableAndCodeKeys.h"

#include "Velmora/editor/input/EditorInput.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/TableCommands.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/Preferences.h"

#include "core/foundation/Identifiers.h"
#include "core/model/SimpleTables.h"

namespace velmora {

namespace read = EditorValueReading;

// Reads the cell from the attributes of the character at the index. Without an argument that is
// the start of the selection. At the very end of the text there is no character to read, so the
// answer is none.
std::optional<TableCellPosition> TableAndCodeKeys::tableCell(std::optional<qsizetype> at) const {
  const DocumentEditorText& text = view_.editorText();
  const qsizetype index = at.value_or(input_.selection().location);
  if (index < 0 || index >= text.length()) return std::nullopt;
  const EditorAttributes attributes = text.attributes(index);
  if (read::string(attributes, EditorKey::blockKind) != u"table") return std::nullopt;
  const std::optional<QString> id = read::string(attributes, EditorKey::blockID);
  const std::optional<std::int64_t> row = read::integer(attributes, EditorKey::tableRow);
  const std::optional<std::int64_t> column = read::integer(attributes, EditorKey::tableColumn);
  if (!id || !row || !column) return std::nullopt;
  return TableCellPosition{*id, static_cast<int>(*row), static_cast<int>(*column)};
}

std::optional<TableAndCodeKeys::SelectedCode> TableAndCodeKeys::selectedCode() const {
  BlockEditorCoordinator* editor = input_.owner();
  const Block* block = input_.currentBlock();
  if (!editor || !block || block->kind != BlockKind::code) return std::nullopt;
  std::optional<TextRange> range = editor->range(block->id);
  if (!range) return std::nullopt;
  const DocumentEditorText& text = view_.editorText();
  // The line end is cut off only if it is there. For code "ab" with its line end at 10, the range
  // shrinks from length 3 to 2: a caret at 12 still counts as inside, one at 13 does not.
  if (!range->isEmpty() && range->end() <= text.length() && text.text({range->end() - 1, 1}) == u"\n") --range->length;
  const TextRange selected = input_.selection();
  if (selected.location < range->location || selected.end() > range->end()) return std::nullopt;
  return SelectedCode{*block, *range};
}

// A cell's text is one paragraph. An empty cell gives an empty range at its start, which differs
// from the none given outside a table.
std::optional<TextRange> TableAndCodeKeys::cellContentRange(qsizetype at) const {
  const DocumentEditorText& text = view_.editorText();
  if (at < 0 || at >= text.length()) return std::nullopt;
  if (read::string(text.attributes(at), EditorKey::blockKind) != u"table") return std::nullopt;
  TextRange paragraph = text.paragraphRange(at);
  if (!paragraph.isEmpty() && text.text({paragraph.end() - 1, 1}) == u"\n") --paragraph.length;
  return paragraph;
}

// Inside a cell the whole content gets selected, elsewhere a plain caret is set. The position is
// clamped first, so one beyond the text lands at its end.
void TableAndCodeKeys::selectTablePosition(qsizetype position) {
  BlockEditorCoordinator* editor = input_.owner();
  if (!editor) return;
  const DocumentEditorText& text = view_.editorText();
  position = std::clamp<qsizetype>(position, 0, text.length());
  if (const std::optional<TextRange> cell = cellContentRange(position))
    editor->setSelectedRange(*cell);
  else
    editor->setSelectedRange({position, 0});
  editor->synchronizeTypingAttributes();
  view_.scrollRangeToVisible(input_.selection());
}

// Cells are numbered row by row, so Tab is a step of one in that numbering. With 3 columns, row 1
// column 2 is number 5; forward gives 6, which is row 2 column 0.
void TableAndCodeKeys::navigateTable(bool backwards) {
  BlockEditorCoordinator* editor = input_.owner();
  const std::optional<TableCellPosition> cell = tableCell();
  if (!cell || !editor || !editor->hasCurrentStoredContent()) return;
  const auto found = std::ranges::find(editor->lastBlocks(), cell->id, &Block::id);
  if (found == editor->lastBlocks().end()) return;
  // At least one column is assumed, because the target is divided by this number below.
  const int columns = std::max(1, tableColumnCount(*found));
  const int rows = static_cast<int>(found->cells.size());
  const int target = cell->row * columns + cell->column + (backwards ? -1 : 1);
  if (target < 0) {
    const std::optional<TextRange> table = editor->range(cell->id);
    // Going back from the first cell puts the caret just before the table. A table at the start of
    // the text has no such place, and the caret stays.
    if (table && table->location > 0) input_.placeCaret(table->location - 1);
    return;
  }
  if (target < columns * rows) {
    TableCommands::selectTableCell(*editor, cell->id, target / columns, target % columns);
    return;
  }
  const QString id = cell->id;
  // Going forward from the last cell appends a row and selects its first cell. In a table of 2
  // rows the new row has index 2, which is the old row count.
  TableCommands::changeTable(*editor, id, TableCommands::kAddRowLabel, TableCell{rows, 0},
                             [rows](Block& table) { insertTableRow(table, rows); });
  TableCommands::selectTableCell(*editor, id, rows, 0);
}

// Puts the caret in the block after the table, making a paragraph there if the table is the last
// block or another table follows. False means that the caret was not moved.
bool TableAndCodeKeys::exitTable() {
  BlockEditorCoordinator* editor = input_.owner();
  const std::optional<TableCellPosition> cell = tableCell();
  if (!cell || !editor) return false;
  const std::vector<Block>& blocks = editor->lastBlocks();
  const auto found = std::ranges::find(blocks, cell->id, &Block::id);
  if (found == blocks.end()) return false;
  // The caret is in a table but blocks cannot be edited now: the result is true although nothing
  // happens.
  if (!editor->canEditBlockControls()) return true;
  const auto next = found + 1;
  if (next != blocks.end() && next->kind != BlockKind::table) {
    const std::optional<TextRange> range = editor->range(next->id);
    if (!range) return false;
    input_.placeCaret(range->location);
    return true;
  }
  std::vector<Block> changed = blocks;
  const Block created = Block::make(newIdentifier(), BlockKind::paragraph, QString());
  // The iterators belong to the editor's own list, so the place is carried over to the copy as an
  // offset.
  changed.insert(changed.begin() + (next - blocks.begin()), created);
  if (!input_.commitList(std::move(changed), InputLabels::kContinueAfterTable)) return false;
  // The new block's range can be asked for only after the commit has put it into the text, hence
  // the lookup by its id.
  const std::optional<TextRange> range = editor->range(created.id);
  if (!range) return false;
  input_.placeCaret(range->location);
  return true;
}

// With splittingAtSelection the code is cut at the selection and what follows moves to a new
// paragraph; otherwise the code stays whole and the caret goes to a paragraph below it.
bool TableAndCodeKeys::exitCodeBlock(bool splittingAtSelection) {
  BlockEditorCoordinator* editor = input_.owner();
  if (!input_.editable() || input_.hasMarkedText() || !editor || editor->store().readOnly() ||
      !editor->hasCurrentStoredContent())
    return false;
  const std::optional<TableAndCodeKeys::SelectedCode> code = selectedCode();
  if (!code) return false;
  const std::vector<Block>& blocks = editor->lastBlocks();
  const auto found = std::ranges::find(blocks, code->block.id, &Block::id);
  if (found == blocks.end()) return false;
  if (splittingAtSelection) {
    const QString stored = found->text;
    const TextRange selected = input_.selection();
    // Selection positions are turned into offsets in the stored text and held within its length.
    // In "abcdef" with "cd" selected, p is 2 and q is 4: the code keeps "ab", the paragraph gets
    // "ef", and the selected part is dropped.
    const qsizetype p = std::min<qsizetype>(selected.location - code->range.location, stored.size());
    const qsizetype q = std::min<qsizetype>(p + selected.length, stored.size());
    QString rest = stored.mid(q);
    // Line ends become Unicode line separators, so several lines of code stay together in one
    // paragraph block.
    rest.replace(u'\n', QChar(0x2028));
    std::vector<Block> changed = blocks;
    const auto at = changed.begin() + (found - blocks.begin());
    at->text = stored.left(p);
    // Marks starting at or after the cut go first, which leaves a positive length for each one
    // clipped next. With p at 2, a mark at 1 of length 4 is cut to 1.
    std::erase_if(at->marks, [p](const TextMark& mark) { return mark.start >= p; });
    for (TextMark& mark : at->marks) mark.length = std::min<std::int64_t>(mark.length, p - mark.start);
    const Block created = Block::make(newIdentifier(), BlockKind::paragraph, rest, {}, false, found->indent);
    changed.insert(at + 1, created);
    if (input_.commitList(std::move(changed), InputLabels::kContinueAfterCode))
      if (const std::optional<TextRange> range = editor->range(created.id)) input_.placeCaret(range->location);
    return true;
  }
  const auto next = found + 1;
  // A paragraph already below at the same indent is used as it is, so leaving the code repeatedly
  // does not pile up empty paragraphs.
  if (next != blocks.end() && next->kind == BlockKind::paragraph && next->indent == found->indent) {
    if (const std::optional<TextRange> range = editor->range(next->id)) input_.placeCaret(range->location);
    return true;
  }
  // The id is copied because found points into the editor's block list, which the insertion may
  // change.
  const QString id = found->id;
  input_.labelledBatch(InputLabels::kContinueAfterCode, [&] { input_.typing().insertBlock(BlockKind::paragraph, id); });
  return true;
}

void TableAndCodeKeys::setCodeLanguage(const QString& languageID, const QString& blockID) {
  BlockEditorCoordinator* editor = input_.owner();
  if (!input_.editable() || input_.hasMarkedText() || !editor || editor->store().readOnly() ||
      !editor->hasCurrentStoredContent())
    return;
  // The change is made on a copy, so it can be compared with the editor's list before anything is
  // committed.
  std::vector<Block> blocks = editor->lastBlocks();
  const auto found = std::ranges::find(blocks, blockID, &Block::id);
  if (found == blocks.end() || found->kind != BlockKind::code) return;
  editor->store().updateInterface([](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::editing; });
  // Plain text is stored in the block as no language, while the preference below keeps the
  // identifier as it was given.
  found->setCodeLanguage(languageID == u"plaintext" ? std::nullopt : std::optional<QString>(languageID));
  editor->store().preferences().setValue(QStringLiteral("codeLanguage"), languageID);
  // Choosing the language the block already has commits nothing and so adds no undo step; the
  // preference and the focus are still set.
  if (blocks != editor->lastBlocks()) input_.commitList(std::move(blocks), InputLabels::kChangeCodeLanguage);
  view_.setFocus(Qt::OtherFocusReason);
}

bool TableAndCodeKeys::hasCrossCellSelection() const {
  BlockEditorCoordinator* editor = input_.owner();
  const TextRange selected = input_.selection();
  if (selected.isEmpty() || !editor) return false;
  const std::optional<TableCellPosition> cell = tableCell(selected.location);
  if (!cell) return false;
  const std::optional<TextRange> table = editor->range(cell->id);
  // A selection of exactly the whole table, or one that runs past the table's end, is not a
  // selection of cells.
  if (!table || *table == selected || table->end() < selected.end()) return false;
  const std::optional<TextRange> content = cellContentRange(selected.location);
  // The comparison is strict: with a cell's text ending at 15, a selection to 15 stays in the
  // cell, and one to 16 takes in its line end and counts as crossing.
  return content && content->end() < selected.end();
}

bool TableAndCodeKeys::clearTableSelection() {
  BlockEditorCoordinator* editor = input_.owner();
  if (!editor || !hasCrossCellSelection()) return false;
  const TextRange selected = input_.selection();
  const std::optional<TableCellPosition> cell = tableCell(selected.location);
  // The range can be read without a test, since hasCrossCellSelection has just found this cell and
  // its table.
  const TextRange table = *editor->range(cell->id);
  DocumentEditorText& text = view_.editorText();
  std::vector<TextRange> cleared;
  for (qsizetype at = table.location; at < table.end() && at < text.length();) {
    const TextRange paragraph = text.paragraphRange(at);
    // The last character of each paragraph, its line end, is kept out of the range to clear. With
    // "abc" at 0 and "de" at 4, a selection from 1 to 5 clears 1 to 3 and 4 to 5.
    const TextRange content{paragraph.location, std::max<qsizetype>(0, paragraph.length - 1)};
    const qsizetype from = std::max(content.location, selected.location);
    const qsizetype to = std::min(content.end(), selected.end());
    if (to > from) cleared.push_back({from, to - from});
    // An empty paragraph would not move the position on, and the loop would not end.
    if (paragraph.length == 0) break;
    at = paragraph.end();
  }
  input_.labelledBatch(InputLabels::kClearTableCells, [&] {
    {
      EditingGroup group(text);
      // Working from the last range to the first keeps the earlier positions valid while text is
      // removed.
      for (auto range = cleared.rbegin(); range != cleared.rend(); ++range) text.replace(*range, AttributedText());
    }
    // The start of the selection is still a valid place, as nothing before it was removed. The
    // caret is set after the group has closed and before the editor is told of the change.
    editor->setSelectedRange({selected.location, 0});
    editor->textDidChange();
    editor->synchronizeTypingAttributes();
  });
  return true;
}

} // namespace velmora
