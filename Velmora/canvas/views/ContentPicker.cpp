/*
 * Builds the picker panel and keeps its rows in step with a catalogue that answers later. A change
 * of query, kind or library goes through reload(), which compares a Request snapshot with what is
 * loading or loaded, cancels the older load and asks again. Answers arrive in showResults(), which
 * replaces results_ and lets fillRows() make widgets for the first limit_ of them. refreshState()
 * then writes highlight, labels, enabled state and messages from the current state. Choosing,
 * closing and going back are handed to actions_.
 */
#include "Velmora/canvas/views/ContentPicker.h"

#include "Velmora/canvas/views/ContentPickerRow.h"
#include "Velmora/canvas/views/ContentPickerSearchRow.h"
#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/PageChrome.h"
#include "Velmora/controls/PaletteInput.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/store/AppStore.h"

#include "core/model/Availability.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The header's back and close buttons: a symbol in a 28-point square.
ControlButton* headerSymbolButton(const QString& symbol, const QString& help, Appearance appearance, QWidget* parent) {
  ControlButton* button = ControlButton::quiet(symbolIcon(symbol, primaryLabelColor(appearance)), help, parent);
  button->setFixedSize(28, 28);
  return button;
}

// The results: 280 high where the window has the room, down to a few rows
// where it hasn't, so that the picker, scrolling, never covers the control
// that opened it.
constexpr int kResultsHeight = 280;
// The same limit is given twice, in the view's size hint and as the list's minimum height, so a
// change here reaches both.
constexpr int kLeastResultsHeight = 96;

// A plain scroll area derives its size hint from its content. With the heights fixed here, the
// panel asks for the same 280 whether it holds 2 rows or 80, and a layout short of room may
// squeeze the list down to 96.
class ResultsView final : public QScrollArea {
public:
  using QScrollArea::QScrollArea;
  QSize sizeHint() const override { return {QScrollArea::sizeHint().width(), kResultsHeight}; }
  QSize minimumSizeHint() const override { return {QScrollArea::minimumSizeHint().width(), kLeastResultsHeight}; }
};

} // namespace

// Order matters in here. actions_ is made in the initialiser list because the header asks it about
// going back and connecting. The search field, the segments, the list and both labels must exist
// before the closing reload(), which reads the first two through currentRequest() and writes to
// the rest.
ContentPicker::ContentPicker(AppStore& store, ContentCatalogIndex& catalog, ConnectionPrompts prompts,
                             std::optional<ContentRef> connecting, std::function<void()> dismiss,
                             std::function<void()> back, Appearance appearance, QWidget* parent)
    : FloatingContentView(appearance, parent),
      store_(store),
      catalog_(catalog),
      actions_(std::make_unique<ContentPickerAction>(store, prompts, std::move(connecting), std::move(dismiss),
                                                     std::move(back))) {
  setObjectName(QStringLiteral("content-picker"));
  setFixedWidth(340);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(12);

  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  // Without a way back no button is made, and the title moves to the left edge.
  if (actions_->hasBack()) {
    ControlButton* backButton =
        headerSymbolButton(QStringLiteral("chevron.left"), QStringLiteral("Back to connections"), appearance, this);
    connect(backButton, &ControlButton::clicked, this, [this] { actions_->goBack(); });
    header->addWidget(backButton);
  }
  auto* title =
      new QLabel(actions_->connecting() ? QStringLiteral("Connect writing") : QStringLiteral("Add to workspace"), this);
  QFont titleFont = title->font();
  titleFont.setPixelSize(17);
  titleFont.setWeight(QFont::Medium);
  title->setFont(titleFont);
  header->addWidget(title);
  header->addStretch(1);
  ControlButton* closeButton =
      headerSymbolButton(QStringLiteral("xmark"), QStringLiteral("Close picker"), appearance, this);
  connect(closeButton, &ControlButton::clicked, this, [this] { actions_->close(); });
  header->addWidget(closeButton);
  column->addLayout(header);

  search_ = new PaletteInput(QStringLiteral("Find in your library…"), QStringLiteral("Find thoughts and passages"), 13,
                             false, this);
  search_->setFixedHeight(22);
  search_->up = [this] { moveSelection(-1); };
  search_->down = [this] { moveSelection(+1); };
  // Return acts on the highlighted result; with no highlight, or one that isn't among the results,
  // it does nothing. The loop leaves straight after choosing because a library change that follows
  // would empty results_ through reload().
  search_->submit = [this] {
    for (const ContentCandidate& entry : results_)
      if (selection_.id == entry.id()) {
        actions_->choose(entry.ref);
        refreshState();
        return;
      }
  };
  search_->cancel = [this] { actions_->close(); };
  connect(search_, &QLineEdit::textChanged, this, [this] {
    // The failure belongs to an earlier attempt. It is forgotten before reload(), whose
    // refreshState() would otherwise show it again beside the new query.
    actions_->forgetFailure();
    reload();
  });
  column->addWidget(new ContentPickerSearchRow(search_, appearance, this));

  // The order of the segments has a meaning: currentRequest() takes index 1 as passages, so
  // swapping the two names would swap the searches.
  kinds_ = new PageSegments({QStringLiteral("Thoughts"), QStringLiteral("Passages")}, 0, appearance, this);
  kinds_->setAccessibleName(QStringLiteral("Content"));
  connect(kinds_, &PageSegments::selectionChanged, this, [this] {
    actions_->forgetFailure();
    reload();
  });
  column->addWidget(kinds_);

  // The results: rows 3 apart in their scroll view, the list's message in
  // their place while there are none.
  list_ = new ResultsView(this);
  list_->setObjectName(QStringLiteral("content-picker-results"));
  // The inner widget must follow the viewport's width, since each row works out its height from
  // the width it is given.
  list_->setWidgetResizable(true);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setMinimumHeight(kLeastResultsHeight);
  list_->setMaximumHeight(kResultsHeight);
  // Its scroll bar shows only while there are more rows than it holds.
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The keyboard stays in the search field, whose up, down and submit callbacks drive the
  // highlight.
  list_->setFocusPolicy(Qt::NoFocus);
  auto* rows = new QWidget(list_);
  rows->setAutoFillBackground(false);
  list_->viewport()->setAutoFillBackground(false);
  rowsLayout_ = new QVBoxLayout(rows);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(3);
  empty_ = new QLabel(rows);
  empty_->setObjectName(QStringLiteral("content-picker-empty"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setContentsMargins(0, 25, 0, 25);
  QFont emptyFont = empty_->font();
  emptyFont.setPixelSize(12);
  empty_->setFont(emptyFont);
  QPalette emptyPalette = empty_->palette();
  emptyPalette.setColor(QPalette::WindowText, secondaryLabelColor(appearance));
  empty_->setPalette(emptyPalette);
  // The message comes first and the stretch last, with rows inserted between them. The stretch
  // takes the spare height, so a short list stays at the top.
  rowsLayout_->addWidget(empty_);
  rowsLayout_->addStretch(1);
  list_->setWidget(rows);
  // The end of the list coming into view shows the next 80 rows.
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    // Scrolling short of the end changes nothing. With 200 results the limit goes from 80 to 160
    // to 240, and the next line then stops it, as 240 already covers them.
    if (value < list_->verticalScrollBar()->maximum()) return;
    if (limit_ >= std::int64_t(results_.size())) return;
    limit_ += kPage;
    fillRows();
  });
  column->addWidget(list_);

  issue_ = new QLabel(this);
  issue_->setObjectName(QStringLiteral("content-picker-issue"));
  issue_->setWordWrap(true);
  issue_->setFont(emptyFont);
  issue_->setPalette(emptyPalette);
  column->addWidget(issue_);

  // A library change can alter the results themselves, so it reloads. The three signals below can
  // only alter labels and whether rows may be chosen, so they refresh the rows already made.
  connect(&store_, &AppStore::libraryChanged, this, [this] { reload(); });
  for (auto signal : {&AppStore::pagesChanged, &AppStore::readOnlyChanged, &AppStore::selectionChanged})
    connect(&store_, signal, this, [this] { refreshState(); });
  reload();
}

ContentPicker::~ContentPicker() {
  // The flag is shared with the running request, so it can still be read after the picker is gone.
  if (cancel_) cancel_->store(true);
}

ContentPicker::Request ContentPicker::currentRequest() const {
  // The collection's revision is part of the request, so the same words typed before and after an
  // edit count as two different requests.
  return Request{search_->text(), kinds_->selection() == 1, store_.revisions().collection, actions_->connecting()};
}

void ContentPicker::reload() {
  const Request request = currentRequest();
  // The same request is either still under way or completely loaded. loadedRequest_ alone doesn't
  // prove the second: the quick first page sets it too, while loading_ stays true until the full
  // list comes.
  if (loadingRequest_ == request || (loadedRequest_ == request && !loading_)) {
    refreshState();
    return;
  }
  if (cancel_) cancel_->store(true);
  // Each load gets a flag of its own. Setting the old one back to false would revive the load just
  // cancelled.
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  loadingRequest_ = request;
  loading_ = true;
  // Everything shown is emptied before asking, so no row of the old request is left to choose and
  // the list says it is searching.
  selection_ = {};
  results_.clear();
  limit_ = kPage;
  clearRows();
  loadedRequest_.reset();
  refreshState();

  CatalogRequest asked{store_.archive().collection, request.revision, request.blocks, request.query,
                       request.connecting,          cancel_};
  // Becomes null if the picker is destroyed before an answer comes, which both handlers test
  // first.
  QPointer<ContentPicker> self(this);
  if (request.query.isEmpty()) {
    catalog_.firstPage(asked, kPage).then(this, [self, request](CatalogAnswer page) {
      // The last test covers the two answers arriving in the other order: once the full list is
      // shown, the first page must not cut it back to 80 entries.
      if (!self || !page || self->currentRequest() != request || self->loadedRequest_ == request) return;
      std::vector<ContentCandidate> entries = std::move(*page);
      if (request.connecting)
        entries = ContentCatalog::withoutConnected(std::move(entries), self->store_.archive().collection,
                                                   *request.connecting);
      self->showResults(request, std::move(entries), false);
    });
  }
  // Asked for an empty query too, after the quick page. Its answer is the one that ends the
  // loading state. The request is moved here, so nothing may use it below.
  catalog_.matches(std::move(asked)).then(this, [self, request](CatalogAnswer found) {
    if (!self || !found || self->currentRequest() != request) return;
    self->showResults(request, std::move(*found), true);
  });
}

// Rows are cleared before fillRows(), which carries on from the number of rows present and would
// otherwise keep the old ones. The highlight is reconciled last, since shownIDs() reads the new
// rows.
void ContentPicker::showResults(const Request& request, std::vector<ContentCandidate> results, bool finished) {
  results_ = std::move(results);
  limit_ = kPage;
  clearRows();
  fillRows();
  loadedRequest_ = request;
  // After a first page the request stays marked as loading, so a reload() for the same request
  // doesn't start it over.
  if (finished) {
    loading_ = false;
    loadingRequest_.reset();
  }
  selection_.reconcile(shownIDs());
  refreshState();
}

// A card on the canvas that is only a preview (not kept) still reads "Add"; just kept cards read
// "In workspace". While connecting, neither matters.
QString ContentPicker::actionLabel(const ContentRef& ref) const {
  if (actions_->connecting()) return QStringLiteral("Connect");
  if (const std::optional<Workspace> workspace = store_.workspace())
    for (const Card& card : workspace->cards)
      if (card.ref == ref && card.kept) return QStringLiteral("In workspace");
  return QStringLiteral("Add");
}

void ContentPicker::clearRows() {
  for (ContentPickerRow* row : rows_) {
    // Hidden at once but deleted later, because a reload can be set off from within a row's own
    // click, and the row must outlive its signal.
    row->hide();
    row->deleteLater();
  }
  rows_.clear();
}

void ContentPicker::fillRows() {
  const std::size_t shown = std::min<std::size_t>(results_.size(), static_cast<std::size_t>(limit_));
  // Starts after the rows already made: when the limit goes from 80 to 160, this makes rows 80 to
  // 159. With 30 results and a limit of 80, it stops at 30.
  for (std::size_t i = rows_.size(); i < shown; ++i) {
    const ContentCandidate& entry = results_[i];
    auto* row = new ContentPickerRow(entry, actionLabel(entry.ref), appearance(), list_->widget());
    // A row drawn for an older request does nothing.
    connect(row, &ContentPickerRow::clicked, this, [this, ref = entry.ref, drawnFor = currentRequest()] {
      if (currentRequest() != drawnFor || loadedRequest_ != drawnFor) return;
      actions_->choose(ref);
      refreshState();
    });
    // Before the stretch at the end.
    rowsLayout_->insertWidget(rowsLayout_->count() - 1, row);
    rows_.push_back(row);
  }
  refreshState();
}

// Covers the rows made so far, not all of results_, so Up and Down can't highlight a result that
// has no row yet.
std::vector<QString> ContentPicker::shownIDs() const {
  std::vector<QString> ids;
  ids.reserve(rows_.size());
  for (const ContentPickerRow* row : rows_) ids.push_back(row->candidate().id());
  return ids;
}

void ContentPicker::moveSelection(int step) {
  selection_.move(step, shownIDs());
  refreshState();
}

// Safe to repeat: it derives everything from current state and starts no load. The rows' setters
// ignore unchanged values.
void ContentPicker::refreshState() {
  const bool choosable = actions_->active() && !actions_->unavailable();
  for (ContentPickerRow* row : rows_) {
    const bool selected = selection_.id == row->candidate().id();
    row->setSelected(selected);
    row->setAction(actionLabel(row->candidate().ref));
    row->setEnabled(choosable);
    // Scrolls no further than needed to show the highlighted row, and so may itself reach the end
    // of the list and bring in more rows.
    if (selected) list_->ensureWidgetVisible(row, 0, 0);
  }

  // An empty first page isn't settled, so the message stays "Finding your writing…" until the full
  // answer shows whether there is anything.
  const bool settled = !loading_ && loadedRequest_ == currentRequest();
  empty_->setVisible(rows_.empty());
  if (rows_.empty()) {
    if (settled)
      empty_->setText(search_->text().isEmpty() ? QStringLiteral("Your writing will appear here.")
                                                : QStringLiteral("No matches. Try another word."));
    else
      empty_->setText(QStringLiteral("Finding your writing…"));
  }
  const std::optional<ContentPickerFailure> issue = actions_->issue();
  issue_->setVisible(issue.has_value());
  issue_->setText(issue ? contentPickerFailureText(*issue) : QString());
}

void ContentPicker::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    actions_->close();
    return;
  }
  FloatingContentView::keyPressEvent(event);
}

void ContentPicker::hideEvent(QHideEvent* event) {
  // Minimising the window also sends a hide event but leaves isVisible() true. The test below
  // keeps such a picker working when the window returns.
  FloatingContentView::hideEvent(event);
  // A picker that went away acts no more.
  if (!isVisible()) actions_->deactivate();
}

} // namespace velmora
