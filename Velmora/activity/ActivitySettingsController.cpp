/*
 * Derives the section's state from the store's archive on request and passes the user's changes on
 * to the store. The setters announce changed() themselves, besides the store's own signals, so
 * observers read the state again even when the stored policy stayed the same. Clearing has two
 * halves: the question is asked at once, and the work is done in the answer's callback.
 */
#include "Velmora/activity/ActivitySettingsController.h"

#include "Velmora/store/ActivityRecording.h"
#include "Velmora/store/AppStore.h"

#include <QPointer>

namespace velmora {

ActivitySettingsState activitySettingsState(const Archive& archive, bool readOnly, bool hasSyncController) {
  ActivitySettingsState state;
  state.usable = !readOnly;
  // Without a ledger the three recording fields keep their false defaults.
  if (archive.activity) {
    const ActivityPolicy& policy = archive.activity->policy;
    state.recording = policy.enabled;
    state.includeOpened = policy.includeOpened;
    state.includeOpenedUsable = policy.enabled;
  }
  state.showsSyncNotice = archive.sync.has_value() && hasSyncController;
  return state;
}

ActivitySettingsController::ActivitySettingsController(AppStore& store, ClearHistoryPresenter& presenter,
                                                       bool hasSyncController, QObject* parent)
    : QObject(parent), store_(store), presenter_(presenter), hasSyncController_(hasSyncController) {
  connect(&store_, &AppStore::libraryChanged, this, [this](const LibraryChanges& changes) {
    // Signing in or out gives or takes the library's sync replica.
    if (changes.activity || changes.syncRecords) Q_EMIT changed();
  });
  connect(&store_, &AppStore::readOnlyChanged, this, &ActivitySettingsController::changed);
}

ActivitySettingsState ActivitySettingsController::state() const {
  return activitySettingsState(store_.archive(), store_.readOnly(), hasSyncController_);
}

void ActivitySettingsController::setRecording(bool on) {
  velmora::setActivityRecording(store_, on);
  Q_EMIT changed();
}

void ActivitySettingsController::setIncludeOpened(bool include) {
  setActivityOpened(store_, include);
  Q_EMIT changed();
}

void ActivitySettingsController::requestClear() {
  if (confirmingClear_ || store_.readOnly()) return;
  // Raised before the question is put: an answer given within confirm() would otherwise lower the
  // flag first and leave it raised for good.
  confirmingClear_ = true;
  // The settings page may be made again, or closed, before the answer: the
  // history is the library's, and is cleared all the same.
  presenter_.confirm(ClearHistoryAlert{}, [self = QPointer<ActivitySettingsController>(this),
                                           store = QPointer<AppStore>(&store_)](bool confirmed) {
    // Lowered on a refusal as well, or no later request would get past the check above.
    if (self) self->confirmingClear_ = false;
    // Checked again because the store may have gone or become read-only while the question was
    // open.
    if (!confirmed || !store || store->readOnly()) return;
    clearActivity(*store);
    if (self) Q_EMIT self->changed();
  });
}

} // namespace velmora
