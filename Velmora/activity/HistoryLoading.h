#pragma once
// Loading the history: the open library's ledger becomes the timeline groups
// the screen shows. The GUI thread only captures values (the ledger and the
// library are persistent values, so copies cost nothing) and applies the
// result; the expiry and the grouping run on the loader's own worker queue,
// the search for writing that matches now on the local search index (the
// one the palette and the Library page use), over the library and writing
// revision captured when the load began. Results come back as queued calls
// and are dropped when the session's request id moved or the history is no
// longer on screen.
//
// The expired ledger is stored back, and a save scheduled, only when it
// differs and the library's ledger is still the one captured (a library
// without one never gains one here). A writing search that fails or that
// the index gives up shows "Couldn’t load history. Your writing is
// unchanged."
//
// The pure steps are exposed for tests: the passage and task-title matching
// of finished groups.

#include <QObject>

#ifndef Q_MOC_RUN
#include "Velmora/store/NavigationSnapshots.h"
#include "Velmora/store/SearchMatch.h"

#include "core/activity/DayCalendar.h"
#include "core/model/Collection.h"
#include "core/model/ContentRef.h"
#endif

#include <QHash>
#include <QSet>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class ActivitySession;
class AppStore;
class LocalSearch;
class TaskQueue;

// What the current-writing matches say: the matched set (a thought, or the
// standalone block) and, per target, the block the last match named.
// Matches without a content reference (workspaces) are passed over.
struct CurrentWritingMatches {
  QSet<ContentRef> matched;
  QHash<ContentRef, QString> passages;
};
CurrentWritingMatches currentWritingMatches(const std::vector<SearchMatch>& found, const Collection& library);

// Fills each group's matchedBlockID: the passage of a group found by the
// writing search, else the task of the first event whose task title contains
// the query. A query that is empty once trimmed matches no task title.
void fillMatchedBlocks(QList<ActivityGroup>& groups, const CurrentWritingMatches& matches, const QString& query);

class HistoryLoader final : public QObject {
  Q_OBJECT
public:
  // `search` must outlive the loader.
  explicit HistoryLoader(LocalSearch& search, QObject* parent = nullptr);
  ~HistoryLoader() override;

  // Starts a load of `session` from `store` unless its groups are current.
  void load(AppStore& store, ActivitySession& session);
  // Whether a load is on its way (tests).
  bool busy() const { return running_ > 0; }

Q_SIGNALS:
  // A load ended: applied, dropped or failed.
  void finished();

private:
  struct Work;
  void expiredLedger(const std::shared_ptr<Work>& work, ActivityLedger expired);
  void searchWriting(const std::shared_ptr<Work>& work);
  void searchFailed(const std::shared_ptr<Work>& work);
  void group(std::shared_ptr<Work> work, CurrentWritingMatches matches);
  void grouped(const std::shared_ptr<Work>& work, QList<ActivityGroup> groups);
  void done();

  LocalSearch& search_;
  // The writing search of the load under way, given up when another starts.
  std::shared_ptr<std::atomic<bool>> searchCancel_;
  std::unique_ptr<TaskQueue> worker_;
  int running_ = 0;
};

} // namespace velmora
