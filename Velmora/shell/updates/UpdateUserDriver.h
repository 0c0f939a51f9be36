#pragma once
// The program's user driver. It draws nothing: every callback goes on,
// unchanged, to an inner driver (the standard interface unless another
// presentation was given), after the matching phase has been reported
// through didChangePhase. On top of that it lets the program answer the
// ready-to-install question itself (installPreparedUpdate, the update
// button's restart) and brings the ready state back when a quit that was to
// install the update is cancelled.
//
// Answers are one-shot: a ready offer's answer goes to the updater once,
// whichever of the dialog and the program answers first; a newer offer, a
// dismissal or a retry makes every older answer void. Actions that outlive
// a callback hold the driver weakly. GUI thread only.

#include "Velmora/shell/updates/AppUpdatePhase.h"
#include "Velmora/shell/updates/UpdaterProtocol.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>

namespace velmora {

class UpdateUserDriver final : public QObject, public UserDriver {
  Q_OBJECT
public:
  // `standard` is the inner driver (owned by the caller, outliving this).
  explicit UpdateUserDriver(UserDriver& standard, QObject* parent = nullptr);

  std::function<void(AppUpdatePhase)> didChangePhase;

  // Whether the program may answer now: a ready offer ("install now"), or a
  // cancelled quit that can be tried again.
  bool hasInstallPreparedUpdate() const { return static_cast<bool>(installPreparedUpdate_); }
  // Runs that answer; false when there is none.
  bool installPreparedUpdate();
  bool hasRetryTermination() const { return static_cast<bool>(retryTermination_); }
  const QUuid& installationID() const { return installationID_; }

  // A quit that was to install the update did not happen.
  void restoreReadyAfterCancelledTermination();

  // UserDriver
  void showUpdatePermissionRequest(std::function<void(bool)> reply) override;
  void showUserInitiatedUpdateCheck(UpdateAction cancel) override;
  void showUpdateFound(const UpdateOffer& offer, UpdateReply reply) override;
  void showReleaseNotes(const QString& notes) override;
  void showReleaseNotesFailedToDownload(const UpdaterError& error) override;
  void showUpdateNotFound(const UpdaterError& error, UpdateAction acknowledge) override;
  void showUpdaterError(const UpdaterError& error, UpdateAction acknowledge) override;
  void showDownloadInitiated(UpdateAction cancel) override;
  void showDownloadExpectedLength(std::uint64_t bytes) override;
  void showDownloadReceivedData(std::uint64_t bytes) override;
  void showExtractionStarted() override;
  void showExtractionProgress(double fraction) override;
  void showReadyToInstallAndRelaunch(UpdateReply reply) override;
  void showInstallingUpdate(bool applicationTerminated, UpdateAction retryTerminatingApplication) override;
  void showUpdateInstalledAndRelaunched(bool relaunched, UpdateAction acknowledge) override;
  bool canShowUpdateInFocus() const override { return true; }
  void showUpdateInFocus() override;
  void dismissUpdateInstallation() override;

private:
  void report(AppUpdatePhase phase);
  void retryCancelledTermination();

  UserDriver& standard_;
  std::function<void()> installPreparedUpdate_;
  std::function<void()> retryTermination_;
  QUuid installationID_ = QUuid::createUuid();
};

} // namespace velmora
