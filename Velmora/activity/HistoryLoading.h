#pragma once
// Loading the history: the open library's ledger becomes the timeline groups
// the screen shows. The GUI thread only captures values (the ledger and the
// library are persistent values, so copies cost nothing) and applies the
// result; the expiry, the search for writing that matches now and the
// grouping run on the loader's own worker queue. Results come back as queued
// calls and are dropped when the session's request id moved or the history
// is no longer on screen.
//
// The expired ledger is stored back only when the library's ledger is still
// the one captured (a library without one never gains one here). A failing
// writing search shows "Couldn’t load history. Your writing is unchanged."
//
// The pure steps are exposed for tests: the passage and task-title matching
// of finished groups.

#include <QObject>

#ifndef Q_MOC_RUN
#include "Velmora/store/NavigationSnapshots.h"

#include "core/activity/DayCalendar.h"
#include "core/model/Collection.h"
#include "core/model/ContentRef.h"
#endif

#include <QHash>
#include <QSet>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class ActivitySession;
class AppStore;
class TaskQueue;

// One place the writing search found: the matched content and the block to
// open at, if any.
struct WritingMatch {
  ContentRef ref;
  std::optional<QString> passageID;
};

// Searches the library's writing for the text; runs on the worker.
using HistoryWritingSearch =
    std::function<std::expected<std::vector<WritingMatch>, QString>(const QString& query, const Collection& library)>;

// The default search: every block not in the Trash whose text contains the
// trimmed query, insensitive to case and accents.
std::expected<std::vector<WritingMatch>, QString> searchBlockTexts(const QString& query, const Collection& library);

// What the current-writing matches say: the matched set (a thought, or the
// standalone block) and, per target, the block the last match named.
struct CurrentWritingMatches {
  QSet<ContentRef> matched;
  QHash<ContentRef, QString> passages;
};
CurrentWritingMatches currentWritingMatches(const std::vector<WritingMatch>& found, const Collection& library);

// Fills each group's matchedBlockID: the passage of a group found by the
// writing search, else the task of the first event whose task title contains
// the query. A query that is empty once trimmed matches no task title.
void fillMatchedBlocks(QList<ActivityGroup>& groups, const CurrentWritingMatches& matches, const QString& query);

class HistoryLoader final : public QObject {
  Q_OBJECT
public:
  // `search` defaults to searchBlockTexts.
  explicit HistoryLoader(HistoryWritingSearch search = {}, QObject* parent = nullptr);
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
  struct GroupingResult;
  void expiredLedger(const std::shared_ptr<Work>& work, ActivityLedger expired);
  void searchAndGroup(std::shared_ptr<Work> work);
  static GroupingResult groupOnWorker(const Work& work, const HistoryWritingSearch& search);
  void grouped(const std::shared_ptr<Work>& work, GroupingResult result);
  void done();

  HistoryWritingSearch search_;
  std::unique_ptr<TaskQueue> worker_;
  int running_ = 0;
};

} // namespace velmora
