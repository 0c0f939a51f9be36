// The coordinator's state, its text view, and the block ranges, caret block,
// writing selections and typing attributes it works with.
#include "Velmora/editor/BlockEditorCoordinator.h"

#include "Velmora/editor/document/DocumentFormats.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/document/TypographyNeighbours.h"
#include "Velmora/editor/find/EditorReading.h"
#include "Velmora/editor/input/EditorInput.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/FoldedBlocks.h"

#include "core/model/WritingStructure.h"

#include <QScopedValueRollback>
#include <QTextCursor>

#include <algorithm>

namespace velmora {

namespace read = EditorValueReading;

// `ref` has been moved from by the time the folds are looked up, so they are read through `ref_`.
// Members are initialised in declaration order, which means `ref_` has to stay declared ahead of
// `collapsedBlocks_`.
BlockEditorCoordinator::BlockEditorCoordinator(AppStore& store, ContentRef ref, EditorNeighbours& neighbours)
    : store_(store),
      ref_(std::move(ref)),
      neighbours_(neighbours),
      collapsedBlocks_(foldedBlocks(store, ref_)),
      historyRevision_(store.transactions().editorHistoryRevision()),
      reading_(std::make_unique<EditorReading>(*this)) {}

BlockEditorCoordinator::~BlockEditorCoordinator() = default;

// Hands the coordinator over to another view, or to none when `view` is null, as
// `BlockEditor::detach()` does. The old view is disconnected and loses its recorder callback and
// owner first, so nothing it still emits reaches this object.
void BlockEditorCoordinator::setTextView(BlockTextView* view) {
  for (const QMetaObject::Connection& connection : connections_) QObject::disconnect(connection);
  connections_.clear();
  if (textView_) {
    textView_->recorder().setCharactersChanged({});
    textView_->setOwner(nullptr);
  }
  textView_ = view;
  if (!view) return;
  view->setOwner(this);
  // One set of ranges can be put aside at a time. On a first change the cached ranges move into
  // `rangesBeforeChange_`. If a set is still waiting there when the next change arrives, or
  // nothing was cached, the result is nullopt and no old ranges are left to shift.
  view->recorder().setCharactersChanged([this] {
    // The ranges before a character change are kept aside: a change inside
    // one block moves them by its length (see keepRangesAcross).
    rangesBeforeChange_ = cachedRanges_ && !rangesBeforeChange_ ? std::move(cachedRanges_) : std::nullopt;
    clearGeometryCaches();
  });
  connections_.push_back(QObject::connect(view, &QTextEdit::textChanged, view, [this] { textDidChange(); }));
  connections_.push_back(
      QObject::connect(view, &QTextEdit::cursorPositionChanged, view, [this] { selectionDidChange(); }));
  // Qt can emit both this signal and `cursorPositionChanged` for one movement of the caret, so
  // `selectionDidChange()` has to cope with being called twice for the same selection.
  connections_.push_back(QObject::connect(view, &QTextEdit::selectionChanged, view, [this] { selectionDidChange(); }));
}

// Switches the writing without drawing it: the caller renders and notes the revision afterwards,
// as `BlockEditor::update()` does. The reference is set first because the folds are looked up for
// it. Clearing `shownRevision_` keeps the editor from counting as in step with the store until a
// revision is noted again.
void BlockEditorCoordinator::showReference(const ContentRef& ref) {
  ref_ = ref;
  setCollapsedBlocks(foldedBlocks(store_, ref_));
  selectionBefore_.reset();
  shownRevision_.reset();
}

TypographyContext BlockEditorCoordinator::typographyContext() const {
  // Before its page has laid it out the editor writes for a 650-point column.
  TypographyContext context;
  if (textView_ && textView_->pageGeometry().writingWidth > 0) context.width = textView_->pageGeometry().writingWidth;
  context.neighbours = typography_;
  return context;
}

const TypographyNeighbours& BlockEditorCoordinator::typographyNeighbours() const {
  return typography_ ? *typography_ : TypographyNeighbours::plain();
}

std::vector<Block> BlockEditorCoordinator::visibleBlocks(std::span<const Block> blocks) const {
  if (collapsedBlocks_.isEmpty()) return {blocks.begin(), blocks.end()};
  return WritingStructure::visible(blocks, collapsedBlocks_);
}

// Replaces the stored blocks and brings what is derived from them in line. The new shape
// generation makes `lastBlock()` rebuild its index, and the geometry caches go because they
// describe the previous list. A separate list of shown blocks is kept only while something is
// folded.
void BlockEditorCoordinator::setBlocks(std::vector<Block> blocks) {
  lastBlocks_ = std::move(blocks);
  ++blocksGeneration_;
  ++shapeGeneration_;
  projected_ = !collapsedBlocks_.isEmpty();
  if (projected_)
    projectedStorage_ = WritingStructure::visible(lastBlocks_, collapsedBlocks_);
  else
    projectedStorage_.clear();
  clearGeometryCaches();
}

void BlockEditorCoordinator::setCollapsedBlocks(QSet<QString> collapsed) {
  // An unchanged set returns before the shape generation moves, so the index in `lastBlock()`
  // stays valid.
  if (collapsed == collapsedBlocks_) return;
  // The render that follows patches the text from what it shows now.
  if (!projected_) {
    // Example: with A and its nested block B showing, folding A stores {A, B} here, although A is
    // already in `collapsedBlocks_`. The list shrinks to {A} only when `setBlocks()` runs. If a
    // projection already exists it is left alone, since it is what the text shows.
    projectedStorage_ = lastBlocks_;
    projected_ = true;
  }
  collapsedBlocks_ = std::move(collapsed);
  ++shapeGeneration_;
}

void BlockEditorCoordinator::openFold(const QString& id) {
  // The change is made on a copy, so `setCollapsedBlocks()` can still compare old with new.
  // Opening a block that is not folded therefore does nothing.
  QSet<QString> collapsed = collapsedBlocks_;
  collapsed.remove(id);
  setCollapsedBlocks(std::move(collapsed));
}

// ---- block ranges ----

std::optional<TextRange> BlockEditorCoordinator::range(const QString& blockID) const {
  if (!textView_) return std::nullopt;
  const EditorText& text = textView_->editorText();
  // The first lookup after the cache is cleared walks the whole text once and records a range for
  // every id found; later lookups are hash reads. Callers that need one block around a known
  // position can use `localRange()` to avoid that walk.
  if (!cachedRanges_) {
    QHash<QString, TextRange> ranges;
    text.forEachRun(EditorKey::blockID, {0, text.length()}, [&](const QVariant& value, TextRange run) {
      const std::optional<QString> id = read::string(&value);
      if (!id) return true;
      const auto known = ranges.find(*id);
      if (known == ranges.end()) {
        ranges.insert(*id, run);
      } else {
        // A block can own several runs, as a table does with its cells. They are joined into the
        // span from the earliest start to the latest end: runs {10, 5} and {18, 4} become {10,
        // 12}, including whatever lies between them.
        const qsizetype start = std::min(known->location, run.location);
        known.value() = {start, std::max(known->end(), run.end()) - start};
      }
      return true;
    });
    cachedRanges_ = std::move(ranges);
  }
  if (const auto found = cachedRanges_->constFind(blockID); found != cachedRanges_->constEnd()) return *found;
  // An empty last paragraph has no characters: it stands at the very end.
  if (!projectedBlocks().empty()) {
    // Only the last shown block gets this zero-length range. Any other id without characters in
    // the text, such as one hidden in a fold, yields nullopt, and callers have to handle that.
    const Block& last = projectedBlocks().back();
    if (last.id == blockID && last.text.isEmpty() && last.kind != BlockKind::table) return TextRange{text.length(), 0};
  }
  return std::nullopt;
}

// The range of the block whose characters hold `at`, found around it: its
// paragraph, or every neighbouring paragraph of the same table.
std::optional<TextRange> BlockEditorCoordinator::localRange(qsizetype at) const {
  // The view is used unchecked here, so callers must have made sure there is one, as
  // `captureWritingSelection()` does.
  const EditorText& text = textView_->editorText();
  if (at < 0 || at >= text.length()) return std::nullopt;
  const std::optional<QString> id = read::string(text.attributes(at), EditorKey::blockID);
  if (!id) return std::nullopt;
  const auto carries = [&](TextRange paragraph) {
    return paragraph.length > 0 && paragraph.location < text.length() &&
           read::string(text.attributes(paragraph.location), EditorKey::blockID) == *id;
  };
  // Grows outwards from one paragraph while the neighbours carry the same id. With table
  // paragraphs {20, 4}, {24, 6} and {30, 5} and `at` 25, it starts at {24, 6}, becomes {20, 10}
  // going back and {20, 15} going forward. Unlike `range()`, it does not join runs separated by
  // another block.
  TextRange found = text.paragraphRange(at);
  while (found.location > 0) {
    const TextRange before = text.paragraphRange(found.location - 1);
    if (!carries(before)) break;
    found = {before.location, found.end() - before.location};
  }
  while (found.end() < text.length()) {
    const TextRange after = text.paragraphRange(found.end());
    if (!carries(after)) break;
    found.length = after.end() - found.location;
  }
  return found;
}

TextRange BlockEditorCoordinator::selectedRange() const {
  if (!textView_) return {};
  return textView_->selectedTextRange();
}

void BlockEditorCoordinator::setSelectedRange(TextRange range) {
  if (!textView_) return;
  const DocumentEditorText& text = textView_->editorText();
  const qsizetype length = text.length();
  // Out-of-range requests are cut to the text instead of refused: in a text of 100 characters,
  // {95, 10} selects {95, 5}. Bounding the end from below by `start` turns a negative length into
  // a caret.
  const qsizetype start = std::clamp<qsizetype>(range.location, 0, length);
  const qsizetype end = std::clamp<qsizetype>(range.end(), start, length);
  // Across the parts of a long table the selection is the table's own.
  if (textView_->input().tableSpans().selectAcrossParts({start, end - start})) return;
  QTextCursor cursor(textView_->document());
  // Editor positions and QTextDocument positions are separate scales, so both ends are converted.
  // The anchor goes to the start and the caret to the end.
  cursor.setPosition(text.documentPosition(start));
  if (end > start) cursor.setPosition(text.documentPosition(end), QTextCursor::KeepAnchor);
  textView_->setTextCursor(cursor);
  textView_->keepSelectedTextRange({start, end - start});
}

std::optional<QString> BlockEditorCoordinator::currentID() const {
  if (!textView_) return std::nullopt;
  const EditorText& text = textView_->editorText();
  const qsizetype location = selectedRange().location;
  // A selection counts by its start. At the very end of the text, or in an empty text, there is no
  // character to read an id from, so the last shown block is taken.
  if (text.length() > 0 && location < text.length()) return read::string(text.attributes(location), EditorKey::blockID);
  if (projectedBlocks().empty()) return std::nullopt;
  return projectedBlocks().back().id;
}

// The pointer refers into `lastBlocks_` and must not be kept across `setBlocks()`, which replaces
// that vector. The index is rebuilt lazily, when the shape generation has moved since it was last
// built.
const Block* BlockEditorCoordinator::lastBlock(const QString& id) const {
  if (indexedShape_ != shapeGeneration_) {
    positions_.clear();
    positions_.reserve(qsizetype(lastBlocks_.size()));
    // From the end, so that the first of two equal ids is the one found.
    for (std::size_t index = lastBlocks_.size(); index > 0; --index)
      positions_.insert(lastBlocks_[index - 1].id, index - 1);
    indexedShape_ = shapeGeneration_;
  }
  const auto found = positions_.constFind(id);
  return found == positions_.constEnd() ? nullptr : &lastBlocks_[*found];
}

const Block* BlockEditorCoordinator::currentBlock() const {
  const std::optional<QString> id = currentID();
  return id ? lastBlock(*id) : nullptr;
}

// ---- block selection ----

std::vector<QString> BlockEditorCoordinator::selectedBlockIDs() const {
  if (!textView_) return {};
  // A selection of whole blocks takes precedence over the text selection. Ids whose blocks have
  // since gone are dropped, so the result can be empty.
  if (const auto& structural = textView_->structuralSelectionIDs()) {
    std::vector<QString> kept;
    for (const QString& id : *structural)
      if (std::ranges::any_of(lastBlocks_, [&](const Block& block) { return block.id == id; })) kept.push_back(id);
    return kept;
  }
  const TextRange selected = selectedRange();
  if (selected.length == 0) {
    if (const std::optional<QString> current = currentID()) return {*current};
    return {};
  }
  std::vector<QString> covered;
  for (const Block& block : lastBlocks_) {
    const std::optional<TextRange> found = range(block.id);
    if (!found) continue;
    const qsizetype start = std::max(found->location, selected.location);
    const qsizetype end = std::min(found->end(), selected.end());
    // A block counts when at least one of its characters is selected. A selection {10, 5} ends at
    // 15, so a block at {15, 8} overlaps by 0 and is left out, as is an empty last paragraph.
    if (end - start >= 1) covered.push_back(block.id);
  }
  return covered;
}

std::vector<QString> BlockEditorCoordinator::actionBlockIDs(const QString& blockID) const {
  // An action started on a block inside the selection applies to the whole selection; started on a
  // block outside it, the action applies to that block alone.
  std::vector<QString> selected = selectedBlockIDs();
  if (std::ranges::find(selected, blockID) != selected.end()) return selected;
  return {blockID};
}

void BlockEditorCoordinator::selectWritingBlocks(const std::vector<QString>& ids) {
  if (!textView_) return;
  textView_->setStructuralSelectionIDs(std::nullopt);
  structuralRange_.reset();
  const std::vector<QString> expanded = WritingStructure::expandedSelection(ids, lastBlocks_);
  std::optional<TextRange> first, last;
  for (const QString& id : expanded) {
    const std::optional<TextRange> found = range(id);
    if (!found) continue;
    if (!first) first = found;
    last = found;
  }
  // With none of the blocks in the text, the earlier block selection stays cleared and the text
  // selection is not moved.
  if (!first) return;
  qsizetype end = last->end();
  // The paragraph break after the last block is not selected.
  if (end > first->location && textView_->editorText().text({end - 1, 1}) == u"\n") --end;
  const TextRange selected{first->location, end - first->location};
  setSelectedRange(selected);
  // After the text selection, which would otherwise end it.
  structuralRange_ = selected;
  textView_->setStructuralSelectionIDs(expanded);
}

void BlockEditorCoordinator::clearStructuralSelection() {
  structuralRange_.reset();
  if (textView_) textView_->setStructuralSelectionIDs(std::nullopt);
}

// ---- writing selections ----

std::optional<WritingSelection> BlockEditorCoordinator::captureWritingSelection() const {
  if (!textView_) return std::nullopt;
  const EditorText& text = textView_->editorText();
  const qsizetype length = text.length();
  const TextRange selected = selectedRange();
  const qsizetype location = selected.location;
  const qsizetype end = selected.end();
  const std::optional<QString> first = currentID();
  if (!first) return std::nullopt;
  // Tries the cheapest source first: cached ranges, then the paragraphs around `at`, then
  // `range()` with its possible walk of the text. A cached range is used only if it holds `at`.
  const auto rangeOf = [&](const QString& id, qsizetype at) -> std::optional<TextRange> {
    // The ranges kept across the last edit hold a long table's without a walk
    // over its cells.
    if (cachedRanges_)
      if (const auto known = cachedRanges_->constFind(id);
          known != cachedRanges_->constEnd() && known->location <= at && at < known->end())
        return *known;
    if (at < length) {
      const std::optional<TextRange> local = localRange(at);
      if (local && read::string(text.attributes(at), EditorKey::blockID) == id) return local;
    }
    return range(id);
  };
  const std::optional<TextRange> firstRange = rangeOf(*first, location);
  if (!firstRange) return std::nullopt;
  // The last block is the one holding the last selected character, not the one after it: {10, 5}
  // looks at 14. For a caret at 12, `end - 1` would be 11, possibly in the block before, so
  // `location` wins.
  const qsizetype lastIndex = std::max(location, end - 1);
  std::optional<QString> last;
  if (lastIndex < length) {
    last = read::string(text.attributes(lastIndex), EditorKey::blockID);
    if (!last) return std::nullopt;
  } else {
    if (projectedBlocks().empty()) return std::nullopt;
    last = projectedBlocks().back().id;
  }
  const std::optional<TextRange> lastRange = rangeOf(*last, lastIndex);
  if (!lastRange) return std::nullopt;
  // Each end is stored relative to its own block, so edits elsewhere do not shift it. With blocks
  // at {10, 8} and {18, 6}, the selection {12, 9} is kept as start 2 and end 3.
  return WritingSelection{ref_,
                          *first,
                          location - firstRange->location,
                          *last,
                          end - lastRange->location,
                          textView_->structuralSelectionIDs()};
}

void BlockEditorCoordinator::restoreWritingSelection(const WritingSelection& selection) {
  if (!textView_ || selection.ref != ref_) return;
  textView_->setStructuralSelectionIDs(std::nullopt);
  structuralRange_.reset();
  if (selection.blocks) {
    selectWritingBlocks(*selection.blocks);
  } else {
    const std::optional<TextRange> first = range(selection.first);
    const std::optional<TextRange> last = range(selection.last);
    if (first && last) {
      // Offsets are cut to the blocks' present lengths, since either may have become shorter. If
      // the blocks from the example in `captureWritingSelection()` now stand at {15, 8} and {23,
      // 6}, offsets 2 and 3 give {17, 9}. If the last block now lies before the first, the length
      // becomes 0 and a caret remains.
      const qsizetype location = first->location + std::clamp<qsizetype>(selection.start, 0, first->length);
      const qsizetype end = last->location + std::clamp<qsizetype>(selection.end, 0, last->length);
      setSelectedRange({location, std::max<qsizetype>(0, end - location)});
    }
  }
  synchronizeTypingAttributes();
  textView_->scrollRangeToVisible(selectedRange());
  textView_->viewport()->update();
}

// ---- typing attributes ----

void BlockEditorCoordinator::setTrailingTyping(const Block& last, bool afterTable) {
  if (!textView_) return;
  const EditorAttributes attributes = BlockTypography::attributes(last, afterTable);
  {
    AttributePass pass(textView_->recorder());
    textView_->editorText().setTrailingAttributes(attributes);
  }
  // With a selection, `setCurrentCharFormat()` would reformat the selected text instead of setting
  // the format for the next typed character.
  if (!textView_->textCursor().hasSelection())
    textView_->setCurrentCharFormat(textView_->editorText().characterFormat(attributes.characterPart()));
}

void BlockEditorCoordinator::synchronizeTypingAttributes() {
  // Writing the last line's attributes can make Qt announce the caret's
  // move again (after a selection became a caret at the very end), which
  // would come back here without end.
  if (!textView_ || synchronizingTyping_) return;
  const QScopedValueRollback<bool> synchronizing(synchronizingTyping_, true);
  const EditorText& text = textView_->editorText();
  const qsizetype length = text.length();
  const qsizetype location = std::min<qsizetype>(selectedRange().location, length);
  if (location == length && !projectedBlocks().empty() && projectedBlocks().back().text.isEmpty() &&
      projectedBlocks().back().kind != BlockKind::table) {
    const bool afterTable = lastBlocks_.size() > 1 && lastBlocks_[lastBlocks_.size() - 2].kind == BlockKind::table;
    setTrailingTyping(projectedBlocks().back(), afterTable);
  } else if (length == 0 && !lastBlocks_.empty()) {
    setTrailingTyping(lastBlocks_.front(), false);
  }
  // Typing never continues a placeholder, a chip, an attachment or a link.
  if (textView_->textCursor().hasSelection()) return;
  QTextCharFormat typing = textView_->currentCharFormat();
  // Has to be worked out before the loop, which clears the very link properties it tests.
  const bool linked = typing.hasProperty(static_cast<int>(EditorKey::link)) ||
                      typing.hasProperty(static_cast<int>(EditorKey::automaticLink)) || typing.isAnchor();
  bool stripped = false;
  for (const EditorKey key : {EditorKey::codePlaceholder, EditorKey::dateMention, EditorKey::linkMention,
                              EditorKey::attachment, EditorKey::link, EditorKey::automaticLink, EditorKey::toolTip}) {
    if (!typing.hasProperty(static_cast<int>(key))) continue;
    typing.clearProperty(static_cast<int>(key));
    stripped = true;
  }
  // Nor the link's look: its underline goes with it, unless the writer
  // underlined the text themselves.
  if (linked) {
    typing.clearProperty(static_cast<int>(EditorKey::underlineColor));
    typing.clearProperty(QTextFormat::TextUnderlineColor);
    if (!EditorValueReading::isTrue(DocumentFormats::characterAttributes(typing), EditorKey::inlineUnderline)) {
      typing.clearProperty(static_cast<int>(EditorKey::underlineStyle));
      typing.setUnderlineStyle(QTextCharFormat::NoUnderline);
    }
    stripped = true;
  }
  if (typing.objectType() != QTextFormat::NoObject) {
    typing.setObjectType(QTextFormat::NoObject);
    stripped = true;
  }
  if (typing.isAnchor()) {
    typing.setAnchor(false);
    typing.setAnchorHref(QString());
    typing.setToolTip(QString());
    stripped = true;
  }
  // Written back only when something was removed, so an already plain typing format causes no
  // further call into the view.
  if (stripped) textView_->setCurrentCharFormat(typing);
}

} // namespace velmora
