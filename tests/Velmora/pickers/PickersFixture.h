#pragma once
// A live editor, offscreen, with its controls and pickers as a page makes
// them: what the pickers' widget tests drive.
#include "tests/Velmora/editor/LiveEditorTestSupport.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/controls/EditorControls.h"
#include "Velmora/pickers/views/EditorPickers.h"

#include "core/history/EntryComputation.h"

#include <QMouseEvent>

namespace velmora::testing {

struct PickersPage {
  explicit PickersPage(std::vector<Block> blocks) : live(std::move(blocks)) {
    live.editor =
        std::make_unique<BlockEditor>(*live.store, live.thought, BlockEditorOptions{}, live.window.get(), controls);
    controls.attach(live.editor->textView());
    live.view()->setGeometry(0, 0, 900, 700);
    live.window->show();
    drainEvents();
  }
  ~PickersPage() { live.editor.reset(); }

  BlockTextView& view() const { return *live.view(); }
  void type(const QString& text) {
    keyClicks(live.view(), text);
    drainEvents();
  }
  void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    keyClick(live.view(), key, {}, modifiers);
    drainEvents();
  }

  EditorControls controls;
  EditorPickers pickers{controls};
  LiveEditor live;
};

// Changes one block as another window would: one step in the library.
inline void commitBlock(PickersPage& page, const Block& block) {
  AppStore& store = *page.live.store;
  Archive next = store.archive();
  next.collection.blocks.set(block.id, block);
  HistoryEntry entry = historyEntryBetween(store.archive().collection, next.collection, QStringLiteral("Edit"),
                                           std::nullopt, store.clock().now());
  store.transactions().commit(std::move(next), entry);
}

// A press and release of the left button at a point of `widget`.
inline void clickAt(QWidget* widget, QPoint point) {
  const QPointF local(point);
  const QPointF global(widget->mapToGlobal(point));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
  drainEvents();
}

} // namespace velmora::testing
