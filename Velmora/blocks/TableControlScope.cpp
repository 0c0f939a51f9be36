/*
 * Takes a copy of what the editor shows around a table and later compares it with the present
 * state. capture() and isCurrent() share the same test of whether the editor may change, so a
 * snapshot can't start in a state that would already make it stale.
 */
#include "Velmora/blocks/TableControlScope.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/store/AppStore.h"

#include "core/model/Availability.h"

#include <algorithm>

namespace velmora {

namespace {

struct Source {
  std::optional<QString> id;
  std::optional<std::vector<QString>> order;
};

Source owningSource(const AppStore& store, const ContentRef& ref) {
  const Thought* thought = source(store.archive().collection, ref);
  // Without an owning thought both fields stay empty. Two empty answers compare equal, so such a
  // snapshot can stay current, while a thought that appears or vanishes ends it.
  if (!thought) return {};
  return {thought->id, thought->blocks};
}

bool mayChangeTable(const BlockTextView& editor, const BlockEditorCoordinator& owner) {
  return editor.isVisible() && !owner.taskEditing && owner.canEditBlockControls();
}

} // namespace

std::optional<TableControlScope> TableControlScope::capture(BlockTextView& editor, const QString& tableID) {
  BlockEditorCoordinator* owner = editor.owner();
  if (!owner || !mayChangeTable(editor, *owner)) return std::nullopt;
  const std::vector<Block>& blocks = owner->lastBlocks();
  if (std::ranges::none_of(blocks, [&](const Block& b) { return b.id == tableID && b.kind == BlockKind::table; }))
    return std::nullopt;
  TableControlScope scope;
  scope.editor_ = &editor;
  scope.owner_ = owner;
  scope.store_ = &owner->store();
  scope.tableID_ = tableID;
  scope.ref_ = owner->ref();
  scope.blocks_ = blocks;
  Source found = owningSource(owner->store(), scope.ref_);
  scope.sourceID_ = std::move(found.id);
  scope.sourceOrder_ = std::move(found.order);
  return scope;
}

const Block& TableControlScope::table() const {
  // The find can't miss: capture() saw the id in these blocks, and the copy doesn't change. The
  // reference lives as long as this scope.
  return *std::ranges::find(blocks_, tableID_, &Block::id);
}

bool TableControlScope::isCurrent() const {
  BlockTextView* editor = editor_;
  if (!editor || !owner_ || editor->owner() != owner_) return false;
  const BlockEditorCoordinator& owner = *editor->owner();
  if (!store_ || &owner.store() != store_) return false;
  if (!mayChangeTable(*editor, owner)) return false;
  if (!(owner.ref() == ref_) || owner.lastBlocks() != blocks_) return false;
  const Source now = owningSource(owner.store(), owner.ref());
  return now.id == sourceID_ && now.order == sourceOrder_;
}

std::function<void()> TableControlScope::action(std::function<void()> body) const {
  // The callback carries its own copy of the snapshot, so it may outlive the scope it was made
  // from.
  return [scope = *this, body = std::move(body)] {
    if (scope.isCurrent()) body();
  };
}

} // namespace velmora
