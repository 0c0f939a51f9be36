#pragma once
// Planning from the editor: its plan button and task-date buttons open the
// planner pop-up for their to-do (an available to-do in a writable library,
// else nothing). A second planner replaces the first without the first one's
// closing touching the new one. When the planner closes, the caret goes back
// to the text if the editor had it and the focus has not moved elsewhere
// meanwhile, and the task controls are laid out again.

#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/controls/look/EditorControlButton.h"
#ifndef Q_MOC_RUN
#include "Velmora/editor/controls/TaskControls.h"
#endif
#include "Velmora/tasks/planner/TaskPlannerPopover.h"

#include <QObject>
#include <QPointer>

#include <cstdint>

namespace velmora {

class AppStore;
class EditorControls;

class EditorTaskPlanner final : public QObject, public TaskPlannerPresenter {
  Q_OBJECT
public:
  EditorTaskPlanner(AppStore& store, EditorControls& controls, Appearance appearance, QObject* parent = nullptr);
  ~EditorTaskPlanner() override;

  bool showPlanner(const QString& blockID, QWidget* anchor) override;
  void closePlanner() override;

  TaskPlannerPopover* popover() const { return popover_; }

private:
  void closed(std::uint64_t session, bool focusWasInside);

  AppStore& store_;
  EditorControls& controls_;
  Appearance appearance_;
  QPointer<TaskPlannerPopover> popover_;
  QPointer<QWidget> anchor_;
  std::uint64_t session_ = 0;
  bool wasEditing_ = false;
};

} // namespace velmora
