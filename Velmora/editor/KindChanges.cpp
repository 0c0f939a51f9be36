/*
 * Changes block kinds by editing a copy of the editor's last blocks, rendering that copy and, when
 * the render succeeds, filing the step with the lists and selections from before and after.
 * convert() and turnInto() do the checks and ask when a plan would be lost; the shared work then
 * runs either at once or from the confirmation. toggleCheck() goes the other way round: the store
 * changes first and the editor follows. The old list and selection have to be captured before
 * rendering, because the editor's state is read again afterwards as the new one.
 */
#include "Velmora/editor/KindChanges.h"

#include "Velmora/store/Preferences.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/TableCommands.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/PreferenceKeys.h"
#include "Velmora/store/RemovalRules.h"
#include "Velmora/store/TaskCompletion.h"

#include "core/foundation/Identifiers.h"
#include "core/model/ReadableText.h"
#include "core/model/TaskMetadata.h"
#include "core/model/WritingStructure.h"

#include <QSet>

#include <algorithm>

namespace velmora::KindChanges {

namespace read = EditorValueReading;

namespace {

constexpr QChar kLineSeparator(0x2028);

// Any one of the three is enough to make a change away from to-do ask first; a task with none of
// them is converted without a question.
bool isPlanned(const Block& block) {
  return block.task && (block.task->planned || block.task->due || block.task->reminder);
}

std::optional<QString> codeLanguage(const AppStore& store) {
  // An unset preference and an empty one both come out as no language, so a block never gets an
  // empty language string.
  const QVariant stored = store.preferences().value(preferenceKeys::codeLanguage);
  if (!stored.isValid() || stored.toString().isEmpty()) return std::nullopt;
  return stored.toString();
}

bool isWhitespaceOnly(const QString& text) {
  // An empty text passes as well, since all_of holds when there are no characters.
  return std::ranges::all_of(text, [](QChar c) { return c.isSpace() || c == kLineSeparator || c == QChar(0x2029); });
}

// The kind changes every converted block shares: soft line breaks, the
// kind itself, and the fields only some kinds keep.
void changeKind(Block& block, BlockKind target, const std::optional<QString>& language) {
  if (block.kind == BlockKind::code && target != BlockKind::code) block.text.replace(QChar(u'\n'), kLineSeparator);
  // plainText() has to read the block with its former kind and marks, so a copy is taken before
  // the kind is overwritten. On leaving code, the line feeds have been swapped by then.
  const Block original = block;
  block.kind = target;
  block.checked = false;
  if (target == BlockKind::code) {
    block.text = plainText(original).replace(kLineSeparator, QChar(u'\n'));
    // The marks' ranges counted in the old text, which plain text has just replaced.
    block.marks.clear();
    block.setCodeLanguage(language);
  } else {
    block.setCodeLanguage(std::nullopt);
  }
  if (target != BlockKind::callout) block.setCalloutIcon(std::nullopt);
}

std::vector<Block> settled(const BlockEditorCoordinator& editor, std::vector<Block> blocks) {
  // Folded content is dealt with first, against the blocks shown so far, so that the task metadata
  // step sees the resulting list.
  if (!editor.collapsedBlocks().isEmpty())
    blocks = WritingStructure::retainingFoldedContent(std::move(blocks), editor.lastBlocks(), editor.collapsedBlocks());
  AppStore& store = editor.store();
  return preservingTaskMetadata(store.archive().collection, std::move(blocks), store.clock().now(), true);
}

std::optional<std::size_t> indexOf(const std::vector<Block>& blocks, const QString& id) {
  // The first match wins; an id that is not in the list gives no index, and callers stop there.
  const auto found = std::ranges::find(blocks, id, &Block::id);
  if (found == blocks.end()) return std::nullopt;
  return static_cast<std::size_t>(found - blocks.begin());
}

} // namespace

QString changeLabel(BlockKind target) {
  return QStringLiteral("Turn into ") + velmora::label(target).toLower();
}

RemovalAlert taskToTextAlert() {
  RemovalAlert alert;
  alert.message = QStringLiteral("Turn this task into text?");
  alert.informative = QStringLiteral(
      "Its plan, due date and task reminder will be removed. Dates and reminders written inside the text remain. You "
      "can undo this change.");
  alert.buttons[0] = QStringLiteral("Turn into text");
  alert.buttons[1] = QStringLiteral("Cancel");
  return alert;
}

RemovalAlert changeTaskBlocksAlert() {
  RemovalAlert alert;
  alert.message = QStringLiteral("Change these task blocks?");
  alert.informative = QStringLiteral(
      "Their plans, due dates and task reminders will be removed. Dates and reminders written inside the text "
      "remain. You can undo this change.");
  alert.buttons[0] = QStringLiteral("Change blocks");
  alert.buttons[1] = QStringLiteral("Cancel");
  return alert;
}

namespace {

// The block at `index`, `id`, of the writing shown becomes `target`.
void convertShown(BlockEditorCoordinator& editor, BlockKind target, const std::optional<QString>& consumingPrefix,
                  const QString& id, std::size_t index) {
  BlockTextView* view = editor.textView();
  AppStore& store = editor.store();
  // This is a copy: until render() is called, any return below leaves the writing untouched.
  std::vector<Block> blocks = editor.lastBlocks();
  Block& block = blocks[index];
  qsizetype p = 0;
  if (consumingPrefix) {
    // A block that does not begin with the marker is left alone entirely, rather than converted
    // with its text uncut.
    if (!block.text.startsWith(*consumingPrefix)) return;
    p = consumingPrefix->size();
  }
  // The same kind with nothing to consume would file an empty step. With a marker the change goes
  // on, because the marker still has to leave the text.
  if ((block.kind == target && p == 0) || block.kind == BlockKind::table) return;
  // Only an empty block becomes a divider, a table or an embedded block.
  if ((target == BlockKind::divider || target == BlockKind::table || isEmbedded(target)) &&
      !isWhitespaceOnly(block.text.mid(p)))
    return;

  const std::optional<WritingSelection> before = editor.captureWritingSelection();
  const BlockKind was = block.kind;
  // Runs before the marker is cut, so p still counts from the start of the full text here.
  changeKind(block, target, codeLanguage(store));
  if (!(target == BlockKind::bookmark || isMedia(target))) block.media.reset();
  if (target != BlockKind::table) block.cells.clear();
  if (p > 0) {
    block.text.remove(0, p);
    std::vector<TextMark> kept;
    // Marks move with the cut text. For p = 2, a mark at 1 with length 4 ends at 5, so it now
    // starts at 0 with length 3; a mark ending at 2 or earlier covered only the marker and is
    // dropped.
    for (TextMark mark : block.marks) {
      const std::int64_t end = mark.start + mark.length;
      if (end <= p) continue;
      mark.start = std::max<std::int64_t>(mark.start, p) - p;
      mark.length = end - p - mark.start;
      kept.push_back(std::move(mark));
    }
    block.marks = std::move(kept);
  }
  if (target == BlockKind::table) {
    // Two rows of two empty cells. Clearing the text below loses nothing but whitespace, as the
    // check above let no other text through.
    block.cells = {{QString(), QString()}, {QString(), QString()}};
    block.tablePresentation.reset();
    block.text.clear();
    block.marks.clear();
    // A table is never the last block: typing goes on below it.
    if (index + 1 == blocks.size()) blocks.push_back(Block::make(newIdentifier(), BlockKind::paragraph, QString()));
  }

  // Start and caret are read before rendering, while they still count in the old text. In a block
  // starting at 40, a caret at 42 behind a two-unit marker lands on 40; the lower bound keeps it
  // from slipping into the block before.
  const std::optional<TextRange> range = editor.range(id);
  const qsizetype start = range ? range->location : 0;
  const qsizetype caret =
      target == BlockKind::table ? start : std::max<qsizetype>(start, editor.selectedRange().location - p);
  // A plain change between text kinds leaves the selection to render(). The caret is set by hand
  // only when units were cut, when the new kind is not text, or when the block was a divider.
  const bool placeCaret = p > 0 || !isText(target) || was == BlockKind::divider;

  // lastBlocks() is read again after rendering as the new state, so the old one needs its own
  // copy.
  const std::vector<Block> previous = editor.lastBlocks();
  const bool rendered = editor.render(settled(editor, std::move(blocks)), true, {}, true);
  if (rendered && placeCaret) {
    // The caret was worked out from the old text, so it is capped at the length of the text now
    // shown.
    editor.setSelectedRange({std::min(caret, view->editorText().length()), 0});
    editor.synchronizeTypingAttributes();
    view->scrollRangeToVisible(editor.selectedRange());
  }
  if (target == BlockKind::code) trimConvertedCodeSelection(editor);
  editor.synchronizeTypingAttributes();
  if (target == BlockKind::table) TableCommands::selectTableCell(editor, id, 0, 0);
  // Filing comes after the trimming and the table cell selection, so the step's second selection
  // is the one the user ends up with. A failed render files nothing.
  if (rendered)
    editor.persist(editor.lastBlocks(), previous, changeLabel(target), false,
                   WritingEditSelections{before, editor.captureWritingSelection()});
  if (isEmbedded(target) && target != BlockKind::contents) configureWritingElement(editor, id);
}

} // namespace

void convert(BlockEditorCoordinator& editor, BlockKind target, const std::optional<QString>& consumingPrefix) {
  BlockTextView* view = editor.textView();
  // Each guard returns without a message; only the standalone task further down gives a notice.
  if (editor.taskEditing || !view || !editor.canEditBlockControls()) return;
  const std::optional<QString> id = editor.currentID();
  if (!id) return;
  const std::optional<std::size_t> index = indexOf(editor.lastBlocks(), *id);
  if (!index) return;
  const Block& shown = editor.lastBlocks()[*index];

  // Becoming a to-do skips both checks. For other kinds the standalone check comes first, so no
  // question is asked about a change that would be refused anyway.
  if (target != BlockKind::todo && shown.task) {
    if (shown.task->standalone) {
      editor.store().updateInterface([](InterfaceState& ui) { ui.notice = kStandaloneTaskNotice; });
      return;
    }
    if (isPlanned(shown)) {
      // Once answered, on the writing as it was shown.
      editor.whenConfirmed(taskToTextAlert(),
                           [target, consumingPrefix, id = *id, index = *index](BlockEditorCoordinator& confirmed) {
                             // The callback holds copies of the id, index and marker and takes the
                             // editor as its argument, so it does not depend on locals of
                             // convert(), such as the reference to the shown block.
                             convertShown(confirmed, target, consumingPrefix, id, index);
                           });
      return;
    }
  }
  convertShown(editor, target, consumingPrefix, *id, *index);
}

namespace {

// Blocks are matched by id in the list as it is when this runs, so a confirmed change does not
// rely on earlier positions. All chosen blocks change in one render and one step.
void turnShownInto(BlockEditorCoordinator& editor, BlockKind target, const QSet<QString>& chosen) {
  const std::optional<WritingSelection> before = editor.captureWritingSelection();
  const std::optional<QString> language = codeLanguage(editor.store());
  std::vector<Block> blocks = editor.lastBlocks();
  bool changed = false;
  for (Block& block : blocks) {
    if (!chosen.contains(block.id) || block.kind == target) continue;
    changeKind(block, target, language);
    changed = true;
  }
  // When each chosen block already has the target kind, nothing is rendered or filed.
  if (!changed) return;
  const std::vector<Block> previous = editor.lastBlocks();
  const bool rendered = editor.render(settled(editor, std::move(blocks)), true, {}, true);
  if (target == BlockKind::code) trimConvertedCodeSelection(editor);
  editor.synchronizeTypingAttributes();
  if (rendered)
    editor.persist(editor.lastBlocks(), previous, changeLabel(target), false,
                   WritingEditSelections{before, editor.captureWritingSelection()});
}

} // namespace

void turnInto(BlockEditorCoordinator& editor, BlockKind target, const std::vector<QString>& ids) {
  BlockTextView* view = editor.textView();
  if (editor.taskEditing || ids.empty() || !view || !editor.canEditBlockControls()) return;
  if (ids.size() == 1) {
    // convert() works on the block at the caret, so the caret has to be brought there first.
    selectBlock(editor, ids.front());
    convert(editor, target);
    return;
  }
  if (!isText(target)) return;
  // Sets drop repeated ids: the same id given twice skips the single-block path above but still
  // counts as one chosen block here.
  const QSet<QString> chosen(ids.begin(), ids.end());
  QSet<QString> found;
  bool planned = false;
  for (const Block& block : editor.lastBlocks()) {
    if (!chosen.contains(block.id)) continue;
    // All or nothing: one chosen block of a non-text kind stops the whole change before anything
    // is edited.
    if (!isText(block.kind)) return;
    found.insert(block.id);
    planned = planned || isPlanned(block);
  }
  // Fewer found than chosen means some id is not in the writing shown, and then no block changes.
  if (found.size() != chosen.size()) return;
  if (target != BlockKind::todo && planned) {
    // Once answered, on the writing as it was shown.
    editor.whenConfirmed(changeTaskBlocksAlert(), [target, chosen](BlockEditorCoordinator& confirmed) {
      turnShownInto(confirmed, target, chosen);
    });
    return;
  }
  turnShownInto(editor, target, chosen);
}

void toggleCheck(BlockEditorCoordinator& editor, const QString& id) {
  if (!editor.textView() || !editor.canEditBlockControls()) return;
  const std::optional<std::size_t> index = indexOf(editor.lastBlocks(), id);
  // Besides being a to-do, the block needs a range in the editor's text.
  if (!index || editor.lastBlocks()[*index].kind != BlockKind::todo || !editor.range(id)) return;
  AppStore& store = editor.store();
  completeTasks(store, {id}, !editor.lastBlocks()[*index].checked);
  // The block is fetched again after completion and shown whole, so whatever else the store
  // changed on it appears along with the tick. If it is no longer there, the editor keeps what it
  // shows.
  const Block* stored = store.archive().collection.blocks.find(id);
  if (!stored) return;
  std::vector<Block> blocks = editor.lastBlocks();
  blocks[*index] = *stored;
  // The tick is restyled in place; the step is the store's.
  if (editor.render(std::move(blocks), true, {}, false)) editor.noteShownRevision(store.revisions().collection);
}

void selectBlock(BlockEditorCoordinator& editor, const QString& id) {
  BlockTextView* view = editor.textView();
  if (!view) return;
  editor.store().updateInterface([](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::editing; });
  // A caret already inside the block stays where it is, and an id without a range moves nothing;
  // the focus goes to the editor in both cases.
  if (editor.range(id) && editor.currentID() != id) editor.setSelectedRange({editor.range(id)->location, 0});
  editor.synchronizeTypingAttributes();
  view->setFocus(Qt::OtherFocusReason);
}

void trimConvertedCodeSelection(BlockEditorCoordinator& editor) {
  BlockTextView* view = editor.textView();
  if (!view) return;
  const EditorText& text = view->editorText();
  const TextRange selected = editor.selectedRange();
  // The second test keeps the reads below inside the text when the selection reaches past its end.
  if (selected.length == 0 || selected.end() > text.length()) return;
  // For a selection at 10 with length 6, the last unit is at 15. If that is a line feed carrying
  // the code kind, the length becomes 5; at most one unit is ever taken off.
  const qsizetype last = selected.end() - 1;
  if (text.text({last, 1}) != u"\n") return;
  if (read::string(text.attributes(last), EditorKey::blockKind) != u"code") return;
  editor.setSelectedRange({selected.location, selected.length - 1});
}

void configureWritingElement(BlockEditorCoordinator& editor, const QString& id) {
  BlockTextView* view = editor.textView();
  if (!view || view->isReadOnly() || editor.store().readOnly()) return;
  const std::optional<std::size_t> index = indexOf(editor.lastBlocks(), id);
  // Code blocks get the language picker and return before any marked text is committed.
  if (index && editor.lastBlocks()[*index].kind == BlockKind::code) {
    editor.neighbours().showCodeLanguagePicker(id);
    return;
  }
  // Input-method text is settled before the other element's editor is presented; this happens even
  // when the id was not found.
  view->commitMarkedText();
  if (index) editor.neighbours().presentWritingElement(id);
}

} // namespace velmora::KindChanges
