#include "Velmora/shell/QuitSequence.h"

#include "core/foundation/Pending.h"

#include <QPointer>

namespace velmora {

Pending<void> QuitSteps::suspendSync() {
  return fulfilled();
}
Pending<void> QuitSteps::sendBeforeTermination(std::chrono::milliseconds) {
  return fulfilled();
}
Pending<void> QuitSteps::awaitReminderSynchronization() {
  return fulfilled();
}
Pending<void> QuitSteps::finishPreferences() {
  return fulfilled();
}

QuitSequence::QuitSequence(QuitSteps& steps, std::function<void(bool)> reply, QObject* parent)
    : QObject(parent), steps_(steps), reply_(std::move(reply)) {}

QuitSequence::~QuitSequence() = default;

QuitSequence::Answer QuitSequence::request(bool writableStore) {
  if (!writableStore) return Answer::now;
  if (running_) return Answer::later;
  running_ = true;
  prepareForTermination().then(this, [this](bool terminate) {
    running_ = false;
    if (reply_) reply_(terminate);
  });
  return Answer::later;
}

Pending<bool> QuitSequence::prepareForTermination() {
  auto promise = std::make_shared<velmora::Promise<bool>>();
  Pending<bool> future = promise->pending();
  steps_.commitForLeaving([self = QPointer<QuitSequence>(this), promise](bool leave) {
    if (self) self->afterCommit(promise, leave);
  });
  return future;
}

void QuitSequence::afterCommit(const Promise& promise, bool leave) {
  if (!leave) {
    finish(promise, false, false);
    return;
  }
  steps_.stopBackgroundWork();
  steps_.suspendSync().then(this, [this, promise] { afterSuspend(promise); });
}

void QuitSequence::afterSuspend(const Promise& promise) {
  whenSaved([this, promise](bool saved) { afterFirstSave(promise, saved); });
}

void QuitSequence::afterFirstSave(const Promise& promise, bool saved) {
  if (!saved) {
    finish(promise, false);
    return;
  }
  steps_.sendBeforeTermination(kSyncDeliveryBudget).then(this, [this, promise] {
    whenSaved([this, promise](bool again) { settle(promise, again); });
  });
}

// Repeats until nothing is left to save: reminders may write, and recording
// the reading positions may change the library.
void QuitSequence::settle(const Promise& promise, bool saved) {
  if (!saved) {
    finish(promise, false);
    return;
  }
  steps_.awaitReminderSynchronization().then(this, [this, promise] {
    steps_.captureReadingPositions();
    if (!steps_.needsSave()) {
      steps_.finishPreferences().then(
          this, [this, promise] { finish(promise, true); }, [this, promise] { finish(promise, true); });
      return;
    }
    whenSaved([this, promise](bool again) { settle(promise, again); });
  });
}

// A save future cancelled under us (the store went away) counts as failed.
void QuitSequence::whenSaved(std::function<void(bool)> next) {
  steps_.finishPendingSave().then(
      this, [next](bool saved) { next(saved); }, [next] { next(false); });
}

void QuitSequence::finish(const Promise& promise, bool result, bool leavingCommitted) {
  if (!result) {
    if (leavingCommitted) {
      steps_.resumePolling();
      steps_.resumeBackgroundWork();
    }
    steps_.restoreAfterCancel();
  }
  promise->fulfil(result);
}

} // namespace velmora
