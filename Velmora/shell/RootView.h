#pragma once
// The whole content of the main window once the library is open: the
// sidebar slot (256 px, collapsed to 0 while hidden) beside the page column
// (the window toolbar, the storage problem banner while there is one, then
// the page derived by choosePage()), and over it two transient layers: the
// search layer while the palette is open, and the notice banner at the
// bottom centre while there is a notice and no palette. It keeps no state of
// its own: every store signal re-derives what it shows.

#include "Velmora/canvas/views/WorkspaceCanvas.h"
#include "Velmora/library/views/LibrarySidebar.h"
#include "Velmora/shell/Appearance.h"
#include "Velmora/shell/NoticeActions.h"
#include "Velmora/shell/PageChoice.h"
#include "Velmora/shell/ScreenSessions.h"

#ifndef Q_MOC_RUN
#include "Velmora/store/StoreValues.h"
#endif

#include "core/model/ContentRef.h"
#include <QPointer>

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QStackedWidget;
class QVBoxLayout;
class QVariantAnimation;

namespace velmora {

class AppStore;
class ControlButton;
class FocusedThought;
class HistoryBrowser;
class NoticeBanner;
class RemovalAlertPresenter;
class CodeSyntaxHighlighter;
class WritingEquationRenderer;
class DelayedCalls;
class SearchLayer;
class SettingsView;
class StorageRecoveryBanner;
class StorageRecoveryController;
class TrashPage;
class WindowToolbar;
class WorkingSurface;

class RootView final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kSidebarWidth = 256;
  static constexpr int kSidebarMilliseconds = 260;

  // `sessions`: what the history page, the toolbar and the canvas show (a
  // page whose session is missing shows its placeholder).
  RootView(AppStore& store, AppearanceSettings appearance, ScreenSessions sessions = {}, QWidget* parent = nullptr);
  ~RootView() override;

  // What "Start writing" does; the button is disabled while the library is
  // read-only.
  void setStartWriting(std::function<void()> action) { startWriting_ = std::move(action); }
  // What the notice's "Open" does with a restored workspace's id.
  void setOpenWorkspace(OpenRestoredWorkspace open);
  // The store's recovery controller and the way into the settings, for the
  // storage recovery banner (without them it retries with its own).
  void setStorageRecovery(StorageRecoveryController* recovery, std::function<void(SettingsPage)> openSettings);
  // Makes the settings screen each time the settings show; without it they
  // show a placeholder.
  void setSettingsView(std::function<SettingsView*(QWidget* parent)> make);
  // Makes the tasks screen each time the tasks page shows (it goes when
  // another page does); without it the page is a placeholder.
  void setTasksView(std::function<QWidget*(QWidget* parent)> make);
  // The tasks screen while it shows, else null.
  QWidget* tasksView() const { return tasksView_.data(); }
  // What the sidebar's entries do.
  void setSidebarActions(SidebarActions actions);
  LibrarySidebar* librarySidebar() const { return librarySidebar_; }
  // What the focused page's source link does: opens a block in its thought.
  void setOpenPassage(std::function<void(const QString& blockID, const ContentRef& writing)> open);
  // Opens an outline heading at the top of the editor.
  void setJumpToHeading(std::function<void(const QString& blockID, const ContentRef& writing)> jump);
  // Makes the Library page's view, shown on its working surface in place of
  // the page's name; it is made the first time the page shows.
  void setLibraryPage(std::function<QWidget*(QWidget* parent)> make);
  // An exploring workspace around writing (the block palette's "Explore
  // connections").
  void setExplore(std::function<void(const ContentRef&)> explore);
  // What colours code blocks in the focused page's editor, and the timers it
  // waits with; both must outlive the view.
  void setCodeHighlighting(CodeSyntaxHighlighter* highlighter, DelayedCalls* delays);
  // What typesets the focused page's equations; must outlive the view.
  void setEquations(WritingEquationRenderer* equations);
  // What the workspace canvas asks of the window.
  void setCanvasActions(CanvasActions actions);

  RootPage currentPage() const { return page_; }
  WindowToolbar* toolbar() const { return toolbar_; }
  NoticeBanner* noticeBanner() const { return notice_; }
  SearchLayer* searchLayer() const { return search_; }
  // Puts the search palette into the search layer (setContent) the first
  // time the layer opens.
  void setSearchContent(std::function<void()> make);
  // The recovery banner while there is a storage error, else null.
  StorageRecoveryBanner* storageBanner() const;
  // The settings screen while it shows, else null.
  SettingsView* settingsView() const;
  ControlButton* startWritingButton() const { return startButton_; }
  QWidget* sidebarSlot() const { return sidebar_; }
  QWidget* mainRow() const { return mainRow_; }
  // Made the first time the Trash is shown (it gathers every trashed item).
  TrashPage* trashPage() const { return trashPage_; }
  // The history page, made the first time the history shows (none when the
  // store's history session is not the application's).
  HistoryBrowser* historyBrowser() const { return historyBrowser_; }
  // The focused-thought page while it shows.
  FocusedThought* focusedThought() const { return focused_; }
  // The open workspace's canvas while it shows.
  WorkspaceCanvas* workspaceCanvas() const { return canvas_; }

  // Re-derives the page, toolbar, sidebar and layers from the store.
  void refresh();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  QWidget* makeEmptyState();
  QWidget* makePlaceholderPage(RootPage page);
  QWidget* makeTrashPage();
  void ensureTrashPage();
  QWidget* makeHistoryPage();
  void ensureHistoryBrowser();
  void ensureLibraryPage();
  void placeNotice();
  void showSidebar(bool shown);
  void refreshStorageBanner();
  void refreshSettingsView();
  void refreshTasksView();
  // Builds, updates or takes down the focused-thought page.
  void showFocusedThought();
  // Builds the canvas of the open workspace, replaces it when another
  // workspace opens, and takes it down when another page shows; whether it
  // made a canvas.
  bool showWorkspaceCanvas();
  // Says in the window's log what it shows, when that changed.
  void sayWhatShows();

  AppStore& store_;
  AppearanceSettings appearance_;
  ScreenSessions sessions_;
  CodeSyntaxHighlighter* highlighter_ = nullptr;
  WritingEquationRenderer* equations_ = nullptr;
  DelayedCalls* delays_ = nullptr;
  // The confirmations the pages ask for.
  std::unique_ptr<RemovalAlertPresenter> removalPresenter_;
  std::function<void()> startWriting_;
  RootPage page_ = RootPage::empty;
  QWidget* mainRow_ = nullptr;
  QWidget* sidebar_ = nullptr;
  QVariantAnimation* sidebarMotion_ = nullptr;
  bool sidebarShown_ = true;
  WindowToolbar* toolbar_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QPointer<StorageRecoveryBanner> storageBanner_;
  QPointer<StorageRecoveryController> recovery_;
  std::unique_ptr<StorageRecoveryController> ownRecovery_;
  std::function<void(SettingsPage)> openSettings_;
  std::function<SettingsView*(QWidget*)> makeSettings_;
  QPointer<SettingsView> settingsView_;
  std::function<QWidget*(QWidget*)> makeTasks_;
  QPointer<QWidget> tasksView_;
  QWidget* tasksPlaceholder_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  std::map<RootPage, QWidget*> pageWidgets_;
  ControlButton* startButton_ = nullptr;
  SearchLayer* search_ = nullptr;
  NoticeBanner* notice_ = nullptr;
  LibrarySidebar* librarySidebar_ = nullptr;
  TrashPage* trashPage_ = nullptr;
  HistoryBrowser* historyBrowser_ = nullptr;
  std::function<QWidget*(QWidget*)> makeLibraryPage_;
  std::function<void()> makeSearchContent_;
  QWidget* libraryPage_ = nullptr;
  std::vector<WorkingSurface*> surfaces_;
  FocusedThought* focused_ = nullptr;
  // While a thought's page is being made: its editor may change what the
  // window shows (a notice) and so refresh the view, which must not make a
  // second page meanwhile.
  bool makingFocused_ = false;
  WorkspaceCanvas* canvas_ = nullptr;
  CanvasActions canvasActions_;
  std::function<void(const QString&, const ContentRef&)> openPassage_;
  std::function<void(const ContentRef&)> explore_;
  std::function<void(const QString&, const ContentRef&)> jumpToHeading_;
  QString saidShows_;
  std::optional<QString> saidNotice_;
};

} // namespace velmora
