/*
 * Changes tables in a copy of the editor's block list, then shows and persists that copy as one
 * step. The structural commands hand changeTable a small callback, while pasteCells builds its
 * grown table itself; both finish in showAndPersist. There the order matters: the old selection is
 * captured before the render, the caret is placed after it, and only then is the new selection
 * taken. Cells are located through row and column attributes in the rendered text, so a new cell
 * can be selected only once it has been rendered.
 */
#include "Velmora/editor/TableCommands.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/store/AppStore.h"

#include "core/model/ContentSize.h"
#include "core/model/SimpleTables.h"
#include "core/model/TaskMetadata.h"
#include "core/model/WritingStructure.h"

#include <algorithm>

namespace velmora::TableCommands {

namespace read = EditorValueReading;

namespace {

constexpr double kPastedColumnPoints = 160;

// A block with the right id but another kind is not found. The index also holds for an unchanged
// copy of the list, which is how the callers use it.
std::optional<std::size_t> tableIndex(const std::vector<Block>& blocks, const QString& id) {
  const auto found = std::ranges::find_if(
      blocks, [&](const Block& block) { return block.id == id && block.kind == BlockKind::table; });
  if (found == blocks.end()) return std::nullopt;
  return static_cast<std::size_t>(found - blocks.begin());
}

// Past what the editor shows at once, and heavier than before (a table
// already past it, opened whole elsewhere, may still lose rows).
bool outgrowsTheEditor(const std::vector<Block>& before, const std::vector<Block>& after) {
  const contentSize::Weight weight = contentSize::weigh(after);
  if (weight.within(contentSize::kShownAtOnce)) return false;
  const contentSize::Weight was = contentSize::weigh(before);
  // Growth in any one measure is enough to refuse. With the notice's limit of 5,000 cells, a
  // thought of 6,000 may go down to 5,900 but not up to 6,001.
  return weight.characters > was.characters || weight.blocks > was.blocks || weight.cells > was.cells;
}

// The changed list shown and persisted as one step; false when it did not
// show. The caret goes where `place` puts it before the step's selection
// after is taken.
template <class Place>
bool showAndPersist(BlockEditorCoordinator& editor, std::vector<Block> changed, const QString& label, Place&& place) {
  AppStore& store = editor.store();
  // Weighed before anything is touched: a refusal leaves the shown list alone and returns without
  // calling `place`.
  if (outgrowsTheEditor(editor.lastBlocks(), changed)) {
    store.updateInterface([](InterfaceState& ui) { ui.notice = kTooLargeNotice; });
    return false;
  }
  const std::optional<WritingSelection> before = editor.captureWritingSelection();
  if (!editor.collapsedBlocks().isEmpty())
    changed =
        WritingStructure::retainingFoldedContent(std::move(changed), editor.lastBlocks(), editor.collapsedBlocks());
  changed = preservingTaskMetadata(store.archive().collection, std::move(changed), store.clock().now(), true);
  // A copy, because the render replaces the editor's list and persisting needs the old and the new
  // one.
  const std::vector<Block> previous = editor.lastBlocks();
  const bool rendered = editor.render(std::move(changed), true, {}, true);
  place();
  if (rendered)
    editor.persist(editor.lastBlocks(), previous, label, false,
                   WritingEditSelections{before, editor.captureWritingSelection()});
  return rendered;
}

// An id from here is known to name a table in the current list, so callers dereference tableIndex
// without testing it again.
std::optional<QString> tableAtCaret(const BlockEditorCoordinator& editor) {
  const std::optional<QString> id = editor.currentID();
  if (!id || !tableIndex(editor.lastBlocks(), *id)) return std::nullopt;
  return id;
}

// The text of the cell (row, column) of table `id`, without its paragraph
// break.
std::optional<TextRange> cellText(const BlockEditorCoordinator& editor, const QString& id, int row, int column) {
  const std::optional<TextRange> range = editor.range(id);
  if (!range || !editor.textView()) return std::nullopt;
  const EditorText& text = editor.textView()->editorText();
  std::optional<qsizetype> cell;
  text.forEachRun(*range, [&](const EditorAttributes& attributes, TextRange run) {
    // The first run carrying both attributes is enough; returning false ends the walk, and the
    // paragraph around that run gives the whole cell.
    if (read::integer(attributes, EditorKey::tableRow) == row &&
        read::integer(attributes, EditorKey::tableColumn) == column) {
      cell = run.location;
      return false;
    }
    return true;
  });
  if (!cell) return std::nullopt;
  TextRange paragraph = text.paragraphRange(*cell);
  // Leaves the break out of the selection: a paragraph at 40 with length 6 gives 40 with length 5,
  // and an empty cell gives length 0.
  if (paragraph.length > 0 && text.text({paragraph.end() - 1, 1}) == u"\n") --paragraph.length;
  return paragraph;
}

} // namespace

bool changeTable(BlockEditorCoordinator& editor, const QString& id, const QString& label,
                 std::optional<TableCell> caret, const std::function<void(Block&)>& change) {
  if (!editor.canEditBlockControls() || editor.lastBlocks().empty()) return false;
  const std::optional<std::size_t> index = tableIndex(editor.lastBlocks(), id);
  if (!index) return false;
  // The change is made on a copy so that it can be compared with the current list; an equal result
  // ends here, with no render and no undo step.
  std::vector<Block> changed = editor.lastBlocks();
  change(changed[*index]);
  if (changed == editor.lastBlocks()) return false;
  // Copied before the list is moved away, since the caret limits below come from the changed
  // table.
  const Block table = changed[*index];
  return showAndPersist(editor, std::move(changed), label, [&] {
    if (!caret) return;
    // At least 1, so that a table without rows still gives the clamp a valid range. After the last
    // of three rows is deleted, a caret at row 2 goes to row 1.
    const int rows = std::max<int>(1, static_cast<int>(table.cells.size()));
    selectTableCell(editor, id, std::clamp(caret->row, 0, rows - 1),
                    std::clamp(caret->column, 0, tableColumnCount(table) - 1));
  });
}

void addTableRow(BlockEditorCoordinator& editor) {
  const std::optional<QString> id = tableAtCaret(editor);
  if (!id) return;
  const Block& table = editor.lastBlocks()[*tableIndex(editor.lastBlocks(), *id)];
  const int rows = static_cast<int>(table.cells.size());
  // The row count is also the index of the new row: with 3 rows it goes in at 3, and the caret row
  // 3 is valid because the limit is taken after the change.
  changeTable(editor, *id, kAddRowLabel, TableCell{rows, 0},
              [rows](Block& block) { velmora::insertTableRow(block, rows); });
}

void addTableColumn(BlockEditorCoordinator& editor) {
  const std::optional<QString> id = tableAtCaret(editor);
  if (!id) return;
  const Block& table = editor.lastBlocks()[*tableIndex(editor.lastBlocks(), *id)];
  const int columns = tableColumnCount(table);
  changeTable(editor, *id, kAddColumnLabel, TableCell{0, columns},
              [columns](Block& block) { velmora::insertTableColumn(block, columns); });
}

void insertTableRow(BlockEditorCoordinator& editor, const QString& id, int at, std::optional<TableCell> caret) {
  // The qualified name is the function that works on a block, not this command of the same name.
  changeTable(editor, id, kInsertRowLabel, caret, [at](Block& block) { velmora::insertTableRow(block, at); });
}

void insertTableColumn(BlockEditorCoordinator& editor, const QString& id, int at, std::optional<TableCell> caret) {
  changeTable(editor, id, kInsertColumnLabel, caret, [at](Block& block) { velmora::insertTableColumn(block, at); });
}

void deleteTableRow(BlockEditorCoordinator& editor, const QString& id, int at, std::optional<TableCell> caret) {
  changeTable(editor, id, kDeleteRowLabel, caret, [at](Block& block) { removeTableRow(block, at); });
}

void deleteTableColumn(BlockEditorCoordinator& editor, const QString& id, int at, std::optional<TableCell> caret) {
  changeTable(editor, id, kDeleteColumnLabel, caret, [at](Block& block) { removeTableColumn(block, at); });
}

void moveTableRow(BlockEditorCoordinator& editor, const QString& id, int from, int to, std::optional<TableCell> caret) {
  changeTable(editor, id, kMoveRowLabel, caret, [from, to](Block& block) { velmora::moveTableRow(block, from, to); });
}

void moveTableColumn(BlockEditorCoordinator& editor, const QString& id, int from, int to,
                     std::optional<TableCell> caret) {
  changeTable(editor, id, kMoveColumnLabel, caret,
              [from, to](Block& block) { velmora::moveTableColumn(block, from, to); });
}

void resizeTableColumns(BlockEditorCoordinator& editor, const QString& id, std::vector<double> widths) {
  // Capturing the widths by reference is sound because changeTable runs the callback before it
  // returns.
  changeTable(editor, id, kResizeColumnLabel, std::nullopt, [&widths](Block& block) {
    SimpleTableStyle style = block.tablePresentation.value_or(SimpleTableStyle{});
    style.setPointWidths(widths);
    block.tablePresentation = std::move(style);
  });
}

bool pasteCells(BlockEditorCoordinator& editor, const std::vector<std::vector<QString>>& grid,
                const std::optional<CellMarks>& marks) {
  // The guard of every table change first: a stale or read-only editor
  // must not write a table over newer content.
  if (grid.empty() || !editor.canEditBlockControls()) return false;
  BlockTextView* view = editor.textView();
  const EditorText& text = view->editorText();
  if (text.length() == 0) return false;
  const std::optional<QString> id = editor.currentID();
  if (!id) return false;
  const std::optional<std::size_t> index = tableIndex(editor.lastBlocks(), *id);
  if (!index) return false;
  const qsizetype location = editor.selectedRange().location;
  // A caret at the very end has no character after it, so the last character's attributes are
  // read; the test for empty text above keeps that index from going negative.
  const EditorAttributes at = text.attributes(std::min(location, text.length() - 1));
  const std::optional<std::int64_t> startRow = read::integer(at, EditorKey::tableRow);
  const std::optional<std::int64_t> startColumn = read::integer(at, EditorKey::tableColumn);
  if (!startRow || !startColumn) return false;
  const auto r0 = static_cast<std::size_t>(*startRow);
  const auto c0 = static_cast<std::size_t>(*startColumn);

  std::vector<Block> changed = editor.lastBlocks();
  Block& table = changed[*index];
  // Comes before the columns are counted, because the widths and the new size below are worked out
  // from that count.
  normalizeTable(table);
  const auto columns = static_cast<std::size_t>(tableColumnCount(table));
  std::size_t widest = 0;
  for (const auto& row : grid) widest = std::max(widest, row.size());
  // The table grows only when the grid reaches past its edge: 3 columns, a caret in column 2 and a
  // grid 2 wide give max(3, 4) = 4. Grid rows may differ in length, so the widest decides.
  const std::size_t newColumns = std::max(columns, c0 + widest);

  // Stored widths have to cover the added columns too; a table without them has nothing to extend.
  if (newColumns > columns && table.tablePresentation && table.tablePresentation->columnWidths) {
    SimpleTableStyle& style = *table.tablePresentation;
    const std::size_t added = newColumns - columns;
    if (std::optional<std::vector<double>> points = style.validPointWidths(static_cast<int>(columns))) {
      points->insert(points->end(), added, kPastedColumnPoints);
      style.setPointWidths(std::move(*points));
    } else {
      std::vector<double> fractions = style.widths(static_cast<int>(columns));
      // Each added column gets an equal share by the old count, so 0.25 when the table had 4
      // columns.
      fractions.insert(fractions.end(), added, 1.0 / static_cast<double>(columns));
      style.columnWidths = std::move(fractions);
    }
  }
  while (table.cells.size() < r0 + grid.size()) table.cells.emplace_back();
  // Brings the rows just added, which are still empty, and the old ones to the same width, so the
  // writes below stay in bounds.
  for (auto& row : table.cells) row.resize(newColumns);

  for (std::size_t r = 0; r < grid.size(); ++r) {
    // A short grid row writes only its own cells; the table cells beyond its end keep their text
    // and marks.
    for (std::size_t c = 0; c < grid[r].size(); ++c) {
      table.cells[r0 + r][c0 + c] = grid[r][c];
      std::optional<std::vector<TextMark>> cellMarks;
      if (marks && r < marks->size() && c < (*marks)[r].size()) cellMarks = (*marks)[r][c];
      // With marks on neither side the table's marks stay unset, rather than becoming a list of
      // empty ones.
      if (!cellMarks && !table.cellMarks) continue;
      // A pasted cell without marks clears the marks the cell had.
      if (!table.cellMarks) table.cellMarks.emplace();
      auto& rows = *table.cellMarks;
      // The marks may cover fewer rows and columns than the cells, so they are grown just far
      // enough for this cell.
      if (rows.size() <= r0 + r) rows.resize(r0 + r + 1);
      auto& row = rows[r0 + r];
      if (row.size() <= c0 + c) row.resize(c0 + c + 1);
      row[c0 + c] = cellMarks.value_or(std::vector<TextMark>());
    }
  }
  // The caret stays where it was in the cell the paste began in, however
  // much of the table's text was written again (all of it when columns were
  // added), as the selection a render keeps; no cell is selected.
  const qsizetype offset = location - text.paragraphRange(location).location;
  const auto row = static_cast<int>(r0);
  const auto column = static_cast<int>(c0);
  // The paste is answered here even when it is not shown (refused as too
  // large, or the render declined): no other way of pasting takes it over.
  showAndPersist(editor, std::move(changed), kPasteCellsLabel, [&] {
    // The cell is looked up again because the render may have moved it. An offset of 9 in a cell
    // now holding 4 characters puts the caret at 4, its end.
    if (const std::optional<TextRange> cell = cellText(editor, *id, row, column))
      editor.setSelectedRange({cell->location + std::clamp<qsizetype>(offset, 0, cell->length), 0});
  });
  return true;
}

void selectTableCell(BlockEditorCoordinator& editor, const QString& id, int row, int column) {
  BlockTextView* view = editor.textView();
  if (!view) return;
  editor.store().updateInterface([](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::editing; });
  if (const std::optional<TextRange> cell = cellText(editor, id, row, column)) editor.setSelectedRange(*cell);
  // The view takes the focus even when the cell was not found.
  view->setFocus(Qt::OtherFocusReason);
}

} // namespace velmora::TableCommands
