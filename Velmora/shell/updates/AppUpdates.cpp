/*
 * Gathers what the updater reports into one phase, one issue sentence and a few copied values, and
 * announces their changes through changed(). Reports arrive by two paths: the driver sends phases
 * through didChangePhase, while the updater and the standard window call the delegate methods.
 * Both paths end in setPhase() and setIssue(), which stay silent when nothing differs. A check
 * gets through only after start() has succeeded.
 */
#include "Velmora/shell/updates/AppUpdates.h"

#include "Velmora/shell/updates/StandardUpdateInterface.h"

#include <QPointer>

#include <syslog.h>

namespace velmora {

using Kind = AppUpdatePhase::Kind;

QString AppUpdates::startFailure(const QString& description) {
  return QStringLiteral("Updates couldn’t start. ") + description;
}

QString AppUpdates::updateFailure() {
  return QStringLiteral("Couldn’t finish the update. Try again when you’re ready.");
}

AppUpdates::AppUpdates(QString installedVersion) : installedVersion_(std::move(installedVersion)) {
  // The line goes in as an argument to "%s", so a percent sign in an error text is not read as a
  // format.
  log_ = [](const QString& line) { ::syslog(LOG_ERR, "%s", line.toUtf8().constData()); };
}

AppUpdates::~AppUpdates() {
  // The updater reports to this object and its driver: it goes first.
  updater_.reset();
}

// The order of construction matters: the window needs the delegate, the driver needs the window or
// the given presentation, and the updater needs the driver. Each keeps to what was made before it.
std::unique_ptr<AppUpdates> AppUpdates::make(AppUpdatesEnvironment environment, UserDriver* presentation) {
  if (!UpdateFeedConfiguration::make(environment.checker.info, environment.checker.allowsLocalFeed)) return nullptr;
  // The version is read here because environment.checker is moved into the updater further down.
  std::unique_ptr<AppUpdates> updates(new AppUpdates(velmora::installedVersion(environment.checker.info)));
  AppUpdates* self = updates.get();
  UserDriver* inner = presentation;
  if (!inner) {
    updates->standard_ =
        std::make_unique<StandardUpdateInterface>(*self, environment.dialogParent, self->installedVersion_);
    inner = updates->standard_.get();
  }
  updates->driver_ = std::make_unique<UpdateUserDriver>(*inner);
  QPointer<AppUpdates> weak(self);
  // The callback holds a QPointer, so a phase that arrives once this object is gone is dropped.
  updates->driver_->didChangePhase = [weak](AppUpdatePhase phase) {
    if (weak) weak->setPhase(std::move(phase));
  };
  updates->updater_ = std::make_unique<UpdateChecker>(std::move(environment.checker), *updates->driver_, *self);
  UpdateChecker& updater = *updates->updater_;
  // The updater's three observed values, current at once and then followed.
  self->automaticChecks_ = updater.automaticallyChecksForUpdates();
  self->lastChecked_ = updater.lastUpdateCheckDate();
  self->systemCanCheck_ = updater.canCheckForUpdates();
  connect(&updater, &UpdateChecker::automaticChecksChanged, self, [self](bool on) {
    self->automaticChecks_ = on;
    Q_EMIT self->changed();
  });
  // The signal is used only as a notice and the date is read back from the updater. The captured
  // reference is valid whenever this runs, because the updater is the sender.
  connect(&updater, &UpdateChecker::lastCheckChanged, self, [self, &updater] {
    self->lastChecked_ = updater.lastUpdateCheckDate();
    Q_EMIT self->changed();
  });
  connect(&updater, &UpdateChecker::canCheckChanged, self, [self](bool can) {
    self->systemCanCheck_ = can;
    Q_EMIT self->changed();
  });
  return updates;
}

void AppUpdates::setPhase(AppUpdatePhase phase) {
  // The comparison includes the version, so going from available 1.1 to available 1.2 is
  // announced, while a second available 1.1 is not.
  if (phase == phase_) return;
  phase_ = std::move(phase);
  Q_EMIT changed();
}

void AppUpdates::setIssue(std::optional<QString> issue) {
  if (issue == issue_) return;
  issue_ = std::move(issue);
  Q_EMIT changed();
}

// After a failure started_ stays false: canCheck() keeps refusing, and a later call to start()
// tries again.
void AppUpdates::start() {
  if (started_) return;
  if (std::expected<void, UpdaterError> result = updater_->start(); !result) {
    setIssue(startFailure(result.error().description));
    setPhase(AppUpdatePhase::of(Kind::failed));
    return;
  }
  started_ = true;
  Q_EMIT changed();
}

bool AppUpdates::canCheck() const {
  if (!started_) return false;
  if (systemCanCheck_) return true;
  // An update under way can be brought forward even when no new check may start.
  return phase_.underWay();
}

void AppUpdates::activateReminder() {
  // When the driver reports that it had no prepared update to install, the button falls back to an
  // ordinary check.
  if (phase_.is(Kind::ready) && driver_->installPreparedUpdate()) return;
  checkForUpdates();
}

void AppUpdates::checkForUpdates() {
  if (!canCheck()) return;
  // The issue is cleared only once the check is allowed, so a refused request leaves the last
  // failure on show.
  setIssue(std::nullopt);
  updater_->checkForUpdates();
}

void AppUpdates::setAutomaticChecks(bool on) {
  updater_->setAutomaticallyChecksForUpdates(on);
}

void AppUpdates::installFailed(const QString& description) {
  // The user gets the general sentence; the detailed description goes only to the log.
  setIssue(updateFailure());
  if (log_) log_(QStringLiteral("Velmora update failed: %1").arg(description));
  driver_->restoreReadyAfterCancelledTermination();
}

void AppUpdates::didFindValidUpdate(const UpdateOffer&) {
  setIssue(std::nullopt);
}

void AppUpdates::didNotFindUpdate() {
  setPhase(AppUpdatePhase::of(Kind::current));
  setIssue(std::nullopt);
}

void AppUpdates::userDidCancelDownload() {
  setPhase(AppUpdatePhase::of(Kind::idle));
  setIssue(std::nullopt);
}

// Only the three passing phases fall back to idle. An available, ready or installing update, or a
// result such as current, outlives the end of the cycle, and an error leaves the phase alone.
void AppUpdates::didFinishUpdateCycle(const std::optional<UpdaterError>& error) {
  if (error) return;
  if (phase_.is(Kind::checking) || phase_.is(Kind::downloading) || phase_.is(Kind::preparing))
    setPhase(AppUpdatePhase::of(Kind::idle));
}

// No update and a cancelled cycle come in as errors but count as normal outcomes: they clear the
// issue and write no log line.
void AppUpdates::didAbortWithError(const UpdaterError& error) {
  if (error.code == UpdaterError::kNoUpdate) {
    setPhase(AppUpdatePhase::of(Kind::current));
    setIssue(std::nullopt);
    return;
  }
  if (error.code == UpdaterError::kCancelled) {
    setPhase(AppUpdatePhase::of(Kind::idle));
    setIssue(std::nullopt);
    return;
  }
  setIssue(updateFailure());
  setPhase(AppUpdatePhase::of(Kind::failed));
  if (log_) log_(QStringLiteral("Velmora update failed: %1").arg(error.description));
}

void AppUpdates::willHandleShowingUpdate(const UpdateOffer& offer) {
  // A staged offer needs no further download, so it counts as ready and carries no version; other
  // offers become available with their display version.
  setPhase(offer.stage == UpdateOffer::kStaged ? AppUpdatePhase::of(Kind::ready)
                                               : AppUpdatePhase::available(offer.displayVersion));
}

void AppUpdates::willFinishUpdateSession() {
  // The window also ends its session after results and errors. The check on the phase keeps
  // current, failed or ready from being overwritten by idle then.
  if (phase_.is(Kind::available)) setPhase(AppUpdatePhase::of(Kind::idle));
}

} // namespace velmora
