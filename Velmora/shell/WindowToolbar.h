#pragma once
// The row the user reads as the window's toolbar, drawn at the top of the
// page column: the back and forward buttons (only while some place in the
// back/forward history can still be reached), then the title area chosen by
// chooseToolbarTitle() — a page title (with the tasks screen's "New task"),
// the workspace's own toolbar, or the content row of the thought shown.
// While the sidebar is hidden and an updater exists, the compact update
// button ends the row. 52 px high; the row starts 24 px in while the sidebar
// shows and 144 px in while it is hidden. The sidebar button is made and kept up to date here,
// but its owner places it at a fixed spot at the window's start (it must not
// move with the sidebar).

#include "Velmora/controls/look/ElidedLabel.h"
#include "Velmora/shell/PageChoice.h"
#include "core/model/ContentRef.h"

#include <QWidget>

#include <functional>
#include <map>

class QLabel;
class QHBoxLayout;

namespace velmora {

class AppStore;
class AppUpdateButton;
class AppUpdates;
class ControlButton;
class EditorControlButton;
class NavigationHistory;
class ThoughtNavigationControls;
class WorkspaceDiscovery;
class WorkspaceSuggestionsControl;
class WorkspaceTitle;

// What the toolbar's buttons do beyond the store's own setters.
struct ToolbarActions {
  // Back (false) or forward (true) through the history.
  std::function<void(bool forward)> traverse;
  // Makes the workspace with this id the active one.
  std::function<void(const QString& workspaceID)> openWorkspace;
  // The tasks screen's "New task".
  std::function<void()> newTask;
  // The workspace's "Add to workspace" (the content picker, shown under the
  // button) and "New thought in workspace" (opened in the editor).
  std::function<void(QWidget* anchor, Appearance appearance)> addContent;
  // Whether the content picker "Add to workspace" opened shows: the button
  // looks selected meanwhile.
  std::function<bool()> addContentShown;
  std::function<void()> newThought;
  // The workspace menu's new workspace from the centre and its Trash.
  std::function<void(const ContentRef& centre)> startWorkspace;
  std::function<void(const QString& workspaceID)> trashWorkspace;
  // The keyboard to the open workspace's canvas.
  std::function<void()> focusCanvas;
  // The open thought's "Explore connections" and the places that refer to
  // it (the referring block revealed, not aligned to the top).
  std::function<void(const ContentRef&)> explore;
  std::function<void(const QString& blockID, const ContentRef& writing)> openReference;
};

class WindowToolbar final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kHeight = 52;

  // `discovery`: the store's related-writing discovery, whose suggestions the
  // toolbar offers on a canvas (none without the model service).
  WindowToolbar(AppStore& store, WorkspaceDiscovery* discovery, QWidget* parent = nullptr);

  // The back/forward history the navigation buttons read; none hides them.
  void setNavigation(const NavigationHistory* history) { navigation_ = history; }
  void setActions(ToolbarActions actions);
  void setAppearance(Appearance appearance);
  // The updater whose compact button ends the row while the sidebar is hidden.
  void setUpdates(AppUpdates* updates);

  void refresh();

  // Read by tests.
  EditorControlButton* sidebarButton() const { return sidebarButton_; }
  ElidedLabel* pageTitle() const { return title_; }
  ControlButton* newTaskButton() const { return newTask_; }
  QWidget* navigationGroup() const { return navigationGroup_; }
  ControlButton* backButton() const { return back_; }
  ControlButton* forwardButton() const { return forward_; }
  ControlButton* returnButton() const { return return_; }
  QLabel* connectionsLabel() const { return connections_; }
  ElidedLabel* contentTitle() const { return contentTitle_; }
  // The open thought's title; a click renames the thought.
  ControlButton* thoughtTitleButton() const { return thoughtTitle_; }
  // Null without an updater; hidden while the sidebar shows.
  AppUpdateButton* updateButton() const { return updateButton_; }
  ControlButton* addContentButton() const { return addContent_; }
  // The count of related suggestions waiting for the open canvas.
  WorkspaceSuggestionsControl* suggestionsControl() const { return suggestions_; }
  ControlButton* newThoughtButton() const { return newThought_; }
  ElidedLabel* workspaceSummary() const { return workspaceSummary_; }
  WorkspaceTitle* workspaceTitle() const { return workspaceTitle_; }
  ControlButton* saveWorkspaceButton() const { return saveWorkspace_; }
  ControlButton* pinWorkspaceButton() const { return pinWorkspace_; }
  ThoughtNavigationControls* thoughtControls() const { return thoughtControls_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // The row's parts, left to right.
  void buildNavigation();
  void buildPageControls();
  void buildContentTitles();
  void buildWorkspaceControls();
  void buildCanvasActions();
  void refreshNavigation();
  void refreshContentRow(TitleArea area);

  AppStore& store_;
  WorkspaceDiscovery* discovery_ = nullptr;
  const NavigationHistory* navigation_ = nullptr;
  ToolbarActions actions_;
  QHBoxLayout* row_ = nullptr;
  EditorControlButton* sidebarButton_ = nullptr;
  QWidget* navigationGroup_ = nullptr;
  ControlButton* back_ = nullptr;
  ControlButton* forward_ = nullptr;
  ElidedLabel* title_ = nullptr;
  ControlButton* newTask_ = nullptr;
  ControlButton* return_ = nullptr;
  ElidedLabel* connections_ = nullptr;
  ElidedLabel* contentTitle_ = nullptr;
  ControlButton* thoughtTitle_ = nullptr;
  // The thought the title button renames.
  QString titledThoughtID_;
  AppUpdateButton* updateButton_ = nullptr;
  WorkspaceSuggestionsControl* suggestions_ = nullptr;
  ControlButton* addContent_ = nullptr;
  ControlButton* newThought_ = nullptr;
  ElidedLabel* workspaceSummary_ = nullptr;
  WorkspaceTitle* workspaceTitle_ = nullptr;
  ControlButton* saveWorkspace_ = nullptr;
  ControlButton* pinWorkspace_ = nullptr;
  ThoughtNavigationControls* thoughtControls_ = nullptr;
  Appearance appearance_ = Appearance::light;
  // The titles' last paints, as the window's log said them.
  QString saidTitle_;
  QString saidThoughtTitle_;
  // The clickable titles' last places said, by object name.
  std::map<QString, QString> saidPlaces_;
};

// "Hide sidebar" or "Show sidebar", and the tool tip with its shortcut.
QString sidebarButtonLabel(bool sidebarShown);
QString sidebarButtonToolTip(bool sidebarShown);

} // namespace velmora
