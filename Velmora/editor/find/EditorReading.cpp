// Noting and putting back the reading position, and the outline section.
#include "Velmora/editor/find/EditorReading.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/document/DocumentGeometry.h"
#include "Velmora/editor/find/OutlineRules.h"
#include "Velmora/editor/find/ReadingAnchors.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/EditorOutline.h"

#include "core/foundation/NextTurn.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QLoggingCategory>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace velmora {

namespace {
// Off unless asked for ("velmora.editor.info=true" in QT_LOGGING_RULES):
// tests of the running program read where an editor noted its reader's
// place and where it put them back.
Q_LOGGING_CATEGORY(readingLog, "velmora.editor", QtWarningMsg)

// The first character of the line at `y` (or of the first line below it):
// found paragraph by paragraph, since the layout's own fuzzy hit test can
// answer the document's end for a point well inside it. Asking for a
// paragraph's rectangle lays the document out up to it. -1 when `y` lies
// below the last line.
int firstCharacterAtHeight(const QTextDocument& document, double y) {
  QAbstractTextDocumentLayout* layout = document.documentLayout();
  int low = 0;
  int high = document.blockCount();
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (layout->blockBoundingRect(document.findBlockByNumber(middle)).top() > y)
      high = middle;
    else
      low = middle + 1;
  }
  for (QTextBlock block = document.findBlockByNumber(std::max(0, low - 1)); block.isValid(); block = block.next()) {
    const QTextLayout* lines = block.layout();
    if (!lines || !block.isVisible()) continue;
    const double top = layout->blockBoundingRect(block).top();
    for (int index = 0; index < lines->lineCount(); ++index) {
      const QTextLine line = lines->lineAt(index);
      if (top + line.y() + line.height() > y) return block.position() + line.textStart();
    }
  }
  return -1;
}

// Watches the text view: after it is resized or shown its layout may have a
// width (a restore or a reveal that waits is tried then); when its page
// hides it (another page covers the writing), its find bar closes putting
// back what it saved, and its passage cue goes.
class ViewWatch final : public QObject {
public:
  explicit ViewWatch(EditorReading& reading) : reading_(reading) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) reading_.scheduleRestore();
    if (event->type() == QEvent::Hide && !event->spontaneous())
      if (auto* view = qobject_cast<BlockTextView*>(watched)) {
        view->closeDocumentFind(true, false);
        view->clearPassageCue();
      }
    return QObject::eventFilter(watched, event);
  }

private:
  EditorReading& reading_;
};

} // namespace

EditorReading::EditorReading(BlockEditorCoordinator& editor) : editor_(editor) {}

EditorReading::~EditorReading() = default;

void EditorReading::cancelCapture() {
  capture_.reset();
}

void EditorReading::setOutlineState(std::optional<QString> passageID, bool followsCaret) {
  outlinePassageID_ = std::move(passageID);
  outlineFollowsCaret_ = followsCaret;
}

bool EditorReading::findBarOpen() const {
  const BlockTextView* view = editor_.textView();
  return view && view->findBarOpen();
}

bool EditorReading::revealPending() const {
  const std::optional<EditorRevealRequest>& request = editor_.store().interface().editorReveal;
  return request && request->ref == editor_.ref() && request->id != revealToken_;
}

const ReadingPosition* EditorReading::storedPosition() const {
  return editor_.store().viewports().presentation().reading.find(editor_.ref().id());
}

// ---- following the view ----

void EditorReading::observe(BlockTextView& view) {
  stop();
  auto* watch = new ViewWatch(*this);
  watch->setParent(this);
  view.installEventFilter(watch);
  observed_ = watch;
  connect(view.verticalScrollBar(), &QScrollBar::valueChanged, watch, [this] { readingViewportChanged(false); });
}

void EditorReading::stop() {
  if (!observed_) return;
  captureReadingPosition(true);
  cancelCapture();
  // The watch goes with its connections; the view may already be gone.
  delete std::exchange(observed_, nullptr);
}

// ---- noting ----

void EditorReading::captureReadingPosition(bool schedule) {
  if (findBarOpen() || !positionDirty_ || editor_.rendering() || needsPositionRestore_ || restoringPosition_) return;
  BlockTextView* view = editor_.textView();
  if (!view || view->hasMarkedText()) return;
  const std::optional<ReadingAnchor> caret = readingAnchor(editor_, editor_.selectedRange().location);
  if (!caret) return;
  cancelCapture();

  const QTextDocument& document = *view->document();
  const DocumentEditorText& text = view->editorText();
  const double top = view->scrollOffset().y();
  const int hit = firstCharacterAtHeight(document, std::max(0.0, top));
  const qsizetype character = hit < 0 ? text.length() : text.textPosition(hit);
  const std::optional<ReadingAnchor> visible = readingAnchor(editor_, character);
  if (!visible) return;

  if (outlinePassageID_)
    updateOutlineSection(outlinePassageID_);
  else
    updateOutlineSection(outlineFollowsCaret_ ? caret->blockID : visible->blockID);

  double lineTop = top;
  if (hit >= 0)
    if (const std::optional<QRectF> line = lineRectAt(document, hit)) lineTop = line->top();
  const ReadingPosition position{*caret, *visible, top - lineTop, top <= 0.5};
  editor_.store().rememberReadingPosition(position, editor_.ref(), schedule);
  positionDirty_ = false;
  qCInfo(readingLog, "editor noted the reader's place at %d", static_cast<int>(std::lround(top)));
}

void EditorReading::readingViewportChanged(bool selection) {
  if (findBarOpen() || editor_.rendering() || restoringPosition_ || needsPositionRestore_) return;
  outlinePassageID_.reset();
  outlineFollowsCaret_ = selection;
  positionDirty_ = true;
  capture_ = editor_.store().delays().after(std::chrono::milliseconds(kCaptureDelayMilliseconds),
                                            [this] { captureReadingPosition(true); });
}

void EditorReading::readingSelectionChanged() {
  if (findBarOpen() || needsPositionRestore_ || restoringPosition_) return;
  updateOutlineSection(editor_.currentID());
  positionDirty_ = true;
  readingViewportChanged(true);
}

// ---- putting back ----

void EditorReading::scheduleRestore() {
  if (restoreScheduled_ || (!needsPositionRestore_ && !revealPending())) return;
  restoreScheduled_ = true;
  onNextTurn(this, [this] {
    restoreScheduled_ = false;
    restoreReadingPositionIfNeeded();
  });
}

void EditorReading::restoreReadingPositionIfNeeded() {
  if (revealPending()) {
    revealPassageIfNeeded();
    return;
  }
  if (!needsPositionRestore_ || editor_.rendering() || restoringPosition_) return;
  BlockTextView* view = editor_.textView();
  if (!view || !view->isVisible() || view->viewport()->width() <= 0) return;
  needsPositionRestore_ = false;
  restoringPosition_ = true;

  if (const ReadingPosition* stored = storedPosition()) {
    const ReadingPosition position = *stored;
    QTextDocument& document = *view->document();
    document.documentLayout()->documentSize();
    editor_.setSelectedRange({location(editor_, position.caret), 0});
    editor_.synchronizeTypingAttributes();
    const qsizetype visibleLocation = location(editor_, position.visible);
    if (outlinePassageID_) {
      updateOutlineSection(outlinePassageID_);
    } else {
      const std::optional<ReadingAnchor> anchor = readingAnchor(editor_, visibleLocation);
      updateOutlineSection(anchor ? std::optional(anchor->blockID) : std::nullopt);
    }
    double target = 0;
    if (!position.atTop) {
      const int at = view->editorText().documentPosition(visibleLocation);
      const std::optional<QRectF> line = lineRectAt(document, std::min(at, document.characterCount() - 1));
      const double offset = std::isfinite(position.lineOffset) ? std::clamp(position.lineOffset, -1000.0, 1000.0) : 0;
      target = (line ? line->top() : 0) + offset;
    }
    QScrollBar* vertical = view->verticalScrollBar();
    vertical->setValue(
        std::clamp(static_cast<int>(std::lround(std::max(0.0, target))), vertical->minimum(), vertical->maximum()));
    qCInfo(readingLog, "editor put the reader back at %d", vertical->value());
  } else {
    const std::vector<Block>& shown = editor_.projectedBlocks();
    updateOutlineSection(shown.empty() ? std::nullopt : std::optional(shown.front().id));
  }
  restoringPosition_ = false;
  positionDirty_ = false;
}

void EditorReading::showReference() {
  cancelCapture();
  // An outline section still to publish was the other writing's.
  ++outlineSectionRevision_;
  needsPositionRestore_ = true;
  positionDirty_ = false;
  outlinePassageID_.reset();
  scheduleRestore();
}

void EditorReading::restoreFromPresentation() {
  cancelCapture();
  needsPositionRestore_ = true;
  positionDirty_ = false;
  scheduleRestore();
}

void EditorReading::keepPlaceAcrossRelayout() {
  if (editor_.store().archive().session.focused != editor_.ref() || needsPositionRestore_) return;
  positionDirty_ = true;
  captureReadingPosition(true);
  needsPositionRestore_ = true;
  scheduleRestore();
}

// ---- the outline ----

void EditorReading::updateOutlineSection(const std::optional<QString>& blockID) {
  if (!blockID) return;
  outlineBlockID_ = blockID;
  const std::int64_t revision = ++outlineSectionRevision_;
  // The heading is looked up once the turn's last call is known: a walk
  // back through the blocks per caret move would cost every keystroke.
  onNextTurn(this, [this, revision] { publishOutlineSection(revision); });
}

void EditorReading::publishOutlineSection(std::int64_t revision) {
  if (revision != outlineSectionRevision_ || !outlineBlockID_) return;
  // The coordinator finds the caret's block where it last was, without a
  // walk through the list.
  const Block* block = editor_.lastBlock(*outlineBlockID_);
  const std::vector<Block>& blocks = editor_.lastBlocks();
  publishCurrentHeading(editor_.store(), editor_.ref(),
                        block ? OutlineRules::currentHeading(blocks, block - blocks.data()) : std::nullopt);
}

} // namespace velmora
