/*
 * Finds thoughts that can take a to-do and moves the task into the one picked. A library change or
 * an edit of the query starts a search keyed by revision and text; its answer fills matches_,
 * settles the highlight and has showMatches() rebuild the rows. Mouse and keyboard both end in
 * choose(), which closes the picker on success and otherwise keeps the failure, shown through
 * issue() for as long as its cause holds.
 */
#include "Velmora/tasks/views/compose/TaskMovePicker.h"

#include "Velmora/tasks/views/compose/TaskMoveRows.h"
#include "Velmora/tasks/views/compose/TaskOverlay.h"

#include "Velmora/controls/PaletteInput.h"
#include "Velmora/controls/Popover.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/RoundedInset.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/controls/look/SymbolView.h"
#include "Velmora/pickers/ThoughtMentionCatalog.h"
#include "Velmora/store/AppStore.h"

#include "core/model/Availability.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

constexpr int kMatchIDRole = Qt::UserRole + 1;
// The tallest the list gets; rows beyond it scroll.
constexpr int kListHeight = 280;

QLabel* pickerLine(const QString& text, int pixelSize, bool medium, bool secondary, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  if (medium) font.setWeight(QFont::Medium);
  label->setFont(font);
  if (secondary) {
    QPalette look = label->palette();
    look.setColor(QPalette::WindowText, look.color(QPalette::PlaceholderText));
    label->setPalette(look);
  }
  return label;
}

} // namespace

TaskMovePicker::TaskMovePicker(AppStore& store, QString taskID, Appearance appearance, QWidget* parent)
    : FloatingContentView(appearance, parent),
      store_(store),
      taskID_(std::move(taskID)),
      catalog_(std::make_unique<ThoughtMentionCatalog>()) {
  setObjectName(QStringLiteral("task-move-picker"));
  setAccessibleName(QStringLiteral("Move to thought"));
  setFixedWidth(kWidth);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(18, 18, 18, 18);
  stack->setSpacing(12);
  // Made before it joins a window, the picker is briefly a window of its own,
  // and a window's layout would pin its minimum to the first list's height:
  // the overlay then couldn't keep it inside a short window.
  stack->setSizeConstraint(QLayout::SetNoConstraint);
  stack->addWidget(pickerLine(QStringLiteral("Move to thought"), 16, true, false, this));
  stack->addWidget(pickerLine(QStringLiteral("The task will go at the end of your writing."), 12, false, true, this));

  // On the inset colour rounded by 8.
  auto* searchLine = new RoundedInset(appearance, 8, std::nullopt, this);
  searchLine->setObjectName(QStringLiteral("task-move-search"));
  auto* searchRow = new QHBoxLayout(searchLine);
  searchRow->setContentsMargins(9, 9, 9, 9);
  searchRow->setSpacing(8);
  // The glass sized for the field's 13-point text.
  auto* glass =
      new SymbolView(QStringLiteral("magnifyingglass"), symbolSide(13), secondaryLabelColor(appearance), searchLine);
  glass->setObjectName(QStringLiteral("task-move-search-symbol"));
  searchRow->addWidget(glass, 0, Qt::AlignVCenter);
  input_ = new PaletteInput(QStringLiteral("Find a thought…"), QStringLiteral("Find destination thought"), 13, false,
                            searchLine);
  input_->setFixedHeight(22);
  input_->up = [this] { moveHighlight(-1); };
  input_->down = [this] { moveHighlight(1); };
  input_->submit = [this] { chooseHighlighted(); };
  // dismiss is read when the key comes, so a function assigned to it later is the one that runs.
  input_->cancel = [this] {
    if (dismiss) dismiss();
  };
  connect(input_, &QLineEdit::textChanged, this, [this] { queryEdited(); });
  searchRow->addWidget(input_);
  stack->addWidget(searchLine);

  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("task-move-destinations"));
  list_->setFrameShape(QFrame::NoFrame);
  // The list takes no focus, so the keyboard stays in the search field, whose arrows move the
  // highlight.
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setWordWrap(true);
  list_->setSpacing(1);
  list_->setTextElideMode(Qt::ElideRight);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setResizeMode(QListView::Adjust);
  // Rows on the pop-up's own colour; the highlight a faint wash of the text
  // colour, as the other pop-ups draw theirs.
  QPalette rows = list_->palette();
  const bool dark = appearance == Appearance::dark;
  rows.setColor(QPalette::Base, Qt::transparent);
  rows.setColor(QPalette::Highlight, dark ? QColor(255, 255, 255, 28) : QColor(0, 0, 0, 18));
  // The wash is faint, so the text under it keeps its normal colour; a highlight text colour meant
  // for a strong background could be hard to read on it.
  rows.setColor(QPalette::HighlightedText, rows.color(QPalette::Text));
  list_->setPalette(rows);
  list_->viewport()->setAutoFillBackground(false);
  list_->setItemDelegate(new TaskMoveRowDelegate(list_));
  // A row carries its match's id, not its place, so a click is looked up in the current matches_
  // and does nothing if the id is gone.
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const QString id = item->data(kMatchIDRole).toString();
    for (const SearchMatch& match : matches_)
      if (match.id() == id) return choose(match);
  });
  stack->addWidget(list_);
  empty_ = pickerLine(QString(), 13, false, true, this);
  empty_->setContentsMargins(0, 12, 0, 12);
  stack->addWidget(empty_);
  issue_ = pickerLine(QString(), 12, false, true, this);
  issue_->setObjectName(QStringLiteral("task-move-issue"));
  issue_->setWordWrap(true);
  stack->addWidget(issue_);

  new PopoverFocusScope(this, true);

  // The flag makes a second call do nothing. Deletion waits for the event loop because dismiss is
  // called from the picker's own key and click handlers, which still have to return.
  dismiss = [this] {
    if (dismissed_) return;
    dismissed_ = true;
    hide();
    deleteLater();
  };

  // The search answers in its own time, while refreshIssue() at once brings the message and the
  // rows' flags in line with the changed library.
  connect(&store_, &AppStore::libraryChanged, this, [this] {
    search();
    refreshIssue();
  });
  connect(&store_, &AppStore::readOnlyChanged, this, &TaskMovePicker::refreshIssue);
  search();
  // Lays the picker out without waiting for an answer, so the list, the empty line and the height
  // are set from the start.
  showMatches();
  refreshIssue();
}

TaskMovePicker::~TaskMovePicker() {
  // Raises the flag shared with the latest request, whose answer no one needs any more.
  if (cancel_) cancel_->store(true);
}

TaskMovePicker* TaskMovePicker::present(AppStore& store, const QString& taskID, QWidget* anchor, Appearance appearance,
                                        std::optional<QRect> anchorRect) {
  if (!anchor) return nullptr;
  // Made without a parent, so if no overlay takes it, it has no owner and must be deleted here.
  auto* picker = new TaskMovePicker(store, taskID, appearance);
  TaskOverlay* overlay = TaskOverlay::beside(picker, anchor, anchorRect.value_or(anchor->rect()));
  if (!overlay) {
    delete picker;
    return nullptr;
  }
  overlay->outsidePress = [picker] {
    if (picker->dismiss) picker->dismiss();
  };
  picker->input()->setFocus(Qt::PopupFocusReason);
  return picker;
}

std::optional<TaskMoveFailure> TaskMovePicker::unavailable() const {
  // Read-only comes first, so it is the reason given even when the task is gone as well. After
  // that the task must exist, be a to-do and be available.
  if (store_.readOnly()) return TaskMoveFailure::readOnly;
  const Collection& library = store_.archive().collection;
  const Block* block = library.blocks.find(taskID_);
  if (!block || block->kind != BlockKind::todo || !isAvailable(library, ContentRef::block(taskID_)))
    return TaskMoveFailure::taskUnavailable;
  return std::nullopt;
}

std::optional<TaskMoveFailure> TaskMovePicker::issue() const {
  // What blocks every move now outranks the failure of the last attempt. That failure is then
  // tested against the library again: once the task has left the thought it was said to be in
  // already, for instance, the message goes at the next refresh.
  if (const auto now = unavailable()) return now;
  if (!failure_ || !failedDestination_) return std::nullopt;
  const Collection& library = store_.archive().collection;
  switch (*failure_) {
  case TaskMoveFailure::destinationUnavailable:
    if (!isAvailable(library, ContentRef::thought(*failedDestination_))) return failure_;
    return std::nullopt;
  case TaskMoveFailure::alreadyThere: {
    const Thought* holder = source(library, ContentRef::block(taskID_));
    if (holder && holder->id == *failedDestination_) return failure_;
    return std::nullopt;
  }
  // unavailable() has already answered for these two; getting here means they no longer hold.
  case TaskMoveFailure::readOnly:
  case TaskMoveFailure::taskUnavailable: return std::nullopt;
  }
  return std::nullopt;
}

void TaskMovePicker::search() {
  const QString query = input_->text();
  // Revision 12 and the query "tea" give "12:tea". The digits end at the first colon, so a query
  // with colons of its own can't pass for another revision.
  const QString key = QString::number(store_.revisions().collection) + QLatin1Char(':') + query;
  if (key == key_) return;
  key_ = key;
  // The older search is told to stop before its flag is replaced by the new request's.
  if (cancel_) cancel_->store(true);
  MentionRequest request;
  request.library = store_.archive().collection;
  request.revision = store_.revisions().collection;
  // The thought that holds the task now is no destination, so it is left out of the results.
  if (const Thought* holder = source(request.library, ContentRef::block(taskID_))) request.excluded = holder->id;
  request.query = query;
  request.limit = kLimit;
  request.recentLimit = kLimit;
  // Taken before the request is moved away; through it a later search or the destructor can stop
  // this one.
  cancel_ = request.cancel;
  // The flag may be raised too late to hold back an answer, so the key is captured and compared as
  // well. With the picker as context, the continuation doesn't run once the picker is gone.
  catalog_->search(std::move(request)).then(this, [this, key](const MentionAnswer& answer) {
    // An answer for an older key, or a failed search, changes nothing.
    if (key != key_ || !answer.matches) return;
    matches_ = *answer.matches;
    shownKey_ = key;
    std::vector<QString> ids;
    for (const SearchMatch& match : matches_) ids.push_back(match.id());
    // Comes before showMatches(), which reads the highlighted id to mark the current row.
    selection_.reconcile(ids);
    showMatches();
  });
}

void TaskMovePicker::showMatches() {
  const bool withPreview = !input_->text().isEmpty();
  const bool enabled = !unavailable();
  const TaskMoveRowLook look = TaskMoveRowLook::of(list_->font(), list_->palette());
  // The rows span the list inside the picker's padding (and its spacing of
  // one around each row), less the scroll bar once they are taller than
  // the list: each is measured at the width it is drawn at.
  const auto previewOf = [&](const SearchMatch& match) { return withPreview ? match.preview : QString(); };
  // Rows of 30 and 44 come to 32 + 46 + 2 = 80.
  const auto rowsHeight = [&](int width) {
    int height = 0;
    for (const SearchMatch& match : matches_)
      height += taskMoveRowHeight(look, match.title, previewOf(match), width) + 2;
    return height + 2;
  };
  // The 36 is the layout's margin of 18 on both sides, the 2 the list's spacing of 1 on both
  // sides.
  int rowWidth = kWidth - 36 - 2;
  // The width is settled before any row is made. Narrower text may wrap onto more lines, so the
  // heights are measured anew at this width below.
  if (rowsHeight(rowWidth) > kListHeight) rowWidth -= list_->verticalScrollBar()->sizeHint().width();
  list_->clear();
  for (const SearchMatch& match : matches_) {
    // Titles and previews are plain text, as typed.
    const QString preview = previewOf(match);
    QString text = match.title;
    if (!preview.isEmpty()) text += QLatin1Char('\n') + preview;
    // Given the list as parent, the item belongs to it, and the next clear() deletes it.
    auto* item = new QListWidgetItem(text, list_);
    item->setData(kTaskMoveTitleRole, match.title);
    item->setData(kTaskMovePreviewRole, preview);
    item->setSizeHint(QSize(rowWidth, taskMoveRowHeight(look, match.title, preview, rowWidth)));
    item->setData(kMatchIDRole, match.id());
    // A match without a reference is still listed under its own id, though choose() ignores it.
    const QString target = match.ref ? match.ref->rawID : match.id();
    item->setData(Qt::AccessibleDescriptionRole, QStringLiteral("task-move-destination-") + target);
    item->setFlags(enabled ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags);
    if (selection_.id == match.id()) {
      list_->setCurrentItem(item);
      list_->scrollToItem(item);
    }
  }
  // Rows of 200 in all give a list 200 high; rows of 500 give 280 and a scroll bar.
  list_->setFixedHeight(std::min(rowsHeight(rowWidth), kListHeight));
  list_->setVisible(!matches_.empty());
  empty_->setVisible(matches_.empty());
  empty_->setText(input_->text().isEmpty() ? QStringLiteral("No other thoughts yet.")
                                           : QStringLiteral("No matching thoughts."));
  // The layout has no size constraint and so doesn't resize the picker itself; it must be fitted
  // by hand after its parts change.
  adjustSize();
}

void TaskMovePicker::refreshIssue() {
  const std::optional<TaskMoveFailure> now = issue();
  issue_->setVisible(now.has_value());
  issue_->setText(now ? taskMoveMessage(*now) : QString());
  const bool enabled = !unavailable();
  // Updates the rows already there without rebuilding them, which keeps the highlight and the
  // scroll position.
  for (int row = 0; row < list_->count(); ++row)
    list_->item(row)->setFlags(enabled ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags);
  adjustSize();
}

void TaskMovePicker::queryEdited() {
  // A new query drops the last failure. failedDestination_ may stay, since issue() needs both.
  failure_.reset();
  search();
  refreshIssue();
}

void TaskMovePicker::moveHighlight(int offset) {
  std::vector<QString> ids;
  for (const SearchMatch& match : matches_) ids.push_back(match.id());
  const std::optional<QString> before = selection_.id;
  selection_.move(offset, ids);
  // A highlight that didn't move, or none at all, leaves the list and its scrolling alone.
  if (selection_.id == before || !selection_.id) return;
  for (int row = 0; row < list_->count(); ++row) {
    QListWidgetItem* item = list_->item(row);
    if (item->data(kMatchIDRole).toString() != *selection_.id) continue;
    list_->setCurrentItem(item);
    list_->scrollToItem(item);
  }
}

void TaskMovePicker::chooseHighlighted() {
  // Without a highlight Return does nothing. Disabled rows don't stop it: a move that then fails
  // is reported by choose().
  if (!selection_.id) return;
  for (const SearchMatch& match : matches_)
    if (match.id() == *selection_.id) return choose(match);
}

void TaskMovePicker::choose(const SearchMatch& match) {
  if (!match.ref || !match.ref->isThought()) return;
  // Copied, so nothing after the move reads match, which refers into matches_.
  const QString thoughtID = match.ref->rawID;
  const auto moved = moveTask(store_, taskID_, thoughtID);
  if (moved) {
    if (dismiss) dismiss();
    return;
  }
  // Both are set before refreshIssue(), because issue() checks the failure's cause against this
  // destination.
  failedDestination_ = thoughtID;
  failure_ = moved.error();
  refreshIssue();
}

void TaskMovePicker::keyPressEvent(QKeyEvent* event) {
  // Covers an Escape that reaches the picker itself and not the search field's cancel.
  if (event->key() == Qt::Key_Escape) {
    if (dismiss) dismiss();
    return;
  }
  FloatingContentView::keyPressEvent(event);
}

} // namespace velmora
