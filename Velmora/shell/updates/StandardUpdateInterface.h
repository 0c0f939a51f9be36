#pragma once
// The updater's standard interface: one small update window whose content
// follows the cycle (checking, an offered update with its notes, download
// and preparation progress, ready to install, installing, a result or an
// error). Buttons answer the updater through the actions it passed. An
// update found by the daily schedule is only reported to the delegate when
// the delegate shows such updates itself; the window then shows it when the
// update is brought forward. Closing the window for good tells the delegate.
// GUI thread only.

#include "Velmora/shell/updates/UpdaterProtocol.h"

#include <QObject>
#include <QPointer>

#include <optional>

#include <QDialog>
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace velmora {

class StandardUpdateInterface final : public QObject, public UserDriver {
  Q_OBJECT
public:
  // The window is a child of `parent` (the main window), made on first use.
  StandardUpdateInterface(StandardInterfaceDelegate& delegate, QWidget* parent, QString installedVersion,
                          QObject* owner = nullptr);
  ~StandardUpdateInterface() override;

  // Read by tests: the window (null until first shown) and its parts.
  QDialog* window() const { return window_; }
  QString message() const;
  // The button with this text in the window, or null.
  QPushButton* button(const QString& text) const;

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
  struct Button {
    QString text;
    std::function<void()> action;
  };
  void present(const QString& title, const QString& text, std::optional<double> progress, std::vector<Button> buttons);
  void showOffer();
  void finishSession();

  StandardInterfaceDelegate& delegate_;
  QPointer<QWidget> parent_;
  QString installedVersion_;
  QPointer<QDialog> window_;
  QLabel* title_ = nullptr;
  QLabel* text_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QWidget* buttons_ = nullptr;
  std::optional<UpdateOffer> offer_;
  UpdateReply offerReply_;
  std::uint64_t expected_ = 0;
  std::uint64_t received_ = 0;
};

} // namespace velmora
