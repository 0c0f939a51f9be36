/*
 * Runs the registered hooks stage by stage, all with one pass value built from the view, its
 * editor and the geometry at that moment. schedule() folds repeated requests into one run from the
 * event loop.
 */
#include "Velmora/editor-controls/OverlayRefresh.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"

#include <QTimer>

namespace velmora {

OverlayRefresh::OverlayRefresh(BlockTextView& view) : QObject(&view), view_(&view), guards_(view) {}

void OverlayRefresh::addHook(OverlayStage stage, Hook hook) {
  hooks_[static_cast<std::size_t>(stage)].push_back(std::move(hook));
}

void OverlayRefresh::schedule() {
  if (scheduled_) return;
  scheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the run, so a hook that calls schedule() queues another run instead of being
    // ignored.
    scheduled_ = false;
    run();
  });
}

void OverlayRefresh::run() {
  if (!view_) return;
  if (running_) {
    schedule();
    return;
  }
  running_ = true;
  BlockTextView& view = *view_;
  BlockEditorCoordinator* editor = view.owner();
  const OverlayGeometry geometry(view);
  std::span<const Block> visible;
  if (editor) visible = editor->projectedBlocks();
  const OverlayPass pass{view, editor, geometry, visible, guards_.canEditBlockControls()};
  for (const std::vector<Hook>& stage : hooks_)
    for (const Hook& hook : stage) hook(pass);
  running_ = false;
}

} // namespace velmora
