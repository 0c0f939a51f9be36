/*
 * Passes the updater's callbacks to an inner driver and keeps the state that lets the program
 * answer too. A ready offer stores an install action; the start of installing clears it and keeps
 * the updater's retry action. When the quit is cancelled, a new stored action is made that runs
 * that retry. The installation id ties the stored actions to their moment: changing it voids the
 * ones handed out before.
 */
#include "Velmora/shell/updates/UpdateUserDriver.h"

namespace velmora {

using Kind = AppUpdatePhase::Kind;

UpdateUserDriver::UpdateUserDriver(UserDriver& standard, QObject* parent) : QObject(parent), standard_(standard) {}

void UpdateUserDriver::report(AppUpdatePhase phase) {
  if (didChangePhase) didChangePhase(std::move(phase));
}

bool UpdateUserDriver::installPreparedUpdate() {
  // The result tells only whether an action was run, not how the installation went.
  if (!installPreparedUpdate_) return false;
  // A copy: the answer clears the stored action while it runs.
  std::function<void()> install = installPreparedUpdate_;
  install();
  return true;
}

void UpdateUserDriver::showUpdatePermissionRequest(std::function<void(bool)> reply) {
  standard_.showUpdatePermissionRequest(std::move(reply));
}

void UpdateUserDriver::showUserInitiatedUpdateCheck(UpdateAction cancel) {
  report(AppUpdatePhase::of(Kind::checking));
  standard_.showUserInitiatedUpdateCheck(std::move(cancel));
}

void UpdateUserDriver::showUpdateFound(const UpdateOffer& offer, UpdateReply reply) {
  // The phase comes from the standard interface's delegate.
  standard_.showUpdateFound(offer, std::move(reply));
}

void UpdateUserDriver::showReleaseNotes(const QString& notes) {
  standard_.showReleaseNotes(notes);
}

void UpdateUserDriver::showReleaseNotesFailedToDownload(const UpdaterError& error) {
  standard_.showReleaseNotesFailedToDownload(error);
}

void UpdateUserDriver::showUpdateNotFound(const UpdaterError& error, UpdateAction acknowledge) {
  report(AppUpdatePhase::of(Kind::current));
  standard_.showUpdateNotFound(error, std::move(acknowledge));
}

void UpdateUserDriver::showUpdaterError(const UpdaterError& error, UpdateAction acknowledge) {
  report(AppUpdatePhase::of(Kind::failed));
  standard_.showUpdaterError(error, std::move(acknowledge));
}

void UpdateUserDriver::showDownloadInitiated(UpdateAction cancel) {
  report(AppUpdatePhase::of(Kind::downloading));
  standard_.showDownloadInitiated(std::move(cancel));
}

void UpdateUserDriver::showDownloadExpectedLength(std::uint64_t bytes) {
  standard_.showDownloadExpectedLength(bytes);
}

void UpdateUserDriver::showDownloadReceivedData(std::uint64_t bytes) {
  standard_.showDownloadReceivedData(bytes);
}

void UpdateUserDriver::showExtractionStarted() {
  report(AppUpdatePhase::of(Kind::preparing));
  standard_.showExtractionStarted();
}

void UpdateUserDriver::showExtractionProgress(double fraction) {
  standard_.showExtractionProgress(fraction);
}

void UpdateUserDriver::showReadyToInstallAndRelaunch(UpdateReply reply) {
  // Each answer compares the id it captured with the current one, so a new id silences the answers
  // of former offers.
  installationID_ = QUuid::createUuid();
  retryTermination_ = nullptr;
  // One answer per offer: the dialog's and the program's share it.
  auto answered = std::make_shared<bool>(false);
  QPointer<UpdateUserDriver> self(this);
  const QUuid offer = installationID_;
  // Copying a std::function copies its captures. The flag therefore sits behind a shared pointer:
  // a plain bool would be separate in the dialog's copy and in the stored one, and both could
  // reply.
  UpdateReply answer = [self, offer, answered, reply = std::move(reply)](UpdateChoice choice) {
    // If the program answers install and the dialog then answers dismiss, the second call finds
    // the flag set and the updater hears only install.
    if (!self || self->installationID_ != offer || *answered) return;
    *answered = true;
    self->installPreparedUpdate_ = nullptr;
    reply(choice);
  };
  // Stored before the phase is reported, so a listener can already run it on hearing ready. The
  // inner driver is then still called, but with an answer that does nothing.
  installPreparedUpdate_ = [answer] { answer(UpdateChoice::install); };
  report(AppUpdatePhase::of(Kind::ready));
  standard_.showReadyToInstallAndRelaunch(answer);
}

void UpdateUserDriver::showInstallingUpdate(bool applicationTerminated, UpdateAction retryTerminatingApplication) {
  installPreparedUpdate_ = nullptr;
  // Once the application has terminated there is no quit left to retry. The empty action makes
  // both restoring and retrying return early.
  retryTermination_ = applicationTerminated ? UpdateAction() : std::move(retryTerminatingApplication);
  report(AppUpdatePhase::of(Kind::installing));
  QPointer<UpdateUserDriver> self(this);
  standard_.showInstallingUpdate(applicationTerminated, [self] {
    // Acts only once a cancelled quit has been restored.
    if (self && self->installPreparedUpdate_ && self->retryTermination_) self->retryCancelledTermination();
  });
}

void UpdateUserDriver::showUpdateInstalledAndRelaunched(bool relaunched, UpdateAction acknowledge) {
  standard_.showUpdateInstalledAndRelaunched(relaunched, std::move(acknowledge));
}

void UpdateUserDriver::showUpdateInFocus() {
  if (standard_.canShowUpdateInFocus()) standard_.showUpdateInFocus();
}

void UpdateUserDriver::dismissUpdateInstallation() {
  // Done before the inner driver is told, so an answer it gives while closing is already void.
  installationID_ = QUuid::createUuid();
  installPreparedUpdate_ = nullptr;
  retryTermination_ = nullptr;
  standard_.dismissUpdateInstallation();
}

void UpdateUserDriver::restoreReadyAfterCancelledTermination() {
  if (!retryTermination_) return;
  QPointer<UpdateUserDriver> self(this);
  const QUuid current = installationID_;
  // Unlike the answer to a ready offer, this sends no choice to the updater; it repeats the
  // termination the updater asked for.
  installPreparedUpdate_ = [self, current] {
    if (self && self->installationID_ == current && self->retryTermination_) self->retryCancelledTermination();
  };
  report(AppUpdatePhase::of(Kind::ready));
}

void UpdateUserDriver::retryCancelledTermination() {
  if (!installPreparedUpdate_ || !retryTermination_) return;
  // The new id and the cleared action make each restored action good for one run. Another needs
  // restoreReadyAfterCancelledTermination again.
  installationID_ = QUuid::createUuid();
  installPreparedUpdate_ = nullptr;
  report(AppUpdatePhase::of(Kind::installing));
  // Stays set for a further retry.
  UpdateAction retry = retryTermination_;
  // Called through a copy, since the updater may call back into this driver and replace or clear
  // the member while it runs.
  retry();
}

} // namespace velmora
