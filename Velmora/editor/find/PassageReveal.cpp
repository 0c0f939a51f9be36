// Revealing a passage the store asked for, and beginning to edit there.
#include "Velmora/editor/find/PassageReveal.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/find/EditorReading.h"
#include "Velmora/editor/find/Folding.h"
#include "Velmora/editor/find/ReadingAnchors.h"
#include "Velmora/store/AppStore.h"

#include "core/foundation/NextTurn.h"

#include <QAbstractTextDocumentLayout>
#include <QGraphicsOpacityEffect>
#include <QLoggingCategory>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(revealLog, "velmora.editor", QtWarningMsg)

} // namespace

namespace PassageReveal {

// `alignToTop` wins when both flags are set. For a task line at 500, a viewport of 400 leaves a
// margin of 100 and gives 400; a viewport of 800 would leave 200, is held to 140 and gives 360.
double viewportTop(double lineTop, double viewportHeight, bool alignToTop, bool taskContext) {
  if (!alignToTop && !taskContext) return -1;
  const double margin = alignToTop ? 24.0 : std::min(viewportHeight / 4, 140.0);
  return std::max(lineTop - margin, 0.0);
}

void presentTaskContext(BlockTextView& view, bool reduceMotion) {
  // A fade still running ends first.
  view.setGraphicsEffect(nullptr);
  if (reduceMotion) return;
  auto* fade = new QGraphicsOpacityEffect(&view);
  fade->setOpacity(0);
  view.setGraphicsEffect(fade);
  // A child of the effect: Qt deletes the old effect when the view gets another, and the animation
  // goes with it.
  auto* animation = new QPropertyAnimation(fade, "opacity", fade);
  animation->setDuration(160);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  QPointer<BlockTextView> page(&view);
  // Takes the effect off once the page is opaque, so later painting does not pass through it. The
  // comparison leaves a newer effect alone.
  QObject::connect(animation, &QPropertyAnimation::finished, fade, [page, fade] {
    if (page && page->graphicsEffect() == fade) page->setGraphicsEffect(nullptr);
  });
  animation->start();
}

} // namespace PassageReveal

// Carries out the store's pending reveal: unfolds the sections around the block, checks that the
// view can show it, then either begins editing there or scrolls to it and shows the cue. The early
// returns leave the request and revealToken_ as they were, so a later call can still carry it out.
void EditorReading::revealPassageIfNeeded() {
  if (editor_.rendering() || restoringPosition_ || !revealPending()) return;
  AppStore& store = editor_.store();
  // A copy, because unfolding saves and shows the text again, and the request in the store may
  // change meanwhile.
  const QString blockID = store.interface().editorReveal->blockID;
  Folding::revealFoldedAncestors(editor_, blockID);
  // Unfolding may have started a render or dealt with the request, so the conditions are tested
  // again and the request is read anew.
  if (editor_.rendering() || restoringPosition_ || !revealPending()) return;
  const EditorRevealRequest request = *store.interface().editorReveal;
  const InterfaceState& ui = store.interface();
  if (ui.showSearch || ui.showSettings || ui.browsingTasks) return;
  BlockTextView* view = editor_.textView();
  if (!view || !view->isVisible() || view->viewport()->width() <= 0 || view->viewport()->height() <= 0) return;
  const std::optional<TextRange> passage = editor_.range(request.blockID);
  if (!passage) return;

  // Kept before the flag is cleared below: this reveal takes the place of restoring the stored
  // scroll position.
  const bool fresh = needsPositionRestore_;
  outlinePassageID_ = request.focus == EditorFocusIntent::reading ? std::optional(request.blockID) : std::nullopt;
  updateOutlineSection(request.blockID);
  revealToken_ = request.id;
  needsPositionRestore_ = false;
  // Holds off a nested reveal while the caret and scroll bar move. Nothing returns between here
  // and the reset at the end, and a new early return would leave reveals blocked.
  restoringPosition_ = true;
  cancelCapture();
  // Called for its effect: Qt's rich text layout finishes pending work before giving a size, so
  // the line rectangles and scroll range below are current.
  view->document()->documentLayout()->documentSize();

  // The stored caret goes in first, so a passage that is only read does not become the caret's
  // place; when editing is asked for, the next step may move it on.
  if (fresh) {
    if (const ReadingPosition* stored = storedPosition()) {
      editor_.setSelectedRange({location(editor_, stored->caret), 0});
      editor_.synchronizeTypingAttributes();
    }
  }
  if (request.focus == EditorFocusIntent::editing) {
    beginEditingRevealedPassage();
  } else {
    if (const std::shared_ptr<FocusableEditor> focus = view->focusHandle().lock()) focus->applyEditorFocus();
    if (const std::optional<QRectF> line = view->lineRect(request.blockID)) {
      const double top =
          PassageReveal::viewportTop(line->top(), view->viewport()->height(), request.alignToTop, request.taskContext);
      if (top < 0) {
        view->scrollRangeToVisible({passage->location, 0});
      } else {
        QScrollBar* vertical = view->verticalScrollBar();
        // A passage near the end cannot reach its wanted height: a top of 1500 with a maximum of
        // 1200 scrolls to 1200.
        vertical->setValue(std::clamp(static_cast<int>(std::lround(top)), vertical->minimum(), vertical->maximum()));
      }
      view->showPassageCue(request.blockID, view->appearance().reduceMotion);
      if (fresh && request.taskContext) PassageReveal::presentTaskContext(*view, view->appearance().reduceMotion);
    }
  }
  qCInfo(revealLog, "editor revealed %s at %d", qUtf8Printable(request.blockID), view->verticalScrollBar()->value());
  // The request is done with once this turn is over, unless replaced.
  QPointer<AppStore> guarded(&store);
  const QString id = request.id;
  // The id is compared so that a newer request survives, and the guarded pointer covers a store
  // that is gone by then.
  onNextTurn(this, [guarded, id] {
    if (!guarded || !guarded->interface().editorReveal || guarded->interface().editorReveal->id != id) return;
    guarded->updateInterface([](InterfaceState& state) { state.editorReveal.reset(); });
  });
  restoringPosition_ = false;
  positionDirty_ = true;
}

// Puts the caret at the end of the reading target's block, then switches the intent to editing,
// removes the cue and applies the focus. The caret stays put when it is already in that block or
// the target belongs to another editor.
void EditorReading::beginEditingRevealedPassage() {
  BlockTextView* view = editor_.textView();
  AppStore& store = editor_.store();
  if (!view || store.readOnly()) return;
  const std::optional<EditorReadingTarget>& target = store.interface().editorReadingTarget;
  if (target && target->ref == editor_.ref()) {
    const std::optional<TextRange> passage = editor_.range(target->blockID);
    if (passage && editor_.currentID() != target->blockID) {
      qsizetype end = passage->end();
      // Steps back over the closing newline. A range from 10 to 15 with the newline at 14 puts the
      // caret at 14, not at the start of the next block.
      if (end > passage->location && view->editorText().text({end - 1, 1}) == u"\n") --end;
      editor_.setSelectedRange({end, 0});
      editor_.synchronizeTypingAttributes();
    }
  }
  // `target` refers into the store and is reset here, so it must not be used after this call.
  store.updateInterface([](InterfaceState& ui) {
    ui.editorFocusIntent = EditorFocusIntent::editing;
    ui.editorReadingTarget.reset();
  });
  view->clearPassageCue();
  if (const std::shared_ptr<FocusableEditor> focus = view->focusHandle().lock()) focus->applyEditorFocus();
  view->scrollRangeToVisible(editor_.selectedRange());
}

} // namespace velmora
