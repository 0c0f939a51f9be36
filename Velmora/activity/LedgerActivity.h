#pragma once
// The activity seam with the real ledger: the store's transactions, undo and
// redo, visits and history settings change the archive's ledger through the
// ledger's own operations, with the zone of the given source. Undo and
// permanent deletion go through an index that follows the store's ledger, so
// they read only the events concerned. A year of events takes tens of
// milliseconds to index, so the first index is built on a worker thread as
// soon as a ledger is seen; until it is ready they read the whole ledger.
// The history browser's saved pages are redacted and reset by the store's
// history session. Used on the GUI thread.

#include "Velmora/store/StoreSeams.h"

#include "core/activity/ActivityIndex.h"
#include "core/activity/DayCalendar.h"

#include <memory>
#include <mutex>
#include <optional>

namespace velmora {

class TaskQueue;

class LedgerActivity : public ActivitySeam {
public:
  // `zone` must outlive this object.
  explicit LedgerActivity(const ZoneSource& zone);
  ~LedgerActivity() override;

  ActivityLedger newLedger(Timestamp now, bool enabled) override;
  void record(ActivityLedger& ledger, const HistoryEntry& entry, const Collection& library, const QString& operation,
              const QString& deviceID, const std::optional<QString>& workspaceID, Timestamp at) override;
  void reverse(ActivityLedger& ledger, const QString& operation, bool redo, const QString& deviceID,
               Timestamp at) override;
  void recordEvent(ActivityLedger& ledger, const Collection& library, const ActivityTarget& target, ActivityKind kind,
                   const QString& operation, const QString& deviceID, const std::optional<Workspace>& current,
                   Timestamp at) override;
  void recordEventWithMembers(ActivityLedger& ledger, const ActivityTarget& target, ActivityKind kind,
                              const QString& title, const std::vector<QString>& members, const QString& operation,
                              const QString& deviceID, Timestamp at) override;
  void setRecording(ActivityLedger& ledger, bool on, Timestamp at) override;
  void setIncludeOpened(ActivityLedger& ledger, bool include) override;
  void clear(ActivityLedger& ledger, Timestamp at) override;
  void redact(ActivityLedger& ledger, const RemovedContent& removed) override;
  void redactPresentation(AppStore& store) override;
  void resetPresentation(AppStore& store) override;

  // Whether the index is built (for tests: then undo reads only its events).
  bool indexReady();

private:
  struct Build {
    std::mutex mutex;
    std::optional<ActivityIndex> index;
  };

  // Starts building the index of `ledger` unless it is built or building.
  void prepareIndex(const ActivityLedger& ledger);
  // The built index, or none while it is still being built.
  ActivityIndex* index();

  const ZoneSource& zone_;
  std::optional<ActivityIndex> index_;
  std::shared_ptr<Build> build_;
  std::unique_ptr<TaskQueue> worker_;
};

} // namespace velmora
