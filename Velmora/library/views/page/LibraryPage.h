#pragma once
// The Library page: the Thoughts and Workspaces tabs and the filter field
// over the list of the library's thoughts (newest first) or saved workspaces
// (by title), filtered as the user types; or, when nothing is listed, the
// failure with "Try again", the loading indicator or the empty state.
//
// All state that outlives the page is the session's; loading and choosing
// are LibraryBrowsing's. The list is a model view: rows are drawn, not made
// of widgets. Up, Down and Return in the filter move the highlight and open
// the highlighted row; Escape clears a non-empty filter. The row the list is
// scrolled to is kept in the session and put back when the page is shown
// again or a place is restored. GUI thread only.

#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/library/LibraryBrowsing.h"
#include "Velmora/library/views/page/LibraryRowMenu.h"

#include <QWidget>

#include <optional>

class QLabel;
class QListView;
class QProgressBar;
class QStackedWidget;

namespace velmora {

class AppStore;
class ControlButton;
class LibraryRowModel;
class LibrarySession;
class LocalSearch;
class PageFilterField;
class PageTabs;

class LibraryPage final : public QWidget {
  Q_OBJECT
public:
  LibraryPage(AppStore& store, LibrarySession& session, LocalSearch& index, Appearance appearance,
              QWidget* parent = nullptr);
  ~LibraryPage() override;

  void setActions(LibraryPageActions actions);

  LibraryBrowsing& browsing() { return *browsing_; }
  PageFilterField* filterField() const { return filter_; }
  QListView* list() const { return list_; }
  LibraryRowModel* model() const { return model_; }
  // "Thoughts" and "Workspaces", named "page-tab-" and the title.
  PageTabs* categoryTabs() const { return tabs_; }
  ControlButton* retryButton() const { return retry_; }
  ControlButton* newThoughtButton() const { return newThought_; }
  QLabel* statusTitle() const { return emptyTitle_; }
  QLabel* statusMessage() const { return emptyMessage_; }
  QLabel* errorLabel() const { return error_; }
  QProgressBar* loadingIndicator() const { return loadingIndicator_; }
  // The list when rows are listed; the status area otherwise.
  bool showingList() const;

  // The context menu of a row, as a right click opens it.
  QMenu* menuFor(int row);

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  void refresh();
  void followStore();
  void rememberScroll();
  void restoreScroll();
  void scrollToRow(const QString& id);

  AppStore& store_;
  LibrarySession& session_;
  Appearance appearance_;
  LibraryBrowsing* browsing_ = nullptr;
  LibraryPageActions actions_;

  PageTabs* tabs_ = nullptr;
  PageFilterField* filter_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QListView* list_ = nullptr;
  QWidget* listHolder_ = nullptr;
  LibraryRowModel* model_ = nullptr;
  QWidget* status_ = nullptr;
  QLabel* error_ = nullptr;
  ControlButton* retry_ = nullptr;
  QProgressBar* loadingIndicator_ = nullptr;
  QLabel* emptyTitle_ = nullptr;
  QLabel* emptyMessage_ = nullptr;
  ControlButton* newThought_ = nullptr;

  // The request the shown list was built for: clicks and Return carry it.
  std::optional<LibraryRequest> listRequest_;
  // The session's rows version the list shows.
  int shownVersion_ = -1;
  bool restoringScroll_ = false;
};

} // namespace velmora
