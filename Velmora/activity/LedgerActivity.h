#pragma once
// The activity seam with the real ledger: the store's transactions, undo and
// redo, visits and history settings change the archive's ledger through the
// ledger's own operations, with the zone of the given source. Undo and
// permanent deletion go through an index that follows the store's ledger, so
// they read only the events concerned. The history browser's saved pages are
// not kept yet, so their redaction and reset do nothing. Used on the GUI
// thread.

#include "Velmora/store/StoreSeams.h"

#include "core/activity/ActivityIndex.h"
#include "core/activity/DayCalendar.h"

namespace velmora {

class LedgerActivity : public ActivitySeam {
public:
  // `zone` must outlive this object.
  explicit LedgerActivity(const ZoneSource& zone) : zone_(zone) {}

  ActivityLedger newLedger(Timestamp now, bool enabled) override;
  void record(ActivityLedger& ledger, const HistoryEntry& entry, const Collection& library, const QString& operation,
              const QString& deviceID, const std::optional<QString>& workspaceID, Timestamp at) override;
  void reverse(ActivityLedger& ledger, const QString& operation, bool redo, const QString& deviceID,
               Timestamp at) override;
  void recordEvent(ActivityLedger& ledger, const Collection& library, const ActivityTarget& target, ActivityKind kind,
                   const QString& operation, const QString& deviceID, const std::optional<Workspace>& current,
                   Timestamp at) override;
  void setRecording(ActivityLedger& ledger, bool on, Timestamp at) override;
  void setIncludeOpened(ActivityLedger& ledger, bool include) override;
  void clear(ActivityLedger& ledger, Timestamp at) override;
  void redact(ActivityLedger& ledger, const RemovedContent& removed) override;

private:
  const ZoneSource& zone_;
  ActivityIndex index_;
};

} // namespace velmora
