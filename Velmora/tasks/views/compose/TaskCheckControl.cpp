/*
 * Dresses the shared control button as a fixed 24 by 28 check box and keeps its mark and tool tip
 * in step with the state it is given.
 */
#include "Velmora/tasks/views/compose/TaskCheckControl.h"

namespace velmora {

TaskCheckControl::TaskCheckControl(Appearance appearance, QWidget* parent) : EditorControlButton(parent) {
  setCheckable(true);
  setDrawsChecklist(true);
  setChecklistSize(17);
  setAppearance(appearance);
  setFixedSize(24, 28);
  setFocusPolicy(Qt::TabFocus);
  setPointer(Qt::PointingHandCursor);
  // Starting through the setter also gives the tool tip its first text.
  setTaskChecked(false);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (action_) action_();
  });
}

void TaskCheckControl::setTitle(const QString& title) {
  setAccessibleName(title);
}

void TaskCheckControl::setTaskChecked(bool checked) {
  setChecked(checked);
  setToolTip(checked ? QStringLiteral("Mark incomplete \u00B7 Ctrl+Return")
                     : QStringLiteral("Mark complete \u00B7 Ctrl+Return"));
  update();
}

} // namespace velmora
