#include "Velmora/dates/ReminderScheduler.h"

#include "Velmora/store/QueueFutures.h"
#include "core/foundation/Pending.h"
#include "core/storage/DetachedRelease.h"

#include <memory>

namespace velmora {

namespace {

const QString kReminderPrefix = QStringLiteral("velmora.reminder.");

// A future that finishes when the scheduler next says it is idle (or at
// once when it is).
Pending<void> idleFuture(ReminderScheduler* scheduler) {
  auto promise = std::make_shared<Promise<void>>();
  Pending<void> future = promise->pending();
  if (!scheduler->running()) {
    promise->fulfil();
    return future;
  }
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(scheduler, &ReminderScheduler::idle, scheduler, [promise, connection] {
    QObject::disconnect(*connection);
    promise->fulfil();
  });
  // A scheduler destroyed first still finishes the future.
  QObject::connect(scheduler, &QObject::destroyed, scheduler, [promise] {
    if (!promise->pending().isFinished()) promise->fulfil();
  });
  return future;
}

} // namespace

ReminderScheduler::ReminderScheduler(ReminderHost& host, ReminderNotificationClient& client,
                                     std::function<Timestamp()> now, QObject* parent)
    : QObject(parent), host_(host), client_(client), now_(std::move(now)) {}

ReminderScheduler::~ReminderScheduler() {
  readingStop_.request_stop();
  // What passes learnt of the library is as large as its chips and texts,
  // piece by piece: freeing it is not waited for (the program is ending).
  releaseOnDetachedThread(std::move(followed_));
}

void ReminderScheduler::synchronize(bool ifWritingChanged) {
  if (ifWritingChanged && scheduledRevision_ == host_.writingRevision() && !schedulingIssue_ && !authorizationIssue_)
    return;
  pendingSync_ = true;
  if (!running_) runPasses();
}

void ReminderScheduler::refresh() {
  pendingSync_ = true;
  if (!running_) runPasses();
}

void ReminderScheduler::hold() {
  held_ = true;
  // The pass under way ends at its next step and is run again after release.
  if (running_) pendingSync_ = true;
  readingStop_.request_stop();
}

void ReminderScheduler::release() {
  if (!held_) return;
  held_ = false;
  readingStop_ = std::stop_source();
  if (!running_) runPasses();
}

void ReminderScheduler::runPasses() {
  if (!pendingSync_ || held_) {
    if (running_) {
      running_ = false;
      Q_EMIT idle();
    }
    return;
  }
  running_ = true;
  pendingSync_ = false;
  reconcile();
}

void ReminderScheduler::endPass() {
  // The next pass starts from the event loop, never inside a continuation.
  QMetaObject::invokeMethod(this, &ReminderScheduler::runPasses, Qt::QueuedConnection);
}

void ReminderScheduler::reconcile() {
  client_.authorization().then(this, [this](NotificationAuthorization status) {
    receiveAuthorization(status);
    if (host_.recovering()) return endPass();
    auto pass = std::make_shared<Pass>();
    pass->revision = host_.writingRevision();
    // The library is read off the GUI thread, from a copy of it as it is now
    // (shared with the store's value, not copied), following what changed
    // since the last pass. A newer request meanwhile (the writing moved and
    // was saved again) drops the result: the next pass reads the newer
    // library.
    runOnQueue(collecting_, [followed = followed_, library = host_.library(), now = now_(),
                             stop = readingStop_.get_token()] {
      return followed->collect(library, now, stop);
    }).then(this, [this, pass](std::vector<ScheduledReminder> desired) {
      if (pendingSync_) return endPass();
      pass->desired = std::move(desired);
      compareWithPending(pass);
    });
  });
}

void ReminderScheduler::compareWithPending(std::shared_ptr<Pass> pass) {
  if (host_.recovering()) return endPass();
  client_.pendingRequests().then(this, [this, pass](const std::vector<ReminderRequest>& requests) {
    if (host_.recovering()) return endPass();
    std::unordered_map<QString, bool> wanted;
    for (const ScheduledReminder& reminder : pass->desired) wanted.emplace(reminder.id(), true);
    QStringList stale;
    for (const ReminderRequest& request : requests) {
      if (!request.identifier.startsWith(kReminderPrefix)) continue;
      if (!wanted.contains(request.identifier)) stale.push_back(request.identifier);
      pass->pending.insert_or_assign(request.identifier, request);
    }
    client_.remove(stale);
    if (!permitted(authorization_)) {
      scheduledRevision_ = pass->revision;
      Q_EMIT stateChanged();
      return endPass();
    }
    continueAdding(pass);
  });
}

void ReminderScheduler::continueAdding(std::shared_ptr<Pass> pass) {
  while (pass->next < pass->desired.size()) {
    // A newer request or a library in recovery: the next pass settles it.
    if (pendingSync_ || host_.recovering()) return endPass();
    const ReminderRequest request = ReminderRequest::forReminder(pass->desired[pass->next++]);
    const auto waiting = pass->pending.find(request.identifier);
    if (waiting != pass->pending.end() && waiting->second.announcesSame(request)) continue;
    client_.add(request).then(this, [this, pass](const std::expected<void, QString>& added) {
      if (!added) pass->failure = ReminderTexts::schedulingFailure + added.error();
      continueAdding(pass);
    });
    return;
  }
  completePass(*pass);
  endPass();
}

void ReminderScheduler::completePass(const Pass& pass) {
  scheduledRevision_ = pass.revision;
  schedulingIssue_ = pass.failure;
  const std::optional<QString> text = authorizationIssue_ ? authorizationIssue_ : schedulingIssue_;
  updateNotice(text, pass.failure.has_value());
  Q_EMIT stateChanged();
}

void ReminderScheduler::receiveAuthorization(NotificationAuthorization status) {
  authorization_ = status;
  authorizationLoaded_ = true;
  if (status != NotificationAuthorization::notDetermined) authorizationIssue_.reset();
  std::optional<QString> text;
  if (authorizationIssue_)
    text = authorizationIssue_;
  else if (schedulingIssue_)
    text = schedulingIssue_;
  else if (status == NotificationAuthorization::denied)
    text = ReminderTexts::notificationsOff;
  updateNotice(text, false);
  Q_EMIT stateChanged();
}

void ReminderScheduler::updateNotice(std::optional<QString> text, bool announce) {
  if (host_.showingReminderSettings()) {
    settingsPresented();
    return;
  }
  if (announce) {
    host_.setNotice(text);
    lastNotice_ = std::move(text);
    return;
  }
  if (lastNotice_ && host_.notice() == lastNotice_) {
    host_.setNotice(text);
    lastNotice_ = std::move(text);
  }
}

void ReminderScheduler::settingsPresented() {
  if (lastNotice_ && host_.notice() == lastNotice_) host_.setNotice(std::nullopt);
  lastNotice_.reset();
}

bool ReminderScheduler::canRetryReminders() const {
  return hasSchedulingFailure() && !retrying_ && !host_.recovering() && permitted(authorization_);
}

QString ReminderScheduler::retryHelp() const {
  if (host_.recovering()) return ReminderTexts::afterRecovery;
  if (permitted(authorization_)) return ReminderTexts::retryScheduling;
  return ReminderTexts::enableFirst;
}

Pending<void> ReminderScheduler::retryReminders() {
  if (!canRetryReminders()) return fulfilled();
  retrying_ = true;
  Q_EMIT stateChanged();
  synchronize(false);
  return whenIdle().then(this, [this] {
    retrying_ = false;
    Q_EMIT stateChanged();
  });
}

Pending<void> ReminderScheduler::authorizeIfNeeded() {
  // One request at a time: a second one while the first waits asks nothing.
  if (requestingAuthorization_) return fulfilled();
  requestingAuthorization_ = true;
  authorizationIssue_.reset();
  updateNotice(schedulingIssue_, false);
  Q_EMIT stateChanged();

  auto promise = std::make_shared<Promise<void>>();
  Pending<void> done = promise->pending();
  const auto finish = [this, promise] {
    if (authorization_ == NotificationAuthorization::denied) updateNotice(ReminderTexts::notificationsOff, true);
    synchronize(false);
    requestingAuthorization_ = false;
    Q_EMIT stateChanged();
    promise->fulfil();
  };
  client_.authorization().then(this, [this, finish](NotificationAuthorization status) {
    receiveAuthorization(status);
    // Decided already: nothing to ask.
    if (status != NotificationAuthorization::notDetermined) return finish();
    client_.requestAuthorization().then(this, [this, finish](const std::expected<bool, QString>& granted) {
      if (!granted) {
        authorizationIssue_ = ReminderTexts::enableFailure + granted.error();
        updateNotice(authorizationIssue_, true);
        return finish();
      }
      client_.authorization().then(this, [this, finish](NotificationAuthorization again) {
        receiveAuthorization(again);
        finish();
      });
    });
  });
  return done;
}

Pending<void> ReminderScheduler::whenIdle() {
  return idleFuture(this);
}

void ReminderScheduler::openClicked(const QVariantMap& userInfo) {
  const QVariant blockID = userInfo.value(QStringLiteral("blockID"));
  if (blockID.typeId() != QMetaType::QString || blockID.toString().isEmpty() || !openWriting_) return;
  openWriting_(blockID.toString());
}

} // namespace velmora
