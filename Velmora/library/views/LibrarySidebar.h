#pragma once
// The sidebar's column, top to bottom: a 52 px clear strip; the entries
// "New thought", "Search", "Tasks", "Library" and "History"; the sections
// "Pinned", "Workspaces" and "Thoughts" in a scroll area (each left out
// while empty, folded by its header, remembered across runs); and the
// footer with "Trash" and "Settings" (other parts may add their own rows
// above those, see addFooterWidget()).
//
// Every row is a quiet control button, 32 px high (44 with a context
// line): symbol, title, the context label under it, a shortcut text at the
// trailing end (display only: the main menu owns the keys). A row is
// highlighted while its page shows and the settings do not cover it; a
// workspace or thought row while it is what the window shows. Workspace and
// thought rows have context menus; the items that change the library are
// disabled while it is read-only (pinning is not).
//
// It keeps no state of its own: after each store signal it works out its
// sections again and rebuilds the rows only when they changed. Folding a
// section turns its chevron and fades its rows (at once with reduced
// motion); with increased contrast a hairline runs down the trailing edge.
// While the sidebar shows, the updater's button sits atop the footer when
// an update is offered.

#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/library/views/SidebarContent.h"
#include "Velmora/library/views/SidebarFolding.h"
#include "Velmora/store/DelayedCalls.h"

#include "core/model/ContentRef.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace velmora {

class AppStore;
class AppUpdateButton;
class AppUpdates;
class ControlButton;

struct SidebarActions {
  std::function<void()> newThought;
  std::function<void()> openTrash;
  std::function<void()> openSettings;
  std::function<void()> search;
  std::function<void()> browseTasks;
  std::function<void()> browseLibrary;
  std::function<void()> browseHistory;
  std::function<void(const QString& workspaceID)> openWorkspace;
  std::function<void(const QString& thoughtID)> openThought;
  std::function<void(const QString& thoughtID)> renameThought;
  std::function<void(const ContentRef&)> explore;
  std::function<void(const ContentRef&)> startWorkspace;
  std::function<void(const ContentRef&)> trashWriting;
  std::function<void(const QString& workspaceID)> trashWorkspace;
};

class LibrarySidebar final : public QWidget {
  Q_OBJECT
public:
  LibrarySidebar(AppStore& store, Appearance appearance, QWidget* parent = nullptr);

  void setActions(SidebarActions actions) { actions_ = std::move(actions); }
  // Adds a widget to the footer, above "Trash".
  void addFooterWidget(QWidget* widget);
  // The updater whose button heads the footer; none takes it away.
  void setUpdates(AppUpdates* updates);
  AppUpdateButton* updateButton() const { return updateButton_; }
  // The desktop's increased contrast and reduced motion.
  void setIncreasedContrast(bool on);
  bool increasedContrast() const { return increasedContrast_; }
  void setReduceMotion(bool on) { reduceMotion_ = on; }
  // The fold motion under way, or null (finished, or none since the rows
  // were built again).
  SidebarFoldMotion* foldMotion() const;

  ControlButton* newThoughtRow() const { return newThought_; }
  ControlButton* searchRow() const { return search_; }
  ControlButton* tasksRow() const { return tasks_; }
  ControlButton* libraryRow() const { return library_; }
  ControlButton* historyRow() const { return history_; }
  ControlButton* trashRow() const { return trash_; }
  ControlButton* settingsRow() const { return settings_; }
  // The sections as shown now.
  const std::vector<SidebarSectionContent>& sections() const { return shown_; }
  // The header of a shown section and the row of a shown item, or null.
  ControlButton* sectionHeader(const QString& sectionID) const;
  ControlButton* itemRow(const QString& sectionID, const QString& itemID) const;
  // The context menu's items for a row (title and enabled), as it would open.
  std::vector<std::pair<QString, bool>> menuItems(const SidebarItem& item) const;

  // Works the sections out again from the store (after each signal).
  void follow();

protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // What a header's click started: the section and, when it folds, a
  // picture of its rows as they were.
  struct PendingFold {
    QString sectionID;
    QPixmap rows;
  };
  void toggleSection(const QString& sectionID);
  void placeEdge();
  ControlButton* makeRow(const QString& symbol, const QString& title, const std::optional<QString>& shortcut,
                         const std::optional<QString>& context, QWidget* parent);
  void rebuildSections();
  void showMenu(const SidebarItem& item, const QPoint& at);
  // Says in the window's log where each shown row is, once the layout has
  // placed them (only when that log is on).
  void sayRowPlacesSoon();
  void sayRowPlaces(int tries);
  // Rows also move without the sidebar resizing or scrolling: a section
  // growing or folding, the scroll bar coming or going. Watched only while
  // the log is on.
  void watchPlaceOf(QWidget& widget);

  AppStore& store_;
  Appearance appearance_;
  SidebarActions actions_;
  SidebarContent content_;
  std::vector<SidebarSectionContent> shown_;
  ControlButton* newThought_ = nullptr;
  ControlButton* search_ = nullptr;
  ControlButton* tasks_ = nullptr;
  ControlButton* library_ = nullptr;
  ControlButton* history_ = nullptr;
  ControlButton* trash_ = nullptr;
  ControlButton* settings_ = nullptr;
  QWidget* sectionsBox_ = nullptr;
  QVBoxLayout* sectionsColumn_ = nullptr;
  QVBoxLayout* footer_ = nullptr;
  std::map<QString, ControlButton*> headers_;
  std::map<QString, QWidget*> rowBoxes_;
  std::optional<PendingFold> pendingFold_;
  QPointer<SidebarFoldMotion> foldMotion_;
  AppUpdateButton* updateButton_ = nullptr;
  QWidget* edge_ = nullptr;
  bool increasedContrast_ = false;
  bool reduceMotion_ = false;
  bool rowPlacesDue_ = false;
  std::unique_ptr<DelayedCall> rowPlacesRetry_;
  std::map<std::pair<QString, QString>, ControlButton*> rows_;
  struct SaidRow {
    QPoint centre;
    QString title;
    friend bool operator==(const SaidRow&, const SaidRow&) = default;
  };
  std::map<QString, SaidRow> saidRowPlaces_;
};

} // namespace velmora
