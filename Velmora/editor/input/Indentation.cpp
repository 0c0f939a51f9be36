// Tab and Shift+Tab never put a tab into ordinary text: they indent and
// outdent blocks with their nested blocks, move between table cells, and
// inside a code block indent or outdent the selected lines.
#include "Velmora/editor/input/Indentation.h"

#include "Velmora/editor/input/EditorInput.h"

#include "Velmora/editor/BlockEditorCoordinator.h"

#include "core/model/WritingStructure.h"

#include <QTextCursor>

namespace velmora {

// The tests run from the widest exception to the ordinary case: a task's editor first, then code,
// then tables, and block indentation for what is left. The focus case comes before the block
// lookup, so it works without a current block.
void Indentation::insertTab() {
  BlockEditorCoordinator* editor = input_.owner();
  if (editor && editor->taskEditing) {
    view_.nextInFocusChain()->setFocus(Qt::TabFocusReason);
    return;
  }
  const Block* block = input_.currentBlock();
  if (!editor || !block) return;
  const std::size_t selectedCount = editor->selectedBlockIDs().size();
  if (block->kind == BlockKind::code) {
    // With several blocks selected, Tab acts on whole blocks even if the current one is code; the
    // text inside is then left alone.
    if (selectedCount > 1) return indentSelection(1);
    return indentCodeSelection(false);
  }
  if (block->kind == BlockKind::table && selectedCount < 2) return input_.tablesAndCode().navigateTable(false);
  indentSelection(1);
}

// Mirrors insertTab with the direction reversed. Tables are tested before code here, which changes
// nothing, as a block has one kind.
void Indentation::insertBacktab() {
  BlockEditorCoordinator* editor = input_.owner();
  if (editor && editor->taskEditing) {
    view_.previousInFocusChain()->setFocus(Qt::BacktabFocusReason);
    return;
  }
  const Block* block = input_.currentBlock();
  if (!editor || !block) return;
  const std::size_t selectedCount = editor->selectedBlockIDs().size();
  if (block->kind == BlockKind::table && selectedCount < 2) return input_.tablesAndCode().navigateTable(true);
  if (block->kind == BlockKind::code) {
    if (selectedCount > 1) return indentSelection(-1);
    return indentCodeSelection(true);
  }
  indentSelection(-1);
}

void Indentation::indentSelection(int delta) {
  BlockEditorCoordinator* editor = input_.owner();
  if (!editor) return;
  const std::vector<QString> ids = editor->selectedBlockIDs();
  const QSet<QString> chosen(ids.begin(), ids.end());
  std::vector<Block> blocks = WritingStructure::reindenting(editor->lastBlocks(), chosen, delta);
  // An equal list means no level changed, so nothing is committed and no empty undo step appears.
  if (blocks == editor->lastBlocks()) return;
  // Read before the commit, while the selection still describes the old list.
  const std::optional<std::vector<QString>> structural = view_.structuralSelectionIDs();
  input_.commitList(std::move(blocks), delta >= 1 ? InputLabels::kIndentBlocks : InputLabels::kOutdentBlocks);
  // Selected blocks stay selected as blocks.
  if (structural) editor->selectWritingBlocks(*structural);
}

void Indentation::indentCodeSelection(bool backwards) {
  BlockEditorCoordinator* editor = input_.owner();
  const std::optional<TableAndCodeKeys::SelectedCode> code = input_.tablesAndCode().selectedCode();
  if (!editor || !code) return;
  if (code->block.text.isEmpty()) {
    if (!backwards) input_.insertText(QStringLiteral("\t"));
    return;
  }
  const TextRange selected = input_.selection();
  const qsizetype l = selected.location;
  const qsizetype n = selected.length;
  if (!backwards && n == 0) {
    input_.insertText(QStringLiteral("\t"));
    return;
  }
  DocumentEditorText& text = view_.editorText();
  const TextRange c = code->range;
  const QString body = text.text(c);
  // Turns a position in the whole text into an index in the block's text; valid from c.location up
  // to, but not including, c.end().
  const auto at = [&](qsizetype position) { return body.at(position - c.location); };
  qsizetype first = l;
  while (first > c.location && at(first - 1) != QChar(0x2028)) --first;
  // The last selected character, not the position after it, so a selection that ends right after a
  // line separator leaves the next line out. With "ab", a separator and "cd" from 0, selecting 3
  // characters gives last = 2 and one line start, 0; selecting 4 gives last = 3 and the starts 0
  // and 3.
  const qsizetype last = std::min(std::max(l, l + n - 1), c.end());
  std::vector<qsizetype> starts{first};
  for (qsizetype p = first; p < last; ++p)
    if (at(p) == QChar(0x2028)) starts.push_back(p + 1);
  struct CodeEdit {
    qsizetype location;
    qsizetype length;
    QString replacement;
  };
  std::vector<CodeEdit> edits;
  for (const qsizetype p : starts) {
    if (!backwards) {
      edits.push_back({p, 0, QStringLiteral("\t")});
      continue;
    }
    // An empty last line starts at the block's end, where there is no character to read or remove.
    if (p >= c.end()) continue;
    // One level is a tab or two spaces; a lone space goes too, and a line with no indentation gets
    // no edit.
    if (at(p) == u'\t')
      edits.push_back({p, 1, {}});
    else if (at(p) == u' ' && p + 1 < c.end() && at(p + 1) == u' ')
      edits.push_back({p, 2, {}});
    else if (at(p) == u' ')
      edits.push_back({p, 1, {}});
  }
  if (edits.empty()) return;
  input_.labelledBatch(backwards ? InputLabels::kOutdentCode : InputLabels::kIndentCode, [&] {
    {
      EditingGroup group(text);
      // Back to front, so an edit does not shift the locations still to come.
      for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
        // A new tab takes the attributes of the character it pushes along; at the very end of the
        // text there is none, so the typing attributes serve.
        const EditorAttributes attributes = edit->location < text.length()
                                                ? text.attributes(edit->location)
                                                : text.typingAttributes(view_.currentCharFormat());
        text.replace({edit->location, edit->length}, AttributedText(edit->replacement, attributes));
      }
    }
    editor->textDidChange();
  });
  const CodeEdit& front = edits.front();
  // How far the selection's start moves. Indenting gives 1. Outdenting takes off only the removed
  // characters before the start: with two spaces removed at 10 and the start at 11, g is -1. If
  // the first edit lies on a later line, g is 0.
  const qsizetype g = front.replacement.size() - std::min(std::max<qsizetype>(l - front.location, 0), front.length);
  qsizetype d = 0;
  for (const CodeEdit& edit : edits) d += edit.replacement.size() - edit.length;
  const qsizetype start = std::max(first, l + g);
  // The total change d, less the part that fell before the start. Indenting the two lines above
  // with 4 characters selected from 0 gives d = 2 and g = 1, so the selection becomes 5 long from
  // 1.
  const qsizetype length = n == 0 ? 0 : std::max<qsizetype>(0, n + d - g);
  editor->setSelectedRange({start, length});
  editor->synchronizeTypingAttributes();
}

} // namespace velmora
