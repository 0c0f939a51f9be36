#pragma once
// What the "History" settings section shows and does, apart from drawing:
// the two switches read the ledger's policy each time (no copy is kept), and
// every change goes through the store. The whole section is unusable while
// the library is read-only; "Include opened items" also while there is no
// ledger or recording is off (it keeps its stored value meanwhile). The
// history-sync notice shows only for a library connected to a sync account
// when the application has a sync controller (none exists yet).
//
// GUI thread only. changed() follows the store's ledger and read-only state.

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
  // Both must outlive the controller.
  ActivitySettingsController(AppStore& store, ClearHistoryPresenter& presenter, QObject* parent = nullptr);

  ActivitySettingsState state() const;
  void setRecording(bool on);
  void setIncludeOpened(bool include);
  // Asks "Clear history?" and clears only when confirmed.
  void requestClear();
  // True while the confirmation is open.
  bool confirmingClear() const { return confirmingClear_; }

Q_SIGNALS:
  void changed();

private:
  AppStore& store_;
  ClearHistoryPresenter& presenter_;
  bool confirmingClear_ = false;
};

} // namespace velmora
