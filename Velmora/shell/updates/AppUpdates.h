#pragma once
// The program's own object around the updater: it validates the feed
// settings of the information resource, makes the updater with the
// program's user driver, and turns everything the updater reports into a
// few values the update controls, the menu and the quit sequence read: the
// phase, a sentence about the last failure (`issue`), the last check,
// whether checks are automatic, and whether a check may start now.
//
// It plays the updater's delegate and the standard interface's delegate.
// A failed update writes one line to the system log. GUI thread only.

#include "Velmora/shell/updates/AppUpdatePhase.h"
#include "Velmora/shell/updates/UpdateChecker.h"
#include "Velmora/shell/updates/UpdateUserDriver.h"
#include "Velmora/shell/updates/UpdaterProtocol.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace velmora {

class StandardUpdateInterface;

// What the updates object is made with (the information resource among it).
struct AppUpdatesEnvironment {
  UpdateCheckerSettings checker;
  // The standard interface's window is a child of this widget.
  QWidget* dialogParent = nullptr;
};

class AppUpdates final : public QObject, public UpdaterDelegate, public StandardInterfaceDelegate {
  Q_OBJECT
public:
  // Nothing when the feed settings are invalid. `presentation` replaces the
  // standard interface as the inner user driver (it must outlive the object).
  static std::unique_ptr<AppUpdates> make(AppUpdatesEnvironment environment, UserDriver* presentation = nullptr);
  ~AppUpdates() override;

  const AppUpdatePhase& phase() const { return phase_; }
  const std::optional<QString>& issue() const { return issue_; }
  const std::optional<Timestamp>& lastChecked() const { return lastChecked_; }
  bool automaticChecks() const { return automaticChecks_; }
  bool systemCanCheck() const { return systemCanCheck_; }
  const QString& installedVersion() const { return installedVersion_; }
  bool started() const { return started_; }

  // Starts the updater once.
  void start();
  // Whether the update controls are enabled.
  bool canCheck() const;
  // The update button: installs a staged update, else starts a check.
  void activateReminder();
  // The menu command and the settings button: when a check may start, clears
  // the issue and starts one (which brings an update under way forward).
  void checkForUpdates();
  // The settings switch; the shown value follows the updater.
  void setAutomaticChecks(bool on);
  // Installing the chosen update as the program ended failed and the program
  // stays: the failure is told and logged, and the update is ready again.
  void installFailed(const QString& description);

  UpdateUserDriver& driver() { return *driver_; }
  UpdateChecker& updater() { return *updater_; }
  StandardUpdateInterface* standardInterface() const { return standard_.get(); }
  // Where the one log line goes; the default is the system log.
  void setLog(std::function<void(const QString&)> log) { log_ = std::move(log); }

  // UpdaterDelegate
  void didFindValidUpdate(const UpdateOffer&) override;
  void didNotFindUpdate() override;
  void userDidCancelDownload() override;
  void didFinishUpdateCycle(const std::optional<UpdaterError>& error) override;
  void didAbortWithError(const UpdaterError& error) override;
  // StandardInterfaceDelegate
  bool supportsGentleScheduledUpdateReminders() const override { return true; }
  bool shouldHandleShowingScheduledUpdate(const UpdateOffer&) const override { return false; }
  void willHandleShowingUpdate(const UpdateOffer& offer) override;
  void willFinishUpdateSession() override;

  // The sentences this object sets.
  static QString startFailure(const QString& description);
  static QString updateFailure();

Q_SIGNALS:
  // Any published value changed.
  void changed();

private:
  explicit AppUpdates(QString installedVersion);
  void setPhase(AppUpdatePhase phase);
  void setIssue(std::optional<QString> issue);

  AppUpdatePhase phase_;
  std::optional<QString> issue_;
  std::optional<Timestamp> lastChecked_;
  bool automaticChecks_ = true;
  bool systemCanCheck_ = false;
  QString installedVersion_;
  bool started_ = false;
  std::function<void(const QString&)> log_;
  std::unique_ptr<StandardUpdateInterface> standard_;
  std::unique_ptr<UpdateUserDriver> driver_;
  std::unique_ptr<UpdateChecker> updater_;
};

} // namespace velmora
