/*
 * Builds the page's widgets once and then lets refresh bring them in line with the session, the
 * store and the browsing object. User input goes the other way: tabs and typing write to the
 * session, while clicks and Return hand a match and the stored request to browsing, and the change
 * signals lead back to refresh. The scroll position is written to the session as the list scrolls
 * and read back after new rows and on showing. A flag marks scrolling done by the page itself, so
 * that it is not recorded as the user's.
 */
#include "Velmora/library/views/page/LibraryPage.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/PageChrome.h"
#include "Velmora/controls/look/PlainLabel.h"
#include "Velmora/library/LibrarySession.h"
#include "Velmora/library/views/page/LibraryListView.h"
#include "Velmora/library/views/page/LibraryRows.h"
#include "Velmora/store/AppStore.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLoggingCategory>
#include <QMenu>
#include <QProgressBar>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(libraryPageLog, "velmora.library", QtWarningMsg)

constexpr int kContentWidth = 880;
constexpr int kSideInset = 24;

QColor pageSecondaryText(Appearance appearance) {
  return appearance == Appearance::dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
}
QColor pagePrimaryText(Appearance appearance) {
  return appearance == Appearance::dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
}

// Centres `inner` at most `width` wide in a full-width row.
QWidget* centredColumn(QWidget* inner, int width, QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(kSideInset, 0, kSideInset, 0);
  row->addStretch(1);
  inner->setMaximumWidth(width);
  // The factor of 1000 against 1 gives the inner widget nearly all the width until its maximum
  // stops it; only then do the stretches grow. A holder 1200 wide leaves 1152 inside the insets:
  // the inner widget takes 880 and each side gets 136.
  row->addWidget(inner, 1000);
  row->addStretch(1);
  return holder;
}

} // namespace

LibraryPage::LibraryPage(AppStore& store, LibrarySession& session, LocalSearch& index, Appearance appearance,
                         QWidget* parent)
    : QWidget(parent), store_(store), session_(session), appearance_(appearance) {
  setObjectName(QStringLiteral("library-page"));
  browsing_ = new LibraryBrowsing(store, session, index, this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The header: the category tabs and the filter field.
  auto* header = new PageHeader(kContentWidth, this);
  tabs_ = new PageTabs({QStringLiteral("Thoughts"), QStringLiteral("Workspaces")}, 0, appearance_, header);
  tabs_->setAccessibleName(QStringLiteral("Library category"));
  // Every click sets the scope, the selected tab's too: the scope "all"
  // shows Thoughts selected, and choosing it narrows the list to thoughts.
  for (int tab = 0; tab < tabs_->count(); ++tab)
    connect(tabs_->option(tab), &ControlButton::clicked, this, [this, tab] {
      session_.setScope(tab == 1 ? SearchScope::workspaces : SearchScope::thoughts);
      // Called directly, so the tabs and the placeholder follow the click whether or not the
      // session reports a change.
      refresh();
    });
  header->addItem(tabs_);
  filter_ =
      new PageFilterField(QStringLiteral("Filter thoughts…"), QStringLiteral("Filter library"), appearance_, header);
  filter_->setObjectName(QStringLiteral("library-filter"));
  filter_->up = [this] { browsing_->moveHighlight(-1); };
  filter_->down = [this] { browsing_->moveHighlight(1); };
  filter_->submit = [this] {
    if (listRequest_) browsing_->chooseHighlighted(*listRequest_);
  };
  // Typing, Escape and the clear button alike.
  connect(filter_, &PageFilterField::textChanged, this, [this](const QString& text) { session_.setQuery(text); });
  header->addFullWidthItem(filter_);
  column->addWidget(header);

  body_ = new QStackedWidget(this);
  model_ = new LibraryRowModel(this);
  // Kept under its own type for the two callbacks set below; the member is a plain QListView,
  // which lacks them.
  auto* list = new LibraryListView(this);
  list_ = list;
  list_->setObjectName(QStringLiteral("library-list"));
  list_->setModel(model_);
  list_->setItemDelegate(new LibraryRowDelegate(appearance_, list_));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setSpacing(0);
  list_->setMouseTracking(true);
  // The keyboard stays in the filter field, whose Up, Down and Return drive the list.
  list_->setFocusPolicy(Qt::NoFocus);
  // The highlighted row is the model's, set in refresh; a selection of the view's own would be a
  // second, competing mark.
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // One height for every row of a list: laying out ten thousand rows costs
  // one measurement.
  list_->setUniformItemSizes(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setAttribute(Qt::WA_TranslucentBackground);
  list_->viewport()->setAutoFillBackground(false);
  list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  list->openMenu = [this](int row, QPoint global) {
    if (QMenu* menu = menuFor(row)) {
      // popup returns before the user has chosen, so the menu cannot be deleted here and deletes
      // itself on closing.
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->popup(global);
    }
  };
  list->activate = [this](int row) {
    if (!listRequest_ || row < 0 || row >= model_->rowCount()) return;
    // A copy rather than a reference into the model, so the match stays valid even if choosing it
    // leads to new rows.
    const SearchMatch match = model_->rows()[static_cast<std::size_t>(row)];
    browsing_->choose(match, *listRequest_);
  };
  // This fires for scrolling by code as well as by the user; restoringScroll_ tells them apart.
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { rememberScroll(); });
  // Restyling changes only how a row looks, so its rectangle is repainted and the layout and
  // scroll position stay as they are.
  connect(model_, &LibraryRowModel::rowsRestyled, this,
          [this](int row) { list_->viewport()->update(list_->visualRect(model_->index(row))); });
  connect(model_, &LibraryRowModel::allRowsRestyled, this, [this] { list_->viewport()->update(); });
  // Rows are at most 880 wide, centred, 24 in from the sides.
  listHolder_ = centredColumn(list_, kContentWidth, body_);
  body_->addWidget(listHolder_);

  status_ = new QWidget(body_);
  auto* statusColumn = new QVBoxLayout(status_);
  statusColumn->setContentsMargins(24, 24, 24, 24);
  statusColumn->setSpacing(10);
  // One part of the spare height goes above the group and two parts below, by the last stretch:
  // with 300 to spare, 100 lies above and 200 below.
  statusColumn->addStretch(1);
  error_ = plainTextLabel(QString(), 14, QFont::Normal, pageSecondaryText(appearance_), status_);
  error_->setObjectName(QStringLiteral("library-error"));
  statusColumn->addWidget(error_, 0, Qt::AlignHCenter);
  retry_ = ControlButton::toolbarAction(QStringLiteral("Try again"), ControlEmphasis::secondary, false, status_);
  retry_->setObjectName(QStringLiteral("library-retry"));
  retry_->setAppearance(appearance_);
  connect(retry_, &ControlButton::clicked, this, [this] { browsing_->retry(); });
  statusColumn->addWidget(retry_, 0, Qt::AlignHCenter);
  loadingIndicator_ = new QProgressBar(status_);
  // Equal bounds of zero make the bar a busy indicator without a percentage.
  loadingIndicator_->setRange(0, 0);
  loadingIndicator_->setTextVisible(false);
  loadingIndicator_->setFixedSize(120, 4);
  loadingIndicator_->setAccessibleName(QStringLiteral("Loading library"));
  statusColumn->addWidget(loadingIndicator_, 0, Qt::AlignHCenter);
  emptyTitle_ = plainTextLabel(QString(), 18, QFont::Medium, pagePrimaryText(appearance_), status_);
  emptyTitle_->setObjectName(QStringLiteral("library-empty-title"));
  statusColumn->addWidget(emptyTitle_, 0, Qt::AlignHCenter);
  emptyMessage_ = plainTextLabel(QString(), 13, QFont::Normal, pageSecondaryText(appearance_), status_);
  emptyMessage_->setObjectName(QStringLiteral("library-empty-message"));
  emptyMessage_->setWordWrap(true);
  emptyMessage_->setAlignment(Qt::AlignHCenter);
  emptyMessage_->setMaximumWidth(340);
  // Centred between two stretches rather than by an alignment, as wide as it
  // may be (340), so the column asks it for the height of its lines at the
  // width it really gets and every line shows.
  QSizePolicy wrapping(QSizePolicy::Expanding, QSizePolicy::Preferred);
  wrapping.setHeightForWidth(true);
  emptyMessage_->setSizePolicy(wrapping);
  auto* messageRow = new QHBoxLayout;
  messageRow->addStretch(0);
  messageRow->addWidget(emptyMessage_, 1);
  messageRow->addStretch(0);
  statusColumn->addLayout(messageRow);
  newThought_ = ControlButton::toolbarAction(QStringLiteral("New thought"), ControlEmphasis::primary, false, status_);
  newThought_->setObjectName(QStringLiteral("library-new-thought"));
  newThought_->setAppearance(appearance_);
  connect(newThought_, &ControlButton::clicked, this, [this] {
    // The store is asked again at the click, although refresh also disables the button while the
    // store is read-only.
    if (actions_.newThought && !store_.readOnly()) actions_.newThought();
  });
  statusColumn->addWidget(newThought_, 0, Qt::AlignHCenter);
  statusColumn->addStretch(2);
  body_->addWidget(status_);
  column->addWidget(body_, 1);

  connect(&session_, &LibrarySession::changed, this, &LibraryPage::refresh);
  connect(browsing_, &LibraryBrowsing::highlightMoved, this, &LibraryPage::scrollToRow);
  connect(&store_, &AppStore::libraryChanged, this, &LibraryPage::refresh);
  for (auto signal : {&AppStore::readOnlyChanged, &AppStore::sidebarChanged})
    connect(&store_, signal, this, &LibraryPage::refresh);
  // No signal has come yet, so the first state is filled in by hand.
  refresh();
}

LibraryPage::~LibraryPage() = default;

void LibraryPage::setActions(LibraryPageActions actions) {
  actions_ = std::move(actions);
  // Browsing gets only the open action; the whole set stays here for the row menus and the New
  // thought button.
  browsing_->setOpen(actions_.open);
}

bool LibraryPage::showingList() const {
  return body_->currentWidget() == listHolder_;
}

QMenu* LibraryPage::menuFor(int row) {
  // Stale rows get no menu, just as rows out of range get none; the caller takes null as nothing
  // to open.
  if (row < 0 || row >= model_->rowCount() || !model_->enabled()) return nullptr;
  return libraryRowMenu(model_->rows()[static_cast<std::size_t>(row)], store_, actions_, this);
}

// Runs after each session or store signal it is connected to, so it sets the cheap state again
// every time and replaces the rows only when the session's rows version has moved.
void LibraryPage::refresh() {
  const SearchScope scope = session_.scope();
  tabs_->setSelection(scope == SearchScope::workspaces ? 1 : 0);
  filter_->field()->setPlaceholderText(scope == SearchScope::thoughts ? QStringLiteral("Filter thoughts…")
                                                                      : QStringLiteral("Filter workspaces…"));
  // After the user's own typing the texts already match, and leaving the field alone keeps the
  // caret where it is. A differing text comes from the session, and the blocker keeps it from
  // being written back there as if typed.
  if (filter_->text() != session_.query()) {
    const QSignalBlocker blocker(filter_);
    filter_->setText(session_.query());
  }
  // This may be empty, and then clicks and Return do nothing.
  listRequest_ = browsing_->currentRequest();
  if (session_.rowsVersion() != shownVersion_) {
    shownVersion_ = session_.rowsVersion();
    // Replacing the rows can move the scroll bar; unflagged, that would overwrite the kept row id
    // before restoreScroll reads it.
    restoringScroll_ = true;
    model_->setRows(session_.results());
    restoringScroll_ = false;
    if (!session_.results().empty()) qCInfo(libraryPageLog, "library page lists %d rows", model_->rowCount());
    restoreScroll();
  }
  // Enabling, highlight and pins are set after the rows, so that they apply to the new ones.
  model_->setEnabled(browsing_->rowsCurrent());
  model_->setHighlight(session_.selection().id);
  const std::vector<QString>& pinned = store_.interface().pinnedWorkspaceIDs;
  model_->setPinned(QSet<QString>(pinned.begin(), pinned.end()));

  // Rows that are held keep the list up, even stale ones during a new load or after a failure. The
  // status area below is for an empty list alone.
  if (!model_->rows().empty()) {
    body_->setCurrentWidget(listHolder_);
    return;
  }
  body_->setCurrentWidget(status_);
  const bool failed = session_.error().has_value();
  // Results that lag behind the request count as loading too. If "tea" is typed while the loaded
  // query is still "te", the indicator shows even before the session starts loading, and "No
  // matches." does not flash up. A failure takes precedence over both.
  const bool loading = !failed && (session_.loading() || session_.loadedQuery() != session_.query() ||
                                   session_.loadedScope() != session_.scope());
  error_->setVisible(failed);
  retry_->setVisible(failed);
  if (failed) error_->setText(*session_.error());
  loadingIndicator_->setVisible(loading);
  const bool empty = !failed && !loading;
  emptyTitle_->setVisible(empty);
  emptyMessage_->setVisible(empty);
  const bool blank = session_.query().isEmpty();
  // Offered only where a new thought would fill the list: not over a filter without matches, nor
  // among workspaces.
  newThought_->setVisible(empty && blank && scope == SearchScope::thoughts);
  newThought_->setEnabled(!store_.readOnly());
  if (!blank) {
    emptyTitle_->setText(QStringLiteral("No matches."));
    emptyMessage_->setText(QStringLiteral("Try another word from the name or writing."));
  } else if (scope == SearchScope::thoughts) {
    emptyTitle_->setText(QStringLiteral("Your writing starts here."));
    emptyMessage_->setText(QStringLiteral("Create a thought whenever you’re ready."));
  } else {
    emptyTitle_->setText(QStringLiteral("No workspaces yet."));
    emptyMessage_->setText(QStringLiteral("Explore a thought’s connections, then save the canvas as a workspace."));
  }
}

// Keeps the id of the row at the viewport's top left corner rather than a row number or pixel
// offset, so the place survives rows being added above it. If the row at 40 is at 42 in the next
// results, the list returns to 42. With no row at that point the kept id is cleared, and the next
// restore goes to the top.
void LibraryPage::rememberScroll() {
  if (restoringScroll_) return;
  const QModelIndex top = list_->indexAt(QPoint(1, 1));
  session_.setScrollID(top.isValid() ? std::optional<QString>(model_->rows()[static_cast<std::size_t>(top.row())].id())
                                     : std::nullopt);
}

// Puts the kept row at the top, or goes to the top of the list when no id is kept or its row is no
// longer listed. A row near the end may stop lower, at the scroll bar's limit; as the flag is up,
// the kept id is not replaced by the row that ends up on top.
void LibraryPage::restoreScroll() {
  const std::optional<QString> id = session_.scrollID();
  restoringScroll_ = true;
  const int row = id ? model_->rowOf(*id) : -1;
  if (row >= 0)
    list_->scrollTo(model_->index(row), QAbstractItemView::PositionAtTop);
  else
    list_->scrollToTop();
  restoringScroll_ = false;
}

void LibraryPage::scrollToRow(const QString& id) {
  const int row = model_->rowOf(id);
  // Scrolls no further than needed to show the highlighted row. The flag is not raised here, so
  // the place reached is remembered like the user's own scrolling.
  if (row >= 0) list_->scrollTo(model_->index(row), QAbstractItemView::EnsureVisible);
}

void LibraryPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  browsing_->setShown(true);
  // The list comes back where it was left.
  restoreScroll();
  // The list takes no focus, so the field needs it for typing and the arrow keys to work at once.
  filter_->field()->setFocus(Qt::OtherFocusReason);
}

void LibraryPage::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  browsing_->setShown(false);
}

} // namespace velmora
