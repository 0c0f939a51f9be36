#include "Velmora/trash/TrashSession.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/WorkspaceTrash.h"
#include "Velmora/store/WritingTrash.h"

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
    : QObject(parent), store_(store), presenter_(presenter), dates_(std::move(dates)) {
  connect(&store_, &AppStore::libraryChanged, this, [this](const LibraryChanges& changes) {
    if (changes.collection && active_) update();
  });
  connect(&store_, &AppStore::readOnlyChanged, this, &TrashSession::changed);
}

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

const std::vector<TrashItem>& TrashSession::items() {
  bringUpToDate();
  return shown_;
}

std::optional<TrashEmptyState> TrashSession::emptyState() {
  if (!items().empty()) return std::nullopt;
  return trashEmptyState(category_, query_);
}

bool TrashSession::readOnly() const {
  return store_.readOnly();
}

void TrashSession::setActive(bool active) {
  active_ = active;
  if (active_) update();
}

bool TrashSession::bringUpToDate() {
  const std::int64_t revision = store_.revisions().collection;
  if (gatheredRevision_ == revision) return false;
  gathered_ = gatherTrashItems(store_.archive().collection, dates_);
  gatheredRevision_ = revision;
  ++gatherings_;
  const std::vector<TrashItem> before = std::move(shown_);
  refilter();
  return shown_ != before;
}

void TrashSession::refilter() {
  shown_ = filterTrashItems(gathered_, category_, query_, dates_.locale);
}

void TrashSession::update() {
  if (bringUpToDate()) Q_EMIT changed();
}

std::optional<TrashItem> TrashSession::listed(const QString& itemID) {
  const std::vector<TrashItem>& rows = items();
  const auto found = std::ranges::find(rows, itemID, &TrashItem::id);
  if (found == rows.end()) return std::nullopt;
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
  update();
}

void TrashSession::remove(const QString& itemID) {
  if (store_.readOnly()) return;
  const std::optional<TrashItem> item = listed(itemID);
  if (!item) return;
  if (item->workspaceID)
    requestPermanentlyDeleteWorkspace(store_, presenter_, *item->workspaceID);
  else if (item->ref)
    requestPermanentlyDeleteWriting(store_, presenter_, *item->ref);
  update();
}

} // namespace velmora
