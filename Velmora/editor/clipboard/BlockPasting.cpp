// Blocks meeting the text at the selection: whether the first one merges
// into the paragraph at the caret or the blocks stand on their own, which
// block keeps which id, and where the caret goes; or blocks as text where
// blocks cannot go.
//
// The general case splices the rendered blocks into a scratch copy of the
// text and decodes it. Only the blocks the selection touches are copied and
// decoded (from the first one's paragraph to the last one's), and the blocks
// around them are kept as they are: what decoding the whole text would give,
// at the cost of the paste rather than of the thought.
#include "Velmora/editor/clipboard/EditorClipboard.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockReplacement.h"
#include "Velmora/editor/TableCommands.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/document/MemoryEditorText.h"
#include "Velmora/editor/input/EditorInput.h"

#include "core/foundation/Identifiers.h"
#include "core/model/ReadableText.h"

#include <QSet>

namespace velmora {

namespace read = EditorValueReading;

namespace {

bool lendsItsKind(BlockKind kind) {
  return kind == BlockKind::bullet || kind == BlockKind::numbered || kind == BlockKind::todo ||
         kind == BlockKind::quote;
}

// Every line feed of the text as a line separator, attributes kept.
AttributedText withLineSeparatorsOnly(const AttributedText& text) {
  AttributedText result;
  for (const AttributedText::Run& run : text.runs()) {
    QString piece = text.string().mid(run.start, run.length);
    piece.replace(u'\n', QChar(0x2028));
    result.append(piece, run.attributes);
  }
  return result;
}

} // namespace

contentSize::Surroundings EditorClipboard::paragraphAround(TextRange selected) const {
  const DocumentEditorText& text = view_.editorText();
  const qsizetype before = selected.location - text.paragraphRange(selected.location).location;
  qsizetype tailEnd = text.paragraphRange(selected.end()).end();
  if (tailEnd > selected.end() && text.text({tailEnd - 1, 1}) == u"\n") --tailEnd;
  return {before, std::max<qsizetype>(0, tailEnd - selected.end())};
}

qsizetype EditorClipboard::roomInCellOrTask(TextRange selected) const {
  qsizetype staying = 0;
  if (const std::optional<TextRange> cell = input().tablesAndCode().cellContentRange(selected.location)) {
    const qsizetype overlap =
        std::max<qsizetype>(0, std::min(cell->end(), selected.end()) - std::max(cell->location, selected.location));
    staying = cell->length - overlap;
  } else {
    const contentSize::Surroundings around = paragraphAround(selected);
    staying = around.before + around.after;
  }
  return std::max<qsizetype>(0, contentSize::kLongestParagraph - staying);
}

void EditorClipboard::cutLongCells(std::vector<Block>& blocks) {
  bool cut = false;
  for (Block& block : blocks)
    if (block.kind == BlockKind::table) cut = contentSize::cuttingLongCells(block) || cut;
  if (cut) setNotice(ClipboardNotices::kCellOrTaskFull);
}

bool EditorClipboard::admits(const contentSize::Weight& adding) {
  contentSize::Weight after = adding;
  if (BlockEditorCoordinator* editor = owner()) after += contentSize::weigh(editor->lastBlocks());
  if (after.within(contentSize::kShownAtOnce)) return true;
  setNotice(ClipboardNotices::kTooLarge);
  return false;
}

bool EditorClipboard::pasteBlocks(std::vector<Block> blocks, bool preferInline, bool reuseFirstID) {
  if (blocks.empty()) return true;
  // Before anything lays them out: long paragraphs split, a paste too large
  // for the thought refused.
  const std::size_t given = blocks.size();
  blocks = contentSize::splittingLongParagraphs(std::move(blocks));
  lastPasteSplit_ = blocks.size() != given;
  if (!admits(contentSize::weigh(blocks))) return false;
  if (lastPasteSplit_) setNotice(ClipboardNotices::kLongParagraphsSplit);
  cutLongCells(blocks);
  BlockEditorCoordinator* editor = owner();
  if (editor && view_.structuralSelectionIDs() &&
      replacingWritingBlocks(*editor, ClipboardLabels::kPaste, false, false,
                             [&] { pasteBlocks(blocks, preferInline, reuseFirstID); }))
    return true;

  // A table selected exactly gives way to the blocks, the first taking its id.
  if (const Block* current = input().currentBlock(); editor && current && current->kind == BlockKind::table) {
    if (const std::optional<TextRange> found = editor->range(current->id);
        found && *found == view_.selectedTextRange()) {
      const QString tableID = current->id;
      blocks.front().id = tableID;
      std::vector<Block> list;
      for (const Block& block : editor->lastBlocks()) {
        if (block.id == tableID)
          list.insert(list.end(), blocks.begin(), blocks.end());
        else
          list.push_back(block);
      }
      if (list.back().kind == BlockKind::table)
        list.push_back(Block::make(newIdentifier(), BlockKind::paragraph, QString()));
      if (!input().commitList(std::move(list), ClipboardLabels::kPaste)) return true;
      if (blocks.front().kind == BlockKind::table) {
        TableCommands::selectTableCell(*editor, blocks.front().id, 0, 0);
        return true;
      }
      if (const std::optional<TextRange> last = editor->range(blocks.back().id)) {
        qsizetype caret = last->end();
        if (caret > last->location && view_.editorText().text({caret - 1, 1}) == u"\n") --caret;
        input().placeCaret(caret);
      }
      return true;
    }
  }

  collapseCrossCellSelection();
  const TextRange selected = view_.selectedTextRange();
  const Block* current = input().currentBlock();

  // One table into table cells: the cells from the caret's cell on.
  if (editor && current && blocks.size() == 1 && blocks.front().kind == BlockKind::table) {
    if (const std::optional<TextRange> found = editor->range(current->id); found && found->end() >= selected.end())
      if (TableCommands::pasteCells(*editor, blocks.front().cells, blocks.front().cellMarks)) return true;
  }

  // No place for blocks: their text.
  if (!editor || !current) {
    TypographyContext context;
    if (view_.pageGeometry().writingWidth > 0) context.width = view_.pageGeometry().writingWidth;
    insertClipboardText(BlockTypography::render(blocks, context));
    return true;
  }

  // In a task's wording or inside a table cell: one line of text.
  const std::optional<TextRange> cell = input().tablesAndCode().cellContentRange(selected.location);
  if (editor->taskEditing || (current->kind == BlockKind::table && cell && cell->end() >= selected.end())) {
    const EditorAttributes typing = view_.editorText().typingAttributes(view_.currentCharFormat());
    const TypographyContext context = editor->typographyContext();
    AttributedText joined;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const Block& block = blocks[i];
      if (i > 0) joined.append(QString(QChar(0x2028)), typing);
      if (block.kind == BlockKind::table) {
        joined.append(plainText(block).replace(u'\n', QChar(0x2028)), typing);
        continue;
      }
      QString shown = block.text;
      shown.replace(u'\n', QChar(0x2028));
      AttributedText part(shown, typing);
      BlockTypography::apply(block.marks, part, part.length(), block.kind, context);
      joined.append(part);
    }
    // A cell or a task's wording never splits: what doesn't fit is left out.
    if (const qsizetype room = roomInCellOrTask(selected); joined.length() > room) {
      joined = joined.mid({0, contentSize::cutPoint(joined.string(), room)});
      setNotice(ClipboardNotices::kCellOrTaskFull);
    }
    insertClipboardText(std::move(joined));
    return true;
  }
  pasteBlocksInGeneral(std::move(blocks), preferInline, reuseFirstID);
  return true;
}

void EditorClipboard::pasteBlocksInGeneral(std::vector<Block> blocks, bool preferInline, bool reuseFirstID) {
  BlockEditorCoordinator& editor = *owner();
  const Block current = *input().currentBlock();
  DocumentEditorText& text = view_.editorText();
  const qsizetype length = text.length();
  TextRange selected = view_.selectedTextRange();
  selected.location = std::clamp<qsizetype>(selected.location, 0, length);
  selected.length = std::clamp<qsizetype>(selected.length, 0, length - selected.location);

  const contentSize::Surroundings around = paragraphAround(selected);
  const qsizetype lead = around.before;
  const qsizetype trailing = around.after;

  // The first pasted block: merged, split off, or in the current one's place.
  const bool inlineMerge =
      blocks.size() == 1 && (blocks.front().kind == BlockKind::paragraph ||
                             (preferInline && !current.text.isEmpty() && isText(blocks.front().kind)));
  Block& first = blocks.front();
  bool breakBefore = false;
  if (inlineMerge || (first.kind == BlockKind::paragraph && lead > 0)) {
    first.id = current.id;
    first.indent = current.indent;
    first.checked = current.checked;
    first.kind =
        current.kind == BlockKind::divider || current.kind == BlockKind::table ? BlockKind::paragraph : current.kind;
  } else if (lead > 0) {
    breakBefore = true;
  } else if (reuseFirstID && (trailing == 0 || current.text.isEmpty())) {
    first.id = current.id;
  }
  if (first.kind == BlockKind::paragraph && current.text.isEmpty() && lendsItsKind(current.kind)) {
    first.kind = current.kind;
    first.indent = current.indent;
    first.checked = current.checked;
  }
  // The paragraphs the paste joins keep the limit too: the first block goes
  // on after the text before the caret unless it starts a block of its own,
  // and one block merged inline runs into the text after the selection.
  const std::size_t unsplit = blocks.size();
  blocks =
      contentSize::splittingLongParagraphs(std::move(blocks), {breakBefore ? 0 : lead, inlineMerge ? trailing : 0});
  if (blocks.size() != unsplit) {
    lastPasteSplit_ = true;
    setNotice(ClipboardNotices::kLongParagraphsSplit);
  }

  // One block without text into an empty block: in its place.
  if (Block& only = blocks.front(); blocks.size() == 1 && only.text.isEmpty() && only.kind != BlockKind::table &&
                                    only.kind != BlockKind::divider && current.text.isEmpty()) {
    if (reuseFirstID) only.id = current.id;
    std::vector<Block> list = editor.lastBlocks();
    for (Block& block : list)
      if (block.id == current.id) block = only;
    if (input().commitList(std::move(list), ClipboardLabels::kPaste))
      input().placeCaret(std::min(selected.location, view_.editorText().length()));
    return;
  }

  // A paste too large to show at once renders only its first and last
  // blocks here, which meet the text around the selection; the blocks
  // between are rendered and read back in steps before it shows.
  const TypographyContext context = editor.typographyContext();
  const auto count = static_cast<qsizetype>(blocks.size());
  std::shared_ptr<PastedMiddle> middle;
  if (steppedLabel_ && count > 2 && !contentSize::layoutWeight(blocks).within(kBlocksLaidOutInOneStep))
    middle = std::make_shared<PastedMiddle>();
  AttributedText inserted;
  if (breakBefore) inserted.append(u"\n", BlockTypography::attributes(current, false));
  if (middle) {
    inserted.append(BlockTypography::render(blocks, context, BlockRange{0, 1}));
    inserted.append(BlockTypography::render(blocks, context, BlockRange{count - 1, count}));
  } else {
    inserted.append(BlockTypography::render(blocks, context));
  }
  const qsizetype insertedLength = inserted.length();
  if (!inlineMerge && trailing > 0 && !inserted.string().endsWith(u'\n'))
    inserted.append(u"\n", BlockTypography::attributes(blocks.back(), false));

  // The shown blocks the selection touches, and the text they hold.
  const std::vector<Block>& shown = editor.projectedBlocks();
  const auto indexAt = [&](qsizetype at) -> std::optional<std::size_t> {
    if (at >= length) return shown.empty() ? std::nullopt : std::optional<std::size_t>(shown.size() - 1);
    const std::optional<QString> id = read::string(text.attributes(at), EditorKey::blockID);
    if (!id) return std::nullopt;
    const auto found = std::ranges::find_if(shown, [&](const Block& block) { return block.id == *id; });
    if (found == shown.end()) return std::nullopt;
    return static_cast<std::size_t>(found - shown.begin());
  };
  const std::optional<std::size_t> firstIndex = indexAt(selected.location);
  const std::optional<std::size_t> lastIndex = indexAt(selected.end());
  const std::optional<TextRange> firstRange = firstIndex ? editor.range(shown[*firstIndex].id) : std::nullopt;
  std::optional<qsizetype> pieceEnd = length;
  if (lastIndex && *lastIndex + 1 < shown.size()) {
    const std::optional<TextRange> next = editor.range(shown[*lastIndex + 1].id);
    pieceEnd = next ? std::optional<qsizetype>(next->location - 1) : std::nullopt;
  }
  if (!firstIndex || !lastIndex || *lastIndex < *firstIndex || !firstRange || !pieceEnd ||
      firstRange->location > selected.location || *pieceEnd < selected.end()) {
    // The editor's list and its text disagree: the blocks go in as text.
    insertClipboardText(BlockTypography::render(blocks, editor.typographyContext()));
    return;
  }
  const qsizetype pieceStart = firstRange->location;
  MemoryEditorText scratch(text.attributedText({pieceStart, *pieceEnd - pieceStart}));
  scratch.replace({selected.location - pieceStart, selected.length}, inserted);

  // The trailing text keeps a block of its own.
  if (!inlineMerge && trailing > 0) {
    const std::optional<QString> id = read::string(text.attributes(selected.end()), EditorKey::blockID);
    const auto found =
        std::ranges::find_if(editor.lastBlocks(), [&](const Block& block) { return id && block.id == *id; });
    if (found != editor.lastBlocks().end()) {
      Block tail = *found;
      const bool renamed = tail.id == current.id && lead > 0;
      if (renamed) tail.id = newIdentifier();
      const EditorAttributes own = BlockTypography::attributes(tail, false);
      EditorAttributes structure;
      for (const EditorKey key : {EditorKey::blockID, EditorKey::blockKind, EditorKey::blockChecked,
                                  EditorKey::blockIndent, EditorKey::paragraphStyle})
        if (const QVariant* value = own.find(key)) structure.set(key, *value);
      const TextRange tailRange{selected.location - pieceStart + inserted.length(), trailing};
      scratch.addAttributes(tailRange, structure);
      // The head keeps the task; the tail is a block of its own.
      if (renamed) scratch.removeAttribute(tailRange, EditorKey::taskPlanning);
    }
  }

  // A piece that stops before the next block and now ends in a paragraph
  // break (a pasted table's last cell): that break is the one before the
  // next block, not an empty line of its own.
  const bool atEnd = *lastIndex + 1 == shown.size();
  const bool breakBeforeNext = !atEnd && scratch.length() > 0 && scratch.text({scratch.length() - 1, 1}) == u"\n";
  if (breakBeforeNext) scratch.setTrailingAttributes({});
  const EditorAttributes defaults =
      BlockTypography::attributes(selected.end() >= length || editor.lastBlocks().empty()
                                      ? Block::make(newIdentifier(), BlockKind::paragraph, QString())
                                      : editor.lastBlocks().back(),
                                  false);
  std::vector<Block> decoded = BlockTypography::decode(scratch, defaults);
  if (breakBeforeNext && decoded.size() >= 2 && decoded.back().text.isEmpty() &&
      decoded.back().kind != BlockKind::table && decoded[decoded.size() - 2].kind != BlockKind::table)
    decoded.pop_back();
  if (atEnd && !decoded.empty() && decoded.back().kind == BlockKind::table)
    decoded.push_back(Block::make(newIdentifier(), BlockKind::paragraph, QString()));

  // Ids stay unique against the blocks around the piece.
  QSet<QString> outside;
  for (const Block& block : editor.lastBlocks()) outside.insert(block.id);
  for (std::size_t i = *firstIndex; i <= *lastIndex; ++i) outside.remove(shown[i].id);
  for (Block& block : decoded)
    if (outside.contains(block.id)) block.id = newIdentifier();

  std::vector<Block> list(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(*firstIndex));
  std::size_t middleAt = 0;
  if (middle) {
    // The middle goes in before the last pasted block.
    const auto last = std::ranges::find(decoded, blocks.back().id, &Block::id);
    middleAt = list.size() + static_cast<std::size_t>(last - decoded.begin());
    middle->pasted = std::move(blocks);
    middle->context = context;
    middle->outside = std::move(outside);
    // Not found where it was put (never for fresh ids): the middle is read
    // back now and goes at the end.
    if (last == decoded.end())
      while (decodeMiddleStep(*middle)) {}
  }
  list.insert(list.end(), std::make_move_iterator(decoded.begin()), std::make_move_iterator(decoded.end()));
  list.insert(list.end(), shown.begin() + static_cast<std::ptrdiff_t>(*lastIndex + 1), shown.end());
  commitPasted(std::move(list), selected.location + insertedLength, std::move(middle), middleAt);
}

bool EditorClipboard::decodeMiddleStep(PastedMiddle& middle) {
  const std::size_t end = middle.pasted.size() - 1;
  if (middle.next >= end) return false;
  // A part of the weight one step shows, rendered with the block after it,
  // so that its last block reads back as it would among all of them; what
  // the block after it gives is left for the next part.
  contentSize::Weight taken;
  std::size_t until = middle.next;
  while (until < end) {
    contentSize::Weight with = taken;
    with += contentSize::layoutWeight(middle.pasted[until]);
    if (until > middle.next && !with.within(kBlocksLaidOutInOneStep)) break;
    taken = with;
    ++until;
  }
  const auto at = [](std::size_t index) { return static_cast<qsizetype>(index); };
  const AttributedText part =
      BlockTypography::render(middle.pasted, middle.context, BlockRange{at(middle.next), at(until)});
  AttributedText withNext = part;
  withNext.append(BlockTypography::render(middle.pasted, middle.context, BlockRange{at(until), at(until + 1)}));
  MemoryEditorText scratch(withNext);
  std::vector<Block> decoded = BlockTypography::decode(scratch, {});
  const auto next = std::ranges::find(decoded, middle.pasted[until].id, &Block::id);
  const std::size_t kept = next != decoded.end() ? static_cast<std::size_t>(next - decoded.begin())
                                                 : std::min(decoded.size(), until - middle.next);
  decoded.erase(decoded.begin() + static_cast<std::ptrdiff_t>(kept), decoded.end());
  for (Block& block : decoded) {
    if (middle.outside.contains(block.id)) block.id = newIdentifier();
    middle.outside.insert(block.id);
    middle.decoded.push_back(std::move(block));
  }
  middle.length += part.length();
  middle.next = until;
  return until < end;
}

void EditorClipboard::insertClipboardText(AttributedText text) {
  if (text.isEmpty()) return;
  BlockEditorCoordinator* editor = owner();
  const Block* current = input().currentBlock();
  if (editor && current) {
    const EditorAttributes typing = view_.editorText().typingAttributes(view_.currentCharFormat());
    if (current->kind == BlockKind::table || editor->taskEditing) {
      // Everything stays in the current block or cell.
      text = withLineSeparatorsOnly(text);
      EditorAttributes structure;
      for (const EditorKey key :
           {EditorKey::blockID, EditorKey::blockKind, EditorKey::blockChecked, EditorKey::blockIndent,
            EditorKey::taskPlanning, EditorKey::tableRow, EditorKey::tableColumn, EditorKey::paragraphStyle})
        if (const QVariant* value = typing.find(key)) structure.set(key, *value);
      text.addAttributes({0, text.length()}, structure);
    } else {
      const qsizetype lineEnd = text.string().indexOf(u'\n');
      const TextRange firstLine{0, lineEnd < 0 ? text.length() : lineEnd + 1};
      text.addAttribute(firstLine, EditorKey::blockID, current->id);
      const bool table = read::string(text.attributesAt(0), EditorKey::blockKind) == u"table";
      if (!current->text.isEmpty() && !table) {
        // The first line joins the current block, in its kind's type.
        const EditorAttributes own = BlockTypography::attributes(*current, false);
        EditorAttributes structure;
        for (const EditorKey key :
             {EditorKey::blockKind, EditorKey::blockChecked, EditorKey::blockIndent, EditorKey::paragraphStyle})
          if (const QVariant* value = own.find(key)) structure.set(key, *value);
        text.addAttributes(firstLine, structure);
        std::vector<AttributedText::Run> runs;
        text.forEachRun(firstLine, [&](const EditorAttributes& attributes, TextRange run) {
          runs.push_back({run.location, run.length, attributes});
          return true;
        });
        for (const AttributedText::Run& run : runs) {
          const EditorFont start =
              read::value<EditorFont>(run.attributes.find(EditorKey::font)).value_or(EditorFont::system(16));
          const bool bold = read::boolean(run.attributes, EditorKey::inlineBold).value_or(start.hasBoldTrait());
          EditorFont font = read::isTrue(run.attributes, EditorKey::inlineCode) ? EditorFont::monospaced(14)
                                                                                : BlockTypography::font(current->kind);
          if (bold) font = font.bolded();
          if (start.italic) font = font.italicized();
          text.addAttribute(run.range(), EditorKey::font, QVariant::fromValue(font));
          text.addAttribute(run.range(), EditorKey::inlineBold, bold);
        }
      }
    }
  }
  TypedTextInput& typing = input().typing();
  const bool before = std::exchange(typing.insertingClipboardContent, true);
  insertAttributed(text);
  typing.insertingClipboardContent = before;
}

void EditorClipboard::insertAttributed(const AttributedText& text) {
  BlockEditorCoordinator* editor = owner();
  DocumentEditorText& document = view_.editorText();
  const TextRange selected = view_.selectedTextRange();
  const AttributedText safe = EditorText::paragraphSafe(text);
  if (editor && !editor->batching) editor->nextEditLabel = ClipboardLabels::kPaste;
  {
    EditingGroup group(document);
    document.replace(selected, safe);
  }
  const qsizetype caret = std::min(selected.location + safe.length(), document.length());
  if (editor) {
    editor->setSelectedRange({caret, 0});
    editor->synchronizeTypingAttributes();
  } else {
    QTextCursor cursor = view_.textCursor();
    cursor.setPosition(document.documentPosition(caret));
    view_.setTextCursor(cursor);
  }
  view_.scrollRangeToVisible({caret, 0});
}

} // namespace velmora
