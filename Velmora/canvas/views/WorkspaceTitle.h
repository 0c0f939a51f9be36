#pragma once
// The open workspace's title in the window's toolbar: a button that opens
// the workspace's menu (a new workspace from its centre, its tasks, rename,
// the Trash), and while renaming a field in its place. Return or leaving
// the field keeps the typed title when it changed; Escape, or the library
// becoming read-only, keeps the old one. After Return or Escape the
// keyboard goes to the canvas, not on along the toolbar to the pin button.

#include "Velmora/controls/look/ControlPalette.h"
#include "core/model/ContentRef.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QMenu;

namespace velmora {

class AppStore;
class ControlButton;

struct WorkspaceTitleActions {
  // A new exploring workspace from the open one's centre.
  std::function<void(const ContentRef& centre)> startWorkspace;
  // Asks, then moves the workspace to the Trash.
  std::function<void(const QString& workspaceID)> trashWorkspace;
  // Gives the keyboard to the workspace's canvas, when a rename that had it
  // ends.
  std::function<void()> focusCanvas;
};

class WorkspaceTitle final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kMaximumWidth = 360;

  WorkspaceTitle(AppStore& store, QWidget* parent = nullptr);

  void setActions(WorkspaceTitleActions actions) { actions_ = std::move(actions); }
  void setAppearance(Appearance appearance);
  // Follows the open workspace: its title, and the end of a rename when it
  // left or the library became read-only.
  void refresh();

  // The title area's width for a title: measured at 16 px medium, plus 32,
  // within 32 and 360.
  static int titleWidth(const QString& title);

  // Read by tests.
  ControlButton* button() const { return button_; }
  QLineEdit* field() const { return field_; }
  bool renaming() const { return renamingID_.has_value(); }
  // The menu as it would open now (the caller owns it).
  QMenu* makeMenu(QWidget* parent);
  void beginRename();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void finishRename();
  void cancelRename();
  // Takes the field away, the keyboard to the canvas when the field had it.
  void hideField();

  AppStore& store_;
  WorkspaceTitleActions actions_;
  ControlButton* button_ = nullptr;
  QLineEdit* field_ = nullptr;
  std::optional<QString> renamingID_;
  QString originalTitle_;
};

} // namespace velmora
