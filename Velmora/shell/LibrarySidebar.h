#pragma once
// The sidebar's column: the entries whose pages exist so far — "New thought"
// at the top, "Trash" and "Settings" at the bottom — each a sidebar row (a
// quiet control button, 32 px high, symbol then title) highlighted while its
// page shows. The search, tasks, library and history entries and the
// workspace and thought sections come with their pages.

#include "Velmora/control-look/ControlPalette.h"

#include <QWidget>

#include <functional>

namespace velmora {

class AppStore;
class ControlButton;

struct SidebarActions {
  std::function<void()> newThought;
  std::function<void()> openTrash;
  std::function<void()> openSettings;
};

class LibrarySidebar final : public QWidget {
  Q_OBJECT
public:
  LibrarySidebar(AppStore& store, Appearance appearance, QWidget* parent = nullptr);

  void setActions(SidebarActions actions) { actions_ = std::move(actions); }
  // Another part's row (the sync status), placed just above Trash.
  void addStatusRow(QWidget* row);

  ControlButton* newThoughtRow() const { return newThought_; }
  ControlButton* trashRow() const { return trash_; }
  ControlButton* settingsRow() const { return settings_; }

private:
  ControlButton* makeRow(int symbol, const QString& title, Appearance appearance);
  // Highlights and enabling from the store's pages and read-only state.
  void follow();

  AppStore& store_;
  SidebarActions actions_;
  ControlButton* newThought_ = nullptr;
  ControlButton* trash_ = nullptr;
  ControlButton* settings_ = nullptr;
};

} // namespace velmora
