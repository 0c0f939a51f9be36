#pragma once
// A live editor, offscreen, whose neighbour is the controls: the page the
// controls' widget tests drive.
#include "tests/Velmora/editor/LiveEditorTestSupport.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/controls/EditorControls.h"
#include "Velmora/editor/controls/OverlayRefresh.h"

#include "core/history/EntryComputation.h"

#include <QImage>

namespace velmora::testing {

// Changes one block as another window would: one step in the library.
inline void commitBlock(AppStore& store, const Block& block) {
  Archive next = store.archive();
  next.collection.blocks.set(block.id, block);
  HistoryEntry entry = historyEntryBetween(store.archive().collection, next.collection, QStringLiteral("Edit"),
                                           std::nullopt, store.clock().now());
  store.transactions().commit(std::move(next), entry);
}

struct ControlsPage {
  explicit ControlsPage(std::vector<Block> blocks, const std::function<void(LiveEditor&)>& beforeOpening = {})
      : live(std::move(blocks)) {
    if (beforeOpening) beforeOpening(live);
    live.editor =
        std::make_unique<BlockEditor>(*live.store, live.thought, BlockEditorOptions{}, live.window.get(), controls);
    controls.attach(live.editor->textView());
    live.view()->setGeometry(0, 0, 900, 700);
    live.window->show();
    drainEvents();
  }
  ~ControlsPage() { live.editor.reset(); }

  BlockTextView& view() const { return *live.view(); }
  QImage grab() const { return live.view()->viewport()->grab().toImage(); }
  // The library changed elsewhere, and the editor heard of it.
  void settle() { live.settle(); }

  EditorControls controls;
  LiveEditor live;
};

} // namespace velmora::testing
