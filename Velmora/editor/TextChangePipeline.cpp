// A change of the editor's text, back into blocks and into the library.
//
// One recorded edit that stayed inside one paragraph (or one table cell)
// decodes only that paragraph; one edit that touched more (a paragraph
// break typed or removed, a paste) decodes only the paragraphs it touched and
// keeps the rest of the block list, which gives what decoding the whole text
// gives; anything else decodes the whole text.
#include "Velmora/editor/BlockEditorCoordinator.h"

#include "Velmora/editor/EditorValueReading.h"
#include "Velmora/editor/TouchedParagraphs.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/WritingReplacement.h"

#include "core/model/WritingStructure.h"
#include "core/tasks/TaskMetadata.h"

#include <QTextCursor>

#include <algorithm>

namespace velmora {

namespace read = EditorValueReading;

namespace {

const QString kEditTextLabel = QStringLiteral("Edit text");

} // namespace

EditorAttributes BlockEditorCoordinator::decodeTypingAttributes() const {
  const DocumentEditorText& text = textView_->editorText();
  const qsizetype location = selectedRange().location;
  // The final empty paragraph has no characters to carry its attributes.
  if (location < text.length() && !projectedBlocks_.empty()) {
    const Block& last = projectedBlocks_.back();
    if (last.text.isEmpty() && last.kind != BlockKind::table) return BlockTypography::attributes(last, false);
  }
  return text.typingAttributes(textView_->currentCharFormat());
}

std::optional<BlockEditorCoordinator::Decoded>
BlockEditorCoordinator::decodeTouched(const WritingCharacterEdit& edit, const EditorAttributes& typing) {
  std::optional<TouchedDecoding> touched =
      decodeTouchedParagraphs(textView_->editorText(), projectedBlocks_, edit, typing);
  if (!touched) return std::nullopt;
  const Collection& library = store_.archive().collection;
  const Timestamp now = store_.clock().now();
  for (qsizetype i = touched->from; i < touched->to; ++i) {
    Block& block = touched->blocks[static_cast<std::size_t>(i)];
    const Block* stored = library.blocks.find(block.id);
    block = preservingTaskMetadata(std::move(block), stored, now, true);
  }
  return Decoded{std::move(touched->blocks), touched->from, touched->to};
}

BlockEditorCoordinator::Decoded BlockEditorCoordinator::decodeWholeText(const EditorAttributes& typing) {
  std::vector<Block> blocks = BlockTypography::decode(textView_->editorText(), typing);
  if (!collapsedBlocks_.isEmpty())
    blocks = WritingStructure::retainingFoldedContent(std::move(blocks), lastBlocks_, collapsedBlocks_);
  blocks = preservingTaskMetadata(store_.archive().collection, std::move(blocks), store_.clock().now(), true);
  Decoded result;
  result.changedTo = static_cast<qsizetype>(blocks.size());
  result.blocks = std::move(blocks);
  return result;
}

BlockEditorCoordinator::Decoded BlockEditorCoordinator::decodeChange(const std::optional<WritingCharacterEdit>& fast,
                                                                     const std::optional<WritingCharacterEdit>& only) {
  const EditorAttributes typing = decodeTypingAttributes();
  if (fast) {
    if (auto applied = fast->applying(lastBlocks_, textView_->editorText(), storedLength_, typing)) {
      const Block* stored = store_.archive().collection.blocks.find(applied->block.id);
      Decoded result;
      result.blocks = lastBlocks_;
      result.blocks[static_cast<std::size_t>(applied->index)] =
          preservingTaskMetadata(std::move(applied->block), stored, store_.clock().now(), true);
      result.changedFrom = applied->index;
      result.changedTo = applied->index + 1;
      return result;
    }
  }
  if (only && collapsedBlocks_.isEmpty()) {
    if (std::optional<Decoded> touched = decodeTouched(*only, typing)) return std::move(*touched);
  }
  return decodeWholeText(typing);
}

void BlockEditorCoordinator::textDidChange() {
  if (rendering_ || !textView_) return;
  EditRecorder& recorder = textView_->recorder();
  // Attribute changes (ours or the document's own) are no change of the writing.
  if (!recorder.pending() && !nextEditLabel) return;
  // The composition's edits wait for it to end.
  if (textView_->hasMarkedText()) return;

  std::optional<WritingCharacterEdit> only;
  if (recorder.edits().size() == 1) only = recorder.edits().front();
  const std::optional<WritingCharacterEdit> fast = nextEditLabel ? std::nullopt : only;
  recorder.clear();

  DocumentEditorText& text = textView_->editorText();
  Decoded decoded;
  {
    // Decoding repairs ids and paragraph keys: no change of the writing.
    AttributePass pass(recorder);
    neighbours_.dismissLinkPopover();
    const qsizetype caret = std::min<qsizetype>(selectedRange().location, text.length());
    neighbours_.refreshLinks(text, text.paragraphRange(caret));
    decoded = decodeChange(fast, only);
  }

  std::vector<Block> previous = std::exchange(lastBlocks_, std::move(decoded.blocks));
  projectedBlocks_ = visibleBlocks(lastBlocks_);
  clearGeometryCaches();

  // An empty last paragraph types with its own attributes (and id).
  if (selectedRange().location == text.length() && !lastBlocks_.empty()) {
    const Block& last = lastBlocks_.back();
    if (last.text.isEmpty() && last.kind != BlockKind::table) {
      const bool afterTable = lastBlocks_.size() > 1 && lastBlocks_[lastBlocks_.size() - 2].kind == BlockKind::table;
      setTrailingTyping(last, afterTable);
    }
  }

  const QString label = nextEditLabel.value_or(kEditTextLabel);
  const bool coalescing = !nextEditLabel;
  nextEditLabel.reset();
  persist(lastBlocks_, previous, label, coalescing);

  // An emptied code block shows its placeholder again (one render at most).
  const qsizetype from = std::clamp<qsizetype>(decoded.changedFrom, 0, static_cast<qsizetype>(lastBlocks_.size()));
  const qsizetype to = std::clamp<qsizetype>(decoded.changedTo, from, static_cast<qsizetype>(lastBlocks_.size()));
  for (qsizetype i = from; i < to; ++i) {
    const Block& block = lastBlocks_[static_cast<std::size_t>(i)];
    if (block.kind != BlockKind::code || !block.text.isEmpty()) continue;
    const std::optional<TextRange> found = range(block.id);
    if (!found) continue;
    if (found->isEmpty() || !read::isTrue(text.attributes(found->location), EditorKey::codePlaceholder)) {
      render(lastBlocks_, true);
      break;
    }
  }

  textView_->viewport()->update();
  neighbours_.synchronizePickers();
  neighbours_.documentDidChange();
  storedLength_ = text.length();
  recorder.clear();
  selectionBefore_ = captureWritingSelection();
}

void BlockEditorCoordinator::selectionDidChange() {
  if (rendering_ || !textView_) return;
  // While a change is pending the selection moved with it: the "before" of
  // that change stays the one noted earlier.
  if (textView_->recorder().pending() || textView_->hasMarkedText()) return;
  neighbours_.dismissLinkPopover();
  neighbours_.synchronizePickers();
  synchronizeTypingAttributes();
  selectionBefore_ = captureWritingSelection();
}

void BlockEditorCoordinator::persist(const std::vector<Block>& blocks, const std::vector<Block>& previous,
                                     const QString& label, bool coalescing) {
  if (batching) return;
  std::optional<QString> key;
  if (coalescing) key = QStringLiteral("edit:") + ref_.id();
  const WritingEditSelections selections{selectionBefore_, captureWritingSelection()};
  if (editExistingWriting(store_, ref_, blocks, label, key, selections)) {
    persistedRevision_ = store_.revisions().collection;
    return;
  }
  // The library stores what it was given in its own way then: the next
  // update compares.
  persistedRevision_.reset();
  if (store_.readOnly()) return;
  replaceEditedWriting(store_, ref_, previous, blocks, label, key, selections);
}

} // namespace velmora
