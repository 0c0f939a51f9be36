#pragma once
// What a table control saw when it was placed, a menu opened or a column
// drag began, and whether the editor still shows exactly that: an edit
// prepared then applies only while the snapshot is current.
//
// capture() refuses (none) unless the editor is shown, may change blocks
// (editable, no marked text, a writable store, current content), does not
// edit a task, and shows a table with the id. The snapshot is the editor,
// its coordinator and store, the shown reference and blocks, and the owning
// thought's id and block order in the library.
//
// isCurrent() holds while the same coordinator of the same shown editor,
// over the same store, may still change blocks, shows the same reference and
// exactly the same blocks, and the owning thought (if any) still has the
// same block order — so any re-render, another writing, marked text, a
// read-only library, task editing or a move of blocks elsewhere in the
// library makes it stale. action() wraps a callback that runs only while
// the snapshot is current, checked at each call. Holds nothing alive.
// GUI thread only.

#include "Velmora/editor/BlockTextView.h"

#include "core/model/Block.h"
#include "core/model/ContentRef.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace velmora {

class AppStore;
class BlockEditorCoordinator;
class BlockTextView;

class TableControlScope {
public:
  static std::optional<TableControlScope> capture(BlockTextView& editor, const QString& tableID);

  bool isCurrent() const;
  std::function<void()> action(std::function<void()> body) const;

  const QString& tableID() const { return tableID_; }
  // The table block as captured.
  const Block& table() const;
  BlockTextView* editor() const { return editor_; }

private:
  TableControlScope() = default;

  QPointer<BlockTextView> editor_;
  // Compared by identity only, never followed unless the editor still
  // holds the same one.
  const BlockEditorCoordinator* owner_ = nullptr;
  QPointer<AppStore> store_;
  QString tableID_;
  ContentRef ref_;
  std::vector<Block> blocks_;
  std::optional<QString> sourceID_;
  std::optional<std::vector<QString>> sourceOrder_;
};

} // namespace velmora
