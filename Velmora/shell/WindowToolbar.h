#pragma once
// The row the user reads as the window's toolbar, drawn at the top of the
// page column: the title area chosen by chooseToolbarTitle() and the tasks
// screen's "New task" button. 52 px high; the title starts 24 px in while
// the sidebar shows and 144 px in while it is hidden. The sidebar button is
// made and kept up to date here, but its owner places it at a fixed spot at
// the window's start (it must not move with the sidebar).

#include "Velmora/shell/PageChoice.h"

#include <QWidget>

class QLabel;
class QToolButton;
class QHBoxLayout;

namespace velmora {

class AppStore;
class ControlButton;

class WindowToolbar final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kHeight = 52;

  explicit WindowToolbar(AppStore& store, QWidget* parent = nullptr);

  void refresh();

  // Read by tests.
  QToolButton* sidebarButton() const { return sidebarButton_; }
  QLabel* pageTitle() const { return title_; }
  ControlButton* newTaskButton() const { return newTask_; }

private:
  AppStore& store_;
  QHBoxLayout* row_ = nullptr;
  QToolButton* sidebarButton_ = nullptr;
  QLabel* title_ = nullptr;
  ControlButton* newTask_ = nullptr;
};

// "Hide sidebar" or "Show sidebar", and the tool tip with its shortcut.
QString sidebarButtonLabel(bool sidebarShown);
QString sidebarButtonToolTip(bool sidebarShown);

} // namespace velmora
