#pragma once
// The settings screen: a page of the main window shown while the store's
// showSettings holds. Tabs at its top choose among General, Account, AI and
// Library (the store's settingsPage); the chosen page's blocks sit in a
// scrolling column at most 760 wide. Each choice of page builds a new scroll
// area, so a page always opens at its top. Leaving the Library page, or the
// screen, cancels a backup read that is not confirmed yet.
//
// The screen keeps its own small state (the backup folder it read, the AI
// page's unfolded details) only while it exists: the root view makes it when
// the settings show and destroys it when they go.

#include "Velmora/shell/Appearance.h"
#include "Velmora/shell/SettingsServices.h"

#ifndef Q_MOC_RUN
#include "Velmora/store/StoreValues.h"
#endif

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <map>

class QScrollArea;

namespace velmora {

class AiSettingsPage;
class AppStore;
class AppUpdateSettings;
class LibrarySettingsPage;
class NotionImportSheet;
class PageTabs;
class WorkingSurface;

class SettingsView final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kContentWidth = 760;

  SettingsView(AppStore& store, SettingsServices services, AppearanceSettings appearance, QWidget* parent = nullptr);
  ~SettingsView() override;

  void setSidebarVisible(bool visible);

  SettingsPage shownPage() const { return shown_; }
  PageTabs* tabs() const { return tabs_; }
  QScrollArea* scrollArea() const { return scroll_; }
  // The blocks of the shown page.
  QWidget* pageContent() const { return content_; }
  // The page's own parts while it is shown; null otherwise.
  LibrarySettingsPage* libraryPage() const { return library_; }
  AiSettingsPage* aiPage() const { return ai_; }
  AppUpdateSettings* updateSettings() const { return updateSettings_; }
  // The import sheet while the store's showNotionImport holds.
  NotionImportSheet* notionImportSheet() const;

protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  // Says in the window's log where each tab is, once it moved (tests of
  // the real program click them).
  void sayTabPlacesSoon();
  void follow();
  void showPage(SettingsPage page);
  void followNotionImport();

  AppStore& store_;
  SettingsServices services_;
  AppearanceSettings appearance_;
  WorkingSurface* surface_ = nullptr;
  PageTabs* tabs_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
  SettingsPage shown_ = SettingsPage::general;
  // The shown page's parts; reset with each page.
  LibrarySettingsPage* library_ = nullptr;
  AiSettingsPage* ai_ = nullptr;
  AppUpdateSettings* updateSettings_ = nullptr;
  QPointer<QWidget> importSheet_;
  std::map<QString, QPoint> saidTabs_;
  bool tabPlacesDue_ = false;
};

} // namespace velmora
