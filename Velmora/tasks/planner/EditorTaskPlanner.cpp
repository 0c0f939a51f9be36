/*
 * Each opening of the planner takes a new number from session_, and the pop-up's closed signal
 * carries that number back. closed() acts only if the number is still current, so raising it
 * before a close silences the pop-up; showPlanner() and the destructor both do so. closePlanner()
 * leaves the number alone, so its close runs closed() in full.
 */
#include "Velmora/tasks/planner/EditorTaskPlanner.h"

#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/controls/EditorControls.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/TaskOperations.h"
#include "Velmora/tasks/planner/TaskPlannerPopover.h"

#include "core/model/Availability.h"

#include <QApplication>

namespace velmora {

EditorTaskPlanner::EditorTaskPlanner(AppStore& store, EditorControls& controls, Appearance appearance, QObject* parent)
    : QObject(parent), store_(store), controls_(controls), appearance_(appearance) {}

EditorTaskPlanner::~EditorTaskPlanner() {
  // Closing now must not reach controls that are going away too.
  ++session_;
  if (popover_) popover_->close();
}

bool EditorTaskPlanner::showPlanner(const QString& blockID, QWidget* anchor) {
  BlockTextView* view = controls_.view();
  if (!view) return false;
  const std::uint64_t session = ++session_;
  // Read before the old pop-up closes and the new one opens, since either can move the focus. With
  // session 4 open, session_ is already 5 here, so a late report from 4 changes nothing.
  wasEditing_ = view->window() && QApplication::focusWidget() == view;
  anchor_ = anchor;
  if (popover_) popover_->close();
  popover_.clear();

  const Collection& library = store_.archive().collection;
  const Block* block = library.blocks.find(blockID);
  if (!block || block->kind != BlockKind::todo || !isAvailable(library, ContentRef::block(blockID)) ||
      store_.readOnly())
    return false;
  popover_ = TaskPlannerPopover::show(store_, {blockID}, anchor, std::nullopt, storeDates(store_), appearance_);
  if (!popover_) return false;
  connect(popover_, &TaskPlannerPopover::closed, this,
          [this, session](bool focusWasInside) { closed(session, focusWasInside); });
  return true;
}

void EditorTaskPlanner::closePlanner() {
  if (popover_) popover_->close();
}

void EditorTaskPlanner::closed(std::uint64_t session, bool focusWasInside) {
  if (session != session_) return;
  popover_.clear();
  BlockTextView* view = controls_.view();
  if (view && wasEditing_ && view->window()) {
    QWidget* focus = QApplication::focusWidget();
    // No focus at all counts as not having moved elsewhere, as does focus still on the anchor
    // button.
    if (focusWasInside || !focus || focus == view || focus == anchor_) view->setFocus(Qt::PopupFocusReason);
  }
  controls_.tasks().plannerClosed();
}

} // namespace velmora
