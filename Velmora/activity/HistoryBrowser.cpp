/*
 * Builds the history page, a header stack over a body stack, and keeps both in step with the
 * activity session. The controls hand their actions to the session or the store operations; the
 * session's signals lead back to refresh(), which chooses the pages and fills them from the
 * session's snapshot. Each refresh ends in maybeLoad(), which starts the loader when the request
 * differs from the last one started or nothing is loaded yet. The clock watcher exists only
 * between showEvent() and hideEvent(), and the date picker is a single popup that a second request
 * closes.
 */
#include "Velmora/activity/HistoryBrowser.h"

#include "Velmora/activity/ClockWatcher.h"
#include "Velmora/activity/HistoryButton.h"
#include "Velmora/activity/HistoryDatePicker.h"
#include "Velmora/activity/HistoryDayColumn.h"
#include "Velmora/activity/HistoryFullDay.h"
#include "Velmora/activity/HistoryOverviewHeader.h"
#include "Velmora/activity/HistoryRail.h"
#include "Velmora/activity/HistoryStoreOperations.h"
#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/MenuTrace.h"
#include "Velmora/controls/PageChrome.h"
#include "Velmora/controls/look/PopupPlacement.h"
#include "Velmora/controls/look/WindowPopup.h"
#include "Velmora/dates/DatePickerInput.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/PreferenceKeys.h"

#include "core/foundation/NextTurn.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QLoggingCategory>
#include <QMenu>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

// What the page shows after each load (for the end-to-end tests).
Q_LOGGING_CATEGORY(historyLog, "velmora.history", QtWarningMsg)

constexpr ActivityScope kScopes[] = {ActivityScope::all, ActivityScope::changes, ActivityScope::opened};

QLabel* browserText(const QString& text, int pixels, QFont::Weight weight, const QColor& colour, QWidget* parent) {
  return historyLabel(text, pixels, weight, colour, parent);
}

// The earliest day among the loaded groups.
std::optional<Timestamp> earliestGroupDay(const QList<ActivityGroup>& groups) {
  // Looks at every group, so the result does not depend on their order. Without groups it stays
  // empty, and slots() passes that on to historyDays().
  std::optional<Timestamp> earliest;
  for (const ActivityGroup& group : groups)
    if (!earliest || group.day < *earliest) earliest = group.day;
  return earliest;
}

} // namespace

HistoryBrowser::HistoryBrowser(AppStore& store, ActivitySession& session, Appearance appearance, QWidget* parent)
    : QWidget(parent), store_(store), session_(session), appearance_(appearance) {
  setObjectName(QStringLiteral("history-browser"));
  // The zone the page last worked with. It is part of the request key, and showEvent() compares it
  // with the present zone.
  zone_ = session_.calendar().zoneID();
  auto* whole = new QVBoxLayout(this);
  whole->setContentsMargins(0, 0, 0, 0);
  whole->setSpacing(0);

  header_ = new QStackedWidget(this);
  // The overview becomes index 0 and the day header index 1. refreshHeader() switches by these
  // numbers, so the order of the two calls matters.
  header_->addWidget(makeOverviewHeader());
  header_->addWidget(makeDayHeader());
  header_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  whole->addWidget(header_);

  body_ = new QStackedWidget(this);
  errorPage_ = new QWidget(body_);
  auto* failure = new QVBoxLayout(errorPage_);
  failure->addStretch(1);
  errorLabel_ = browserText(QString(), 13, QFont::Normal, historySecondaryText(appearance_), errorPage_);
  failure->addWidget(errorLabel_, 0, Qt::AlignHCenter);
  tryAgain_ =
      new HistoryButton(QStringLiteral("Try again"), QStringLiteral("history-try-again"), appearance_, errorPage_);
  tryAgain_->setEmphasis(ControlEmphasis::secondary);
  connect(tryAgain_, &QAbstractButton::clicked, this, [this] { session_.reload(); });
  failure->addWidget(tryAgain_, 0, Qt::AlignHCenter);
  failure->addStretch(1);
  body_->addWidget(errorPage_);

  rail_ = new HistoryRail(body_);
  rail_->makeSlot = [this](const HistoryRailSlot& slot, double height, QWidget* owner) -> QWidget* {
    // A slot with an end is a span of days drawn as one gap. Its callback opens the date picker
    // limited to that span and starting at its first day.
    if (slot.end) {
      // Copied out because the callback runs later, when the slot this reference names may be
      // gone.
      const Timestamp start = slot.start;
      const Timestamp end = *slot.end;
      return new HistoryGapView(
          start, end, emptyLabel(start),
          [this, start, end] {
            toggleDatePicker(AllowedDates{start, end}, start);
          },
          appearance_, owner);
    }
    HistoryColumnModel model;
    model.day = slot.start;
    model.today = slot.start == session_.today();
    model.groups = session_.entries(slot.start);
    model.limit = HistoryRailLayout::rowsThatFit(height);
    model.filtered = session_.filtered();
    model.selection = session_.state().selection;
    model.loaded = session_.state().loaded;
    if (model.groups.empty()) {
      model.emptyLabel = emptyLabel(slot.start);
      const std::optional<ActivityLedger>& ledger = store_.archive().activity;
      // Holds only for today's empty column, with an enabled policy and a ledger without a single
      // event. When a filter merely hides the events, the ledger is not empty and the usual label
      // stands alone.
      model.firstRun = model.today && ledger && ledger->events.empty() && ledger->policy.enabled;
    }
    HistoryColumnActions actions;
    actions.open = [this](const QString& id) { openGroup(id, std::nullopt); };
    actions.viewDay = [this](Timestamp day) { showHistoryDay(store_, session_, day); };
    actions.showAll = [this] { session_.showAllActivity(); };
    return new HistoryDayColumn(model, store_.archive().collection, actions, appearance_, owner);
  };
  rail_->changed = [this](double offset, double width, bool atLatest) {
    session_.recordViewport(offset, width, atLatest, rail_->railLayout());
  };
  rail_->moveDay = [this](int step) { session_.moveDay(step, slots()); };
  rail_->selectRow = [this](int step) { session_.selectRow(step); };
  rail_->openSelected = [this] { openSelectedActivity(store_, session_); };
  body_->addWidget(rail_);

  fullDay_ = new HistoryFullDay(appearance_, body_);
  fullDay_->actions.open = [this](const QString& id, const std::optional<QString>& taskID) { openGroup(id, taskID); };
  fullDay_->actions.openThought = [this](const QString& id) { openActivityThought(store_, session_, id); };
  fullDay_->actions.setExpanded = [this](const QString& id, bool open) { session_.setExpanded(id, open); };
  fullDay_->actions.showMore = [this](const QString& id) { session_.raiseDetailLimit(id); };
  fullDay_->actions.topRowChanged = [this](const std::optional<QString>& row) {
    // The top row is kept together with the open day. A report that comes when no day is open has
    // nothing to belong to and is dropped.
    if (session_.state().day) session_.recordDetailPosition(row, *session_.state().day);
  };
  fullDay_->actions.selectRow = [this](int step) { session_.selectRow(step); };
  fullDay_->actions.openSelected = [this] { openSelectedActivity(store_, session_); };
  body_->addWidget(fullDay_);

  loading_ = new QWidget(body_);
  loading_->setObjectName(QStringLiteral("history-loading"));
  auto* spinner = new QVBoxLayout(loading_);
  auto* busy = new QProgressBar(loading_);
  // A range from 0 to 0 turns the bar into a busy indicator, since the load reports no progress
  // here.
  busy->setRange(0, 0);
  busy->setFixedWidth(120);
  busy->setTextVisible(false);
  busy->setAccessibleName(QStringLiteral("Loading history"));
  loading_->setAccessibleName(QStringLiteral("Loading history"));
  spinner->addStretch(1);
  spinner->addWidget(busy, 0, Qt::AlignHCenter);
  spinner->addStretch(1);
  body_->addWidget(loading_);
  whole->addWidget(body_, 1);

  connect(&session_, &ActivitySession::changed, this, &HistoryBrowser::refresh);
  connect(&session_, &ActivitySession::errorChanged, this, &HistoryBrowser::refresh);
  connect(&session_, &ActivitySession::refreshChanged, this, &HistoryBrowser::refresh);
  connect(&session_, &ActivitySession::searchFocusChanged, this, [this] {
    // With a row selected the keyboard stays with the list. Otherwise the field takes it with its
    // text selected, so that typing replaces the old query.
    if (session_.state().selection) return;
    search_->field()->setFocus(Qt::ShortcutFocusReason);
    search_->field()->selectAll();
  });
  // Only the "Later" button hangs on this value, so its change skips refresh(), which would lay
  // the whole rail out again.
  connect(&session_.viewportNavigation(), &HistoryViewportNavigation::valueChanged, this,
          &HistoryBrowser::refreshDateControls);
  connect(&session_.loader(), &HistoryLoader::finished, this, [this] {
    const ActivitySnapshot& state = session_.state();
    if (state.loaded) {
      qCInfo(historyLog, "history loaded: %lld groups, query \"%s\", %s, scope \"%s\"",
             static_cast<long long>(state.groups.size()), qPrintable(session_.query()),
             state.day ? "day open" : "rail shown", qUtf8Printable(displayTitle(state.scope)));
      // The category is silent below warnings by default, so the position is worked out only when
      // info messages are switched on and the button is on screen.
      if (historyLog().isInfoEnabled() && scope_->isVisible()) {
        const QPoint at = scope_->mapTo(window(), scope_->rect().center());
        qCInfo(historyLog, "history scope \"%s\" at %d,%d in the window", qUtf8Printable(scope_->text()), at.x(),
               at.y());
      }
    }
  });
  connect(&store_, &AppStore::libraryChanged, this, &HistoryBrowser::refresh);
  // A change of pages can make historyVisible() true, and a load held back until then starts here.
  connect(&store_, &AppStore::pagesChanged, this, &HistoryBrowser::maybeLoad);
  // Fills the page for the first time. It is not visible yet, so maybeLoad() returns at once and
  // the first load waits for showEvent().
  refresh();
}

HistoryBrowser::~HistoryBrowser() {
  // The picker's callbacks hold this page, so it must not outlive it. picker_ is a QPointer: it is
  // null when the picker is already gone, and deleting null does nothing.
  delete picker_.data();
}

HistoryDatePicker* HistoryBrowser::datePicker() const {
  return picker_.data();
}

QWidget* HistoryBrowser::makeOverviewHeader() {
  // Made here, then handed to the header that arranges them.
  QWidget* header = this;
  search_ =
      new PageFilterField(QStringLiteral("Search history…"), QStringLiteral("Search history"), appearance_, header);
  search_->setObjectName(QStringLiteral("history-search"));
  // Up, down and submit work on the selected row from within the field. refreshRail() leaves the
  // focus alone while the field has it, so typing and choosing can alternate.
  search_->up = [this] { session_.selectRow(-1); };
  search_->down = [this] { session_.selectRow(1); };
  search_->submit = [this] { openSelectedActivity(store_, session_); };
  connect(search_, &PageFilterField::textChanged, this, [this](const QString& text) { session_.setQuery(text); });

  // The scope's title with the menu's chevron after it, never under it.
  ControlButton::Style scopeStyle;
  scopeStyle.textPadding = 10;
  scopeStyle.menuChevron = true;
  scope_ = new ControlButton(scopeStyle, header);
  scope_->setObjectName(QStringLiteral("history-scope"));
  scope_->setAccessibleName(QStringLiteral("Activity filter"));
  scope_->setAppearance(appearance_);
  QFont scopeFont = scope_->font();
  scopeFont.setWeight(QFont::Normal);
  scope_->setFont(scopeFont);
  auto* menu = new QMenu(scope_);
  traceActiveMenuItems(*menu);
  scopeMenu_ = menu;
  auto* choices = new QActionGroup(menu);
  for (ActivityScope scope : kScopes) {
    QAction* action = menu->addAction(displayTitle(scope));
    action->setCheckable(true);
    // The scope travels with the entry as a number, by which refreshHeader() finds the one to
    // tick.
    action->setData(int(scope));
    choices->addAction(action);
    connect(action, &QAction::triggered, this, [this, scope] { session_.setScope(scope); });
  }
  connect(scope_, &QAbstractButton::clicked, this,
          [this] { scopeMenu_->popup(scope_->mapToGlobal(QPoint(0, scope_->height()))); });

  auto* dates = new QWidget(header);
  dates->setObjectName(QStringLiteral("history-date-controls"));
  auto* row = new QHBoxLayout(dates);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);

  refresh_ =
      new HistoryButton(QStringLiteral("Show new activity"), QStringLiteral("history-refresh"), appearance_, header);
  connect(refresh_, &QAbstractButton::clicked, this, [this] { session_.reload(); });
  today_ = new HistoryButton(QStringLiteral("Today"), QStringLiteral("history-today"), appearance_, header);
  connect(today_, &QAbstractButton::clicked, this, [this] {
    session_.jump(session_.now());
    session_.reload();
  });
  jump_ = new HistoryButton(QStringLiteral("Jump to date"), QStringLiteral("history-jump"), appearance_, header);
  jump_->setSymbol(QStringLiteral("calendar"));
  // No range is given here, unlike for a gap. The picker starts from the session's scrollID, or
  // from the anchor while there is none.
  connect(jump_, &QAbstractButton::clicked, this,
          [this] { toggleDatePicker(std::nullopt, session_.state().scrollID.value_or(session_.state().anchor)); });
  earlier_ = new HistoryButton(QString(), QStringLiteral("history-earlier"), appearance_, header);
  earlier_->setSymbol(QStringLiteral("chevron.left"));
  earlier_->setToolTip(QStringLiteral("Earlier"));
  earlier_->setAccessibleName(QStringLiteral("Earlier"));
  earlier_->setFixedWidth(32);
  // The slots are worked out at the click, so the step follows the columns and gaps that the
  // session's present state gives.
  connect(earlier_, &QAbstractButton::clicked, this, [this] { session_.moveDay(-1, slots()); });
  later_ = new HistoryButton(QString(), QStringLiteral("history-later"), appearance_, header);
  later_->setSymbol(QStringLiteral("chevron.right"));
  later_->setToolTip(QStringLiteral("Later"));
  later_->setAccessibleName(QStringLiteral("Later"));
  later_->setFixedWidth(32);
  connect(later_, &QAbstractButton::clicked, this, [this] { session_.moveDay(1, slots()); });
  for (QWidget* control : {static_cast<QWidget*>(refresh_), static_cast<QWidget*>(today_), static_cast<QWidget*>(jump_),
                           static_cast<QWidget*>(earlier_), static_cast<QWidget*>(later_)})
    row->addWidget(control);
  overview_ = new HistoryOverviewHeader(search_, scope_, dates, this);
  // A new arrangement can need another height. It counts only while the overview is the header
  // shown, because fitHeader() measures the current page.
  connect(overview_, &HistoryOverviewHeader::arranged, this, [this] {
    if (header_ && header_->currentWidget() == overview_) fitHeader();
  });
  return overview_;
}

// Builds the day header once, with its title and filter line empty. refreshHeader() fills them
// whenever a day is open, and hides the filter row when the session has no filter.
QWidget* HistoryBrowser::makeDayHeader() {
  auto* header = new QWidget(this);
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(24, 12, 24, 12);
  column->setSpacing(12);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  backToDays_ = new HistoryButton(QStringLiteral("Back to days"), QStringLiteral("history-back"), appearance_, header);
  backToDays_->setSymbol(QStringLiteral("chevron.left"));
  connect(backToDays_, &QAbstractButton::clicked, this, [this] { historyGoBack(store_, session_); });
  row->addWidget(backToDays_);
  row->addStretch(1);
  searchHistory_ =
      new HistoryButton(QStringLiteral("Search history"), QStringLiteral("history-search-day"), appearance_, header);
  searchHistory_->setToolTip(QStringLiteral("Search history · Ctrl+F"));
  connect(searchHistory_, &QAbstractButton::clicked, this, [this] { session_.focusSearch(store_); });
  row->addWidget(searchHistory_);
  earlierDay_ = new HistoryButton(QString(), QStringLiteral("history-earlier-day"), appearance_, header);
  earlierDay_->setSymbol(QStringLiteral("chevron.left"));
  earlierDay_->setToolTip(QStringLiteral("Earlier day"));
  earlierDay_->setAccessibleName(QStringLiteral("Earlier day"));
  earlierDay_->setFixedWidth(32);
  connect(earlierDay_, &QAbstractButton::clicked, this, [this] { session_.changeDetailDay(-1); });
  laterDay_ = new HistoryButton(QString(), QStringLiteral("history-later-day"), appearance_, header);
  laterDay_->setSymbol(QStringLiteral("chevron.right"));
  laterDay_->setToolTip(QStringLiteral("Later day"));
  laterDay_->setAccessibleName(QStringLiteral("Later day"));
  laterDay_->setFixedWidth(32);
  connect(laterDay_, &QAbstractButton::clicked, this, [this] { session_.changeDetailDay(1); });
  row->addWidget(earlierDay_);
  row->addWidget(laterDay_);
  column->addLayout(row);
  dayTitle_ = browserText(QString(), 23, QFont::DemiBold, historyPrimaryText(appearance_), header);
  dayTitle_->setObjectName(QStringLiteral("history-day-title"));
  column->addWidget(dayTitle_);
  filterRow_ = new QWidget(header);
  auto* filter = new QHBoxLayout(filterRow_);
  filter->setContentsMargins(0, 0, 0, 0);
  filter->setSpacing(12);
  filterLine_ = browserText(QString(), 12, QFont::Normal, historySecondaryText(appearance_), filterRow_);
  filterLine_->setWordWrap(true);
  filter->addWidget(filterLine_, 1);
  auto* showAll = new HistoryButton(QStringLiteral("Show all activity for this day"),
                                    QStringLiteral("history-show-all-day"), appearance_, filterRow_);
  connect(showAll, &QAbstractButton::clicked, this, [this] { session_.showAllForDay(); });
  filter->addWidget(showAll);
  column->addWidget(filterRow_);
  return header;
}

// Joins what a load depends on into one key: refresh id, query, scope and zone. maybeLoad()
// compares it with the key of the load it last started, so a change in one of them is enough to
// load again, and a new refresh id repeats the same search.
QString HistoryBrowser::request() const {
  return session_.refresh().toString(QUuid::WithoutBraces) + session_.query() +
         rawQString(rawString(session_.scope())) + zone_;
}

QString HistoryBrowser::emptyLabel(Timestamp day) {
  const std::optional<ActivityLedger>& ledger = store_.archive().activity;
  // The policy goes in as a pointer, null while the library has no ledger, so the label can be
  // chosen in that case too.
  return historyEmptyLabel(session_.calendar(), day,
                           {session_.now(), ledger ? &ledger->policy : nullptr, session_.query(), session_.scope()});
}

// Works the slots out afresh on each call, from the present time, the anchor and the earliest
// loaded day. The two callbacks answer, day by day, whether there are entries and what an empty
// day would say; the spans are formed from these answers.
std::vector<HistoryRailSlot> HistoryBrowser::slots() {
  const DayCalendar calendar = session_.calendar();
  const ActivitySnapshot& state = session_.state();
  const std::vector<Timestamp> days =
      historyDays(calendar, session_.now(), state.anchor, earliestGroupDay(state.groups));
  return historyRailSlots(
      calendar, days, state.anchor, [this](Timestamp day) { return session_.hasEntries(day); },
      [this](Timestamp day) { return emptyLabel(day); });
}

// The order of the tests decides what is seen: an error hides loaded groups, and groups hide the
// spinner. While a reload runs with, say, 12 groups still held, loaded may be false but the rail
// or the day stays; the spinner shows only when there is nothing to show.
void HistoryBrowser::refresh() {
  refreshHeader();
  const ActivitySnapshot& state = session_.state();
  if (session_.error()) {
    errorLabel_->setText(*session_.error());
    body_->setCurrentWidget(errorPage_);
  } else if (state.loaded || !state.groups.isEmpty()) {
    if (state.day) {
      if (body_->currentWidget() != fullDay_)
        qCInfo(historyLog, "history day shown: %zu groups", session_.entries(*state.day).size());
      refreshFullDay();
      body_->setCurrentWidget(fullDay_);
    } else {
      // Tested before the switch, while the stack still names the old page. The rail forgets its
      // last scroll request when it comes back, so the one refreshRail() passes next counts as
      // new. The rail is made current first because refreshRail() may give it the focus.
      if (body_->currentWidget() != rail_) rail_->forgetRequest();
      body_->setCurrentWidget(rail_);
      refreshRail();
    }
  } else {
    body_->setCurrentWidget(loading_);
  }
  // The signals that lead here can mean a new query, scope or refresh id, so each refresh also
  // asks whether a load is due.
  maybeLoad();
}

void HistoryBrowser::fitHeader() {
  // As tall as the controls it shows, not the taller of both.
  header_->setFixedHeight(header_->currentWidget()->sizeHint().height());
}

void HistoryBrowser::refreshHeader() {
  const ActivitySnapshot& state = session_.state();
  // Must be read before setCurrentIndex() replaces the old index. It is true only on the way back
  // from a day, so ordinary refreshes do not pull the focus into the search field.
  const bool overviewAnew = !state.day && header_->currentIndex() != 0;
  header_->setCurrentIndex(state.day ? 1 : 0);
  fitHeader();
  if (!state.day) {
    // While the user types, both texts agree and the field is left alone. When the session's query
    // changed elsewhere, the blocker keeps the new text from going back to setQuery() as if it had
    // been typed.
    if (search_->text() != state.query) {
      const QSignalBlocker quiet(search_);
      search_->setText(state.query);
    }
    if (overviewAnew) focusSearchWithoutSelection();
    if (scope_->text() != displayTitle(state.scope)) {
      scope_->setText(displayTitle(state.scope));
      // The size is fixed to the title's, so it has to be measured again for each new title, or a
      // longer one would not fit.
      scope_->setFixedSize(scope_->sizeHint());
    }
    scope_->setAccessibleDescription(displayTitle(state.scope));
    // setChecked() does not emit triggered, so ticking the entry here does not call setScope()
    // again.
    for (QAction* action : scopeMenu_->actions()) action->setChecked(action->data().toInt() == int(state.scope));
    refresh_->setVisible(historyPending(store_, session_));
    // "Show new activity" widens the date controls: the arrangement may change.
    overview_->arrange();
    refreshDateControls();
    return;
  }
  const QDate date = session_.calendar().dateOf(*state.day);
  dayTitle_->setText(QLocale().toString(date, QLocale::LongFormat));
  // Nothing lies after today: with today open the two times are equal and the button is off.
  laterDay_->setEnabled(*state.day < session_.today());
  filterRow_->setVisible(session_.filtered());
  const QString scopeTitle = displayTitle(session_.scope());
  // One arg() call fills both places in a single pass, so a query that itself contains "%2"
  // appears as typed. Chained calls would put the scope's title into it.
  filterLine_->setText(
      session_.query().isEmpty() ? scopeTitle : QStringLiteral("Matching “%1” · %2").arg(session_.query(), scopeTitle));
}

void HistoryBrowser::refreshDateControls() {
  later_->setEnabled(!session_.viewportNavigation().value().atLatest);
}

void HistoryBrowser::refreshRail() {
  const ActivitySnapshot& state = session_.state();
  rail_->setLayout(HistoryRailLayout(slots()));
  const double width = rail_->viewport()->width();
  // A remembered offset wins. Without one it is derived from the anchor by the rail's layout, so
  // setLayout() has to come first.
  rail_->request(state.scrollRequest, state.railOffset.value_or(rail_->railLayout().offsetFor(state.anchor, width)));
  // A selected row needs the arrow keys, so the rail takes the keyboard, but not from the search
  // field, which moves the selection itself, and not while the page is hidden.
  if (state.selection && isVisible() && !rail_->hasFocus() && !search_->field()->hasFocus()) rail_->setFocus();
}

// Needs an open day: state.day is read without a test, which refresh() has made before calling.
void HistoryBrowser::refreshFullDay() {
  const ActivitySnapshot& state = session_.state();
  HistoryFullDayModel model;
  model.day = *state.day;
  model.groups = session_.entries(*state.day);
  model.emptyLabel = emptyLabel(*state.day);
  model.selection = state.selection;
  model.rowID = state.rowID;
  model.expanded = state.expanded;
  model.detailLimits = state.detailLimits;
  model.loaded = state.loaded;
  fullDay_->present(model, store_.archive().collection);
  // A control inside the day that holds the page's focus keeps it through a refresh. Otherwise the
  // day view takes it, so that the keys reach the selected row.
  if (state.selection && isVisible() && !fullDay_->isAncestorOf(focusWidget())) fullDay_->setFocus();
}

void HistoryBrowser::maybeLoad() {
  // A page out of sight loads nothing. showEvent() and the store's pagesChanged signal lead back
  // here once it can be seen.
  if (!isVisible() || !historyVisible(store_)) return;
  const QString key = request();
  const ActivitySnapshot& state = session_.state();
  // The same request starts again only when nothing is loaded, no load runs and no error stands.
  // Without the last test a failed load would restart itself, since errorChanged leads through
  // refresh() back to here. A changed key passes in each of these cases.
  const bool idle = !state.loaded && !session_.loader().busy() && !session_.error();
  if (key == startedKey_ && !idle) return;
  if (state.loaded && key == startedKey_) return;
  // Noted before the load starts, so refreshes that arrive while the loader is busy find the same
  // key and start no second load.
  startedKey_ = key;
  session_.loader().load(store_, session_);
}

void HistoryBrowser::openGroup(const QString& groupID, const std::optional<QString>& taskID) {
  const QList<ActivityGroup>& groups = session_.state().groups;
  const auto found = std::ranges::find_if(groups, [&](const ActivityGroup& g) { return g.id == groupID; });
  // The views hand over only an id, and the groups may have been replaced since they were drawn.
  // An id no longer among them opens nothing.
  if (found == groups.end()) return;
  // A copy, because the iterator points into the session's own list, and the session is handed to
  // openActivity() along with the group.
  const ActivityGroup group = *found;
  openActivity(store_, session_, group, taskID);
}

void HistoryBrowser::toggleDatePicker(std::optional<AllowedDates> range, Timestamp month) {
  // The same call opens and closes: with a picker open, a second press closes it and the new range
  // and month are ignored.
  if (picker_) {
    closeDatePicker();
    return;
  }
  const Timestamp selected = session_.state().scrollID.value_or(session_.state().anchor);
  HistoryDateDraft draft(month, range, session_.now(), session_.calendar());
  picker_ = new HistoryDatePicker(
      selected, std::move(draft),
      [this](Timestamp day) {
        session_.jump(day);
        closeDatePicker();
      },
      [this] { return session_.now(); }, appearance_, this);
  WindowPopup* popup = WindowPopup::show(picker_, *this);
  // Without a popup the picker cannot be shown. Deleting it also empties the QPointer, so the next
  // press tries to open one instead of closing this one.
  if (!popup) {
    delete picker_.data();
    return;
  }
  const auto close = [this] { closeDatePicker(); };
  // A press on "Jump to date" is its own: its click closes the picker.
  popup->outsidePress = [this, close](QWidget* pressed) {
    // Closing on the press would leave no picker for the click that follows, and that click would
    // open it again.
    if (pressed != jump_ && !jump_->isAncestorOf(pressed)) close();
  };
  popup->escape = close;
  popup->unavailable = close;
  popup->reposition = [this] { placeDatePicker(); };
  // Sized first, since the placement is computed from the picker's size.
  picker_->adjustSize();
  placeDatePicker();
  picker_->input()->field()->setFocus(Qt::PopupFocusReason);
}

void HistoryBrowser::closeDatePicker() {
  HistoryDatePicker* picker = picker_;
  // Cleared at once although the widget lives until its deferred deletion. A toggle in between
  // then opens a new picker, and a second close finds none and returns.
  picker_.clear();
  if (!picker) return;
  // Later: this may run inside the picker's own handlers.
  picker->hide();
  picker->deleteLater();
}

void HistoryBrowser::placeDatePicker() {
  if (!picker_ || !jump_) return;
  // Under the button, its right edge with the button's, above it without
  // room there, inside the window.
  const QRect anchor(jump_->mapTo(window(), QPoint(0, 0)), jump_->size());
  // QRect::right() is left plus width minus 1, hence the + 1. For a button at x 500 and 120 wide
  // it gives 619, so a picker 300 wide is asked to start at 620 - 300 = 320, with a gap of 4.
  picker_->setGeometry(PopupPlacement::beside(anchor, picker_->size(), PopupPlacement::bounds(*this), 4,
                                              anchor.right() + 1 - picker_->width()));
}

void HistoryBrowser::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Midnight and a new time zone matter only while the page is on screen.
  watcher_ = std::make_unique<ClockWatcher>(store_.clock(), session_.zoneSource(), store_.delays());
  connect(watcher_.get(), &ClockWatcher::dayChanged, this, [this] { session_.reload(); });
  connect(watcher_.get(), &ClockWatcher::zoneChanged, this, [this] {
    // Renewed before the session is told, because request() contains the zone and the session's
    // signals may ask for a load at once. With the old value that load would be noted under a key
    // that no longer fits.
    zone_ = session_.calendar().zoneID();
    session_.jump(session_.state().anchor);
    session_.reload();
  });
  // Forgetting the key makes the next maybeLoad() start a load even for an unchanged request, so a
  // page shown again catches up with what happened while it was hidden.
  startedKey_.reset();
  // No watcher ran while the page was hidden, and the new one starts from the present zone and
  // would not report the change. It is caught up with here, by the same steps as in the handler
  // above.
  if (const QString zone = session_.calendar().zoneID(); zone != zone_) {
    zone_ = zone;
    session_.jump(session_.state().anchor);
    session_.reload();
  }
  refresh();
  focusSearchWithoutSelection();
}

void HistoryBrowser::focusSearchWithoutSelection() {
  // The overview's search takes the keyboard as it comes on screen, unless a
  // row is selected (the rail then has it, for the arrows). On the next
  // turn, once the page that shows it is in place.
  onNextTurn(this, [this] {
    // Tested on that later turn, not before: by then the page may be hidden, or a row or a day
    // chosen.
    if (!isVisible() || session_.state().selection || session_.state().day) return;
    search_->field()->setFocus(Qt::OtherFocusReason);
  });
}

void HistoryBrowser::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Ends the watcher with its waits and connections. A midnight that passes unseen needs no
  // signal, since showEvent() loads anew.
  watcher_.reset();
  closeDatePicker();
}

void HistoryBrowser::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Escape undoes one thing at a time: first the picker, then the open day. On the overview it
    // does nothing, yet it is accepted all the same, so it does not travel on to the parent
    // widgets.
    if (picker_) {
      closeDatePicker();
    } else if (session_.state().day) {
      historyGoBack(store_, session_);
    }
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

} // namespace velmora
