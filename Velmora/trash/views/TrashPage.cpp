/*
 * Puts tabs and a filter over a stack of three pages (blank, message, list) and keeps them in step
 * with one TrashSession. Input goes one way: the tabs, the filter, the "Show all items" button and
 * the delegate's signals call the session. The way back is the session's changed signal, which
 * runs refresh() to write category, query, read-only state and the right page into the widgets.
 * The page keeps no category or query of its own.
 */
#include "Velmora/trash/views/TrashPage.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/MenuPopup.h"
#include "Velmora/controls/PageChrome.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/trash/TrashListModel.h"
#include "Velmora/trash/TrashSession.h"
#include "Velmora/trash/views/TrashRowDelegate.h"

#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The same width as TrashRowDelegate::kColumnWidth, so that header and rows share one column;
// change both together.
constexpr int kContentWidth = 880;

// A tab's index is its category's place in allCases(): the selectionChanged handler and refresh()
// convert by that order, so the titles must keep it.
QStringList categoryTitles() {
  QStringList titles;
  for (TrashCategory category : allCases<TrashCategory>())
    titles << QString::fromLatin1(rawString(category).data(), qsizetype(rawString(category).size()));
  return titles;
}

void setTextColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  widget->setPalette(palette);
}

} // namespace

TrashPage::TrashPage(AppStore& store, RemovalAlertPresenter& presenter, Appearance appearance, QWidget* parent)
    : TrashPage(store, presenter, appearance, currentDateStyle(), parent) {}

TrashPage::TrashPage(AppStore& store, RemovalAlertPresenter& presenter, Appearance appearance, ContextDateStyle dates,
                     QWidget* parent)
    : QWidget(parent), session_(std::make_unique<TrashSession>(store, presenter, std::move(dates))) {
  setObjectName(QStringLiteral("trash-page"));
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);

  auto* header = new PageHeader(kContentWidth, this);
  tabs_ = new PageTabs(categoryTitles(), 0, appearance, header);
  tabs_->setAccessibleName(QStringLiteral("Trash category"));
  header->addItem(tabs_);
  filter_ = new PageFilterField(QStringLiteral("Filter Trash…"), QStringLiteral("Filter Trash"), appearance, header);
  header->addFullWidthItem(filter_);
  stack->addWidget(header);

  body_ = new QStackedWidget(this);
  awaiting_ = new QWidget(body_);
  body_->addWidget(awaiting_);
  // Creates showAll_ as well, so it has to run before the connections below.
  body_->addWidget(makeEmptyState(appearance));

  list_ = new QListView(body_);
  list_->setObjectName(QStringLiteral("trash-list"));
  list_->setAccessibleName(QStringLiteral("Trash"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Row heights depend on the viewport's width, since a narrower title may need a second line, so
  // a resize has to lay the rows out again.
  list_->setResizeMode(QListView::Adjust);
  list_->setLayoutMode(QListView::Batched);
  // Without tracking, moves arrive only while a button is held, and the delegate could not light
  // the button under the pointer.
  list_->setMouseTracking(true);
  list_->viewport()->setAutoFillBackground(false);
  list_->setAutoFillBackground(false);
  list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  model_ = new TrashListModel(*session_, this);
  delegate_ = new TrashRowDelegate(appearance, list_);
  list_->setItemDelegate(delegate_);
  list_->setModel(model_);
  body_->addWidget(list_);
  stack->addWidget(body_, 1);

  connect(tabs_, &PageTabs::selectionChanged, this,
          [this](int index) { session_->setCategory(allCases<TrashCategory>()[std::size_t(index)]); });
  connect(filter_, &PageFilterField::textChanged, this, [this](const QString& text) { session_->setQuery(text); });
  connect(showAll_, &ControlButton::clicked, this, [this] { session_->showAllItems(); });
  connect(delegate_, &TrashRowDelegate::restoreRequested, this, [this](const QString& id) { session_->restore(id); });
  connect(delegate_, &TrashRowDelegate::moreActionsRequested, this, [this](const QString& id, const QRect& anchor) {
    // The button ends the row: the menu's trailing edge meets the
    // button's, inside the window.
    popupUnder(*moreActionsMenu(id), anchor, *this, MenuEdge::trailing);
  });
  connect(session_.get(), &TrashSession::changed, this, &TrashPage::refresh);
  refresh();
}

// Defined here, where TrashSession is a complete type: the unique_ptr needs that to delete it.
TrashPage::~TrashPage() = default;

// Builds the message page and sets empty_, both labels and showAll_. body_ must exist already,
// being the parent. The heading and sentence stay blank until refresh() fills them; the equal
// stretches above and below centre the column.
QWidget* TrashPage::makeEmptyState(Appearance appearance) {
  empty_ = new QWidget(body_);
  auto* outer = new QVBoxLayout(empty_);
  outer->setContentsMargins(24, 24, 24, 24);
  outer->addStretch(1);
  auto* column = new QVBoxLayout;
  column->setSpacing(10);

  emptyHeading_ = new QLabel(empty_);
  QFont heading = emptyHeading_->font();
  heading.setPixelSize(18);
  heading.setWeight(QFont::Medium);
  emptyHeading_->setFont(heading);
  setTextColor(emptyHeading_, primaryLabelColor(appearance));
  column->addWidget(emptyHeading_, 0, Qt::AlignHCenter);

  showAll_ = ControlButton::toolbarAction(QStringLiteral("Show all items"), ControlEmphasis::quiet, false, empty_);
  showAll_->setAppearance(appearance);
  column->addWidget(showAll_, 0, Qt::AlignHCenter);

  emptySentence_ = new QLabel(empty_);
  QFont sentence = emptySentence_->font();
  sentence.setPixelSize(13);
  emptySentence_->setFont(sentence);
  QColor secondary = primaryLabelColor(appearance);
  secondary.setAlphaF(0.5F);
  setTextColor(emptySentence_, secondary);
  column->addWidget(emptySentence_, 0, Qt::AlignHCenter);

  outer->addLayout(column);
  outer->addStretch(1);
  return empty_;
}

bool TrashPage::showsList() const {
  return body_->currentWidget() == list_;
}

bool TrashPage::awaitsRows() const {
  return body_->currentWidget() == awaiting_;
}

void TrashPage::refresh() {
  const auto categories = allCases<TrashCategory>();
  const auto tab = std::ranges::find(categories, session_->category());
  // The distance from the first category is the tab's index: the third category gives 2.
  tabs_->setSelection(int(tab - categories.begin()));
  filter_->setText(session_->query());
  delegate_->setReadOnly(session_->readOnly());

  // Asked before emptyState(), so a list whose rows are still being gathered is not announced as
  // empty.
  if (session_->awaitingFirstRows()) {
    body_->setCurrentWidget(awaiting_);
    return;
  }
  const std::optional<TrashEmptyState> empty = session_->emptyState();
  if (!empty) {
    body_->setCurrentWidget(list_);
    // Switching to the page that already shows repaints nothing, so the rows are repainted by
    // hand.
    list_->viewport()->update();
    return;
  }
  emptyHeading_->setText(empty->heading);
  // The button and the sentence exclude each other: where something is hidden the button offers
  // the way out, otherwise the sentence explains.
  showAll_->setVisible(empty->offersShowAll);
  emptySentence_->setVisible(!empty->offersShowAll);
  emptySentence_->setText(empty->sentence);
  body_->setCurrentWidget(empty_);
}

// Closing the menu deletes it; the page, as its parent, deletes one that was never shown. The ID
// is copied into the action's handler, so it need not outlive this call.
QMenu* TrashPage::moreActionsMenu(const QString& itemID) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* remove = menu->addAction(QStringLiteral("Delete permanently…"));
  // The confirmation is modal: it waits until the menu has closed.
  connect(remove, &QAction::triggered, this, [this, itemID] {
    // With the page as its context, the queued call is dropped if the page goes first.
    QMetaObject::invokeMethod(
        this, [this, itemID] { session_->remove(itemID); }, Qt::QueuedConnection);
  });
  return menu;
}

void TrashPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Activated before refresh(), so that the widgets take the session's state as it is once active.
  session_->setActive(true);
  refresh();
}

void TrashPage::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  session_->setActive(false);
}

} // namespace velmora
