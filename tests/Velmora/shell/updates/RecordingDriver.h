/*
 * Takes the place of the dialogs at the inner end of a user driver. Callbacks append a short word
 * to calls in the order they arrive, and the actions and replies a test may need are moved into
 * public members. A test compares calls with the order it expects, then invokes a member to answer
 * at a moment of its choosing. Byte counts go to expected and received instead of calls, and
 * extraction progress is dropped.
 */
#pragma once
// An inner user driver that records every callback and keeps the actions it
// was handed, so a test can answer as the dialogs would.

#include "Velmora/shell/updates/UpdaterProtocol.h"

#include <QString>
#include <QStringList>

namespace velmora::testing {

class RecordingDriver final : public UserDriver {
public:
  explicit RecordingDriver(bool bringsForward = true) : bringsForward_(bringsForward) {}

  void showUpdatePermissionRequest(std::function<void(bool)> reply) override {
    calls << QStringLiteral("permission");
    // Answered on the spot, so no reply is left for a test to give.
    reply(true);
  }
  void showUserInitiatedUpdateCheck(UpdateAction cancel) override {
    calls << QStringLiteral("checking");
    cancelCheck = std::move(cancel);
  }
  void showUpdateFound(const UpdateOffer& offer, UpdateReply reply) override {
    calls << QStringLiteral("found ") + offer.displayVersion;
    found = std::move(reply);
    // Runs after the reply is stored, so a hook can already answer through found.
    if (onFound) onFound(offer);
  }
  void showReleaseNotes(const QString&) override { calls << QStringLiteral("notes"); }
  void showReleaseNotesFailedToDownload(const UpdaterError&) override { calls << QStringLiteral("notes failed"); }
  void showUpdateNotFound(const UpdaterError&, UpdateAction) override { calls << QStringLiteral("not found"); }
  void showUpdaterError(const UpdaterError& error, UpdateAction) override {
    calls << QStringLiteral("error");
    lastError = error;
  }
  void showDownloadInitiated(UpdateAction cancel) override {
    calls << QStringLiteral("download");
    cancelDownload = std::move(cancel);
  }
  void showDownloadExpectedLength(std::uint64_t bytes) override { expected = bytes; }
  // Adds up the chunks, while expected holds the last length told: chunks of 100 and 50 give 150.
  void showDownloadReceivedData(std::uint64_t bytes) override { received += bytes; }
  void showExtractionStarted() override { calls << QStringLiteral("extracting"); }
  void showExtractionProgress(double) override {}
  void showReadyToInstallAndRelaunch(UpdateReply reply) override {
    calls << QStringLiteral("ready");
    ready = std::move(reply);
  }
  void showInstallingUpdate(bool terminated, UpdateAction retry) override {
    calls << (terminated ? QStringLiteral("installing, quit") : QStringLiteral("installing"));
    retryInstall = std::move(retry);
  }
  void showUpdateInstalledAndRelaunched(bool, UpdateAction) override { calls << QStringLiteral("installed"); }
  bool canShowUpdateInFocus() const override { return bringsForward_; }
  void showUpdateInFocus() override { calls << QStringLiteral("focus"); }
  void dismissUpdateInstallation() override { calls << QStringLiteral("dismiss"); }

  QStringList calls;
  // Each is replaced when its callback comes again, so a test that wants an older answer must copy
  // it first.
  UpdateAction cancelCheck;
  UpdateAction cancelDownload;
  UpdateReply found;
  UpdateReply ready;
  UpdateAction retryInstall;
  std::function<void(const UpdateOffer&)> onFound;
  std::optional<UpdaterError> lastError;
  std::uint64_t expected = 0;
  std::uint64_t received = 0;

private:
  bool bringsForward_;
};

} // namespace velmora::testing
