// Showing a new block list in the editor, the cheapest way that works:
// ticked to-dos restyled in place, the paragraphs of changed blocks patched,
// or the whole text replaced. The selection, the scroll position and the
// typing attributes are carried across; after an undo or redo the selection
// the step recorded wins.
#include "Velmora/editor/BlockEditorCoordinator.h"

#include "Velmora/editor/EditorCompletionUpdate.h"
#include "Velmora/editor/chips/EditorLinks.h"
#include "Velmora/editor/document/EditorProjection.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/find/ContentsOutlines.h"
#include "Velmora/editor/find/DocumentFindController.h"
#include "Velmora/editor/input/EditorSelection.h"
#include "Velmora/store/AppStore.h"

#include "core/foundation/Identifiers.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>

namespace velmora {

namespace read = EditorValueReading;

namespace {

bool sameIDs(std::span<const Block> a, std::span<const Block> b) {
  return std::ranges::equal(a, b, [](const Block& x, const Block& y) { return x.id == y.id; });
}

bool containsID(std::span<const Block> blocks, const QString& id) {
  return std::ranges::any_of(blocks, [&](const Block& block) { return block.id == id; });
}

} // namespace

// Closes a redraw. The rendering flags fall before the find controller and the format bar are
// told, so they run outside the rendering state, and the selection is captured last as the new
// starting point. Without a text view only the coordinator's own flag is cleared.
void BlockEditorCoordinator::endRender() {
  rendering_ = false;
  if (!textView_) return;
  textView_->recorder().setRendering(false);
  if (DocumentFindController* find = textView_->documentFind()) find->documentDidChange();
  neighbours_.refreshFormatBar();
  selectionBefore_ = captureWritingSelection();
}

// Tries to show the new list by restyling completed to-dos alone. It returns false, with the block
// list and history revision untouched, when the visible blocks differ in some other way or the
// restyling cannot be applied; render() then goes on to the general path. On success it does the
// bookkeeping itself, since render() returns at once.
bool BlockEditorCoordinator::renderCompletion(const std::vector<Block>& blocks) {
  const std::vector<Block> shown = visibleBlocks(blocks);
  const auto indices = EditorCompletionUpdate::changedIndices(projectedBlocks(), shown);
  if (!indices) return false;
  rendering_ = true;
  EditRecorder& recorder = textView_->recorder();
  recorder.setRendering(true);
  // The pass lives in its own scope so that it ends before the recorder is cleared or the
  // rendering flags are reset.
  bool applied = false;
  {
    AttributePass pass(recorder);
    applied = EditorCompletionUpdate::apply(
        shown, *indices, textView_->editorText(), [this](const QString& id) { return range(id); }, typographyContext());
  }
  if (!applied) {
    rendering_ = false;
    recorder.setRendering(false);
    return false;
  }
  setBlocks(blocks);
  historyRevision_ = store_.transactions().editorHistoryRevision();
  recorder.clear();
  storedLength_ = textView_->editorText().length();
  neighbours_.updateControls();
  // The typing attributes follow the block the caret is in, so they are refreshed only if that
  // block is among the restyled ones.
  if (const std::optional<QString> current = currentID()) {
    for (const qsizetype index : *indices)
      if (shown[static_cast<std::size_t>(index)].id == *current) synchronizeTypingAttributes();
  }
  neighbours_.refreshFormatBar();
  rendering_ = false;
  recorder.setRendering(false);
  return true;
}

// Returns false only when there is no text view. With `preserveSelection` off, patching is
// skipped, the whole text is replaced and the caret goes to the start, unless a pending selection
// for this document is restored at the end.
bool BlockEditorCoordinator::render(std::vector<Block> blocks, bool preserveSelection, const QSet<QString>& refreshing,
                                    bool userInitiated) {
  if (!textView_) return false;
  // This is a reference into the store, so it shows the pending selection as it stands whenever it
  // is read.
  const std::optional<WritingSelection>& pending = store_.transactions().pendingWritingSelection();

  // 1. Ticks restyled in place.
  if (preserveSelection && refreshing.isEmpty() && !userInitiated && !pending && !textView_->hasMarkedText()) {
    // Here the full lists are compared, folded blocks included, while renderCompletion() compares
    // the visible ones. An empty result means no ticks changed, and the general path runs.
    const auto indices = EditorCompletionUpdate::changedIndices(lastBlocks_, blocks);
    if (indices && !indices->empty() && renderCompletion(blocks)) return true;
  }

  // 2. What the change must carry across.
  rendering_ = true;
  EditRecorder& recorder = textView_->recorder();
  recorder.setRendering(true);
  neighbours_.dismissCommandsForRedraw();
  textView_->clearPassageCue();
  DocumentEditorText& text = textView_->editorText();
  // The old text, selection and block ranges must be read before the text changes, because the new
  // selection is worked out from them.
  const QString oldText = text.string();
  const TextRange oldSelection = selectedRange();
  const std::optional<std::vector<QString>> oldStructural = textView_->structuralSelectionIDs();
  const qsizetype s = oldSelection.location;
  const qsizetype l = oldSelection.length;
  const qsizetype e = s + l;
  const int scroll = textView_->verticalScrollBar()->value();
  // An empty list gets one empty paragraph, so there is always a block to show and to put the
  // caret in.
  if (blocks.empty()) blocks.push_back(Block::make(newIdentifier(), BlockKind::paragraph, QString()));

  const std::optional<QString> selectedText =
      l >= 1 && e <= oldText.size() ? std::optional(oldText.mid(s, l)) : std::nullopt;
  const std::optional<QString> c = currentID();
  const std::optional<TextRange> rc = c ? range(*c) : std::nullopt;
  // True when the whole selection, or the caret, lies in the current block, ends included. It can
  // then be followed inside that block's text alone.
  const bool inside = rc && rc->location <= s && e <= rc->end();
  std::optional<QString> d;
  std::optional<TextRange> rd;
  // The block at the selection's end is read from the last selected character, e - 1, and not from
  // e, which may already be the first character of the next block.
  if (l >= 1 && e - 1 < text.length()) {
    d = read::string(text.attributes(e - 1), EditorKey::blockID);
    if (d) rd = range(*d);
  }
  const std::vector<Block> shown = visibleBlocks(blocks);
  TypographyContext context = typographyContext();
  // Folded headings are listed too; a change among them leaves the shown
  // blocks alike, so the contents cells are written again.
  QSet<QString> rewritten = refreshing;
  if (!collapsedBlocks_.isEmpty()) {
    // The context only views `blocks`, so the list must not be moved or altered until the last
    // rendering is done. It is handed to setBlocks() after that.
    context.outlineBlocks = std::span<const Block>(blocks);
    if (ContentsOutlines::changed(lastBlocks_, blocks))
      for (const Block& block : shown)
        if (block.kind == BlockKind::contents) rewritten.insert(block.id);
  }

  // 3. The text changes.
  bool patched = false;
  // Where the patched paragraphs stand once patched, in order.
  std::vector<TextRange> patchedRanges;
  if (preserveSelection) {
    patched = EditorProjection::update(
        text, projectedBlocks(), shown, context, rewritten,
        [&](const std::vector<TextRange>& ranges, const std::optional<std::vector<QString>>& texts, bool) {
          // Runs while the text is still the old one, so old line feeds can be counted from it.
          // `moved` adds up the length changes so far: old ranges {10, 4} and {30, 5} with new
          // lengths 6 and 5 become {10, 6} and {32, 5}. Without texts the lengths stay and no
          // paragraphs are added.
          qsizetype moved = 0;
          qsizetype addedParagraphs = 0;
          for (std::size_t i = 0; i < ranges.size(); ++i) {
            const qsizetype length = texts ? (*texts)[i].size() : ranges[i].length;
            patchedRanges.push_back({ranges[i].location + moved, length});
            moved += length - ranges[i].length;
            if (texts) addedParagraphs += (*texts)[i].count(u'\n') - text.text(ranges[i]).count(u'\n');
          }
          textView_->makeRoomForScrollBar(addedParagraphs);
          return true;
        });
  }
  // Also reached when patching was declined, which leaves the text unchanged, so replacing all of
  // it is still correct.
  if (!patched) text.setContent(BlockTypography::render(shown, context));
  // Automatic links are never stored: the shown text is searched again,
  // where it changed (a link never runs past its paragraph, and the
  // paragraphs left alone keep theirs).
  if (patched) {
    for (const TextRange range : patchedRanges)
      if (range.length > 0 && range.end() <= text.length()) EditorLinks::detect(text, range);
  } else {
    EditorLinks::detect(text);
  }

  // 4. The editor's state follows.
  const std::int64_t oldHistory = std::exchange(historyRevision_, store_.transactions().editorHistoryRevision());
  // Copied before setBlocks(), after which the projected blocks would be the new ones.
  const std::vector<Block> oldProjected = projectedBlocks();
  setBlocks(std::move(blocks));

  // 5. The new selection.
  const QString newText = text.string();
  const TextRange translated = EditorSelection::translated({s, l}, oldText, newText);
  // The block in which the translated position lands in the new text; at the very end, where there
  // is no character to ask, it is the last shown block.
  std::optional<QString> anchor;
  if (translated.location < newText.size())
    anchor = read::string(text.attributes(translated.location), EditorKey::blockID);
  else if (!shown.empty())
    anchor = shown.back().id;
  // Follows the selection inside the current block's own text, so edits in other blocks cannot
  // pull it away. With the block moved from 20 to 32 and a caret at 25, offset 5 is translated
  // within the block and, if unchanged, gives 37. It falls back to the plain translation when the
  // block is gone.
  const auto blockRelative = [&]() -> TextRange {
    if (!c || !rc || rc->end() > oldText.size()) return translated;
    const std::optional<TextRange> rn = range(*c);
    if (!rn) return translated;
    const TextRange moved =
        EditorSelection::translated({s - rc->location, l}, QStringView(oldText).mid(rc->location, rc->length),
                                    QStringView(newText).mid(rn->location, rn->length));
    return {moved.location + rn->location, moved.length};
  };
  TextRange candidate = translated;
  if (oldHistory == historyRevision_ || l >= 1) {
    if (!preserveSelection) {
      candidate = translated;
    } else if (inside && c) {
      candidate = blockRelative();
    } else if (l >= 1) {
      if (!sameIDs(oldProjected, shown) && c && d && rc && rd) {
        const std::optional<TextRange> nc = range(*c);
        const std::optional<TextRange> nd = range(*d);
        if (nc && nd) {
          // A selection across blocks is tied to its first and last block, each offset cut to the
          // block's new length. An offset of 3 in a block now at 40 with length 2 gives 42. If the
          // two blocks have changed order, so that start passes end, the plain translation stays.
          const qsizetype start = nc->location + std::min(nc->length, s - rc->location);
          const qsizetype end = nd->location + std::min(nd->length, e - rd->location);
          if (start <= end) candidate = {start, end - start};
        }
      }
    }
  } else if (preserveSelection && c && inside && (!anchor || containsID(oldProjected, *anchor))) {
    // When the history has moved and there is only a caret, it follows its block unless the
    // translated position lands in a block that was not shown before; there the translation
    // stands.
    candidate = blockRelative();
  }
  // A selection whose characters are no longer the same shrinks to a caret, so the next key press
  // does not replace text the user never selected.
  if (selectedText && candidate.length >= 1 && newText.mid(candidate.location, candidate.length) != *selectedText)
    candidate.length = 0;
  if (!preserveSelection) candidate = {0, 0};
  // The location is clamped first, because the room left for the length is counted from it.
  candidate.location = std::clamp<qsizetype>(candidate.location, 0, newText.size());
  candidate.length = std::clamp<qsizetype>(candidate.length, 0, newText.size() - candidate.location);

  // 6. Applied.
  setSelectedRange(candidate);
  // A selection of whole blocks survives the change.
  if (oldStructural) selectWritingBlocks(*oldStructural);
  synchronizeTypingAttributes();
  recorder.clear();
  storedLength_ = text.length();
  textView_->viewport()->update();
  if (preserveSelection) {
    // Laid out whole first, so a change above the visible part moves nothing.
    textView_->document()->documentLayout()->documentSize();
    textView_->verticalScrollBar()->setValue(scroll);
  }
  if (pending && pending->ref == ref_) {
    // Copied before clearing, since `pending` refers to the very value that is cleared. A pending
    // selection for another document is left for that one.
    const WritingSelection selection = *pending;
    store_.transactions().clearPendingWritingSelection();
    restoreWritingSelection(selection);
  }
  neighbours_.updateControls();
  endRender();
  neighbours_.synchronizePickers();
  return true;
}

} // namespace velmora
