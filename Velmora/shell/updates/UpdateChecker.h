#pragma once
// Our updater: it fetches the feed, offers a newer version through the user
// driver, downloads the archive into the cache folder, checks its Ed25519
// signature against the key the program was built with, unpacks it there
// (preparing → ready), and, when the user chooses to install, asks the
// application to quit; the application then installs the staged files into
// the program folder and starts the new program (installOnTermination()).
//
// Network work runs on the GUI thread's event loop (QNetworkAccessManager,
// never waited on); writing the download, the signature check and unpacking
// run on a worker queue of this object. A feed over 1 MiB, an archive over
// its declared length or 512 MiB, a transfer silent for the time-out, bad
// JSON, a bad signature or a bad archive end the cycle with an error, and
// nothing is staged. Results of a cancelled cycle are dropped.
//
// Automatic checks: once a day, the first one a while after start. The
// automatic flag, the last check and a skipped version are kept in the
// preferences. GUI thread only.

#include "Velmora/shell/updates/UpdateFeed.h"
#include "Velmora/shell/updates/UpdaterProtocol.h"

#ifndef Q_MOC_RUN
#include "core/foundation/Timestamp.h"
#include "core/storage/TaskQueue.h"
#endif

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace velmora {

class Preferences;

struct UpdateCheckerSettings {
  QVariantMap info;
  bool allowsLocalFeed = false;
  // Downloads and staged updates go under this folder.
  QString cacheFolder;
  // The folder whose files an installed update replaces, and the program
  // started after installing.
  QString programFolder;
  QString programPath;
  // Keeps the automatic flag, the last check and a skipped version; may be null.
  Preferences* preferences = nullptr;
  const Clock* clock = nullptr;
  std::chrono::milliseconds transferTimeout{30000};
  std::chrono::milliseconds firstAutomaticCheck{std::chrono::minutes(1)};
  std::chrono::milliseconds automaticInterval{std::chrono::hours(24)};
};

class UpdateChecker final : public QObject {
  Q_OBJECT
public:
  UpdateChecker(UpdateCheckerSettings settings, UserDriver& driver, UpdaterDelegate& delegate,
                QObject* parent = nullptr);
  ~UpdateChecker() override;

  // Makes the updater ready and schedules automatic checks. Fails when the
  // feed settings are invalid or the cache folder can't be made.
  std::expected<void, UpdaterError> start();
  // A check the user asked for; while an update is under way it brings that
  // update forward instead.
  void checkForUpdates();
  // A check of the daily schedule.
  void checkInBackground();

  bool automaticallyChecksForUpdates() const { return automatic_; }
  void setAutomaticallyChecksForUpdates(bool on);
  std::optional<Timestamp> lastUpdateCheckDate() const { return lastCheck_; }
  // Started, and no cycle under way.
  bool canCheckForUpdates() const;

  // Asks the application to quit so the chosen update can be installed.
  std::function<void()> requestTermination;
  // Starts the installed program; the default starts it detached.
  std::function<bool(const QString& program)> relaunch;

  // An update waits to be installed as the application ends.
  bool installPending() const { return stage_ == Stage::installing; }
  // Installs it into the program folder and starts the new program.
  std::expected<void, QString> installOnTermination();

  // Where a version is staged (for tests).
  QString stagingFolder(const QString& version) const;

Q_SIGNALS:
  void automaticChecksChanged(bool on);
  void lastCheckChanged();
  void canCheckChanged(bool can);

private:
  enum class Stage { idle, checking, offered, downloading, preparing, ready, installing };
  struct Download;

  void beginCheck(bool userInitiated);
  void feedArrived(QNetworkReply* reply, int cycle);
  void offer(const UpdateRelease& release);
  void answerOffer(int cycle, UpdateChoice choice);
  void beginDownload();
  void downloadFinished(QNetworkReply* reply, int cycle);
  void prepared(int cycle, std::expected<void, QString> result);
  void answerReady(int cycle, UpdateChoice choice);
  void beginInstalling();
  void cancelCycle(int cycle);
  void fail(UpdaterError error);
  void endCycle(std::optional<UpdaterError> error);
  void setStage(Stage stage);
  void scheduleAutomaticCheck(std::chrono::milliseconds delay);
  void noteCheck();
  bool staged(const UpdateRelease& release) const;
  static UpdaterError failure(QString description) {
    return UpdaterError{UpdaterError::kFailed, std::move(description)};
  }

  UpdateCheckerSettings settings_;
  UserDriver& driver_;
  UpdaterDelegate& delegate_;
  std::optional<UpdateFeedConfiguration> feed_;
  QByteArray publicKey_;
  QString installedVersion_;
  QNetworkAccessManager* network_ = nullptr;
  QTimer* schedule_ = nullptr;
  bool started_ = false;
  bool automatic_ = true;
  std::optional<Timestamp> lastCheck_;
  Stage stage_ = Stage::idle;
  bool userInitiated_ = false;
  // Each cycle's number: answers and results of an older cycle are dropped.
  int cycle_ = 0;
  std::optional<UpdateRelease> release_;
  QPointer<QNetworkReply> reply_;
  std::shared_ptr<Download> download_;
  // Writes, checks and unpacks; declared last so it finishes first.
  TaskQueue work_{1};
};

} // namespace velmora
