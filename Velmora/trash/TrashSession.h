#pragma once
// The Trash page's state and logic, without widgets: the chosen tab and the
// filter text, the rows they show, what the page says when there are none,
// and the row actions (restore; delete for good, through the confirmation
// presenter), each handed to the store's operation for writing or for a
// workspace.
//
// The rows are gathered from the library once per library revision, and only
// while the page is active (a hidden page does nothing when writing changes
// elsewhere); the tab and the filter only filter the gathered rows again.
// Every gathering runs on a worker (a large library's Trash takes a good
// part of a second): until the first one answers there are no rows and no
// empty state either, so the page shows nothing rather than "Nothing in
// Trash" for a moment. The first gathering answers twice: the first screen's
// worth of rows as soon as they are made, then the whole list; until the
// whole list comes there is no empty state (a tab or filter may only be
// waiting for its rows). After that the rows shown stay as they were until
// the next answer, and an action on one that went meanwhile finds nothing to
// do in the store. changed() tells the page that the rows, the tab, the filter
// or the read-only state may look different. GUI thread only, except the
// gathering on the worker.

#include "Velmora/store/TrashItems.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class AppStore;
class RemovalAlertPresenter;
class TaskQueue;

// What the page shows in place of an empty list.
struct TrashEmptyState {
  QString heading;
  // "Show all items" when true; otherwise the sentence.
  bool offersShowAll = false;
  QString sentence;

  friend bool operator==(const TrashEmptyState&, const TrashEmptyState&) = default;
};

// "No matching items" while there is filter text (even blank), else "Nothing
// here" on a tab other than All, else "Nothing in Trash" with its sentence.
TrashEmptyState trashEmptyState(TrashCategory category, const QString& query);

// The date style of this machine: its locale and time zone.
ContextDateStyle currentDateStyle();

class TrashSession final : public QObject {
  Q_OBJECT
public:
  TrashSession(AppStore& store, RemovalAlertPresenter& presenter, ContextDateStyle dates = currentDateStyle(),
               QObject* parent = nullptr);
  ~TrashSession() override;

  TrashCategory category() const { return category_; }
  void setCategory(TrashCategory category);
  const QString& query() const { return query_; }
  void setQuery(const QString& query);
  // Empties the filter, then selects All.
  void showAllItems();

  // Until the first gathering answers: neither rows nor an empty state.
  bool awaitingFirstRows() const { return !gatheredRevision_; }
  // Whether the rows are the whole Trash rather than its first screen.
  bool complete() const { return complete_; }
  // The rows of the tab and filter, as of the last gathering.
  const std::vector<TrashItem>& items() const { return shown_; }
  // What shows instead of no rows; none while the first rows are awaited.
  std::optional<TrashEmptyState> emptyState() const;
  // While read-only the rows show, but none can be acted on.
  bool readOnly() const;

  // Restores the row's writing or workspace; for writing that came back, the
  // notice "Restored to your library.". Rows no longer listed are ignored.
  void restore(const QString& itemID);
  // Asks, then deletes the row's writing or workspace for good.
  void remove(const QString& itemID);

  // A page on screen keeps its rows current as the library changes; an
  // inactive one catches up when it next becomes active.
  void setActive(bool active);
  // How many times the whole library was gathered (the cache's own count),
  // and whether a gathering (either of its answers) is under way on the
  // worker.
  int gatherings() const { return gatherings_; }
  bool gathering() const { return gathering_; }

Q_SIGNALS:
  void changed();

private:
  // Takes rows gathered at `revision`, the whole list or its start; true
  // when they are the first, the shown rows changed or the list became whole.
  bool adopt(std::vector<TrashItem> rows, std::int64_t revision, bool complete);
  // Has the worker gather the library as it is now, unless it already is.
  void gatherOnWorker();
  // The first screen's rows, then the rest from the same gathering.
  void gatherFirstRows(std::int64_t revision);
  // Every row, from `gathering` when it is of `revision` already.
  void gatherAll(std::int64_t revision, std::shared_ptr<const TrashGathering> gathering);
  // Whether rows of `revision` would be news: it is the library's, and the
  // rows held are not already all of it.
  bool wanted(std::int64_t revision) const;
  // The worker answered; asks again if the library moved on meanwhile.
  void answered();
  void refilter();
  std::optional<TrashItem> listed(const QString& itemID) const;

  AppStore& store_;
  RemovalAlertPresenter& presenter_;
  ContextDateStyle dates_;
  TrashCategory category_ = TrashCategory::all;
  QString query_;
  bool active_ = false;

  std::optional<std::int64_t> gatheredRevision_;
  bool complete_ = false;
  std::vector<TrashItem> gathered_;
  std::vector<TrashItem> shown_;
  int gatherings_ = 0;
  bool gathering_ = false;
  std::unique_ptr<TaskQueue> worker_;
};

} // namespace velmora
