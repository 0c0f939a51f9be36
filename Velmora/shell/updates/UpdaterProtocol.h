#pragma once
// How the updater (UpdateChecker) talks to the program: the user driver it
// tells what to show, with the actions that carry the user's answers back,
// and the delegate it reports its cycle to. The standard interface
// (StandardUpdateInterface) is one user driver; its own delegate hears when
// it is about to show an update and when it closes its dialogs for good.
// Everything here runs on the GUI thread.

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace velmora {

// The updater's errors: what went wrong, with a code of its domain.
struct UpdaterError {
  int code = 0;
  QString description;

  // No newer version was found.
  static constexpr int kNoUpdate = 1001;
  // The update was cancelled.
  static constexpr int kCancelled = 4007;
  // Anything else: the feed, the download, the signature, unpacking, installing.
  static constexpr int kFailed = 4000;

  friend bool operator==(const UpdaterError&, const UpdaterError&) = default;
};

// The user's answer to an offered or ready update.
enum class UpdateChoice { skip = 0, install = 1, dismiss = 2 };

// An offered update. `stage` 2 means it is already downloaded, verified and
// unpacked (staged for installation); 0 means nothing of it is here yet.
struct UpdateOffer {
  QString displayVersion;
  QString notes;
  int stage = 0;
  // The check was started by the user (not by the daily schedule).
  bool userInitiated = false;

  static constexpr int kStaged = 2;

  friend bool operator==(const UpdateOffer&, const UpdateOffer&) = default;
};

using UpdateAction = std::function<void()>;
using UpdateReply = std::function<void(UpdateChoice)>;

// What the updater asks the user interface to show.
class UserDriver {
public:
  virtual ~UserDriver() = default;
  virtual void showUpdatePermissionRequest(std::function<void(bool automaticChecks)> reply) = 0;
  virtual void showUserInitiatedUpdateCheck(UpdateAction cancel) = 0;
  virtual void showUpdateFound(const UpdateOffer& offer, UpdateReply reply) = 0;
  virtual void showReleaseNotes(const QString& notes) = 0;
  virtual void showReleaseNotesFailedToDownload(const UpdaterError& error) = 0;
  virtual void showUpdateNotFound(const UpdaterError& error, UpdateAction acknowledge) = 0;
  virtual void showUpdaterError(const UpdaterError& error, UpdateAction acknowledge) = 0;
  virtual void showDownloadInitiated(UpdateAction cancel) = 0;
  virtual void showDownloadExpectedLength(std::uint64_t bytes) = 0;
  virtual void showDownloadReceivedData(std::uint64_t bytes) = 0;
  virtual void showExtractionStarted() = 0;
  virtual void showExtractionProgress(double fraction) = 0;
  virtual void showReadyToInstallAndRelaunch(UpdateReply reply) = 0;
  virtual void showInstallingUpdate(bool applicationTerminated, UpdateAction retryTerminatingApplication) = 0;
  virtual void showUpdateInstalledAndRelaunched(bool relaunched, UpdateAction acknowledge) = 0;
  // Optional: bringing the update's window forward. A driver that cannot
  // says so, and then nothing is asked of it.
  virtual bool canShowUpdateInFocus() const { return false; }
  virtual void showUpdateInFocus() {}
  virtual void dismissUpdateInstallation() = 0;
};

// What the updater reports of its cycle.
class UpdaterDelegate {
public:
  virtual ~UpdaterDelegate() = default;
  virtual void didFindValidUpdate(const UpdateOffer&) {}
  virtual void didNotFindUpdate() {}
  virtual void userDidCancelDownload() {}
  virtual void didFinishUpdateCycle(const std::optional<UpdaterError>&) {}
  virtual void didAbortWithError(const UpdaterError&) {}
};

// What the standard interface reports and asks.
class StandardInterfaceDelegate {
public:
  virtual ~StandardInterfaceDelegate() = default;
  virtual bool supportsGentleScheduledUpdateReminders() const { return false; }
  // Whether the standard interface shows an update found by the schedule
  // itself; otherwise it only reports it and shows it when brought forward.
  virtual bool shouldHandleShowingScheduledUpdate(const UpdateOffer&) const { return true; }
  virtual void willHandleShowingUpdate(const UpdateOffer&) {}
  // The update dialogs are about to close for good.
  virtual void willFinishUpdateSession() {}
};

} // namespace velmora
