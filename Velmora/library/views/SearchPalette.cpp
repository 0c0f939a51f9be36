#include "Velmora/library/views/SearchPalette.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/PaletteInput.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/PlainLabel.h"
#include "Velmora/controls/look/RoundedInset.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/library/LibrarySession.h"
#include "Velmora/library/PaletteRecentLabels.h"
#include "Velmora/library/PaletteRecents.h"
#include "Velmora/library/PaletteTexts.h"
#include "Velmora/library/SearchPresentation.h"
#include "Velmora/library/SearchRetrieval.h"
#include "Velmora/library/SearchSession.h"
#include "Velmora/store/AppStore.h"

#include "core/model/Availability.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollBar>
#include <QSet>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

// Says when the rows answer the words typed (Return chooses a row only
// then), and how many of them are whole as more come.
Q_LOGGING_CATEGORY(paletteLog, "velmora.window", QtWarningMsg)

constexpr int kHeaderHeight = 34;
constexpr int kRowWithDetail = 60;
constexpr int kRowAlone = 46;
// Listed rows are made whole this far beyond the last one in view.
constexpr std::size_t kWholeAhead = 60;

bool isTaskRow(const Collection& library, const SearchMatch& match) {
  if (!match.ref || !match.ref->isBlock()) return false;
  const Block* block = library.blocks.find(match.ref->rawID);
  return block && block->task && block->task->standalone;
}

// Whether a row shows its second line; as SearchMatch::detail() is empty or
// not, without making it. A listed row is sized as it will be once whole:
// its excerpt is not made yet, but a row that is no content preview shows
// one.
bool showsDetail(const SearchMatch& match, bool whole) {
  if (!whole && !match.isContentPreview) return true;
  if (match.workspaceID) return match.context ? !match.context->isEmpty() : !match.preview.isEmpty();
  return (match.context && !match.context->isEmpty()) || (!match.isContentPreview && !match.preview.isEmpty());
}

} // namespace

// One entry per result: the result, the header due above it and whether it
// is a task; and which one is highlighted.
class PaletteResultModel final : public QAbstractListModel {
public:
  struct Row {
    std::optional<QString> header;
    bool task = false;
  };
  enum Roles {
    headerRole = Qt::UserRole + 1,
    detailRole,
    taskRole,
    selectedRole,
    previewTitleRole,
    symbolRole,
    wholeRole,
    // The row's height: asked of every row as the list lays them out (a
    // common word lists tens of thousands), so it makes no string.
    heightRole
  };

  using QAbstractListModel::QAbstractListModel;

  // The first `whole` rows are whole; the others are listed only. The
  // results are shared with where they come from, never copied.
  void setRows(std::shared_ptr<const std::vector<SearchMatch>> matches, std::vector<Row> rows, std::size_t whole,
               bool enabled, std::optional<QString> selected, QString requestID) {
    beginResetModel();
    matches_ = std::move(matches);
    lastFound_.reset();
    rows_ = std::move(rows);
    whole_ = whole;
    enabled_ = enabled;
    selected_ = std::move(selected);
    requestID_ = std::move(requestID);
    endResetModel();
  }
  // Only the two rows whose highlight changed are drawn again.
  void setSelected(std::optional<QString> selected) {
    if (selected == selected_) return;
    const std::optional<std::size_t> before = indexOf(selected_);
    selected_ = std::move(selected);
    for (const std::optional<std::size_t> row : {before, indexOf(selected_)})
      if (row) Q_EMIT dataChanged(index(static_cast<int>(*row)), index(static_cast<int>(*row)), {selectedRole});
  }
  // Listed rows from `from` on were made whole where they stand (in the
  // shared results): the list draws them again and keeps its scroll.
  bool makeWhole(std::size_t from, std::size_t count) {
    if (from != whole_ || count == 0 || from + count > matches_->size()) return false;
    whole_ = from + count;
    Q_EMIT dataChanged(index(static_cast<int>(from)), index(static_cast<int>(whole_ - 1)));
    return true;
  }
  // The row of the result with `id` (found without making every row's id).
  // A change asks for the highlighted row several times: the last row found
  // is tried first, so only the first look walks the rows.
  std::optional<std::size_t> indexOf(const std::optional<QString>& id) const {
    if (!id) return std::nullopt;
    if (lastFound_ && *lastFound_ < matches_->size() && searchMatchHasID((*matches_)[*lastFound_], *id))
      return lastFound_;
    const auto found =
        std::ranges::find_if(*matches_, [&](const SearchMatch& match) { return searchMatchHasID(match, *id); });
    if (found == matches_->end()) return std::nullopt;
    lastFound_ = static_cast<std::size_t>(found - matches_->begin());
    return lastFound_;
  }
  const std::vector<SearchMatch>& matches() const { return *matches_; }
  bool lists(const std::shared_ptr<const std::vector<SearchMatch>>& matches) const { return matches_ == matches; }
  const std::vector<Row>& rows() const { return rows_; }
  std::size_t whole() const { return whole_; }
  const QString& requestID() const { return requestID_; }

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  Qt::ItemFlags flags(const QModelIndex&) const override { return enabled_ ? Qt::ItemIsEnabled : Qt::NoItemFlags; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount({})) return {};
    const auto at = static_cast<std::size_t>(index.row());
    const Row& row = rows_[at];
    const SearchMatch& match = (*matches_)[at];
    switch (role) {
    case Qt::DisplayRole: return match.title;
    case Qt::AccessibleTextRole: return match.title;
    case Qt::ToolTipRole: return plainToolTip(match.title);
    case headerRole: return row.header ? QVariant(*row.header) : QVariant();
    case detailRole: return QString(match.detail()).replace(QLatin1Char('\n'), QLatin1Char(' '));
    case taskRole: return row.task;
    case selectedRole: return selected_ && searchMatchHasID(match, *selected_);
    case previewTitleRole: return match.isContentPreview;
    case symbolRole: return SearchPalette::rowSymbolName(match, row.task);
    case wholeRole: return at < whole_;
    case heightRole:
      return (showsDetail(match, at < whole_) ? kRowWithDetail : kRowAlone) + (row.header ? kHeaderHeight : 0);
    default: return {};
    }
  }

private:
  std::shared_ptr<const std::vector<SearchMatch>> matches_ = std::make_shared<const std::vector<SearchMatch>>();
  std::vector<Row> rows_;
  mutable std::optional<std::size_t> lastFound_;
  std::size_t whole_ = 0;
  bool enabled_ = true;
  std::optional<QString> selected_;
  QString requestID_;
};

namespace {

// Paints a result row: the header above it when due, then the kind's icon
// on its inset square, the title and the detail line, and the return mark
// on the highlighted row.
class PaletteRowDelegate final : public QStyledItemDelegate {
public:
  PaletteRowDelegate(Appearance appearance, QObject* parent) : QStyledItemDelegate(parent), appearance_(appearance) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    return {600, index.data(PaletteResultModel::heightRole).toInt()};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QRect area = option.rect;
    const bool enabled = index.flags().testFlag(Qt::ItemIsEnabled);
    if (!enabled) painter->setOpacity(0.5);
    if (const QVariant header = index.data(PaletteResultModel::headerRole); header.isValid()) {
      QFont font = option.font;
      font.setPixelSize(12);
      font.setWeight(QFont::Medium);
      painter->setFont(font);
      painter->setPen(secondaryLabelColor(appearance_));
      painter->drawText(QRect(area.left() + 14, area.top() + 12, area.width() - 28, kHeaderHeight - 18),
                        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, header.toString());
      area.setTop(area.top() + kHeaderHeight);
    }
    const bool selected = index.data(PaletteResultModel::selectedRole).toBool();
    if (selected) {
      QPainterPath shape;
      shape.addRoundedRect(QRectF(area).adjusted(0, 1.5, 0, -1.5), 12, 12);
      painter->fillPath(shape, paletteColor(PaletteColor::floating, appearance_));
      painter->setPen(QPen(secondaryLabelColor(appearance_, 0.12), 0.6));
      painter->drawPath(shape);
    }
    const QRect icon(area.left() + 14, area.center().y() - 16, 32, 32);
    QPainterPath square;
    square.addRoundedRect(QRectF(icon), 9, 9);
    painter->fillPath(square, paletteColor(PaletteColor::inset, appearance_));
    paintSymbol(*painter, index.data(PaletteResultModel::symbolRole).toString(), QRectF(icon.adjusted(8, 8, -8, -8)),
                secondaryLabelColor(appearance_));

    const QString detail = index.data(PaletteResultModel::detailRole).toString();
    const int textLeft = icon.right() + 15;
    const int textRight = area.right() - 40;
    QFont title = option.font;
    title.setPixelSize(14);
    title.setWeight(index.data(PaletteResultModel::previewTitleRole).toBool() ? QFont::Normal : QFont::Medium);
    painter->setFont(title);
    painter->setPen(primaryLabelColor(appearance_));
    const QFontMetrics titleMetrics(title);
    const int titleTop = detail.isEmpty() ? area.center().y() - titleMetrics.height() / 2 : area.top() + 12;
    painter->drawText(
        QRect(textLeft, titleTop, textRight - textLeft, titleMetrics.height()), Qt::AlignLeft | Qt::TextSingleLine,
        titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRight - textLeft));
    if (!detail.isEmpty()) {
      QFont small = option.font;
      small.setPixelSize(12);
      painter->setFont(small);
      painter->setPen(secondaryLabelColor(appearance_));
      const QFontMetrics metrics(small);
      painter->drawText(QRect(textLeft, titleTop + titleMetrics.height() + 5, textRight - textLeft, metrics.height()),
                        Qt::AlignLeft | Qt::TextSingleLine,
                        metrics.elidedText(detail, Qt::ElideRight, textRight - textLeft));
    }
    if (selected)
      symbolIcon(QStringLiteral("return"), secondaryLabelColor(appearance_, 0.35))
          .paint(painter, QRect(area.right() - 30, area.center().y() - 8, 16, 16));
    painter->restore();
  }

private:
  Appearance appearance_;
};

} // namespace

QString SearchPalette::rowSymbolName(const SearchMatch& match, bool task) {
  if (task) return QStringLiteral("checklist");
  if (match.workspaceID) return QStringLiteral("square.grid.2x2");
  // A thought found at one of its passages is still a thought.
  if (match.ref && match.ref->isBlock()) return QStringLiteral("text.quote");
  return QStringLiteral("text.alignleft");
}

SearchPalette::SearchPalette(AppStore& store, SearchSession& session, LocalSearch& local, MeaningSearch& meaning,
                             DelayedCalls& delays, Appearance appearance, QWidget* parent)
    : QWidget(parent),
      store_(store),
      session_(session),
      retrieval_(std::make_unique<SearchRetrieval>(store, session, local, meaning, delays)),
      recentLabels_(new PaletteRecentLabels(this)) {
  setObjectName(QStringLiteral("search-palette-content"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addLayout(buildHeader(appearance));
  column->addLayout(buildTabs(appearance));
  auto* insetRow = new QHBoxLayout();
  insetRow->setContentsMargins(10, 0, 10, 0);
  insetRow->addWidget(buildResults(appearance));
  column->addLayout(insetRow, 1);
  column->addLayout(buildFooter(appearance));
  watchSession();
  watchLibrary();
  connect(recentLabels_, &PaletteRecentLabels::ready, this, [this] {
    recentsRevision_.reset();
    if (isVisible()) refresh();
  });
  // Made hidden, it fills its rows when it shows (showEvent).
}

QHBoxLayout* SearchPalette::buildHeader(Appearance appearance) {
  auto* header = new QHBoxLayout();
  header->setContentsMargins(24, 24, 24, 24);
  header->setSpacing(12);
  auto* glass = new QLabel(this);
  glass->setPixmap(symbolIcon(QStringLiteral("magnifyingglass"), secondaryLabelColor(appearance)).pixmap(20, 20));
  header->addWidget(glass);
  field_ = new PaletteInput(palettePlaceholder(SearchScope::all), QStringLiteral("Search thoughts and workspaces"), 20,
                            true, this);
  field_->setObjectName(QStringLiteral("search-field"));
  field_->setFixedHeight(28);
  header->addWidget(field_, 1);
  auto* busy = new QProgressBar(this);
  busy->setRange(0, 0);
  busy->setTextVisible(false);
  busy->setFixedSize(18, 6);
  busy_ = busy;
  header->addWidget(busy_);
  auto* close = ControlButton::toolbarAction(QStringLiteral("esc"), ControlEmphasis::quiet, true, this);
  close->setAccessibleName(QStringLiteral("Close search"));
  close->setFixedSize(30, 28);
  QFont closeFont = close->font();
  closeFont.setPixelSize(10);
  close->setFont(closeFont);
  header->addWidget(close);
  answerFieldKeys(close);
  return header;
}

void SearchPalette::answerFieldKeys(QAbstractButton* close) {
  field_->up = [this] { moveSelection(-1); };
  field_->down = [this] { moveSelection(1); };
  field_->submit = [this] { chooseSelected(); };
  const auto dismiss = [this] {
    if (dismiss_)
      dismiss_();
    else
      store_.updateInterface([](InterfaceState& ui) { ui.showSearch = false; });
  };
  field_->cancel = dismiss;
  connect(close, &QAbstractButton::clicked, this, dismiss);
  connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { session_.setQuery(text); });
}

QHBoxLayout* SearchPalette::buildTabs(Appearance appearance) {
  auto* tabs = new QHBoxLayout();
  tabs->setContentsMargins(22, 0, 22, 12);
  tabs->setSpacing(4);
  for (SearchScope scope : {SearchScope::all, SearchScope::thoughts, SearchScope::workspaces}) {
    ControlButton* tab = ControlButton::toolbarAction(scopeTitle(scope), ControlEmphasis::quiet, true, this);
    tab->setAppearance(appearance);
    connect(tab, &QAbstractButton::clicked, this, [this, scope] { session_.setScope(scope); });
    tabs->addWidget(tab);
    tabs_.push_back(tab);
  }
  tabs->addStretch(1);
  return tabs;
}

QWidget* SearchPalette::buildResults(Appearance appearance) {
  // The inset colour rounded by 16 on the palette's own colour.
  auto* inset = new RoundedInset(appearance, 16, PaletteColor::floating, this);
  inset->setObjectName(QStringLiteral("search-results"));
  body_ = new QStackedLayout(inset);
  model_ = new PaletteResultModel(this);
  list_ = new QListView(inset);
  list_->setModel(model_);
  list_->setItemDelegate(new PaletteRowDelegate(appearance, list_));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setSpacing(1);
  list_->viewport()->setAutoFillBackground(false);
  list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  list_->setAccessibleName(QStringLiteral("Search results"));
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
    const std::vector<SearchMatch>& matches = model_->matches();
    if (!index.isValid() || index.row() >= static_cast<int>(matches.size())) return;
    // A copy: choosing may change the rows.
    const SearchMatch chosen = matches[static_cast<std::size_t>(index.row())];
    choose(chosen, model_->requestID());
  });
  body_->addWidget(list_);
  body_->addWidget(buildEmptyState(appearance, inset));
  return inset;
}

QWidget* SearchPalette::buildEmptyState(Appearance appearance, QWidget* inset) {
  empty_ = new QWidget(inset);
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setContentsMargins(20, 20, 20, 20);
  emptyColumn->setSpacing(7);
  emptyTitle_ = plainTextLabel(QString(), 14, QFont::Medium, primaryLabelColor(appearance), empty_);
  emptyDetail_ = plainTextLabel(QString(), 12, QFont::Normal, secondaryLabelColor(appearance), empty_);
  emptyColumn->addWidget(emptyTitle_);
  emptyColumn->addWidget(emptyDetail_);
  emptyColumn->addStretch(1);
  return empty_;
}

QHBoxLayout* SearchPalette::buildFooter(Appearance appearance) {
  auto* footer = new QHBoxLayout();
  footer->setContentsMargins(24, 14, 24, 14);
  status_ = plainTextLabel(QString(), 11, QFont::Normal, secondaryLabelColor(appearance), this);
  footer->addWidget(status_);
  footer->addStretch(1);
  footer->addWidget(plainTextLabel(QStringLiteral("↑↓  navigate     ↵  open"), 11, QFont::Normal,
                                   secondaryLabelColor(appearance), this));
  return footer;
}

void SearchPalette::watchSession() {
  connect(&session_, &SearchSession::changed, this, [this] {
    requestLoad();
    refresh();
  });
  connect(&session_, &SearchSession::rowsMadeWhole, this, [this](std::size_t from, std::size_t count) {
    if (!model_->lists(session_.sharedPresented()) || !model_->makeWhole(from, count)) return;
    // The rows shown are the session's again: no rebuild for this change.
    if (listed_) listed_->presentation = session_.presentationRevision();
    qCInfo(paletteLog, "search palette has %d of %d rows whole", static_cast<int>(model_->whole()),
           static_cast<int>(model_->matches().size()));
    askForWholeRows();
  });
  // Rows come whole as they come near the view, whichever way it moved.
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { askForWholeRows(); });
}

void SearchPalette::watchLibrary() {
  connect(&store_, &AppStore::libraryChanged, this, [this] {
    if (!isVisible()) return;
    requestLoad();
    refresh();
  });
  if (IntelligenceSeam* intelligence = store_.intelligence())
    connect(&intelligence->connection(), &ModelConnectionSeam::changed, this, [this] {
      if (!isVisible()) return;
      requestLoad();
      refresh();
    });
}

SearchPalette::~SearchPalette() = default;

void SearchPalette::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  loaded_.reset();
  requestLoad();
  refresh();
}

void SearchPalette::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  retrieval_->cancel();
  loaded_.reset();
}

// The palette is modal over the window: Tab and Shift+Tab keep the keyboard
// in its field. Handed to the page behind, it would leave the palette open
// with no key reaching it, Escape included.
bool SearchPalette::focusNextPrevChild(bool) {
  field_->setFocus(Qt::TabFocusReason);
  return true;
}

void SearchPalette::requestLoad() {
  if (!isVisible()) return;
  // A restored place's rows are made on the worker, as a search's are: made
  // here, a common word's tens of thousands of hits were each looked up, and
  // each made a row, on the GUI thread.
  if (!session_.hasPresentation()) retrieval_->presentRestored();
  const SearchRequest request = currentSearchRequest(store_, session_);
  if (loaded_ == request) return;
  loaded_ = request;
  retrieval_->load(request);
}

bool SearchPalette::stale() const {
  return !resultsAreCurrent(session_, currentSearchRequest(store_, session_));
}

bool SearchPalette::searchingShown() const {
  return session_.searching() || stale() || !session_.hasPresentation();
}

const std::vector<SearchMatch>& SearchPalette::results() const {
  return model_->matches();
}

std::shared_ptr<const std::vector<SearchMatch>> SearchPalette::currentResults() {
  const bool overview = session_.scope() == SearchScope::all && isBlankQuery(session_.query());
  if (overview) {
    if (recentsRevision_ != store_.revisions().collection) {
      const Collection& library = store_.archive().collection;
      std::vector<SearchMatch> recents = paletteRecents(store_);
      QSet<QString> thoughts;
      for (const SearchMatch& match : recents)
        if (match.ref) thoughts.insert(match.ref->rawID);
      // Without their labels yet (being made), the rows are made again when
      // they come.
      const DestinationContexts* labels = recentLabels_->labelsFor(thoughts, library);
      recents_ = std::make_shared<const std::vector<SearchMatch>>(
          presentSearchResults(recents, library, session_.query(), labels ? *labels : DestinationContexts()));
      recentsRevision_ = store_.revisions().collection;
      ++recentsMade_;
    }
    return recents_;
  }
  // Hits restored from a navigation place have no rows until the worker made
  // them (requestLoad): none are shown meanwhile.
  return session_.sharedPresented();
}

void SearchPalette::refresh() {
  if (refreshing_) return;
  refreshing_ = true;
  const SearchRequest request = currentSearchRequest(store_, session_);
  const bool current = resultsAreCurrent(session_, request);
  const SearchScope scope = session_.scope();
  const QString& query = session_.query();

  field_->setQuery(query);
  if (field_->placeholderText() != palettePlaceholder(scope)) field_->setPlaceholderText(palettePlaceholder(scope));
  for (std::size_t i = 0; i < tabs_.size(); ++i) tabs_[i]->setSelected(static_cast<int>(i) == static_cast<int>(scope));

  const std::shared_ptr<const std::vector<SearchMatch>> shared = currentResults();
  const std::vector<SearchMatch>& results = *shared;
  const bool overview = scope == SearchScope::all && isBlankQuery(query);
  // The rows are made again only when they changed: a highlight moved by a
  // key or a status change keeps them (a common word lists thousands).
  const ListedRows listed{overview,
                          overview ? recentsMade_ : session_.presentationRevision(),
                          store_.revisions().collection,
                          current,
                          scope,
                          query,
                          session_.requestID()};
  const bool rebuilt = listed_ != listed;
  if (rebuilt) {
    listed_ = listed;
    const Collection& library = store_.archive().collection;
    std::vector<PaletteResultModel::Row> rows(results.size());
    bool anyTask = false;
    for (std::size_t i = 0; i < results.size(); ++i) {
      rows[i].task = isTaskRow(library, results[i]);
      anyTask = anyTask || rows[i].task;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].header = paletteHeader(results, i, scope, query, anyTask);
    const std::size_t whole = overview ? results.size() : std::min(session_.wholeRows(), results.size());
    model_->setRows(shared, std::move(rows), whole, current, session_.selection().id, session_.requestID());
  }

  // The highlight follows the list only while it is current, and a restored
  // place's highlight waits for its rows.
  const bool waiting = !session_.hasPresentation();
  if (current && !waiting) {
    PaletteSelection selection = session_.selection();
    if (!model_->indexOf(selection.id))
      selection.id = results.empty() ? std::nullopt : std::optional<QString>(results.front().id());
    if (selection != session_.selection()) session_.setSelection(selection);
  }
  if (current && !waiting && session_.requestID() != listedRequest_) {
    listedRequest_ = session_.requestID();
    qCInfo(paletteLog, "search palette lists %d rows for \"%s\"", static_cast<int>(results.size()),
           qUtf8Printable(query));
  }
  const bool moved = session_.selection().id != shownSelection_;
  model_->setSelected(session_.selection().id);
  if (rebuilt || moved) {
    shownSelection_ = session_.selection().id;
    if (const std::optional<std::size_t> row = model_->indexOf(shownSelection_))
      list_->scrollTo(model_->index(static_cast<int>(*row)), QAbstractItemView::EnsureVisible);
  }

  const bool searching = session_.searching() || !current || waiting;
  const std::optional<QString> error = (request.isBlankOverview() || current) ? session_.error() : std::nullopt;
  busy_->setVisible(searching);
  const bool showEmpty = !searching && results.empty();
  body_->setCurrentWidget(showEmpty ? empty_ : static_cast<QWidget*>(list_));
  if (showEmpty) {
    const PaletteEmptyState state = paletteEmptyState(query, scope);
    emptyTitle_->setText(state.title);
    emptyDetail_->setText(state.detail.value_or(QString()));
    emptyDetail_->setVisible(state.detail.has_value());
  }
  status_->setText(paletteStatus(error.has_value(), searching, query, scope));
  status_->setToolTip(error ? plainToolTip(*error) : QString());
  refreshing_ = false;
  askForWholeRows();
}

void SearchPalette::askForWholeRows() {
  const std::size_t whole = model_->whole();
  const std::size_t count = model_->rows().size();
  if (whole >= count || !isVisible()) return;
  // The last row in view (the rows stand a pixel apart), or, when no row
  // reaches the bottom, the end.
  const QWidget* view = list_->viewport();
  QModelIndex last;
  for (int y = view->height() - 1; y >= std::max(0, view->height() - 8) && !last.isValid(); --y)
    last = list_->indexAt(QPoint(view->width() / 2, y));
  const std::size_t shown = last.isValid() ? static_cast<std::size_t>(last.row()) + 1 : count;
  if (shown + kWholeAhead / 2 < whole) return;
  retrieval_->makeWhole(shown + kWholeAhead);
}

std::vector<QString> SearchPalette::headers() const {
  std::vector<QString> headers;
  for (const auto& row : model_->rows()) headers.push_back(row.header.value_or(QString()));
  return headers;
}

void SearchPalette::moveSelection(int by) {
  // Making only the id landed on.
  const std::vector<SearchMatch>& matches = model_->matches();
  PaletteSelection selection = session_.selection();
  const std::optional<std::size_t> target = PaletteSelection::step(model_->indexOf(selection.id), matches.size(), by);
  selection.id = target ? std::optional(matches[*target].id()) : std::nullopt;
  session_.setSelection(selection);
}

void SearchPalette::chooseSelected() {
  const std::optional<QString>& id = session_.selection().id;
  if (const std::optional<std::size_t> row = model_->indexOf(id)) {
    const SearchMatch chosen = model_->matches()[*row];
    choose(chosen, session_.requestID());
  }
}

void SearchPalette::choose(const SearchMatch& result, const QString& requestID) {
  if (!store_.interface().showSearch) return;
  const SearchRequest request = currentSearchRequest(store_, session_);
  if (!request.isBlankOverview() && !resultsAreCurrent(session_, request)) return;
  if (session_.requestID() != requestID) return;
  // The row as it is listed now: it may have changed or gone since.
  const std::shared_ptr<const std::vector<SearchMatch>> shared = currentResults();
  const std::vector<SearchMatch>& now = *shared;
  const QString id = result.id();
  const auto found = std::ranges::find_if(now, [&](const SearchMatch& listed) { return searchMatchHasID(listed, id); });
  if (found == now.end() || !open_) return;
  // A copy: opening may change the rows.
  const SearchMatch match = *found;
  if (!match.passagePending) {
    open_(match);
    return;
  }
  // Chosen before the worker made it whole: its passage is found here, in
  // its one thought.
  const std::vector<SearchMatch> placed =
      presentSearchResults({match}, store_.archive().collection, session_.query(), DestinationContexts{});
  open_(placed.empty() ? match : placed.front());
}

} // namespace velmora
