// A change of the editor's text, back into blocks and into the library.
//
// One recorded edit that stayed inside one paragraph (or one table cell)
// decodes only that paragraph; one edit that touched more (a paragraph
// break typed or removed, a paste) decodes only the paragraphs it touched and
// keeps the rest of the block list, which gives what decoding the whole text
// gives; anything else decodes the whole text.
#include "Velmora/editor/BlockEditorCoordinator.h"

#include "Velmora/editor/TouchedParagraphs.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/find/ContentsOutlines.h"
#include "Velmora/editor/find/DocumentFindController.h"
#include "Velmora/editor/find/EditorReading.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/WritingReplacement.h"

#include "core/model/TaskMetadata.h"
#include "core/model/WritingStructure.h"

#include <QScopedValueRollback>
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
  if (location < text.length() && !projectedBlocks().empty()) {
    const Block& last = projectedBlocks().back();
    if (last.text.isEmpty() && last.kind != BlockKind::table) return BlockTypography::attributes(last, false);
  }
  return text.typingAttributes(textView_->currentCharFormat());
}

std::optional<BlockEditorCoordinator::Decoded> BlockEditorCoordinator::decodeTouched(const WritingCharacterEdit& edit,
                                                                                     const EditorAttributes& typing) {
  std::optional<TouchedDecoding> touched =
      decodeTouchedParagraphs(textView_->editorText(), projectedBlocks(), edit, typing);
  if (!touched) return std::nullopt;
  const Collection& library = store_.archive().collection;
  const Timestamp now = store_.clock().now();
  for (Block& block : touched->decoded) {
    const Block* stored = library.blocks.find(block.id);
    block = preservingTaskMetadata(std::move(block), stored, now, true);
  }
  return Decoded{Decoded::Kind::splice, touched->first, touched->last, std::move(touched->decoded)};
}

BlockEditorCoordinator::Decoded BlockEditorCoordinator::decodeWholeText(const EditorAttributes& typing) {
  std::vector<Block> blocks = BlockTypography::decode(textView_->editorText(), typing);
  if (!collapsedBlocks_.isEmpty())
    blocks = WritingStructure::retainingFoldedContent(std::move(blocks), lastBlocks_, collapsedBlocks_);
  blocks = preservingTaskMetadata(store_.archive().collection, std::move(blocks), store_.clock().now(), true);
  Decoded result;
  result.kind = Decoded::Kind::whole;
  result.last = static_cast<qsizetype>(lastBlocks_.size());
  result.blocks = std::move(blocks);
  return result;
}

BlockEditorCoordinator::Decoded BlockEditorCoordinator::decodeChange(const std::optional<WritingCharacterEdit>& fast,
                                                                     const std::optional<WritingCharacterEdit>& only) {
  const EditorAttributes typing = decodeTypingAttributes();
  decodedCells_ = 0;
  if (fast) {
    if (auto applied = fast->applying(lastBlocks_, textView_->editorText(), storedLength_, typing, typingHint_)) {
      const Block* stored = store_.archive().collection.blocks.find(applied->block.id);
      Decoded result;
      result.kind = Decoded::Kind::single;
      result.first = applied->index;
      result.last = applied->index + 1;
      result.blocks.push_back(preservingTaskMetadata(std::move(applied->block), stored, store_.clock().now(), true));
      result.edit = *fast;
      result.cell = applied->cell;
      decodedCells_ = applied->decodedCells;
      typingHint_ = applied->index;
      return result;
    }
  }
  if (only && collapsedBlocks_.isEmpty()) {
    if (std::optional<Decoded> touched = decodeTouched(*only, typing)) return std::move(*touched);
  }
  return decodeWholeText(typing);
}

BlockRange BlockEditorCoordinator::applyDecoded(Decoded& decoded) {
  ++blocksGeneration_;
  switch (decoded.kind) {
  case Decoded::Kind::single: {
    std::swap(lastBlocks_[static_cast<std::size_t>(decoded.first)], decoded.blocks.front());
    const Block& now = lastBlocks_[static_cast<std::size_t>(decoded.first)];
    const Block& was = decoded.blocks.front();
    const QString& id = now.id;
    storedCheck_.noteEdited(id, blocksGeneration_);
    // Typing keeps a block's id, kind and depth, and so which blocks show:
    // the shown list takes the one block instead of being worked out again.
    const bool sameShape = now.id == was.id && now.kind == was.kind && now.indent == was.indent;
    if (!sameShape) ++shapeGeneration_;
    if (projected_) {
      const auto shown = std::ranges::find(projectedStorage_, id, &Block::id);
      if (sameShape && shown != projectedStorage_.end())
        *shown = now;
      else
        projectedStorage_ = visibleBlocks(lastBlocks_);
    }
    clearGeometryCaches();
    if (decoded.edit) keepRangesAcross(*decoded.edit, id);
    return {decoded.first, decoded.last};
  }
  case Decoded::Kind::splice: {
    std::vector<Block> replaced(std::make_move_iterator(lastBlocks_.begin() + decoded.first),
                                std::make_move_iterator(lastBlocks_.begin() + decoded.last));
    lastBlocks_.erase(lastBlocks_.begin() + decoded.first, lastBlocks_.begin() + decoded.last);
    lastBlocks_.insert(lastBlocks_.begin() + decoded.first, std::make_move_iterator(decoded.blocks.begin()),
                       std::make_move_iterator(decoded.blocks.end()));
    const auto count = static_cast<qsizetype>(decoded.blocks.size());
    decoded.blocks = std::move(replaced);
    ++shapeGeneration_;
    if (projected_) projectedStorage_ = visibleBlocks(lastBlocks_);
    clearGeometryCaches();
    return {decoded.first, decoded.first + count};
  }
  case Decoded::Kind::whole: {
    std::vector<Block> before = std::exchange(lastBlocks_, {});
    setBlocks(std::move(decoded.blocks));
    decoded.blocks = std::move(before);
    return {0, static_cast<qsizetype>(lastBlocks_.size())};
  }
  }
  if (projected_) projectedStorage_ = visibleBlocks(lastBlocks_);
  clearGeometryCaches();
  return {decoded.first, decoded.last};
}

void BlockEditorCoordinator::keepRangesAcross(const WritingCharacterEdit& edit, const QString& id) {
  std::optional<QHash<QString, TextRange>> ranges = std::exchange(rangesBeforeChange_, std::nullopt);
  if (!ranges) return;
  const auto found = ranges->find(id);
  if (found == ranges->end()) return;
  const TextRange before = *found;
  // The change must lie inside the block (or at its end, where typing goes
  // on) and leave it characters.
  const qsizetype from = edit.range.location;
  const qsizetype to = edit.range.end() - edit.delta;
  if (from < before.location || to > before.end() || before.length + edit.delta <= 0) return;
  const TextRange after{before.location, before.length + edit.delta};
  // The block's edges, read in the text, confirm it: its first and last
  // paragraphs carry its id, the paragraphs beside them don't. (Walking every
  // paragraph between would cost a long table's every cell at each key.)
  const EditorText& text = textView_->editorText();
  const auto carries = [&](qsizetype at) {
    return at >= 0 && at < text.length() && read::string(text.attributes(at), EditorKey::blockID) == id;
  };
  if (after.isEmpty() || !carries(after.location) || !carries(after.end() - 1) ||
      text.paragraphRange(after.location).location != after.location || carries(after.location - 1) ||
      (after.end() < text.length() &&
       (carries(after.end()) || text.paragraphRange(after.end()).location != after.end())))
    return;
  for (TextRange& range : *ranges)
    if (range.location > before.location) range.location += edit.delta;
  *found = after;
  cachedRanges_ = std::move(ranges);
}

void BlockEditorCoordinator::textDidChange() {
  // Our own attribute passes below make the view announce a change again.
  if (rendering_ || processingChange_ || !textView_) return;
  EditRecorder& recorder = textView_->recorder();
  // Attribute changes (ours or the document's own) are no change of the writing.
  if (!recorder.pending() && !nextEditLabel) return;
  // The composition's edits wait for it to end.
  if (textView_->hasMarkedText()) return;

  const QScopedValueRollback<bool> processing(processingChange_, true);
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

  const qsizetype first = decoded.first;
  const BlockRange changed = applyDecoded(decoded);
  // A heading typed, retitled or removed elsewhere: the contents cells list
  // it now, each rewritten alone; typing in other paragraphs costs nothing.
  const std::span<const Block> current =
      std::span<const Block>(lastBlocks_)
          .subspan(static_cast<std::size_t>(changed.begin), static_cast<std::size_t>(changed.size()));
  if (ContentsOutlines::changed(decoded.blocks, current)) {
    AttributePass pass(recorder);
    if (ContentsOutlines::refresh(text, projectedBlocks(), lastBlocks_,
                                  [this](const QString& id) { return range(id); }) > 0)
      clearGeometryCaches();
  }
  // Block ids came or went: the library's quick path cannot take it.
  const bool structural =
      !std::ranges::equal(current, decoded.blocks, [](const Block& a, const Block& b) { return a.id == b.id; });
  // The list before the change, made only when the library asks for it.
  const auto previousList = [&]() -> std::vector<Block> {
    if (decoded.kind == Decoded::Kind::whole) return std::move(decoded.blocks);
    std::vector<Block> before = lastBlocks_;
    before.erase(before.begin() + changed.begin, before.begin() + changed.end);
    before.insert(before.begin() + first, decoded.blocks.begin(), decoded.blocks.end());
    return before;
  };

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
  std::optional<TypedCell> typed;
  if (decoded.cell) typed = TypedCell{static_cast<std::size_t>(first), *decoded.cell};
  if (!batching)
    persistList(label, coalescing, structural, previousList, changed, {selectionBefore_, captureWritingSelection()},
                typed);

  // An emptied code block shows its placeholder again (one render at most).
  for (qsizetype i = changed.begin; i < changed.end; ++i) {
    const Block& block = lastBlocks_[static_cast<std::size_t>(i)];
    if (block.kind != BlockKind::code || !block.text.isEmpty()) continue;
    const std::optional<TextRange> found = range(block.id);
    if (!found) continue;
    if (found->isEmpty() || !read::isTrue(text.attributes(found->location), EditorKey::codePlaceholder)) {
      render(lastBlocks_, true);
      break;
    }
  }

  // What is drawn behind the text of one retyped block stands in its frame;
  // the layout repaints whatever its change moved.
  const std::optional<QRectF> typedFrame = decoded.kind == Decoded::Kind::single
                                               ? textView_->blockFrame(lastBlocks_[static_cast<std::size_t>(first)].id)
                                               : std::nullopt;
  if (typedFrame)
    textView_->viewport()->update(typedFrame->translated(-textView_->scrollOffset()).toAlignedRect());
  else
    textView_->viewport()->update();
  neighbours_.synchronizePickers();
  if (DocumentFindController* find = textView_->documentFind()) find->documentDidChange();
  storedLength_ = text.length();
  recorder.clear();
  selectionBefore_ = captureWritingSelection();
}

void BlockEditorCoordinator::selectionDidChange() {
  if (rendering_ || !textView_) return;
  reading_->readingSelectionChanged();
  // Selecting other text ends a selection of whole blocks.
  if (textView_->structuralSelectionIDs() && structuralRange_ != selectedRange()) {
    textView_->setStructuralSelectionIDs(std::nullopt);
    structuralRange_.reset();
  }
  // While a change is pending the selection moved with it: the "before" of
  // that change stays the one noted earlier.
  if (textView_->recorder().pending() || textView_->hasMarkedText()) return;
  neighbours_.dismissLinkPopover();
  neighbours_.synchronizePickers();
  synchronizeTypingAttributes();
  selectionBefore_ = captureWritingSelection();
}

void BlockEditorCoordinator::persist(const std::vector<Block>& blocks, const std::vector<Block>& previous,
                                     const QString& label, bool coalescing,
                                     const std::optional<WritingEditSelections>& selections) {
  if (batching) return;
  if (&blocks != &lastBlocks_) setBlocks(blocks);
  const bool structural =
      !std::ranges::equal(previous, lastBlocks_, [](const Block& a, const Block& b) { return a.id == b.id; });
  persistList(
      label, coalescing, structural, [&] { return previous; }, {0, static_cast<qsizetype>(lastBlocks_.size())},
      selections.value_or(WritingEditSelections{selectionBefore_, captureWritingSelection()}));
}

void BlockEditorCoordinator::persistList(const QString& label, bool coalescing, bool structural,
                                         const std::function<std::vector<Block>()>& previous, BlockRange changed,
                                         const WritingEditSelections& selections,
                                         const std::optional<TypedCell>& typed) {
  if (showsPart_ || landingInSteps) return;
  std::optional<QString> key;
  if (coalescing) key = QStringLiteral("edit:") + ref_.id();
  // New or removed blocks are never the library's quick path. The blocks
  // outside the changed range are the ones the library gave the editor.
  std::optional<std::vector<std::size_t>> touched;
  if (typed || changed.begin > 0 || changed.end < static_cast<qsizetype>(lastBlocks_.size())) {
    touched.emplace();
    for (qsizetype i = changed.begin; i < changed.end; ++i) touched->push_back(static_cast<std::size_t>(i));
  }
  // Told the touched blocks, the library copies only those; otherwise it takes the list.
  const bool quick =
      !structural && (touched ? editExistingWriting(store_, ref_, lastBlocks_, *touched, label, key, selections, typed)
                              : editExistingWriting(store_, ref_, lastBlocks_, label, key, selections));
  if (quick) {
    shownRevision_ = store_.revisions().collection;
    return;
  }
  shownRevision_.reset();
  if (store_.readOnly()) return;
  // Only an editor of one block that grew more needs the list it showed.
  const std::vector<Block> before = ref_.isBlock() ? previous() : std::vector<Block>();
  if (replaceEditedWriting(store_, ref_, before, lastBlocks_, label, key, selections) && libraryHoldsShownList(changed))
    shownRevision_ = store_.revisions().collection;
}

bool BlockEditorCoordinator::libraryHoldsShownList(BlockRange changed) const {
  if (!ref_.isThought()) return false;
  const Collection& library = store_.archive().collection;
  const Thought* thought = library.thoughts.find(ref_.rawID);
  if (!thought || thought->blocks.size() != lastBlocks_.size()) return false;
  // The editor never shows a block of the Trash, so equal lists hold none.
  for (std::size_t i = 0; i < lastBlocks_.size(); ++i)
    if (thought->blocks[i] != lastBlocks_[i].id) return false;
  // The others were what the library held before the change.
  for (qsizetype i = changed.begin; i < changed.end; ++i) {
    const Block& shown = lastBlocks_[static_cast<std::size_t>(i)];
    const Block* stored = library.blocks.find(shown.id);
    if (!stored || !(*stored == shown)) return false;
  }
  return true;
}

} // namespace velmora
