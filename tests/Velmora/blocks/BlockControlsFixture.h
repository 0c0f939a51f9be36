#pragma once
// A live editor, offscreen, with the editor's controls and the embedded
// blocks' controls attached as the focused page attaches them, timed by a
// manual clock.
#include "tests/Velmora/editor/controls/ControlsFixture.h"

#include "Velmora/blocks/EmbeddedBlocks.h"
#include "Velmora/store/DelayedCalls.h"

namespace velmora::testing {

struct BlockControlsPage {
  explicit BlockControlsPage(std::vector<Block> shown, const std::function<void(LiveEditor&)>& beforeOpening = {})
      : page(std::move(shown), beforeOpening), blocks(std::make_unique<EmbeddedBlocks>(*page.live.editor)) {
    blocks->attachControls(page.controls, delays);
    drainEvents();
    page.controls.refresh().run();
  }
  ~BlockControlsPage() {
    page.live.editor.reset();
    blocks.reset();
  }

  BlockTextView& view() const { return page.view(); }
  LiveEditor& live() { return page.live; }
  BlockEditorCoordinator& coordinator() const { return page.live.coordinator(); }
  // Every control placed again now.
  void refresh() {
    drainEvents();
    page.controls.refresh().run();
  }

  ManualDelayedCalls delays;
  ControlsPage page;
  std::unique_ptr<EmbeddedBlocks> blocks;
};

inline Block codeOf(const QString& id, const QString& text, std::optional<QString> language = std::nullopt) {
  Block block = Block::make(id, BlockKind::code, text);
  block.setCodeLanguage(std::move(language));
  return block;
}

inline Block tableOfCells(const QString& id, std::vector<std::vector<QString>> cells,
                          std::optional<SimpleTableStyle> style = std::nullopt) {
  Block table = Block::make(id, BlockKind::table, QString(), {}, false, 0, std::move(cells));
  table.tablePresentation = std::move(style);
  return table;
}

} // namespace velmora::testing
