// Where tables and code blocks are in the text, moving between cells with
// Tab, and leaving a table or a code block with Ctrl+Return or Shift+Return.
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

std::optional<TableCellPosition> EditorInput::tableCell(std::optional<qsizetype> at) const {
  const DocumentEditorText& text = view_.editorText();
  const qsizetype index = at.value_or(selection().location);
  if (index < 0 || index >= text.length()) return std::nullopt;
  const EditorAttributes attributes = text.attributes(index);
  if (read::string(attributes, EditorKey::blockKind) != u"table") return std::nullopt;
  const std::optional<QString> id = read::string(attributes, EditorKey::blockID);
  const std::optional<std::int64_t> row = read::integer(attributes, EditorKey::tableRow);
  const std::optional<std::int64_t> column = read::integer(attributes, EditorKey::tableColumn);
  if (!id || !row || !column) return std::nullopt;
  return TableCellPosition{*id, static_cast<int>(*row), static_cast<int>(*column)};
}

std::optional<EditorInput::SelectedCode> EditorInput::selectedCode() const {
  BlockEditorCoordinator* editor = owner();
  const Block* block = currentBlock();
  if (!editor || !block || block->kind != BlockKind::code) return std::nullopt;
  std::optional<TextRange> range = editor->range(block->id);
  if (!range) return std::nullopt;
  const DocumentEditorText& text = view_.editorText();
  if (!range->isEmpty() && range->end() <= text.length() && text.text({range->end() - 1, 1}) == u"\n") --range->length;
  const TextRange selected = selection();
  if (selected.location < range->location || selected.end() > range->end()) return std::nullopt;
  return SelectedCode{*block, *range};
}

std::optional<TextRange> EditorInput::cellContentRange(qsizetype at) const {
  const DocumentEditorText& text = view_.editorText();
  if (at < 0 || at >= text.length()) return std::nullopt;
  if (read::string(text.attributes(at), EditorKey::blockKind) != u"table") return std::nullopt;
  TextRange paragraph = text.paragraphRange(at);
  if (!paragraph.isEmpty() && text.text({paragraph.end() - 1, 1}) == u"\n") --paragraph.length;
  return paragraph;
}

void EditorInput::selectTablePosition(qsizetype position) {
  BlockEditorCoordinator* editor = owner();
  if (!editor) return;
  const DocumentEditorText& text = view_.editorText();
  position = std::clamp<qsizetype>(position, 0, text.length());
  if (const std::optional<TextRange> cell = cellContentRange(position))
    editor->setSelectedRange(*cell);
  else
    editor->setSelectedRange({position, 0});
  editor->synchronizeTypingAttributes();
  view_.scrollRangeToVisible(selection());
}

void EditorInput::navigateTable(bool backwards) {
  BlockEditorCoordinator* editor = owner();
  const std::optional<TableCellPosition> cell = tableCell();
  if (!cell || !editor || !editor->hasCurrentStoredContent()) return;
  const auto found = std::ranges::find(editor->lastBlocks(), cell->id, &Block::id);
  if (found == editor->lastBlocks().end()) return;
  const int columns = std::max(1, tableColumnCount(*found));
  const int rows = static_cast<int>(found->cells.size());
  const int target = cell->row * columns + cell->column + (backwards ? -1 : 1);
  if (target < 0) {
    const std::optional<TextRange> table = editor->range(cell->id);
    if (table && table->location > 0) placeCaret(table->location - 1);
    return;
  }
  if (target < columns * rows) {
    TableCommands::selectTableCell(*editor, cell->id, target / columns, target % columns);
    return;
  }
  const QString id = cell->id;
  TableCommands::changeTable(*editor, id, TableCommands::kAddRowLabel, TableCell{rows, 0},
                             [rows](Block& table) { insertTableRow(table, rows); });
  TableCommands::selectTableCell(*editor, id, rows, 0);
}

bool EditorInput::exitTable() {
  BlockEditorCoordinator* editor = owner();
  const std::optional<TableCellPosition> cell = tableCell();
  if (!cell || !editor) return false;
  const std::vector<Block>& blocks = editor->lastBlocks();
  const auto found = std::ranges::find(blocks, cell->id, &Block::id);
  if (found == blocks.end()) return false;
  if (!editor->canEditBlockControls()) return true;
  const auto next = found + 1;
  if (next != blocks.end() && next->kind != BlockKind::table) {
    const std::optional<TextRange> range = editor->range(next->id);
    if (!range) return false;
    placeCaret(range->location);
    return true;
  }
  std::vector<Block> changed = blocks;
  const Block created = Block::make(newIdentifier(), BlockKind::paragraph, QString());
  changed.insert(changed.begin() + (next - blocks.begin()), created);
  if (!commitList(std::move(changed), InputLabels::kContinueAfterTable)) return false;
  const std::optional<TextRange> range = editor->range(created.id);
  if (!range) return false;
  placeCaret(range->location);
  return true;
}

bool EditorInput::exitCodeBlock(bool splittingAtSelection) {
  BlockEditorCoordinator* editor = owner();
  if (!editable() || hasMarkedText() || !editor || editor->store().readOnly() || !editor->hasCurrentStoredContent())
    return false;
  const std::optional<SelectedCode> code = selectedCode();
  if (!code) return false;
  const std::vector<Block>& blocks = editor->lastBlocks();
  const auto found = std::ranges::find(blocks, code->block.id, &Block::id);
  if (found == blocks.end()) return false;
  if (splittingAtSelection) {
    const QString stored = found->text;
    const TextRange selected = selection();
    const qsizetype p = std::min<qsizetype>(selected.location - code->range.location, stored.size());
    const qsizetype q = std::min<qsizetype>(p + selected.length, stored.size());
    QString rest = stored.mid(q);
    rest.replace(u'\n', QChar(0x2028));
    std::vector<Block> changed = blocks;
    const auto at = changed.begin() + (found - blocks.begin());
    at->text = stored.left(p);
    std::erase_if(at->marks, [p](const TextMark& mark) { return mark.start >= p; });
    for (TextMark& mark : at->marks) mark.length = std::min<std::int64_t>(mark.length, p - mark.start);
    const Block created = Block::make(newIdentifier(), BlockKind::paragraph, rest, {}, false, found->indent);
    changed.insert(at + 1, created);
    if (commitList(std::move(changed), InputLabels::kContinueAfterCode))
      if (const std::optional<TextRange> range = editor->range(created.id)) placeCaret(range->location);
    return true;
  }
  const auto next = found + 1;
  if (next != blocks.end() && next->kind == BlockKind::paragraph && next->indent == found->indent) {
    if (const std::optional<TextRange> range = editor->range(next->id)) placeCaret(range->location);
    return true;
  }
  const QString id = found->id;
  labelledBatch(InputLabels::kContinueAfterCode, [&] { insertBlock(BlockKind::paragraph, id); });
  return true;
}

void EditorInput::setCodeLanguage(const QString& languageID, const QString& blockID) {
  BlockEditorCoordinator* editor = owner();
  if (!editable() || hasMarkedText() || !editor || editor->store().readOnly() || !editor->hasCurrentStoredContent())
    return;
  std::vector<Block> blocks = editor->lastBlocks();
  const auto found = std::ranges::find(blocks, blockID, &Block::id);
  if (found == blocks.end() || found->kind != BlockKind::code) return;
  editor->store().updateInterface([](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::editing; });
  found->codeLanguage = languageID == u"plaintext" ? std::nullopt : std::optional<QString>(languageID);
  editor->store().preferences().setValue(QStringLiteral("codeLanguage"), languageID);
  if (blocks != editor->lastBlocks()) commitList(std::move(blocks), InputLabels::kChangeCodeLanguage);
  view_.setFocus(Qt::OtherFocusReason);
}

} // namespace velmora
