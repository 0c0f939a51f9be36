#pragma once
// The box that completes or reopens one task outside its thought (the
// quick task sheet): the editor's shared control button drawn as a task
// check box 17 points across, the task's text as its accessible name, and
// "Mark complete · Ctrl+Return" or "Mark incomplete · Ctrl+Return" as its
// tool tip. A click runs the latest action given; the box never changes
// its own state, which follows the task through setTaskChecked().

#include "Velmora/controls/look/EditorControlButton.h"

#include <functional>

namespace velmora {

class TaskCheckControl final : public EditorControlButton {
  Q_OBJECT
public:
  explicit TaskCheckControl(Appearance appearance, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  QString title() const { return accessibleName(); }
  void setTaskChecked(bool checked);
  bool taskChecked() const { return isChecked(); }
  // Run on every click (none: nothing).
  void setAction(std::function<void()> action) { action_ = std::move(action); }

  QSize sizeHint() const override { return {24, 28}; }

protected:
  // The state comes from the task, never from the click.
  void nextCheckState() override {}

private:
  std::function<void()> action_;
};

} // namespace velmora
