#pragma once
// What the "History" settings section shows and does, apart from drawing:
// the two switches read the ledger's policy each time (no copy is kept), and
// every change goes through the store. The whole section is unusable while
// the library is read-only; "Include opened items" also while there is no
// ledger or recording is off (it keeps its stored value meanwhile). The
// history-sync notice shows only for a library connected to a sync account
// (the archive holds its sync replica) when the application has a sync
// controller.
//
// GUI thread only. changed() follows the store's ledger, its sync replica
// coming or going, and its read-only state.

#include "Velmora/activity/ClearHistoryAlert.h"

#include <QObject>

namespace velmora {

class AppStore;
struct Archive;

struct ActivitySettingsState {
  bool usable = false;
  bool recording = false;
  bool includeOpened = false;
  bool includeOpenedUsable = false;
  bool showsSyncNotice = false;

  friend bool operator==(const ActivitySettingsState&, const ActivitySettingsState&) = default;
};

ActivitySettingsState activitySettingsState(const Archive& archive, bool readOnly, bool hasSyncController);

class ActivitySettingsController final : public QObject {
  Q_OBJECT
public:
  // Both must outlive the controller. `hasSyncController`: the application
  // syncs (its history exchange is then the notice's).
  ActivitySettingsController(AppStore& store, ClearHistoryPresenter& presenter, bool hasSyncController,
                             QObject* parent = nullptr);

  ActivitySettingsState state() const;
  void setRecording(bool on);
  void setIncludeOpened(bool include);
  // Asks "Clear history?" and returns; clears once it is confirmed.
  void requestClear();
  // True while the confirmation is open.
  bool confirmingClear() const { return confirmingClear_; }

Q_SIGNALS:
  void changed();

private:
  AppStore& store_;
  ClearHistoryPresenter& presenter_;
  bool hasSyncController_;
  bool confirmingClear_ = false;
};

} // namespace velmora
