#include "Velmora/trash/TrashSession.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/QueueFutures.h"
#include "Velmora/store/WorkspaceTrash.h"
#include "Velmora/store/WritingTrash.h"

#include "core/storage/TaskQueue.h"

#include <QTimeZone>

#include <algorithm>

namespace velmora {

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
  if (awaitingFirstRows() || !shown_.empty()) return std::nullopt;
  return trashEmptyState(category_, query_);
}

bool TrashSession::readOnly() const {
  return store_.readOnly();
}

void TrashSession::setActive(bool active) {
  active_ = active;
  if (active_) gatherOnWorker();
}

bool TrashSession::adopt(std::vector<TrashItem> rows, std::int64_t revision) {
  // The first rows end the wait even when there are none.
  const bool first = awaitingFirstRows();
  gathered_ = std::move(rows);
  gatheredRevision_ = revision;
  ++gatherings_;
  const std::vector<TrashItem> before = std::move(shown_);
  refilter();
  return first || shown_ != before;
}

void TrashSession::gatherOnWorker() {
  // One gathering at a time: changes made meanwhile are taken by the next,
  // asked when this one answers.
  if (gathering_) return;
  const std::int64_t revision = store_.revisions().collection;
  if (gatheredRevision_ == revision) return;
  gathering_ = true;
  runOnQueue(*worker_, [library = store_.archive().collection, dates = dates_] {
    return gatherTrashItems(library, dates);
  }).then(this, [this, revision](const std::vector<TrashItem>& rows) {
    gathering_ = false;
    // Rows of a library that moved on since are not shown: they could name
    // what is no longer in the Trash.
    if (revision == store_.revisions().collection && gatheredRevision_ != revision && adopt(rows, revision))
      Q_EMIT changed();
    if (active_) gatherOnWorker();
  });
}

void TrashSession::refilter() {
  shown_ = filterTrashItems(gathered_, category_, query_, dates_.locale);
}

std::optional<TrashItem> TrashSession::listed(const QString& itemID) const {
  const auto found = std::ranges::find(shown_, itemID, &TrashItem::id);
  if (found == shown_.end()) return std::nullopt;
  return *found;
}

void TrashSession::restore(const QString& itemID) {
  if (store_.readOnly()) return;
  const std::optional<TrashItem> item = listed(itemID);
  if (!item) return;
  if (item->workspaceID) {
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
