#pragma once
// The history page: a header (the overview's search, scope menu and date
// controls, or the open day's controls) over one of: the failure with "Try
// again", the rail of days (overview) or the whole day, or "Loading
// history" until the first load applies. It keeps only focus and pop-up
// state; everything else is the session's, so the page can be made again at
// any time and shows what it showed.
//
// It loads when it is on screen and its request (the session's refresh
// token, the shown query and scope, and the time zone) changed, or when the
// groups are not loaded and no load is on its way. Midnight reloads; a new
// time zone re-anchors and reloads. Escape closes the date picker, else
// leaves an open day (Back).

#include "Velmora/controls/look/ControlPalette.h"

#include <QPointer>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "Velmora/activity/ActivitySession.h"
#include "Velmora/activity/HistoryRailDays.h"
#include "core/dates/MonthGrid.h"
#endif

#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QStackedWidget;

namespace velmora {

class AppStore;
class ClockWatcher;
class ControlButton;
class HistoryButton;
class HistoryDatePicker;
class HistoryFullDay;
class HistoryOverviewHeader;
class HistoryRail;
class PageFilterField;

class HistoryBrowser final : public QWidget {
  Q_OBJECT
public:
  HistoryBrowser(AppStore& store, ActivitySession& session, Appearance appearance, QWidget* parent = nullptr);
  ~HistoryBrowser() override;

  // The request key of the current view.
  QString request() const;
  // The slots of the rail as the session stands.
  std::vector<HistoryRailSlot> slots();

  PageFilterField* searchField() const { return search_; }
  HistoryOverviewHeader* overviewHeader() const { return overview_; }
  ControlButton* scopeButton() const { return scope_; }
  QMenu* scopeMenu() const { return scopeMenu_; }
  HistoryButton* refreshButton() const { return refresh_; }
  HistoryButton* todayButton() const { return today_; }
  HistoryButton* jumpButton() const { return jump_; }
  HistoryButton* earlierButton() const { return earlier_; }
  HistoryButton* laterButton() const { return later_; }
  HistoryButton* backToDaysButton() const { return backToDays_; }
  HistoryButton* laterDayButton() const { return laterDay_; }
  HistoryRail* rail() const { return rail_; }
  HistoryFullDay* fullDay() const { return fullDay_; }
  QWidget* loadingPage() const { return loading_; }
  QLabel* errorLabel() const { return errorLabel_; }
  HistoryButton* tryAgainButton() const { return tryAgain_; }
  QLabel* dayTitle() const { return dayTitle_; }
  QLabel* filterLine() const { return filterLine_; }
  QStackedWidget* body() const { return body_; }
  // The open date picker, if any.
  HistoryDatePicker* datePicker() const;
  // Opens the date picker on `month`, limited to `range` (none: the whole
  // retained year); a second call closes it.
  void toggleDatePicker(std::optional<AllowedDates> range, Timestamp month);
  // Keeps the open picker under "Jump to date", inside the window.
  void placeDatePicker();
  void closeDatePicker();

  void refresh();

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  QWidget* makeOverviewHeader();
  QWidget* makeDayHeader();
  void refreshHeader();
  void focusSearchWithoutSelection();
  void fitHeader();
  void refreshDateControls();
  void refreshRail();
  void refreshFullDay();
  void maybeLoad();
  void openGroup(const QString& groupID, const std::optional<QString>& taskID);
  QString emptyLabel(Timestamp day);

  AppStore& store_;
  ActivitySession& session_;
  Appearance appearance_;
  std::unique_ptr<ClockWatcher> watcher_;
  QString zone_;
  std::optional<QString> startedKey_;

  QStackedWidget* header_ = nullptr;
  HistoryOverviewHeader* overview_ = nullptr;
  PageFilterField* search_ = nullptr;
  ControlButton* scope_ = nullptr;
  QMenu* scopeMenu_ = nullptr;
  HistoryButton* refresh_ = nullptr;
  HistoryButton* today_ = nullptr;
  HistoryButton* jump_ = nullptr;
  HistoryButton* earlier_ = nullptr;
  HistoryButton* later_ = nullptr;
  HistoryButton* backToDays_ = nullptr;
  HistoryButton* searchHistory_ = nullptr;
  HistoryButton* earlierDay_ = nullptr;
  HistoryButton* laterDay_ = nullptr;
  QLabel* dayTitle_ = nullptr;
  QWidget* filterRow_ = nullptr;
  QLabel* filterLine_ = nullptr;

  QStackedWidget* body_ = nullptr;
  QWidget* errorPage_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  HistoryButton* tryAgain_ = nullptr;
  HistoryRail* rail_ = nullptr;
  HistoryFullDay* fullDay_ = nullptr;
  QWidget* loading_ = nullptr;
  QPointer<HistoryDatePicker> picker_;
  QString shownSearchFocus_;
};

} // namespace velmora
