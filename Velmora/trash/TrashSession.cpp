/*
 * Keeps the Trash rows for one page and carries out the actions on them. Rows come from a worker
 * into gathered_, and refilter() derives shown_ from them by tab and text; the page reads shown_
 * after changed(). Nothing is gathered until setActive(true). From then on each answer is checked
 * against the library's current revision, adopted or dropped, and followed by another request if
 * the library has moved on. Actions look their row up in shown_ and pass its workspace or writing
 * to the store's operations.
 */
#include "Velmora/trash/TrashSession.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/QueueFutures.h"
#include "Velmora/store/WorkspaceTrash.h"
#include "Velmora/store/WritingTrash.h"

#include "core/storage/TaskQueue.h"

#include <QTimeZone>

#include <algorithm>

namespace velmora {

namespace {

// A screen's worth of rows and some: made before the rest on a first
// opening, so the page shows rows before the whole list is made.
constexpr std::size_t kFirstRows = 40;

// The gathering travels with its first rows so that the full list can be made from it without
// gathering again.
struct FirstRows {
  std::shared_ptr<const TrashGathering> gathering;
  std::vector<TrashItem> rows;
};

} // namespace

TrashEmptyState trashEmptyState(TrashCategory category, const QString& query) {
  TrashEmptyState state;
  if (!query.isEmpty())
    state.heading = QStringLiteral("No matching items");
  else if (category != TrashCategory::all)
    state.heading = QStringLiteral("Nothing here");
  else
    state.heading = QStringLiteral("Nothing in Trash");
  state.offersShowAll = category != TrashCategory::all || !query.isEmpty();
  if (!state.offersShowAll) state.sentence = QStringLiteral("Removed writing and workspaces can be restored here.");
  return state;
}

ContextDateStyle currentDateStyle() {
  return ContextDateStyle{QLocale(), QString::fromUtf8(QTimeZone::systemTimeZoneId())};
}

TrashSession::TrashSession(AppStore& store, RemovalAlertPresenter& presenter, ContextDateStyle dates, QObject* parent)
    : QObject(parent),
      store_(store),
      presenter_(presenter),
      dates_(std::move(dates)),
      worker_(std::make_unique<TaskQueue>(1)) {
  connect(&store_, &AppStore::libraryChanged, this, [this](const LibraryChanges& changes) {
    // A change that arrives while the page is inactive is not recorded here; setActive(true) finds
    // it by comparing revisions.
    if (changes.collection && active_) gatherOnWorker();
  });
  connect(&store_, &AppStore::readOnlyChanged, this, &TrashSession::changed);
}

// The worker finishes the gathering it was given; its answer then finds no
// receiver.
TrashSession::~TrashSession() = default;

void TrashSession::setCategory(TrashCategory category) {
  if (category == category_) return;
  category_ = category;
  // Filtered before the signal, so a listener that reads items() at once gets the rows of the new
  // tab.
  refilter();
  Q_EMIT changed();
}

void TrashSession::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  refilter();
  Q_EMIT changed();
}

void TrashSession::showAllItems() {
  query_.clear();
  category_ = TrashCategory::all;
  refilter();
  Q_EMIT changed();
}

std::optional<TrashEmptyState> TrashSession::emptyState() const {
  // An incomplete list counts as unknown, not empty: the first 40 rows may hold none of the chosen
  // tab's items while later ones do.
  if (awaitingFirstRows() || !complete_ || !shown_.empty()) return std::nullopt;
  return trashEmptyState(category_, query_);
}

bool TrashSession::readOnly() const {
  return store_.readOnly();
}

void TrashSession::setActive(bool active) {
  // Turning inactive does not cancel a gathering under way. Its answer can still be adopted, but
  // answered() then asks for no other.
  active_ = active;
  if (active_) gatherOnWorker();
}

bool TrashSession::adopt(std::vector<TrashItem> rows, std::int64_t revision, bool complete) {
  // The first rows end the wait even when there are none, and the whole list
  // may bring the empty state without changing the rows shown.
  const bool news = awaitingFirstRows() || complete != complete_;
  // The comparison above has to come before these lines, which overwrite the revision and the flag
  // it reads.
  gathered_ = std::move(rows);
  gatheredRevision_ = revision;
  complete_ = complete;
  if (complete) ++gatherings_;
  const std::vector<TrashItem> before = std::move(shown_);
  refilter();
  return news || shown_ != before;
}

bool TrashSession::wanted(std::int64_t revision) const {
  // If rows were asked for at revision 7 and the library is now at 8, they are dropped. If the
  // first rows of 7 are held and the library is still at 7, the full list is still wanted because
  // complete_ is false.
  return revision == store_.revisions().collection && !(gatheredRevision_ == revision && complete_);
}

void TrashSession::gatherOnWorker() {
  // One gathering at a time: changes made meanwhile are taken by the next,
  // asked when this one answers.
  if (gathering_) return;
  const std::int64_t revision = store_.revisions().collection;
  if (!wanted(revision)) return;
  // Stays set through both answers of a first gathering. Only answered() clears it, so each path
  // through the continuations has to end there or no gathering would start again.
  gathering_ = true;
  if (awaitingFirstRows())
    gatherFirstRows(revision);
  else
    gatherAll(revision, nullptr);
}

void TrashSession::gatherFirstRows(std::int64_t revision) {
  // The work captures the library and date style as values of its own and not the session, so it
  // reads no member while the GUI thread changes them.
  runOnQueue(*worker_, [library = store_.archive().collection, dates = dates_] {
    auto gathering = std::make_shared<const TrashGathering>(library, dates);
    std::vector<TrashItem> rows = gathering->items(kFirstRows);
    return FirstRows{std::move(gathering), std::move(rows)};
  }).then(this, [this, revision](const FirstRows& first) {
    // Rows of a library that moved on since are not shown: they could name
    // what is no longer in the Trash.
    if (!wanted(revision)) return answered();
    // Fewer rows than asked for means there are no more: 39 are the whole list, while exactly 40
    // lead to a second request even if nothing follows.
    const bool whole = first.rows.size() < kFirstRows;
    if (adopt(first.rows, revision, whole)) Q_EMIT changed();
    if (whole) return answered();
    gatherAll(revision, first.gathering);
  });
}

void TrashSession::gatherAll(std::int64_t revision, std::shared_ptr<const TrashGathering> gathering) {
  runOnQueue(*worker_, [library = store_.archive().collection, dates = dates_, gathering = std::move(gathering)] {
    if (gathering) return gathering->items();
    return gatherTrashItems(library, dates);
  }).then(this, [this, revision](const std::vector<TrashItem>& rows) {
    if (wanted(revision) && adopt(rows, revision, true)) Q_EMIT changed();
    // Called even when the rows were dropped, since that is when the newer revision still has to
    // be gathered.
    answered();
  });
}

void TrashSession::answered() {
  // Cleared first, because gatherOnWorker() returns at once while it is set. When the rows are
  // already current, wanted() ends the chain there.
  gathering_ = false;
  if (active_) gatherOnWorker();
}

void TrashSession::refilter() {
  // Starts from gathered_ rather than shown_, so clearing the filter brings back rows it had
  // hidden.
  shown_ = filterTrashItems(gathered_, category_, query_, dates_.locale);
}

std::optional<TrashItem> TrashSession::listed(const QString& itemID) const {
  const auto found = std::ranges::find(shown_, itemID, &TrashItem::id);
  if (found == shown_.end()) return std::nullopt;
  // A copy, because the next answer or filter change replaces shown_. A row hidden by the tab or
  // filter is not found, so it cannot be acted on.
  return *found;
}

void TrashSession::restore(const QString& itemID) {
  if (store_.readOnly()) return;
  const std::optional<TrashItem> item = listed(itemID);
  if (!item) return;
  if (item->workspaceID) {
    // The rows shown are not touched here; a restored item leaves them only when a later gathering
    // is adopted.
    restoreWorkspace(store_, *item->workspaceID);
  } else if (item->ref && restoreWriting(store_, *item->ref)) {
    store_.updateInterface([](InterfaceState& ui) { ui.notice = kWritingRestoredText; });
  }
}

void TrashSession::remove(const QString& itemID) {
  if (store_.readOnly()) return;
  const std::optional<TrashItem> item = listed(itemID);
  if (!item) return;
  if (item->workspaceID)
    requestPermanentlyDeleteWorkspace(store_, presenter_, *item->workspaceID);
  else if (item->ref)
    requestPermanentlyDeleteWriting(store_, presenter_, *item->ref);
}

} // namespace velmora
