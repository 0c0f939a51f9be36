#include "Velmora/shell/QuitSequence.h"

#include <QPromise>

namespace velmora {

QFuture<void> QuitSteps::suspendSync() { return QtFuture::makeReadyFuture(); }
QFuture<void> QuitSteps::sendBeforeTermination(std::chrono::milliseconds) { return QtFuture::makeReadyFuture(); }
QFuture<void> QuitSteps::awaitReminderSynchronization() { return QtFuture::makeReadyFuture(); }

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

QFuture<bool> QuitSequence::prepareForTermination() {
  auto promise = std::make_shared<QPromise<bool>>();
  promise->start();
  QFuture<bool> future = promise->future();
  if (!steps_.commitForLeaving()) {
    finish(promise, false, false);
    return future;
  }
  steps_.suspendSync().then(this, [this, promise] { afterSuspend(promise); });
  return future;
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
      finish(promise, true);
      return;
    }
    whenSaved([this, promise](bool again) { settle(promise, again); });
  });
}

// A save future cancelled under us (the store went away) counts as failed.
void QuitSequence::whenSaved(std::function<void(bool)> next) {
  steps_.finishPendingSave()
      .then(this, [next](bool saved) { next(saved); })
      .onCanceled(this, [next] { next(false); });
}

void QuitSequence::finish(const Promise& promise, bool result, bool syncSuspended) {
  if (!result) {
    if (syncSuspended) steps_.resumePolling();
    steps_.restoreAfterCancel();
  }
  promise->addResult(result);
  promise->finish();
}

} // namespace velmora
