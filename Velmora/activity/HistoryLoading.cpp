#include "Velmora/activity/HistoryLoading.h"

#include "Velmora/activity/ActivitySession.h"
#include "Velmora/library/LocalSearchIndex.h"
#include "Velmora/store/AppStore.h"

#include "core/activity/ActivityLedgerUpkeep.h"
#include "core/activity/ActivityTimeline.h"
#include "core/foundation/LocalizedCollation.h"
#include "core/model/Availability.h"
#include "core/storage/TaskQueue.h"

#include <QPointer>

namespace velmora {

CurrentWritingMatches currentWritingMatches(const std::vector<SearchMatch>& found, const Collection& library) {
  CurrentWritingMatches matches;
  for (const SearchMatch& match : found) {
    if (!match.ref) continue;
    const Thought* owner = source(library, *match.ref);
    const ContentRef target = owner ? ContentRef::thought(owner->id) : *match.ref;
    matches.matched.insert(target);
    if (match.passageID)
      matches.passages.insert(target, *match.passageID);
    else
      matches.passages.remove(target);
  }
  return matches;
}

void fillMatchedBlocks(QList<ActivityGroup>& groups, const CurrentWritingMatches& matches, const QString& query) {
  // A query of spaces is no search: matching it against task titles would
  // send every group with a spaced title to its task.
  const QString needle = query.trimmed();
  std::optional<LocalizedSearch> titles;
  if (!needle.isEmpty()) titles.emplace(needle);
  for (ActivityGroup& group : groups) {
    const std::optional<ContentRef> ref = group.target.ref();
    if (group.currentWritingMatch && ref) {
      const auto passage = matches.passages.constFind(*ref);
      group.matchedBlockID = passage == matches.passages.constEnd() ? std::nullopt : std::optional(*passage);
      continue;
    }
    if (!titles) continue;
    group.matchedBlockID.reset();
    for (const ActivityEvent& event : group.events)
      if (event.taskTitle && titles->foundIn(*event.taskTitle)) {
        group.matchedBlockID = event.taskID;
        break;
      }
  }
}

struct HistoryLoader::Work {
  QPointer<AppStore> store;
  QPointer<ActivitySession> session;
  QUuid request;
  std::optional<ActivityLedger> stored;
  ActivityLedger ledger;
  Collection library;
  std::int64_t writingRevision = 0;
  std::int64_t workspaceRevision = 0;
  QString query;
  ActivityScope scope = ActivityScope::all;
  Timestamp now;
  DayCalendar calendar{QTimeZone::utc()};

  // The load is still the current one and the history is on screen.
  bool current(bool needVisible) const {
    if (!store || !session || session->requestID() != request) return false;
    return !needVisible || store->neighbours().browsing().historyVisible(*store);
  }
};

HistoryLoader::HistoryLoader(LocalSearch& search, QObject* parent)
    : QObject(parent), search_(search), worker_(std::make_unique<TaskQueue>(1)) {}

HistoryLoader::~HistoryLoader() {
  // The worker finishes what it was given before this object's members go.
  worker_.reset();
}

void HistoryLoader::load(AppStore& store, ActivitySession& session) {
  if (session.state().loaded) return;
  // A writing search of an earlier load is no longer wanted.
  if (searchCancel_) searchCancel_->store(true);
  searchCancel_.reset();
  auto work = std::make_shared<Work>();
  work->store = &store;
  work->session = &session;
  work->request = session.renewRequest();
  session.setError(std::nullopt);
  work->stored = store.archive().activity;
  work->now = store.clock().now();
  work->ledger = work->stored ? *work->stored : store.neighbours().activity().newLedger(work->now, true);
  work->library = store.archive().collection;
  // The revision of the very value searched: the index keeps what it builds
  // for a revision, so the two must not come from different moments.
  work->writingRevision = store.revisions().canvasWriting;
  work->workspaceRevision = store.revisions().workspaceSearch;
  work->query = session.query();
  work->scope = session.scope();
  work->calendar = session.calendar();
  ++running_;

  worker_->post([this, work] {
    ActivityLedger expired = work->ledger;
    expireActivity(expired, work->now, work->calendar);
    // Always a queued call: the worker never runs GUI-thread code, and this
    // object outlives its worker's tasks (its destructor joins them).
    QMetaObject::invokeMethod(
        this, [this, work, expired = std::move(expired)]() mutable { expiredLedger(work, std::move(expired)); },
        Qt::QueuedConnection);
  });
}

void HistoryLoader::expiredLedger(const std::shared_ptr<Work>& work, ActivityLedger expired) {
  if (!work->current(false)) return done();
  AppStore& library = *work->store;
  if (work->stored && library.archive().activity == work->stored && !(expired == *work->stored) &&
      !library.readOnly()) {
    Archive next = library.archive();
    next.activity = expired;
    library.setArchive(std::move(next));
    // Nothing else may change for a long while: the expiry is saved now.
    library.saving().schedule();
  }
  work->ledger = std::move(expired);
  searchWriting(work);
}

void HistoryLoader::searchWriting(const std::shared_ptr<Work>& work) {
  // Spaces alone look for nothing; the grouping still gets them as typed.
  if (work->query.trimmed().isEmpty()) return group(work, {});
  LocalSearchRequest request;
  request.query = work->query;
  request.scope = SearchScope::all;
  request.library = work->library;
  request.writingRevision = work->writingRevision;
  request.workspaceRevision = work->workspaceRevision;
  searchCancel_ = request.cancel;
  search_.search(std::move(request))
      .then(
          this,
          [this, work](const LocalSearchResult& result) {
            // An answer without matches was given up: by a newer load
            // (then no longer current) or by the index itself.
            if (!result || !result->matches) return searchFailed(work);
            group(work, currentWritingMatches(*result->matches, work->library));
          },
          [this, work] { searchFailed(work); });
}

void HistoryLoader::searchFailed(const std::shared_ptr<Work>& work) {
  if (work->current(false))
    work->session->setError(QStringLiteral("Couldn’t load history. Your writing is unchanged."));
  done();
}

void HistoryLoader::group(std::shared_ptr<Work> work, CurrentWritingMatches matches) {
  worker_->post([this, work, matches = std::move(matches)] {
    std::vector<ActivityGroup> made =
        activityGroups(work->ledger, work->library, work->calendar, work->query, work->scope, matches.matched);
    QList<ActivityGroup> groups;
    groups.reserve(qsizetype(made.size()));
    for (ActivityGroup& each : made) groups.push_back(std::move(each));
    fillMatchedBlocks(groups, matches, work->query);
    QMetaObject::invokeMethod(
        this, [this, work, groups = std::move(groups)]() mutable { grouped(work, std::move(groups)); },
        Qt::QueuedConnection);
  });
}

void HistoryLoader::grouped(const std::shared_ptr<Work>& work, QList<ActivityGroup> groups) {
  if (!work->current(true)) return done();
  ActivitySession& session = *work->session;
  session.write([&](ActivitySnapshot& s) {
    s.groups = std::move(groups);
    s.groupsVersion = QUuid::createUuid();
    s.loaded = true;
  });
  session.setSource(work->ledger);
  session.write([](ActivitySnapshot& s) {
    if (s.scrollID) s.anchor = *s.scrollID;
    s.railOffset.reset();
    s.scrollRequest = QUuid::createUuid();
  });
  done();
}

void HistoryLoader::done() {
  --running_;
  Q_EMIT finished();
}

} // namespace velmora
