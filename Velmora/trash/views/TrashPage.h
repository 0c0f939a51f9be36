#pragma once
// The Trash page: a header with the tabs "All", "Writing", "Tasks" and
// "Workspaces" and the filter field, then either the list of removed writing
// and workspaces or, when it is empty, what the page says instead ("Nothing
// in Trash", "Nothing here" or "No matching items", with "Show all items"
// where a tab or filter hides something). Its state and actions live in a
// TrashSession; the page only shows them. It starts on "All" with an empty
// filter and gathers its rows only while it is on screen; until its first
// rows come the body stays blank.

#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/store/DestinationContexts.h"

#include <QWidget>

#include <memory>

class QLabel;
class QListView;
class QMenu;
class QStackedWidget;

namespace velmora {

class AppStore;
class ControlButton;
class PageFilterField;
class PageTabs;
class RemovalAlertPresenter;
class TrashListModel;
class TrashRowDelegate;
class TrashSession;

class TrashPage final : public QWidget {
  Q_OBJECT
public:
  TrashPage(AppStore& store, RemovalAlertPresenter& presenter, Appearance appearance, QWidget* parent = nullptr);
  TrashPage(AppStore& store, RemovalAlertPresenter& presenter, Appearance appearance, ContextDateStyle dates,
            QWidget* parent = nullptr);
  ~TrashPage() override;

  TrashSession& session() const { return *session_; }
  PageTabs* tabs() const { return tabs_; }
  PageFilterField* filterField() const { return filter_; }
  QListView* list() const { return list_; }
  TrashListModel* model() const { return model_; }
  TrashRowDelegate* rowDelegate() const { return delegate_; }
  QLabel* emptyHeading() const { return emptyHeading_; }
  QLabel* emptySentence() const { return emptySentence_; }
  ControlButton* showAllButton() const { return showAll_; }
  bool showsList() const;
  // Blank: the first rows are still being gathered.
  bool awaitsRows() const;

  // The "More actions" menu of a row, not yet shown: its one action,
  // "Delete permanently…", asks and deletes. Owned by the page.
  QMenu* moreActionsMenu(const QString& itemID);

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  QWidget* makeEmptyState(Appearance appearance);
  void refresh();

  std::unique_ptr<TrashSession> session_;
  PageTabs* tabs_ = nullptr;
  PageFilterField* filter_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QWidget* awaiting_ = nullptr;
  QWidget* empty_ = nullptr;
  QLabel* emptyHeading_ = nullptr;
  QLabel* emptySentence_ = nullptr;
  ControlButton* showAll_ = nullptr;
  QListView* list_ = nullptr;
  TrashListModel* model_ = nullptr;
  TrashRowDelegate* delegate_ = nullptr;
};

} // namespace velmora
