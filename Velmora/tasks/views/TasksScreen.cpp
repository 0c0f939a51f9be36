/*
 * Joins the task list session, the store and the widgets of the tasks page. Input on the tabs,
 * filter, menus and bulk bar goes to the session or the store, and their signals lead back to
 * refresh(), which sets the widgets from the session's state. Rows are asked for by prepare() and
 * picked up a turn after the session announces them. rowsDirty_ carries the news that rows may
 * differ until the table is next updated, and refreshing_ keeps refresh() from running inside
 * itself.
 */
#include "Velmora/tasks/views/TasksScreen.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/PageChrome.h"
#include "Velmora/controls/look/PlainLabel.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/TaskCompletion.h"
#include "Velmora/tasks/TaskListSession.h"
#include "Velmora/tasks/TaskRowPreparation.h"
#include "Velmora/tasks/planner/TaskPlannerPopover.h"
#include "Velmora/tasks/views/TaskListKeyboard.h"
#include "Velmora/tasks/views/TaskTable.h"
#include "Velmora/tasks/views/TaskWorkspaceChoices.h"

#include "core/foundation/NextTurn.h"
#include "core/tasks/TaskCalendar.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora {

namespace {

// An arrow up beside an arrow down: the order of a list.
QColor screenSecondary(Appearance appearance) {
  return appearance == Appearance::dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
}

QColor screenPrimary(Appearance appearance) {
  return appearance == Appearance::dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
}

// The numbers follow the order of the tabs made in buildHeader(): 0 is Today, 1 is All, and
// everything else counts as Completed. indexOf() is the reverse, so the two and the tab titles
// must change together.
TaskListPage pageAt(int index) {
  return index == 0 ? TaskListPage::today : index == 1 ? TaskListPage::all : TaskListPage::completed;
}

int indexOf(TaskListPage page) {
  return page == TaskListPage::today ? 0 : page == TaskListPage::all ? 1 : 2;
}

QString sortTitle(TaskListSort sort) {
  return sort == TaskListSort::dueDate ? QStringLiteral("Due date") : QStringLiteral("Recently added");
}

// The bulk bar's plate: the inset colour, radius 10.
class BulkPlate final : public QWidget {
public:
  BulkPlate(Appearance appearance, QWidget* parent) : QWidget(parent), appearance_(appearance) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(paletteColor(PaletteColor::inset, appearance_));
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
  }

private:
  Appearance appearance_;
};

// Opens a menu below its button; it goes when it closes.
void popUnder(QWidget* button, QMenu* menu) {
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

} // namespace

// day_ and editingID_ start with the values of this moment, so tick() and editingChanged() can
// tell a real change from a repeat.
TasksScreen::TasksScreen(AppStore& store, TaskListSession& list, Appearance appearance,
                         std::function<void(const QString&)> open, TaskScreenExtensions extensions, QWidget* parent)
    : QWidget(parent),
      store_(store),
      list_(&list),
      appearance_(appearance),
      open_(std::move(open)),
      extensions_(std::move(extensions)),
      preparation_(std::make_unique<TaskRowPreparation>(store, list)),
      day_(today(list.dates())),
      editingID_(list.editingID()) {
  setObjectName(QStringLiteral("tasks-screen"));
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  // The widgets are made before the signals are connected, so no handler meets a widget that does
  // not exist yet. The last two calls ask for rows and show what the session already holds.
  buildKeys(list);
  stack->addWidget(buildHeader(list.state()));
  stack->addWidget(buildComposerSlot());
  stack->addWidget(buildContent(), 1);
  stack->addWidget(buildBulkBar());
  watchClock();
  watchList(list);
  watchStore();
  prepare();
  refresh();
}

void TasksScreen::buildKeys(TaskListSession& list) {
  // The list's keys: a focusable view that takes no room.
  keyView_ = new QWidget(this);
  keyView_->setObjectName(QStringLiteral("task-list-keys"));
  keyView_->setFocusPolicy(Qt::StrongFocus);
  keyView_->setFixedSize(0, 0);
  keyboard_ = new TaskListKeyboard(store_, list, keyView_);
  // Keys and row buttons share openTask(), so a quick task reaches its editor from either.
  keyboard_->open = [this](const QString& id) { openTask(id); };
}

QWidget* TasksScreen::buildHeader(const TaskListSnapshot& state) {
  auto* header = new PageHeader(880, this);
  tabs_ = new PageTabs({QStringLiteral("Today"), QStringLiteral("All"), QStringLiteral("Completed")},
                       indexOf(state.page), appearance_, header);
  tabs_->setAccessibleName(QStringLiteral("Task view"));
  connect(tabs_, &PageChoiceRow::selectionChanged, this, [this](int index) {
    if (list_) list_->setPage(pageAt(index));
  });
  header->addItem(tabs_);

  auto* controls = new QWidget(header);
  auto* row = new QHBoxLayout(controls);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  filter_ = new PageFilterField(QStringLiteral("Filter tasks…"), QStringLiteral("Filter tasks"), appearance_, controls);
  filter_->setText(state.query);
  // refresh() also writes this field. refreshing_ keeps that from coming back as a new query, and
  // the comparison drops text the session already has.
  connect(filter_, &PageFilterField::textChanged, this, [this](const QString& text) {
    if (list_ && !refreshing_ && list_->state().query != text) list_->setQuery(text);
  });
  row->addWidget(filter_, 1);
  buildMenuButtons(row, controls);
  header->addFullWidthItem(controls);
  return header;
}

void TasksScreen::buildMenuButtons(QHBoxLayout* row, QWidget* controls) {
  ControlButton::Style menuStyle;
  menuStyle.cornerRadius = 8;
  menuStyle.tint = screenSecondary(appearance_);
  menuStyle.textPadding = 10;
  menuStyle.menuChevron = true;
  workspace_ = new ControlButton(menuStyle, controls);
  workspace_->setObjectName(QStringLiteral("task-workspace-filter"));
  workspace_->setToolTip(QStringLiteral("Filter tasks by workspace"));
  workspace_->setMaximumWidth(200);
  workspace_->setAppearance(appearance_);
  // The menu is built anew at each click, so its titles and tick match the library and scope of
  // that moment.
  connect(workspace_, &QAbstractButton::clicked, this, [this] { popUnder(workspace_, makeWorkspaceMenu(this)); });
  row->addWidget(workspace_);
  ControlButton::Style sortStyle = menuStyle;
  sortStyle.iconSize = 11;
  sort_ = new ControlButton(sortStyle, controls);
  sort_->setObjectName(QStringLiteral("task-sort"));
  sort_->setAccessibleName(QStringLiteral("Sort tasks"));
  sort_->setText(QStringLiteral("Sort"));
  sort_->setAppearance(appearance_);
  // The icon takes the label colour of the button's current look, so it has to come after
  // setAppearance().
  sort_->setIcon(symbolIcon(QStringLiteral("arrow.up.arrow.down"), sort_->currentLook().label.toRgb()));
  connect(sort_, &QAbstractButton::clicked, this, [this] { popUnder(sort_, makeSortMenu(this)); });
  row->addWidget(sort_);
}

QWidget* TasksScreen::buildComposerSlot() {
  composerSlot_ = new QWidget(this);
  composerSlot_->setObjectName(QStringLiteral("task-composer-slot"));
  // The composer keeps to the header's column: as wide as it may be, what
  // is left on both sides alike.
  auto* composerLayout = new QHBoxLayout(composerSlot_);
  composerLayout->setContentsMargins(0, 0, 0, 0);
  // refreshComposer() inserts the composer at index 1, between these two stretches. Another item
  // added here would shift that place.
  composerLayout->addStretch(0);
  composerLayout->addStretch(0);
  composerSlot_->hide();
  return composerSlot_;
}

QWidget* TasksScreen::buildContent() {
  content_ = new QWidget(this);
  contentLayout_ = new QVBoxLayout(content_);
  contentLayout_->setContentsMargins(0, 0, 0, 0);
  contentLayout_->setSpacing(0);
  empty_ = new QWidget(content_);
  auto* emptyStack = new QVBoxLayout(empty_);
  emptyStack->setSpacing(12);
  emptyStack->addStretch(1);
  emptyMessage_ = plainTextLabel(QString(), 18, QFont::Medium, screenPrimary(appearance_), empty_);
  emptyMessage_->setObjectName(QStringLiteral("task-empty-message"));
  emptyStack->addWidget(emptyMessage_, 0, Qt::AlignHCenter);
  emptyButton_ = ControlButton::toolbarAction(QString(), ControlEmphasis::quiet, false, empty_);
  emptyButton_->setObjectName(QStringLiteral("task-empty-action"));
  emptyButton_->setAppearance(appearance_);
  // The cases come in the same order as the button's text in refreshContent(). On Today with the
  // query "milk", a click clears the filter and stays on Today; only the next one goes to All.
  connect(emptyButton_, &QAbstractButton::clicked, this, [this] {
    if (!list_) return;
    if (!list_->state().query.isEmpty())
      list_->setQuery(QString());
    else if (list_->state().page == TaskListPage::today)
      list_->setPage(TaskListPage::all);
  });
  emptyStack->addWidget(emptyButton_, 0, Qt::AlignHCenter);
  emptyStack->addStretch(1);
  contentLayout_->addWidget(empty_);
  return content_;
}

QWidget* TasksScreen::buildBulkBar() {
  // The bulk bar: at most 860 wide, centred, 12 inside, 24 / 12 outside.
  bulkBar_ = new QWidget(this);
  bulkBar_->setObjectName(QStringLiteral("task-bulk-bar"));
  auto* outer = new QHBoxLayout(bulkBar_);
  outer->setContentsMargins(24, 12, 24, 12);
  auto* plate = new BulkPlate(appearance_, bulkBar_);
  // The plate reaches its full 860 once the bar is 908 wide, with 24 of margin on either side.
  plate->setMaximumWidth(860);
  outer->addWidget(plate);
  auto* actions = new QHBoxLayout(plate);
  actions->setContentsMargins(12, 12, 12, 12);
  actions->setSpacing(8);
  bulkCount_ = plainTextLabel(QString(), 13, QFont::Normal, screenSecondary(appearance_), plate);
  actions->addWidget(bulkCount_);
  actions->addStretch(1);
  bulkPlan_ = ControlButton::toolbarAction(QStringLiteral("Plan…"), ControlEmphasis::quiet, false, plate);
  bulkComplete_ = ControlButton::toolbarAction(QStringLiteral("Complete"), ControlEmphasis::quiet, false, plate);
  bulkDeselect_ = ControlButton::toolbarAction(QStringLiteral("Deselect"), ControlEmphasis::quiet, false, plate);
  for (ControlButton* button : {bulkPlan_, bulkComplete_, bulkDeselect_}) {
    button->setAppearance(appearance_);
    actions->addWidget(button);
  }
  connect(bulkPlan_, &QAbstractButton::clicked, this, &TasksScreen::toggleBulkPlanner);
  connect(bulkComplete_, &QAbstractButton::clicked, this, [this] {
    if (!list_ || store_.readOnly()) return;
    // The IDs are copied out, so the list being worked on does not depend on the selection staying
    // as it is. A QSet has no fixed order, and sorting gives the same selection the same order
    // each time.
    const QSet<QString>& selected = list_->state().selected;
    std::vector<QString> ids(selected.begin(), selected.end());
    std::ranges::sort(ids);
    // The last argument is true on Today and All and false on Completed, where the button reads
    // "Reopen".
    completeTasks(store_, ids, list_->state().page != TaskListPage::completed);
  });
  connect(bulkDeselect_, &QAbstractButton::clicked, this, [this] {
    if (list_) list_->clearSelection();
  });
  bulkBar_->hide();
  return bulkBar_;
}

void TasksScreen::watchClock() {
  minute_ = new QTimer(this);
  minute_->setTimerType(Qt::PreciseTimer);
  minute_->setInterval(60'000);
  connect(minute_, &QTimer::timeout, this, &TasksScreen::tick);
  minute_->start();
  // The timer counts minutes from the screen's making, not from the clock's full minute. Returning
  // to the application runs the same check at once, so a day that changed in the background does
  // not wait for the next timeout.
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) tick();
  });
}

void TasksScreen::watchList(TaskListSession& list) {
  connect(&list, &TaskListSession::stateChanged, this, [this] {
    // While the screen shows, every change of the list state is kept.
    if (!list_) return;
    list_->saveState();
    // A new page, filter, workspace or sort shows other rows; a selection
    // change shows the same ones.
    const TaskListSnapshot& state = list_->state();
    // The fields must stay in the order used for shownFilters_ in refreshContent(), which records
    // what the table was last updated for.
    const auto filters = std::tuple(state.page, state.query, state.workspaceID, list_->sort());
    if (filters != shownFilters_) rowsDirty_ = true;
    refresh();
  });
  // The session tells of new rows before it records what they were prepared
  // for: the screen looks once the signal's sender is done.
  connect(&list, &TaskListSession::rowsChanged, this, [this] {
    rowsDirty_ = true;
    // Several signals in one turn lead to a single look at the rows.
    if (refreshQueued_) return;
    refreshQueued_ = true;
    onNextTurn(this, [this] {
      // Cleared before the call, so new rows announced while rowsArrived() runs can queue another
      // turn.
      refreshQueued_ = false;
      rowsArrived();
    });
  });
  connect(&list, &TaskListSession::requestsChanged, this, [this] {
    // Runs first because a closing editor marks the rows dirty, and the refresh after it hands
    // that mark to the table.
    editingChanged();
    refresh();
  });
}

void TasksScreen::watchStore() {
  connect(&store_, &AppStore::libraryChanged, this, [this] {
    // The rows at hand are shown again straight away; the newly prepared ones come later through
    // rowsChanged.
    rowsDirty_ = true;
    prepare();
    refresh();
  });
  connect(&store_, &AppStore::readOnlyChanged, this, [this] {
    // Planning writes to the store, so an open planner does not outlive the change to read-only.
    if (store_.readOnly() && bulkPlanner_) bulkPlanner_->close();
    refresh();
  });
}

TasksScreen::~TasksScreen() {
  // The planner's closed handler uses this screen's members, so a planner still open is closed
  // while they exist.
  if (bulkPlanner_) bulkPlanner_->close();
}

// Dereferences list_, so it may be called only while there is a session.
TaskScreenContext TasksScreen::context() {
  return {store_, *list_, appearance_, this};
}

void TasksScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  keyboard_->restoreFocus();
}

void TasksScreen::tick() {
  if (!list_) return;
  // A new minute can move rows onto Today.
  rowsDirty_ = true;
  const TaskDay now = today(list_->dates());
  // Within the same day only the dirty mark is left, for the next refresh() to pass on. The first
  // tick after midnight finds another day, asks for rows and redraws at once.
  if (now == day_) return;
  day_ = now;
  prepare();
  refresh();
}

void TasksScreen::prepare() {
  if (list_) preparation_->request();
}

void TasksScreen::rowsArrived() {
  if (!list_) return;
  // A filter naming a workspace that went away, or into the Trash, falls
  // back to everywhere.
  const std::optional<QString>& scope = list_->state().workspaceID;
  // The scope is judged only once the rows were prepared for the library as it now stands; until
  // then it is left alone.
  if (scope && list_->preparedRevision() == store_.revisions().collection) {
    const Workspace* workspace = store_.archive().collection.workspaces.find(*scope);
    if (!workspace || workspace->trashed) {
      // scope refers into the session's state, which this call changes, so nothing may read it
      // afterwards. The state change brings its own refresh.
      list_->setScope(std::nullopt);
      return;
    }
  }
  refresh();
}

void TasksScreen::editingChanged() {
  if (!list_) return;
  const std::optional<QString> editing = list_->editingID();
  // Only going from an ID to none counts as closing. Opening the editor, or passing from one task
  // to another, just updates editingID_.
  const bool closed = editingID_ && !editing;
  editingID_ = editing;
  if (!closed) return;
  // The quick editor closed: the list takes the keyboard back, and rows are
  // prepared for the library as it is now (none when they already are).
  list_->renewFocusToken();
  rowsDirty_ = true;
  prepare();
}

void TasksScreen::openTask(const QString& id) {
  if (!list_) return;
  const std::vector<TaskRecord>& rows = list_->visible();
  const auto row = std::ranges::find_if(rows, [&](const TaskRecord& r) { return r.id() == id; });
  // An ID that is not among the visible rows is not taken for a quick task and goes to open_.
  const bool standalone = row != rows.end() && !row->sourceID;
  if (standalone) {
    // Without an editor extension, opening a quick task does nothing; the rows then show no open
    // button for it either.
    if (extensions_.editQuickTask) extensions_.editQuickTask(context(), id);
    return;
  }
  if (open_) open_(id);
}

void TasksScreen::refresh() {
  // Setting the tabs or the filter can send signals that lead back here. Such an inner call is
  // dropped, and the outer one finishes the work.
  if (!list_ || refreshing_) return;
  refreshing_ = true;
  const TaskListSnapshot& state = list_->state();
  tabs_->setSelection(indexOf(state.page));
  // Text that already agrees is left alone, so a refresh caused by typing does not rewrite the
  // field.
  if (filter_->text() != state.query) filter_->setText(state.query);

  // The title is made again only when the library's revision or the scope has changed, as it needs
  // labels for the workspaces. The button's "scope" property remembers the ID the title was made
  // for, with an empty string for everywhere.
  if (titleRevision_ != store_.revisions().collection ||
      workspace_->property("scope") != state.workspaceID.value_or(QString())) {
    titleRevision_ = store_.revisions().collection;
    workspace_->setProperty("scope", state.workspaceID.value_or(QString()));
    workspaceTitle_ = taskWorkspaceTitle(state.workspaceID, store_.archive().collection);
  }
  workspace_->setText(workspaceTitle_);
  workspace_->setSelected(state.workspaceID.has_value());
  workspace_->setAccessibleName(QStringLiteral("Workspace filter"));
  workspace_->setAccessibleDescription(workspaceTitle_);

  sort_->setVisible(state.page != TaskListPage::completed);
  const QString sortName = sortTitle(list_->sort());
  sort_->setToolTip((state.page == TaskListPage::all ? QStringLiteral("Sort within each thought · ")
                                                     : QStringLiteral("Sort tasks · ")) +
                    sortName);
  sort_->setAccessibleDescription(sortName);

  refreshComposer();
  refreshContent();
  refreshBulkBar();
  refreshing_ = false;
}

void TasksScreen::refreshComposer() {
  // Without a composer factory this stays false, and the slot stays hidden whatever the session
  // says.
  const bool composing = list_->composing() && extensions_.makeComposer;
  if (composing && !composer_) {
    composer_ = extensions_.makeComposer(context(), composerSlot_);
    // The factory may return null. The slot then stays hidden, and the next refresh tries again.
    if (composer_) {
      composer_->setSizePolicy(QSizePolicy::Expanding, composer_->sizePolicy().verticalPolicy());
      static_cast<QHBoxLayout*>(composerSlot_->layout())->insertWidget(1, composer_, 1);
    }
  } else if (!composing && composer_) {
    composer_->hide();
    // Deletion waits for the event loop, because this refresh may have been started by a signal
    // from the composer itself.
    composer_->deleteLater();
    composer_ = nullptr;
  }
  composerSlot_->setVisible(composer_ != nullptr);
}

// There are three outcomes: no rows while a page is being made leaves the content as it is, rows
// go to the table, and no rows otherwise removes the table and may show the empty message.
void TasksScreen::refreshContent() {
  const TaskListSnapshot& state = list_->state();
  const std::vector<TaskRecord>& rows = list_->visible();
  // Rows shown before stay while the worker makes the page asked for.
  if (rows.empty() && list_->pageUnderWay()) return;
  if (!rows.empty()) {
    empty_->hide();
    // The table is made when rows first appear, and its hooks are set only then, so they read the
    // extensions once for its whole life.
    if (!table_) {
      table_ = new TaskTable(store_, *list_, appearance_, content_);
      TaskRowHooks hooks;
      hooks.open = [this](const QString& id) { openTask(id); };
      hooks.editsQuickTasks = static_cast<bool>(extensions_.editQuickTask);
      if (extensions_.moveTask)
        hooks.move = [this](const QString& id, QWidget* row) { extensions_.moveTask(context(), id, row); };
      table_->setHooks(std::move(hooks));
      contentLayout_->addWidget(table_);
    }
    TaskRowsInput input;
    // This is the page the rows were made for, not the one asked for. After a change from All to
    // Today the tab already says Today while the table may still hold the rows of All.
    input.page = list_->shownQuery().page;
    input.day = day_;
    input.selected = state.selected;
    input.readOnly = store_.readOnly();
    input.scrollRequest = list_->scrollRequest();
    table_->update(list_->shownPage(), list_->shownVersion(), std::move(input), rowsDirty_);
    // Cleared only here, after the table has been given the mark. A refresh that returns earlier
    // keeps it for the next one.
    rowsDirty_ = false;
    shownFilters_ = std::tuple(state.page, state.query, state.workspaceID, list_->sort());
    table_->show();
    return;
  }
  // No rows: the table goes (and with it any planner it opened).
  if (table_) {
    // Hidden at once and deleted later, since a signal from the table may be what led here. With
    // the pointer null, the next rows make a new table.
    table_->hide();
    table_->deleteLater();
    table_ = nullptr;
  }
  // A table made later starts with nothing, so its first update must bring the rows.
  rowsDirty_ = true;
  // No rows means an empty list only if they were prepared for the present library. Otherwise the
  // message stays away, so it does not flash up before the rows come.
  const bool current = list_->preparedRevision() == store_.revisions().collection;
  empty_->setVisible(current);
  if (!current) return;
  QString message;
  // The filter is named before the workspace, and the workspace before the page. With "milk" typed
  // and a workspace chosen, the message is about the filter, which the button below can clear.
  if (!state.query.isEmpty())
    message = QStringLiteral("No tasks match this filter.");
  else if (state.workspaceID)
    message = state.page == TaskListPage::completed ? QStringLiteral("No completed tasks in this view.")
                                                    : QStringLiteral("No tasks in this view.");
  else
    message = state.page == TaskListPage::today ? QStringLiteral("Nothing planned for today.")
              : state.page == TaskListPage::all ? QStringLiteral("Your tasks will appear here.")
                                                : QStringLiteral("No completed tasks yet.");
  emptyMessage_->setText(message);
  if (!state.query.isEmpty())
    emptyButton_->setText(QStringLiteral("Clear filter"));
  else if (state.page == TaskListPage::today)
    emptyButton_->setText(QStringLiteral("Choose from All"));
  else
    emptyButton_->setText(QString());
  emptyButton_->setVisible(!emptyButton_->text().isEmpty());
  // Action buttons are made at their text's size; this one changes text.
  emptyButton_->setFixedSize(emptyButton_->sizeHint());
}

void TasksScreen::refreshBulkBar() {
  const TaskListSnapshot& state = list_->state();
  // The bar is for two or more tasks. Going from two selected to one hides it and closes the
  // planner opened from it.
  const bool shown = state.selected.size() >= 2;
  bulkBar_->setVisible(shown);
  if (!shown) {
    if (bulkPlanner_) bulkPlanner_->close();
    return;
  }
  bulkCount_->setText(QStringLiteral("%1 selected").arg(state.selected.size()));
  const bool readOnly = store_.readOnly();
  bulkPlan_->setEnabled(!readOnly);
  bulkPlan_->setSelected(bulkPlanner_ != nullptr);
  bulkComplete_->setText(state.page == TaskListPage::completed ? QStringLiteral("Reopen") : QStringLiteral("Complete"));
  // The size is fixed to the text, so it is set again after the change between "Complete" and
  // "Reopen".
  bulkComplete_->setFixedSize(bulkComplete_->sizeHint());
  bulkComplete_->setEnabled(!readOnly);
}

void TasksScreen::toggleBulkPlanner() {
  // When the press on "Plan…" has already closed the planner, the click that follows arrives here
  // with none open. The flag uses up that one click and is cleared, so the next click opens the
  // planner again.
  if (plannerClosedByPress_) {
    plannerClosedByPress_ = false;
    return;
  }
  if (bulkPlanner_) {
    bulkPlanner_->close();
    return;
  }
  if (!list_ || store_.readOnly()) return;
  const QSet<QString>& selected = list_->state().selected;
  std::vector<QString> ids(selected.begin(), selected.end());
  std::ranges::sort(ids);
  // The session learns the IDs before the planner opens; they are taken back if none opens, and
  // again when it closes.
  list_->setPlannerIDs(ids);
  // It plans the rows selected now, over the whole screen rather than from
  // the bar, so the list it acts on stays in sight around it.
  bulkPlanner_ = TaskPlannerPopover::showOver(store_, ids, this, list_->dates(), appearance_);
  if (!bulkPlanner_) {
    list_->setPlannerIDs({});
    return;
  }
  connect(bulkPlanner_, &TaskPlannerPopover::closed, this, [this](bool) {
    // A press on "Plan…" closed it: the click that follows must not reopen it.
    const QWidget* pressed = bulkPlanner_ ? bulkPlanner_->closedByPressOn() : nullptr;
    // The planner must be asked before bulkPlanner_ is cleared below. isDown() covers a press the
    // button already holds, and the second test covers a press on the button or on a child of it.
    plannerClosedByPress_ =
        bulkPlan_->isDown() || (pressed && (pressed == bulkPlan_ || bulkPlan_->isAncestorOf(pressed)));
    bulkPlanner_ = nullptr;
    if (!list_) return;
    list_->setPlannerIDs({});
    list_->renewFocusToken();
  });
  // Shows "Plan…" as selected now that the planner is open.
  refreshBulkBar();
}

QMenu* TasksScreen::makeWorkspaceMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("task-workspace-menu"));
  menu->addSection(QStringLiteral("Workspace"));
  const std::optional<QString> current = list_ ? list_->state().workspaceID : std::nullopt;
  QAction* everywhere = menu->addAction(QStringLiteral("Everywhere"));
  everywhere->setCheckable(true);
  everywhere->setChecked(!current);
  connect(everywhere, &QAction::triggered, this, [this] {
    if (list_) list_->setScope(std::nullopt);
  });
  menu->addSeparator();
  for (const TaskWorkspaceChoice& choice :
       taskWorkspaceChoices(store_.savedWorkspaces(), store_.archive().collection)) {
    QAction* item = menu->addAction(choice.title);
    item->setCheckable(true);
    // An unset scope equals no ID, so these entries stay unticked when "Everywhere" is ticked.
    item->setChecked(current == choice.id);
    item->setData(choice.id);
    // The ID is copied into the handler, because the list of choices is gone by the time an entry
    // is picked. triggered does not come from setChecked(), so building the menu changes no scope.
    connect(item, &QAction::triggered, this, [this, id = choice.id] {
      if (list_) list_->setScope(id);
    });
  }
  return menu;
}

QMenu* TasksScreen::makeSortMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("task-sort-menu"));
  // On All the order applies inside each thought; elsewhere it runs across them, and the section
  // title says which.
  const bool all = list_ && list_->state().page == TaskListPage::all;
  menu->addSection(all ? QStringLiteral("Within each thought") : QStringLiteral("Across thoughts"));
  for (TaskListSort sort : {TaskListSort::dueDate, TaskListSort::recentlyAdded}) {
    QAction* item = menu->addAction(sortTitle(sort));
    item->setCheckable(true);
    item->setChecked(list_ && list_->sort() == sort);
    connect(item, &QAction::triggered, this, [this, sort] {
      if (list_) list_->setSort(sort);
    });
  }
  return menu;
}

} // namespace velmora
