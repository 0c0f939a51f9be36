/*
 * Runs the picker's search, list and highlight, and hands each choice to ContentPickerAction. A
 * change of query, kind or library leads to reload(), which starts a load only if currentRequest()
 * differs from the one under way or already shown. Answers come back later, are checked against
 * the request of that moment, and reach the model through showResults(). refreshState() then
 * brings the highlight, the list's enabled state and the two labels in line with the members, so
 * whatever changes one of these must end by calling it.
 */
#include "Velmora/shell/ContentPicker.h"

#include "Velmora/shell/ControlButton.h"
#include "Velmora/shell/PageChrome.h"
#include "Velmora/shell/PaletteInput.h"
#include "Velmora/store/AppStore.h"

#include "core/model/Availability.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QVBoxLayout>

namespace velmora {

// ---- the rows ----

int ContentPickerModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // With 200 results and a limit of 80 there are 80 rows; a limit of 240 gives 200. The other
  // results stay in results_ without a row.
  return int(std::min<std::int64_t>(limit_, std::int64_t(results_.size())));
}

QVariant ContentPickerModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const ContentCandidate& entry = results_[size_t(index.row())];
  switch (role) {
  case Qt::DisplayRole: {
    QString text = entry.title;
    if (entry.source) text += QStringLiteral("\nIn ") + *entry.source;
    if (actionLabel) text += QStringLiteral("  —  ") + actionLabel(entry.ref);
    return text;
  }
  case Qt::AccessibleTextRole: return entry.title;
  case RefRole: return entry.id();
  case SourceRole: return entry.source.value_or(QString());
  case ActionRole: return actionLabel ? actionLabel(entry.ref) : QString();
  // Without a selection the optional is empty and equals no id, so no row is marked.
  case SelectedRole: return selected_ == entry.id();
  default: return {};
  }
}

void ContentPickerModel::setResults(std::vector<ContentCandidate> results, std::int64_t limit) {
  beginResetModel();
  results_ = std::move(results);
  limit_ = limit;
  endResetModel();
}

void ContentPickerModel::setLimit(std::int64_t limit) {
  const int before = rowCount();
  limit_ = limit;
  const int after = rowCount();
  if (after > before) {
    // The last row is inclusive: going from 80 to 160 with 120 results inserts rows 80 to 119.
    beginInsertRows({}, before, after - 1);
    endInsertRows();
  }
}

void ContentPickerModel::setSelected(const std::optional<QString>& id) {
  selected_ = id;
  // Announces all rows, because both the row that lost the mark and the one that gained it must be
  // redrawn. An empty list has no valid range to announce.
  if (rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
}

std::vector<QString> ContentPickerModel::shownIDs() const {
  std::vector<QString> ids;
  for (int row = 0; row < rowCount(); ++row) ids.push_back(results_[size_t(row)].id());
  return ids;
}

// ---- the panel ----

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
  if (actions_->hasBack()) {
    ControlButton* backButton = ControlButton::toolbarAction(QStringLiteral("‹"), ControlEmphasis::quiet, true, this);
    backButton->setAccessibleName(QStringLiteral("Back to connections"));
    backButton->setToolTip(QStringLiteral("Back to connections"));
    connect(backButton, &ControlButton::clicked, this, [this] { actions_->goBack(); });
    header->addWidget(backButton);
  }
  auto* title = new QLabel(actions_->connecting() ? QStringLiteral("Connect writing") : QStringLiteral("Add to workspace"),
                           this);
  QFont titleFont = title->font();
  titleFont.setPixelSize(17);
  titleFont.setWeight(QFont::Medium);
  title->setFont(titleFont);
  header->addWidget(title);
  header->addStretch(1);
  ControlButton* closeButton = ControlButton::toolbarAction(QStringLiteral("✕"), ControlEmphasis::quiet, true, this);
  closeButton->setAccessibleName(QStringLiteral("Close picker"));
  closeButton->setToolTip(QStringLiteral("Close picker"));
  connect(closeButton, &ControlButton::clicked, this, [this] { actions_->close(); });
  header->addWidget(closeButton);
  column->addLayout(header);

  search_ = new PaletteInput(QStringLiteral("Find in your library…"), QStringLiteral("Find thoughts and passages"), 13,
                             false, this);
  search_->setFixedHeight(22);
  search_->up = [this] { moveSelection(-1); };
  search_->down = [this] { moveSelection(+1); };
  search_->submit = [this] {
    // Return acts on the highlighted entry by its id; with nothing highlighted no entry matches
    // and nothing happens.
    for (const ContentCandidate& entry : model_->results())
      if (selection_.id == entry.id()) {
        actions_->choose(entry.ref);
        refreshState();
        return;
      }
  };
  search_->cancel = [this] { actions_->close(); };
  connect(search_, &QLineEdit::textChanged, this, [this] {
    // The query has changed, so a failure from an earlier choice no longer applies; it is cleared
    // before reload() refreshes the label.
    actions_->forgetFailure();
    reload();
  });
  column->addWidget(search_);

  kinds_ = new PageSegments({QStringLiteral("Thoughts"), QStringLiteral("Passages")}, 0, appearance, this);
  kinds_->setAccessibleName(QStringLiteral("Content"));
  connect(kinds_, &PageSegments::selectionChanged, this, [this] {
    actions_->forgetFailure();
    reload();
  });
  column->addWidget(kinds_);

  model_ = new ContentPickerModel(this);
  model_->actionLabel = [this](const ContentRef& ref) -> QString {
    if (actions_->connecting()) return QStringLiteral("Connect");
    // Looked up each time a row asks for its label, so the text follows the workspace without new
    // results. A card that is there but not kept still reads "Add".
    const std::optional<Workspace> workspace = store_.workspace();
    if (workspace)
      for (const Card& card : workspace->cards)
        if (card.ref == ref && card.kept) return QStringLiteral("In workspace");
    return QStringLiteral("Add");
  };
  list_ = new QListView(this);
  list_->setObjectName(QStringLiteral("content-picker-results"));
  list_->setModel(model_);
  list_->setFixedHeight(280);
  list_->setUniformItemSizes(true);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  list_->setFocusPolicy(Qt::NoFocus);
  connect(list_, &QListView::clicked, this, &ContentPicker::chooseRow);
  // The end of the list coming into view shows the next 80 rows.
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    // Acts only at the very bottom. The next check stops the growth once the limit covers every
    // result.
    if (value < list_->verticalScrollBar()->maximum()) return;
    if (model_->limit() >= std::int64_t(model_->results().size())) return;
    model_->setLimit(model_->limit() + kPage);
  });
  column->addWidget(list_);

  empty_ = new QLabel(this);
  empty_->setObjectName(QStringLiteral("content-picker-empty"));
  empty_->setAlignment(Qt::AlignCenter);
  column->addWidget(empty_);

  issue_ = new QLabel(this);
  issue_->setObjectName(QStringLiteral("content-picker-issue"));
  issue_->setWordWrap(true);
  column->addWidget(issue_);

  // Only a library change can alter the results, so only it reloads; the other signals affect at
  // most what may be chosen and how it is labelled.
  connect(&store_, &AppStore::libraryChanged, this, [this] { reload(); });
  for (auto signal : {&AppStore::pagesChanged, &AppStore::readOnlyChanged, &AppStore::selectionChanged})
    connect(&store_, signal, this, [this] { refreshState(); });
  // Comes last, because reload() reads the search field and the segments and writes to the model,
  // the list and both labels.
  reload();
}

ContentPicker::~ContentPicker() {
  // Tells the load still under way that its answer is no longer wanted.
  if (cancel_) cancel_->store(true);
}

ContentPicker::Request ContentPicker::currentRequest() const {
  // The collection's revision is part of the request, so an edit to the library makes the same
  // query count as a new one.
  return Request{search_->text(), kinds_->selection() == 1, store_.revisions().collection, actions_->connecting()};
}

void ContentPicker::reload() {
  const Request request = currentRequest();
  // Nothing to load if the same request is under way or already shown in full; the refresh still
  // picks up other changes, such as a cleared failure.
  if (loadingRequest_ == request || (loadedRequest_ == request && !loading_)) {
    refreshState();
    return;
  }
  if (cancel_) cancel_->store(true);
  // Each load gets a flag of its own. Resetting the old one to false instead would revive the load
  // just cancelled.
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  loadingRequest_ = request;
  loading_ = true;
  selection_ = {};
  model_->setResults({}, kPage);
  // With no loaded request, chooseRow() refuses clicks until results for the new one are in.
  loadedRequest_.reset();
  refreshState();

  CatalogRequest asked{store_.archive().collection, request.revision, request.blocks, request.query, request.connecting,
                       cancel_};
  QPointer<ContentPicker> self(this);
  if (request.query.isEmpty()) {
    catalog_.firstPage(asked, kPage).then(this, [self, request](CatalogAnswer page) {
      // The two loads may finish in either order. If the full list came first, loadedRequest_
      // already equals this request, and the shorter first page must not replace it.
      if (!self || !page || self->currentRequest() != request || self->loadedRequest_ == request) return;
      std::vector<ContentCandidate> entries = std::move(*page);
      // When connecting, entries already connected to that writing are taken out of the first page
      // before it is shown.
      if (request.connecting)
        entries = ContentCatalog::withoutConnected(std::move(entries), self->store_.archive().collection,
                                                   *request.connecting);
      self->showResults(request, std::move(entries), false);
    });
  }
  catalog_.matches(std::move(asked)).then(this, [self, request](CatalogAnswer found) {
    if (!self || !found || self->currentRequest() != request) return;
    self->showResults(request, std::move(*found), true);
  });
}

void ContentPicker::showResults(const Request& request, std::vector<ContentCandidate> results, bool finished) {
  model_->setResults(std::move(results), kPage);
  loadedRequest_ = request;
  // A first page leaves loading_ set, so an empty one still reads "Finding your writing…" until
  // the full list settles it.
  if (finished) {
    loading_ = false;
    loadingRequest_.reset();
  }
  selection_.reconcile(model_->shownIDs());
  refreshState();
}

void ContentPicker::moveSelection(int step) {
  // Moves among the shown rows only; results beyond the limit cannot be highlighted until the list
  // grows.
  selection_.move(step, model_->shownIDs());
  refreshState();
}

void ContentPicker::chooseRow(const QModelIndex& index) {
  // A row drawn for an older request does nothing.
  if (!index.isValid() || loadedRequest_ != currentRequest()) return;
  // The row indexes results_ directly, since the rows are its first entries in the same order.
  const ContentCandidate& entry = model_->results()[size_t(index.row())];
  actions_->choose(entry.ref);
  refreshState();
}

void ContentPicker::refreshState() {
  model_->setSelected(selection_.id);
  const std::vector<QString> ids = model_->shownIDs();
  for (size_t row = 0; row < ids.size(); ++row)
    if (selection_.id == ids[row]) {
      list_->scrollTo(model_->index(int(row)));
      list_->setCurrentIndex(model_->index(int(row)));
      break;
    }
  const bool choosable = actions_->active() && !actions_->unavailable();
  list_->setEnabled(choosable);

  // "No matches" may be said only when the complete answer to the present request is in; before
  // that an empty list just means waiting.
  const bool settled = !loading_ && loadedRequest_ == currentRequest();
  if (model_->rowCount() > 0) {
    empty_->hide();
  } else {
    empty_->show();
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
  // A hide event from the window system, as on minimising, leaves isVisible() true, so the picker
  // keeps working when it returns.
  FloatingContentView::hideEvent(event);
  // A picker that went away acts no more.
  if (!isVisible()) actions_->deactivate();
}

} // namespace velmora
