#pragma once
// The companion of one open editor: it keeps the editor's block list and the
// flags that keep rendering, decoding and persisting from fighting each
// other, and every editing operation persists through it.
//
// - render() shows a new block list in the text view, the cheapest way that
//   works (ticks restyled in place, changed paragraphs patched, or the whole
//   text replaced), carrying the selection and scroll position across;
// - textDidChange() turns a change of the text back into blocks (one
//   paragraph, the paragraphs one edit touched, or the whole text) and
//   persists them through the store as one undoable, coalescing step;
// - the writing selection functions map block ids to text ranges, capture
//   and restore selections, and keep the typing attributes in step.
//
// GUI thread only. The text view is held weakly: without it every operation
// does nothing.

#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/EditorNeighbours.h"
#include "Velmora/editor/WritingCharacterEdit.h"
#include "Velmora/editor/document/BlockTypography.h"
#include "Velmora/editor/document/StoredContent.h"
#include "Velmora/store/RemovalRules.h"
#include "Velmora/store/WritingEdits.h"

#include "core/history/WritingSelection.h"
#include "core/model/Block.h"
#include "core/model/ContentRef.h"
#include "core/model/WritingStructure.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace velmora {

class AppStore;
class EditorReading;

class BlockEditorCoordinator {
public:
  BlockEditorCoordinator(AppStore& store, ContentRef ref, EditorNeighbours& neighbours);
  ~BlockEditorCoordinator();

  AppStore& store() const { return store_; }
  const ContentRef& ref() const { return ref_; }
  BlockTextView* textView() const { return textView_; }
  void setTextView(BlockTextView* view);

  // ---- state other parts read and set ----
  const std::vector<Block>& lastBlocks() const { return lastBlocks_; }
  // The blocks the text shows: the list without what folded toggles hide
  // (the list itself when nothing is folded).
  const std::vector<Block>& projectedBlocks() const { return projected_ ? projectedStorage_ : lastBlocks_; }
  const QSet<QString>& collapsedBlocks() const { return collapsedBlocks_; }
  // Moves whenever the list above changes (a render, a decoded edit), so a
  // result computed from it can be kept until then.
  std::uint64_t blocksGeneration() const { return blocksGeneration_; }
  // Moves whenever the list changes other than by one block's content
  // replaced in place under the same kind and depth (typing): which blocks
  // there are, in which order and of which kinds, and which show.
  std::uint64_t shapeGeneration() const { return shapeGeneration_; }
  // The folded toggles change; the text follows at the next render (until
  // then the shown list stays what the text shows).
  void setCollapsedBlocks(QSet<QString> collapsed);
  bool rendering() const { return rendering_; }
  // Only the first part of the writing is shown (a thought too long to show
  // whole): nothing shown is ever stored, so nothing hidden can be lost.
  void setShowsPart(bool part) { showsPart_ = part; }
  bool showsPart() const { return showsPart_; }
  // Set around the editor's own text work that must not count as editing
  // (ending a composition that stood in for selected blocks).
  void setRendering(bool rendering) { rendering_ = rendering; }
  // A folded toggle opens (its children show at the next render).
  void openFold(const QString& id);
  // A change of the text is being turned into blocks and persisted.
  bool processingChange() const { return processingChange_; }
  // Table cells the last change read from the text: what a key in a table
  // costs, told apart from the table's size.
  qsizetype decodedCellsOfLastChange() const { return decodedCells_; }
  // A change made in several steps persists once, at its end.
  bool batching = false;
  // A paste too large to lay out in one turn of the event loop shows in
  // steps (EditorClipboard): meanwhile the text view is read-only, nothing
  // is persisted and the library's changes wait; the paste persists once,
  // whole, when its last step shows.
  bool landingInSteps = false;
  // The undo label of the next change, set by a named operation.
  std::optional<QString> nextEditLabel;
  // The editor edits the wording of a task row: block actions that take
  // blocks out of it or change their kind refuse.
  bool taskEditing = false;

  // Where block actions ask before they act (moving blocks to the Trash,
  // turning tasks into text); without one every such question is answered
  // "Cancel". The question opens and the action goes on once it is answered.
  RemovalAlertPresenter* confirmations() const { return confirmations_; }
  void setConfirmations(RemovalAlertPresenter* presenter) { confirmations_ = presenter; }
  EditorNeighbours& neighbours() const { return neighbours_; }
  // The reading position, the outline section and passage reveals
  // (EditorReading.h).
  EditorReading& reading() const { return *reading_; }

  // ---- guards of block actions ----
  // The editor shows exactly what the library stores for its writing.
  bool hasCurrentStoredContent() const;
  // Editable, no input-method text, a writable store and current content.
  bool canEditBlockControls() const;
  // After a confirmation: the editor still shows `shown` of `ref` and may
  // change it. Otherwise false, with the notice that the writing changed
  // (nothing said while the store is read-only or the view is gone).
  bool canApplyConfirmedEdit(const std::vector<Block>& shown, const ContentRef& ref);
  // Asks `alert` through the confirmations and returns; once confirmed, runs
  // `confirmed` on the editor of the same text view, only when it may still
  // apply the edit (above). Without confirmations nothing runs.
  void whenConfirmed(const RemovalAlert& alert, std::function<void(BlockEditorCoordinator&)> confirmed);

  // ---- showing other writing ----
  // The reference changed in place: the folds of the new writing are read.
  void showReference(const ContentRef& ref);

  // ---- rendering ----
  // True when the text view now shows `blocks`.
  bool render(std::vector<Block> blocks, bool preserveSelection, const QSet<QString>& refreshing = {},
              bool userInitiated = false);

  // ---- the text change pipeline ----
  void textDidChange();
  void selectionDidChange();
  // Persists `blocks` as one step. The selections filed with it are the
  // given ones, or else where the selection stood before the change and
  // where it stands now.
  void persist(const std::vector<Block>& blocks, const std::vector<Block>& previous, const QString& label,
               bool coalescing, const std::optional<WritingEditSelections>& selections = std::nullopt);
  // The collection revision whose writing the editor is known to show (its
  // own last persist left the store there, or an update compared or
  // rendered at it); an update that sees it unmoved has nothing to compare.
  std::optional<std::int64_t> shownRevision() const { return shownRevision_; }
  void noteShownRevision(std::int64_t revision) { shownRevision_ = revision; }
  // The store's undo revision the last render saw.
  std::int64_t historyRevision() const { return historyRevision_; }

  // ---- blocks and selections ----
  // The text view's selection in editor text positions, and setting it.
  TextRange selectedRange() const;
  void setSelectedRange(TextRange range);
  std::optional<QString> currentID() const;
  // The block of the editor's list with `id`, or null. Found by an index of
  // the list made again only when its shape changes (typing keeps it): the
  // caret's and the hovered block are asked for on every key.
  const Block* lastBlock(const QString& id) const;
  // The block of the editor's list the caret is in, or null.
  const Block* currentBlock() const;
  std::optional<TextRange> range(const QString& blockID) const;
  // The blocks the selection covers: the structural selection (blocks the
  // editor still has), else every shown block a text selection touches,
  // else the caret's block.
  std::vector<QString> selectedBlockIDs() const;
  // What an action started from a block applies to: the selection when it
  // holds that block, else the block alone.
  std::vector<QString> actionBlockIDs(const QString& blockID) const;
  // Selects whole blocks (each with the blocks nested under it): the text
  // from the first one's start to the last one's end, then the structural
  // selection. Nothing when none of them shows.
  void selectWritingBlocks(const std::vector<QString>& ids);
  // The selection is ordinary text again (what it covers stays selected).
  void clearStructuralSelection();
  std::optional<WritingSelection> captureWritingSelection() const;
  void restoreWritingSelection(const WritingSelection& selection);
  void synchronizeTypingAttributes();
  // Drops the block range cache and the view's block frames: after any
  // change of the text or its geometry.
  void clearGeometryCaches();

  TypographyContext typographyContext() const;
  // Table widths and link detection for rendering (the plain defaults when
  // none); it must outlive the coordinator.
  void setTypographyNeighbours(const TypographyNeighbours* neighbours) { typography_ = neighbours; }
  const TypographyNeighbours& typographyNeighbours() const;

private:
  std::vector<Block> visibleBlocks(std::span<const Block> blocks) const;
  // The editor's list becomes `blocks`; the shown list follows.
  void setBlocks(std::vector<Block> blocks);
  EditorAttributes decodeTypingAttributes() const;
  // What a change of the text decoded to: `blocks` in place of the
  // editor's blocks [first, last) (one block when typing inside a
  // paragraph, the touched paragraphs' blocks when an edit spanned more), or
  // the whole new list.
  struct Decoded {
    enum class Kind { single, splice, whole };
    Kind kind = Kind::whole;
    qsizetype first = 0;
    qsizetype last = 0;
    std::vector<Block> blocks;
    // The one character change a single block's decoding took.
    std::optional<WritingCharacterEdit> edit;
    // The table cell it read alone, the rest of the table kept.
    std::optional<CellAddress> cell;
  };
  // Puts a decoded change into the editor's list; what it replaced goes
  // back into `decoded.blocks`. Answers the positions that may have changed.
  BlockRange applyDecoded(Decoded& decoded);
  Decoded decodeChange(const std::optional<WritingCharacterEdit>& fast,
                       const std::optional<WritingCharacterEdit>& only);
  std::optional<Decoded> decodeTouched(const WritingCharacterEdit& edit, const EditorAttributes& typing);
  Decoded decodeWholeText(const EditorAttributes& typing);
  // Persists the editor's list. `structural` tells that block ids came or
  // went (the library's quick path cannot take that); `previous` gives the
  // list before the change, only asked for when the library needs it.
  // `typed` names the one table cell a key changed, the rest of its table kept.
  void persistList(const QString& label, bool coalescing, bool structural,
                   const std::function<std::vector<Block>()>& previous, BlockRange changed,
                   const WritingEditSelections& selections, const std::optional<TypedCell>& typed = std::nullopt);
  // After a replacement: whether the library now holds exactly the editor's
  // list (then the next update has nothing to compare).
  bool libraryHoldsShownList(BlockRange changed) const;
  void setTrailingTyping(const Block& last, bool afterTable);
  void endRender();
  bool renderCompletion(const std::vector<Block>& blocks);
  std::optional<TextRange> localRange(qsizetype at) const;
  // After `edit` changed the characters of block `id` only: the ranges from
  // before it, moved by its length, instead of a new reading of the text.
  void keepRangesAcross(const WritingCharacterEdit& edit, const QString& id);

  AppStore& store_;
  ContentRef ref_;
  EditorNeighbours& neighbours_;
  QPointer<BlockTextView> textView_;
  QSet<QString> collapsedBlocks_;
  std::vector<Block> lastBlocks_;
  // Where each block of lastBlocks_ stands, as of shape generation indexedShape_.
  mutable QHash<QString, std::size_t> positions_;
  mutable std::optional<std::uint64_t> indexedShape_;
  std::uint64_t blocksGeneration_ = 0;
  std::uint64_t shapeGeneration_ = 0;
  // The shown list while toggles are folded (or while a change of the
  // folds waits for its render).
  std::vector<Block> projectedStorage_;
  bool projected_ = false;
  // Where the last typed block stood: the next keystroke looks there first.
  qsizetype typingHint_ = 0;
  qsizetype decodedCells_ = 0;
  bool rendering_ = false;
  bool showsPart_ = false;
  bool processingChange_ = false;
  bool synchronizingTyping_ = false;
  qsizetype storedLength_ = 0;
  std::int64_t historyRevision_ = 0;
  std::optional<std::int64_t> shownRevision_;
  // Where the selection stood before the change being processed.
  std::optional<WritingSelection> selectionBefore_;
  mutable std::optional<QHash<QString, TextRange>> cachedRanges_;
  // The ranges as they stood before the one character change since, if any.
  std::optional<QHash<QString, TextRange>> rangesBeforeChange_;
  // Whether the list is what the library stores, kept across edits.
  mutable StoredContentCheck storedCheck_;
  std::vector<QMetaObject::Connection> connections_;
  RemovalAlertPresenter* confirmations_ = nullptr;
  const TypographyNeighbours* typography_ = nullptr;
  // The text range the structural selection was made with: another text
  // selection ends it.
  std::optional<TextRange> structuralRange_;
  std::unique_ptr<EditorReading> reading_;
};

} // namespace velmora
