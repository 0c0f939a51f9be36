#pragma once
// The whole content of the main window once the library is open: the
// sidebar slot (256 px, collapsed to 0 while hidden) beside the page column
// (the window toolbar, then the page derived by choosePage()), and over it
// the notice banner at the bottom centre. It keeps no state of its own:
// every store signal re-derives what it shows.

#include "Velmora/shell/Appearance.h"
#include "Velmora/shell/PageChoice.h"

#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QLabel;
class QStackedWidget;

namespace velmora {

class AppStore;
class ControlButton;
class NoticeBanner;
class WindowToolbar;
class WorkingSurface;

class RootView final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kSidebarWidth = 256;

  RootView(AppStore& store, AppearanceSettings appearance, QWidget* parent = nullptr);

  // What "Start writing" does (creating a thought belongs to the content
  // operations); the button is disabled while the library is read-only.
  void setStartWriting(std::function<void()> action) { startWriting_ = std::move(action); }

  RootPage currentPage() const { return page_; }
  WindowToolbar* toolbar() const { return toolbar_; }
  NoticeBanner* noticeBanner() const { return notice_; }
  ControlButton* startWritingButton() const { return startButton_; }
  QWidget* sidebarSlot() const { return sidebar_; }

  // Re-derives the page, toolbar, sidebar and notice from the store.
  void refresh();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  QWidget* makeEmptyState();
  QWidget* makePlaceholderPage(RootPage page);
  void placeNotice();

  AppStore& store_;
  AppearanceSettings appearance_;
  std::function<void()> startWriting_;
  RootPage page_ = RootPage::empty;
  QWidget* sidebar_ = nullptr;
  WindowToolbar* toolbar_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  std::map<RootPage, QWidget*> pageWidgets_;
  ControlButton* startButton_ = nullptr;
  NoticeBanner* notice_ = nullptr;
  std::vector<WorkingSurface*> surfaces_;
};

} // namespace velmora
