/*
 * Follows a drag over the view and turns its drop into an edit. While the pointer moves, moved()
 * finds the block boundary under it and setTarget() keeps it; dropped() uses that kept boundary
 * for blocks and files, whereas text dragged within the view lands at the drop point itself. A
 * drop is sorted in order: the reorder format, the view's own text, local files, and false for the
 * rest. Block drags count only after dragBegan() has recorded their ids, against which the carried
 * data is checked.
 */
#include "Velmora/editor/clipboard/BlockDrops.h"

#include "Velmora/editor/BlockActions.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/clipboard/EditorClipboard.h"
#include "Velmora/editor/input/EditorInput.h"

#include <QDropEvent>
#include <QLoggingCategory>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>

namespace velmora {

namespace {

// Off unless asked for ("velmora.editor.drops.info=true"): tests of the
// running program follow a drag to its boundary.
Q_LOGGING_CATEGORY(dropLog, "velmora.editor.drops", QtWarningMsg)

// How near the viewport's top or bottom edge a drag scrolls the page.
constexpr double kAutoscrollEdge = 24;

} // namespace

// The handle's id must equal the one in the drag's data, or isOwnBlockDrag() refuses it. `carried`
// may be empty: performBlockDrop() then takes the handle's block alone.
void BlockDrops::dragBegan(const QString& handleBlockID, std::vector<QString> carried) {
  draggedBlockIDs_ = std::move(carried);
  draggedBlockID_ = handleBlockID;
}

void BlockDrops::dragEnded() {
  draggedBlockID_.reset();
  draggedBlockIDs_.clear();
  setTarget(std::nullopt);
}

// Takes a document height, not a viewport one. With three blocks 20 high from 0, the middles are
// 10, 30 and 50: y = 25 gives index 1 with the line at 17, and y = 55 gives index 3, the end, with
// the line at 63.
std::optional<BlockDrops::DropTarget> BlockDrops::dropTarget(double y) const {
  const BlockEditorCoordinator* editor = view_.owner();
  if (!editor || editor->lastBlocks().empty()) return std::nullopt;
  const std::vector<Block>& shown = editor->projectedBlocks();
  // The first shown block whose middle lies below y: frames stand in
  // document order, so their middles do too.
  std::size_t low = 0;
  std::size_t high = shown.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    const std::optional<QRectF> frame = view_.blockFrame(shown[middle].id);
    // A block without a frame counts as lying above the pointer, so the search goes on below it.
    if (frame && frame->center().y() > y)
      high = middle;
    else
      low = middle + 1;
  }
  const std::vector<Block>& all = editor->lastBlocks();
  if (low < shown.size()) {
    const std::optional<QRectF> frame = view_.blockFrame(shown[low].id);
    if (frame) {
      qsizetype index = static_cast<qsizetype>(low);
      // `low` counts shown blocks, while the target counts folded ones too. With A, B, two folded
      // blocks and E, E is shown at 2 but its index is 4.
      if (!editor->collapsedBlocks().isEmpty()) {
        const auto found = std::ranges::find_if(all, [&](const Block& block) { return block.id == shown[low].id; });
        index = static_cast<qsizetype>(found - all.begin());
      }
      // At least 1, so that the line above a first block at height 0 is not drawn at -3, outside
      // the page.
      return DropTarget{index, std::max(frame->top() - 3, 1.0)};
    }
  }
  if (shown.empty()) return std::nullopt;
  const std::optional<QRectF> last = view_.blockFrame(shown.back().id);
  if (!last) return std::nullopt;
  // The count of all blocks, so a drop at the end also goes behind blocks folded there.
  return DropTarget{static_cast<qsizetype>(all.size()), last->bottom() + 3};
}

// True also means that draggedBlockID_ is set, which performBlockDrop() relies on when it reads
// it.
bool BlockDrops::isOwnBlockDrag(const QMimeData& data, const QObject* source) const {
  if (source != &view_ || !draggedBlockID_ || !data.hasFormat(kReorderType)) return false;
  if (QString::fromUtf8(data.data(kReorderType)) != *draggedBlockID_) return false;
  const BlockEditorCoordinator* editor = view_.owner();
  // The block can be deleted while its drag is under way, so it is looked up in the current list.
  return editor &&
         std::ranges::any_of(editor->lastBlocks(), [&](const Block& block) { return block.id == *draggedBlockID_; });
}

bool BlockDrops::isWritingFileDrag(const QMimeData& data) const {
  const BlockEditorCoordinator* editor = view_.owner();
  if (editor && editor->taskEditing) return false;
  if (!data.hasUrls()) return false;
  const QList<QUrl> urls = data.urls();
  // One local file among the addresses is enough; a drag of web links alone is not a file drag.
  return std::ranges::any_of(urls, [](const QUrl& url) { return url.isLocalFile(); });
}

void BlockDrops::setTarget(const std::optional<DropTarget>& target) {
  const std::optional<qsizetype> index = target ? std::optional(target->index) : std::nullopt;
  const std::optional<double> y = target ? std::optional(target->y) : std::nullopt;
  // Both are compared, because the line can move while the index stays, for instance when a block
  // above changes height.
  if (index == dropIndex_ && y == insertionY_) return;
  if (index != dropIndex_ && index) qCInfo(dropLog, "drop target %lld", static_cast<long long>(*index));
  dropIndex_ = index;
  insertionY_ = y;
  view_.viewport()->update();
}

// Scrolls one step per call, further the nearer the pointer is to the edge or past it. In a
// viewport 600 high, y = 10 scrolls up by 14 and y = 590 down by 14; between 24 and 576 nothing
// moves. A step under one pixel is cut to 0.
void BlockDrops::autoscroll(double viewportY) {
  const double height = view_.viewport()->height();
  double delta = 0;
  if (viewportY < kAutoscrollEdge)
    delta = -(kAutoscrollEdge - viewportY);
  else if (viewportY > height - kAutoscrollEdge)
    delta = viewportY - (height - kAutoscrollEdge);
  if (delta == 0) return;
  QScrollBar* vertical = view_.verticalScrollBar();
  vertical->setValue(vertical->value() + static_cast<int>(delta));
}

Qt::DropAction BlockDrops::updateBlockDrop(const QMimeData& data, const QObject* source, QPointF viewportPoint,
                                           bool copying) {
  if (!isOwnBlockDrag(data, source)) {
    // Takes away a line left from an earlier move, so a refused drag shows no place to land.
    setTarget(std::nullopt);
    return Qt::IgnoreAction;
  }
  autoscroll(viewportPoint.y());
  // The scroll offset is read after autoscroll(), so the target fits the page as it now stands
  // under the pointer.
  const std::optional<DropTarget> target = dropTarget(viewportPoint.y() + view_.scrollOffset().y());
  setTarget(target);
  if (!target) return Qt::IgnoreAction;
  return copying ? Qt::CopyAction : Qt::MoveAction;
}

bool BlockDrops::performBlockDrop(const QMimeData& data, const QObject* source, bool copying) {
  // Copied before setTarget() clears it. The line goes even when the drop is then refused.
  const std::optional<qsizetype> index = dropIndex_;
  setTarget(std::nullopt);
  BlockEditorCoordinator* editor = view_.owner();
  if (!editor || !index || !isOwnBlockDrag(data, source)) return false;
  const std::vector<QString> ids = draggedBlockIDs_.empty() ? std::vector<QString>{*draggedBlockID_} : draggedBlockIDs_;
  if (copying)
    BlockActions::duplicateBlocks(*editor, ids, *index);
  else
    BlockActions::moveBlocks(*editor, ids, *index);
  qCInfo(dropLog, "blocks %s to %lld", copying ? "copied" : "moved", static_cast<long long>(*index));
  return true;
}

bool BlockDrops::moved(QDragMoveEvent& event) {
  const QMimeData* data = event.mimeData();
  if (!data) return false;
  const bool copying = event.modifiers() & Qt::ControlModifier;
  Qt::DropAction action = Qt::IgnoreAction;
  // Any drag with the reorder format is answered here, another editor's too: it is ignored and
  // reported as handled, so it never passes for files or text.
  if (data->hasFormat(kReorderType)) {
    action = updateBlockDrop(*data, event.source(), event.position(), copying);
  } else if (isWritingFileDrag(*data)) {
    autoscroll(event.position().y());
    const std::optional<DropTarget> target = dropTarget(event.position().y() + view_.scrollOffset().y());
    setTarget(target);
    // Files are offered as a copy whatever keys are held, so the program they come from is not
    // told to remove them.
    if (target) action = Qt::CopyAction;
  } else {
    return false;
  }
  if (action == Qt::IgnoreAction) {
    event.ignore();
  } else {
    event.setDropAction(action);
    event.accept();
  }
  return true;
}

// The dragged ids stay, since the pointer may come back before the drag ends; only the target
// goes.
bool BlockDrops::left() {
  if (!draggedBlockID_ && !dropIndex_) return false;
  setTarget(std::nullopt);
  return true;
}

bool BlockDrops::dropped(QDropEvent& event) {
  const QMimeData* data = event.mimeData();
  if (!data) return false;
  BlockEditorCoordinator* editor = view_.owner();
  // Read before either path below clears the target.
  const std::optional<qsizetype> index = dropIndex_;
  if (data->hasFormat(kReorderType)) {
    const bool copying = event.modifiers() & Qt::ControlModifier;
    if (performBlockDrop(*data, event.source(), copying)) {
      event.setDropAction(copying ? Qt::CopyAction : Qt::MoveAction);
      event.accept();
    } else {
      event.ignore();
    }
    return true;
  }
  if (isOwnTextDrag(event)) {
    dropOwnText(event);
    return true;
  }
  if (!isWritingFileDrag(*data)) return false;
  setTarget(std::nullopt);
  if (!editor || !index) {
    event.ignore();
    return true;
  }
  // The files go in at the boundary: the caret at the start of the block
  // there, or at the end.
  const std::vector<Block>& blocks = editor->lastBlocks();
  // The end of the text serves for an index equal to the block count, and for a block whose range
  // is not found.
  qsizetype at = view_.editorText().length();
  if (*index < static_cast<qsizetype>(blocks.size()))
    if (const std::optional<TextRange> range = editor->range(blocks[static_cast<std::size_t>(*index)].id))
      at = range->location;
  editor->setSelectedRange({at, 0});
  if (view_.clipboard().pasteWritingFiles(*data)) {
    event.setDropAction(Qt::CopyAction);
    event.accept();
  } else {
    event.ignore();
  }
  return true;
}

bool BlockDrops::isOwnTextDrag(const QDropEvent& event) const {
  // Qt's text drags start from the viewport.
  const QObject* source = event.source();
  if (source != view_.viewport() && source != &view_) return false;
  const QMimeData* data = event.mimeData();
  // A recorded block drag rules out a text drag, even when text is selected.
  if (!data || data->hasFormat(kReorderType) || draggedBlockID_) return false;
  return view_.owner() && view_.editable() && !view_.selectedTextRange().isEmpty();
}

void BlockDrops::dropOwnText(QDropEvent& event) {
  BlockEditorCoordinator* editor = view_.owner();
  const TextRange dragged = view_.selectedTextRange();
  const DocumentEditorText& text = view_.editorText();
  const int documentPosition = view_.cursorForPosition(event.position().toPoint()).position();
  // Held within the text, as the position is used for comparing and for placing the caret.
  qsizetype at = std::clamp<qsizetype>(text.textPosition(documentPosition), 0, text.length());
  const bool copying = event.modifiers() & Qt::ControlModifier;
  // Words dropped onto themselves stay as they are.
  if (!copying && at >= dragged.location && at <= dragged.end()) {
    event.ignore();
    return;
  }
  // The drag's own copy is valid only while nothing changed: read it now.
  const std::unique_ptr<QMimeData> carried = view_.clipboard().copiedData();
  if (!carried) {
    event.ignore();
    return;
  }
  EditorInput& input = view_.input();
  input.labelledBatch(kTextDragLabel, [&] {
    if (!copying) {
      // The selection is still the dragged words here, so deleting it takes them from their old
      // place.
      input.deletion().deleteBackward();
      // The deletion pulls later text forward: with words at 10 to 15, a drop at 20 becomes 15,
      // while one at 4 stays.
      if (at >= dragged.end()) at -= dragged.length;
    }
    // Bounded by the length the text has now, after the deletion, not the one `at` was first
    // clamped to.
    editor->setSelectedRange({std::min(at, view_.editorText().length()), 0});
    view_.clipboard().paste(*carried);
  });
  qCInfo(dropLog, "text %s to %lld", copying ? "copied" : "moved", static_cast<long long>(at));
  event.setDropAction(copying ? Qt::CopyAction : Qt::MoveAction);
  event.accept();
}

} // namespace velmora
