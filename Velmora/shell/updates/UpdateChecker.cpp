/*
 * Drives one update at a time through stage_, from the feed request to a staged folder whose files
 * replace the program's as the application quits. Control moves through callbacks: reply signals,
 * futures from the worker queue and answers from the user driver. They carry the number of the
 * cycle that made them, so a late one finds cycle_ changed and is dropped. Failures, cancellations
 * and declined offers end in endCycle(), which makes the stage idle again; a successful
 * installOnTermination() does that itself. Until start() has succeeded, a check does nothing.
 */
#include "Velmora/shell/updates/UpdateChecker.h"

#include "Velmora/store/Preferences.h"

#include "Velmora/shell/updates/UpdateArchive.h"
#include "Velmora/shell/updates/UpdateInstall.h"
#include "Velmora/shell/updates/UpdateSignature.h"
#include "Velmora/store/QueueFutures.h"

#include "core/foundation/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTimer>

namespace velmora {

namespace {

// These names are how the settings are stored: after changing one, a saved choice reads as absent.
const QString kAutomaticKey = QStringLiteral("updateAutomaticChecks");
const QString kLastCheckKey = QStringLiteral("updateLastCheck");
const QString kSkippedKey = QStringLiteral("updateSkippedVersion");

// Going over a size limit also aborts the reply and looks like a cancellation here, so callers
// test their tooLarge flag first; otherwise the user would be told of a time-out.
QString networkFailure(QNetworkReply* reply) {
  // The transfer time-out aborts the reply; nothing else here cancels one
  // whose result is still wanted.
  if (reply->error() == QNetworkReply::OperationCanceledError)
    return QStringLiteral("The update server didn’t answer in time.");
  return reply->errorString();
}

QNetworkRequest request(const QUrl& url, std::chrono::milliseconds timeout) {
  QNetworkRequest request(url);
  request.setTransferTimeout(static_cast<int>(timeout.count()));
  // Redirects are followed unless they lead from https down to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  return request;
}

} // namespace

// The archive as it arrives. `file` and `error` are used on the worker
// queue only; `received` on the GUI thread only.
struct UpdateChecker::Download {
  QString path;
  std::unique_ptr<QFile> file;
  // Keeps the first failure to open or write. Later chunks are then skipped, and the task of
  // downloadFinished() returns it before looking at the archive.
  QString error;
  std::int64_t received = 0;
  // Set before the reply is aborted, because abort() emits finished and that handler needs the
  // flag to tell an oversized archive from a time-out.
  bool tooLarge = false;
};

// Only reads settings; the network manager and the timer are made in start(). The driver and the
// delegate are held by reference, so both must outlive this object.
UpdateChecker::UpdateChecker(UpdateCheckerSettings settings, UserDriver& driver, UpdaterDelegate& delegate,
                             QObject* parent)
    : QObject(parent), settings_(std::move(settings)), driver_(driver), delegate_(delegate) {
  feed_ = UpdateFeedConfiguration::make(settings_.info, settings_.allowsLocalFeed);
  // An empty key never reaches the signature check: the feed configuration needs the same key, so
  // feed_ is then empty too and start() refuses.
  publicKey_ = updatePublicKey(settings_.info).value_or(QByteArray());
  installedVersion_ = installedVersion(settings_.info);
  if (settings_.preferences) {
    automatic_ = settings_.preferences->value(kAutomaticKey, true).toBool();
    bool ok = false;
    const double last = settings_.preferences->value(kLastCheckKey).toDouble(&ok);
    // A missing or non-numeric entry leaves lastCheck_ empty, and start() then waits just
    // firstAutomaticCheck.
    if (ok) lastCheck_ = Timestamp{last};
  }
  relaunch = [](const QString& program) { return QProcess::startDetached(program, {}); };
}

UpdateChecker::~UpdateChecker() {
  // Results still queued for this object are dropped with it.
  ++cycle_;
  // The finished signal this causes meets a newer cycle_, so its handler does no more than
  // schedule the reply's deletion.
  if (reply_) reply_->abort();
}

// A repeated call succeeds without making a second timer. A failed one leaves started_ false, so
// it can be tried again.
std::expected<void, UpdaterError> UpdateChecker::start() {
  if (started_) return {};
  if (!feed_) return std::unexpected(failure(QStringLiteral("The update feed settings are not valid.")));
  if (settings_.cacheFolder.isEmpty() || !PrivateFiles::makeFolders(settings_.cacheFolder))
    return std::unexpected(failure(QStringLiteral("The update folder couldn’t be created.")));
  network_ = new QNetworkAccessManager(this);
  schedule_ = new QTimer(this);
  schedule_->setSingleShot(true);
  connect(schedule_, &QTimer::timeout, this, &UpdateChecker::checkInBackground);
  started_ = true;
  Q_EMIT canCheckChanged(canCheckForUpdates());
  std::chrono::milliseconds delay = settings_.firstAutomaticCheck;
  if (lastCheck_ && settings_.clock) {
    // With the 24-hour interval and a last check 20 hours ago, 4 hours remain and outweigh the
    // one-minute minimum; after 30 hours the remainder is -6 hours and the one minute stands.
    const double since = settings_.clock->now().seconds - lastCheck_->seconds;
    const auto remaining = settings_.automaticInterval - std::chrono::milliseconds(static_cast<qint64>(since * 1000));
    delay = std::max(delay, remaining);
  }
  scheduleAutomaticCheck(delay);
  return {};
}

bool UpdateChecker::canCheckForUpdates() const {
  return started_ && stage_ == Stage::idle;
}

// Signals only when the answer of canCheckForUpdates() flips, so checking to offered is silent
// while idle to checking is not.
void UpdateChecker::setStage(Stage stage) {
  const bool could = canCheckForUpdates();
  stage_ = stage;
  if (could != canCheckForUpdates()) Q_EMIT canCheckChanged(canCheckForUpdates());
}

void UpdateChecker::setAutomaticallyChecksForUpdates(bool on) {
  if (on == automatic_) return;
  automatic_ = on;
  if (settings_.preferences) settings_.preferences->setValue(kAutomaticKey, on);
  // Before start() there is no timer to touch; start() reads automatic_ when it schedules.
  // Switching off stops the timer but leaves a running cycle alone.
  if (started_) {
    if (on)
      scheduleAutomaticCheck(settings_.firstAutomaticCheck);
    else
      schedule_->stop();
  }
  Q_EMIT automaticChecksChanged(on);
}

void UpdateChecker::scheduleAutomaticCheck(std::chrono::milliseconds delay) {
  if (!schedule_ || !automatic_) return;
  // Starting a running timer restarts it, so at most one automatic check is pending. The floor of
  // one second also covers zero and negative delays.
  schedule_->start(std::max(delay, std::chrono::milliseconds(1000)));
}

// Runs once a feed reply has finished, even with an error, so a failed check also counts as the
// last one. Without a clock nothing is recorded.
void UpdateChecker::noteCheck() {
  if (!settings_.clock) return;
  lastCheck_ = settings_.clock->now();
  if (settings_.preferences) settings_.preferences->setValue(kLastCheckKey, lastCheck_->seconds);
  Q_EMIT lastCheckChanged();
}

void UpdateChecker::checkForUpdates() {
  beginCheck(true);
}

void UpdateChecker::checkInBackground() {
  // The single-shot timer is armed again before the check, so the schedule goes on even when
  // beginCheck() returns at once because an offer is still open.
  scheduleAutomaticCheck(settings_.automaticInterval);
  if (automatic_) beginCheck(false);
}

void UpdateChecker::beginCheck(bool userInitiated) {
  if (!started_) return;
  // One cycle at a time: a background check gives way silently, while a user's check brings the
  // update under way to the front if the driver can.
  if (stage_ != Stage::idle) {
    if (userInitiated && driver_.canShowUpdateInFocus()) driver_.showUpdateInFocus();
    return;
  }
  userInitiated_ = userInitiated;
  release_.reset();
  setStage(Stage::checking);
  const int cycle = ++cycle_;
  if (userInitiated)
    driver_.showUserInitiatedUpdateCheck([this, self = QPointer(this), cycle] {
      if (self) cancelCycle(cycle);
    });

  QNetworkReply* reply = network_->get(request(feed_->url, settings_.transferTimeout));
  reply_ = reply;
  // The body and the flag are shared by the three reply handlers below and live as long as the
  // last of them.
  auto body = std::make_shared<QByteArray>();
  auto tooLarge = std::make_shared<bool>(false);
  auto take = [reply, body, tooLarge] {
    if (*tooLarge) return;
    body->append(reply->readAll());
    if (body->size() > kMaximumFeedBytes) {
      *tooLarge = true;
      reply->abort();
    }
  };
  // A declared length over the limit ends the transfer before the body is read. A reply without a
  // length is caught by the running count in take().
  connect(reply, &QNetworkReply::metaDataChanged, this, [reply, tooLarge] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > kMaximumFeedBytes) {
      *tooLarge = true;
      reply->abort();
    }
  });
  connect(reply, &QNetworkReply::readyRead, this, take);
  connect(reply, &QNetworkReply::finished, this, [this, reply, body, tooLarge, take, cycle] {
    reply->deleteLater();
    if (cycle != cycle_) return;
    noteCheck();
    // Tested before the reply's error, which after our own abort is only a cancellation.
    if (*tooLarge) return fail(failure(QStringLiteral("The update feed is too large.")));
    if (reply->error() != QNetworkReply::NoError) return fail(failure(networkFailure(reply)));
    // Picks up bytes that no readyRead has delivered. Should they push the body over the limit,
    // readUpdateFeed() refuses it by size.
    take();
    std::expected<UpdateRelease, UpdateFeedError> release = readUpdateFeed(*body);
    if (!release)
      return fail(failure(QStringLiteral("The update feed couldn’t be read: %1").arg(release.error().message)));
    // Equal counts as no update: "1.4" in the feed against an installed "1.4.0" compares as 0. A
    // skipped version is held back from background checks only, and only while the text matches
    // exactly, so after skipping 1.4.0 a 1.5.0 is offered.
    if (compareVersions(release->version, installedVersion_) <= 0 ||
        (!userInitiated_ && settings_.preferences &&
         settings_.preferences->value(kSkippedKey).toString() == release->version)) {
      delegate_.didNotFindUpdate();
      if (!userInitiated_) return endCycle(std::nullopt);
      const UpdaterError none{UpdaterError::kNoUpdate, QStringLiteral("You’re up to date.")};
      driver_.showUpdateNotFound(none, [] {});
      delegate_.didAbortWithError(none);
      return endCycle(none);
    }
    offer(*release);
  });
}

// The stage stays at checking while the marker is read, so the user can still cancel; the changed
// cycle number then drops the result. The marker holds the archive's signature, so a version
// published again with another signature is not taken for the staged one.
void UpdateChecker::offer(const UpdateRelease& release) {
  release_ = release;
  const int cycle = cycle_;
  const QString folder = stagingFolder(release.version);
  const QString signature = QString::fromLatin1(release.signature.toBase64());
  // Whether this very archive was staged before: read off the GUI thread.
  runOnQueue(work_, [folder, signature] {
    QFile marker(folder + QStringLiteral(".signature"));
    return QDir(folder).exists() && marker.open(QIODevice::ReadOnly) &&
           QString::fromLatin1(marker.readAll()) == signature;
  }).then(this, [this, cycle](bool staged) {
    if (cycle != cycle_ || !release_) return;
    setStage(Stage::offered);
    UpdateOffer offer{release_->version, release_->notes, staged ? UpdateOffer::kStaged : 0, userInitiated_};
    delegate_.didFindValidUpdate(offer);
    QPointer<UpdateChecker> self(this);
    driver_.showUpdateFound(offer, [self, cycle, staged](UpdateChoice choice) {
      if (!self || cycle != self->cycle_) return;
      // A staged update needs no download, so the stage goes from offered straight to installing.
      if (choice == UpdateChoice::install && staged) return self->beginInstalling();
      self->answerOffer(cycle, choice);
    });
  });
}

void UpdateChecker::answerOffer(int cycle, UpdateChoice choice) {
  // The stage test turns away a second answer to the same offer, since endCycle() doesn't change
  // cycle_.
  if (cycle != cycle_ || stage_ != Stage::offered) return;
  switch (choice) {
  case UpdateChoice::install: return beginDownload();
  case UpdateChoice::skip:
    // Only skipping is remembered; a dismissed version is offered again at the next check.
    if (settings_.preferences && release_) settings_.preferences->setValue(kSkippedKey, release_->version);
    return endCycle(std::nullopt);
  case UpdateChoice::dismiss: return endCycle(std::nullopt);
  }
}

void UpdateChecker::beginDownload() {
  setStage(Stage::downloading);
  const int cycle = cycle_;
  QPointer<UpdateChecker> self(this);
  driver_.showDownloadInitiated([self, cycle] {
    if (self) self->cancelCycle(cycle);
  });
  driver_.showDownloadExpectedLength(static_cast<std::uint64_t>(release_->length));

  // Each queued task holds its own reference, so writes still waiting after endCycle() has reset
  // download_ have a valid object to work on.
  auto download = std::make_shared<Download>();
  download->path = QDir(settings_.cacheFolder).filePath(QStringLiteral("Velmora-%1.zip").arg(release_->version));
  download_ = download;
  // The queue has to run these tasks in the order posted: open the file, write the chunks, then
  // check the archive in downloadFinished().
  work_.post([download] {
    download->file = std::make_unique<QFile>(download->path);
    if (!download->file->open(QIODevice::WriteOnly | QIODevice::Truncate))
      download->error = download->file->errorString();
  });

  QNetworkReply* reply = network_->get(request(release_->archive, settings_.transferTimeout));
  reply_ = reply;
  const std::int64_t limit = std::min(release_->length, kMaximumArchiveBytes);
  connect(reply, &QNetworkReply::readyRead, this, [this, reply, download, limit] {
    if (download->tooLarge) return;
    QByteArray chunk = reply->readAll();
    download->received += chunk.size();
    // With a declared length of 1000, chunks of 600 and 401 bytes make 1001: the second is not
    // written and the transfer stops.
    if (download->received > limit) {
      download->tooLarge = true;
      reply->abort();
      return;
    }
    driver_.showDownloadReceivedData(static_cast<std::uint64_t>(chunk.size()));
    work_.post([download, chunk = std::move(chunk)] {
      if (!download->error.isEmpty()) return;
      if (download->file->write(chunk) != chunk.size()) download->error = download->file->errorString();
    });
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply, cycle] {
    reply->deleteLater();
    if (cycle == cycle_) downloadFinished(reply, cycle);
  });
}

// Keeps its own reference to the download because fail() resets download_ through endCycle().
void UpdateChecker::downloadFinished(QNetworkReply* reply, int cycle) {
  std::shared_ptr<Download> download = download_;
  if (download->tooLarge) return fail(failure(QStringLiteral("The update archive is larger than the feed said.")));
  if (reply->error() != QNetworkReply::NoError) return fail(failure(networkFailure(reply)));
  // Catches a transfer that ended short without a network error.
  if (download->received != release_->length)
    return fail(failure(QStringLiteral("The update archive is not the size the feed said.")));
  setStage(Stage::preparing);
  driver_.showExtractionStarted();
  // The worker gets copies of all it needs, so it never touches members that belong to the GUI
  // thread.
  const QString folder = stagingFolder(release_->version);
  const QByteArray key = publicKey_;
  const QByteArray signature = release_->signature;
  runOnQueue(work_, [download, folder, key, signature]() -> std::expected<void, QString> {
    if (!download->error.isEmpty()) return std::unexpected(download->error);
    // Closing flushes buffered bytes, which must be on disk before the signature check reads the
    // file by its path.
    download->file->close();
    download->file.reset();
    auto done = [&](std::expected<void, QString> result) {
      QFile::remove(download->path);
      return result;
    };
    // Nothing of an archive that fails its signature is unpacked.
    if (auto verified = verifyArchiveSignature(download->path, key, signature); !verified) return done(verified);
    // Unpacking goes to a neighbouring folder that is renamed when complete, so a half-unpacked
    // archive never bears the staged name. Leftovers of an interrupted run are removed first.
    const QString unpacking = folder + QStringLiteral(".unpacking");
    QDir(unpacking).removeRecursively();
    if (auto unpacked = unpackUpdateArchive(download->path, unpacking); !unpacked) {
      QDir(unpacking).removeRecursively();
      return done(unpacked);
    }
    QDir(folder).removeRecursively();
    // The old marker goes before the new folder takes its place, or it would vouch for files it
    // doesn't belong to.
    QFile::remove(folder + QStringLiteral(".signature"));
    if (!QDir().rename(unpacking, folder)) return done(std::unexpected(QStringLiteral("Couldn’t stage the update.")));
    // Written last: if the work stops before this, the folder has no marker, and offer() treats
    // the version as not staged.
    QFile marker(folder + QStringLiteral(".signature"));
    if (!marker.open(QIODevice::WriteOnly) || marker.write(signature.toBase64()) < 0)
      return done(std::unexpected(marker.errorString()));
    return done({});
  }).then(this, [this, cycle](std::expected<void, QString> result) { prepared(cycle, std::move(result)); });
}

void UpdateChecker::prepared(int cycle, std::expected<void, QString> result) {
  if (cycle != cycle_) return;
  if (!result) return fail(failure(result.error()));
  setStage(Stage::ready);
  QPointer<UpdateChecker> self(this);
  driver_.showReadyToInstallAndRelaunch([self, cycle](UpdateChoice choice) {
    if (self) self->answerReady(cycle, choice);
  });
}

void UpdateChecker::answerReady(int cycle, UpdateChoice choice) {
  if (cycle != cycle_ || stage_ != Stage::ready) return;
  if (choice == UpdateChoice::install) return beginInstalling();
  // The staged update stays; the next check offers it ready to install.
  endCycle(std::nullopt);
}

// Installs nothing itself. It asks the application to quit, and the driver keeps the same action
// to ask again while the stage is still installing.
void UpdateChecker::beginInstalling() {
  setStage(Stage::installing);
  QPointer<UpdateChecker> self(this);
  UpdateAction retry = [self] {
    if (self && self->stage_ == Stage::installing && self->requestTermination) self->requestTermination();
  };
  driver_.showInstallingUpdate(false, retry);
  retry();
}

// If copying the files fails, the stage and the staged folder stay as they are, so the call can be
// repeated.
std::expected<void, QString> UpdateChecker::installOnTermination() {
  if (stage_ != Stage::installing || !release_) return std::unexpected(QStringLiteral("No update is waiting."));
  const QString folder = stagingFolder(release_->version);
  if (auto installed = installStagedUpdate(folder, settings_.programFolder); !installed) return installed;
  QDir(folder).removeRecursively();
  QFile::remove(folder + QStringLiteral(".signature"));
  setStage(Stage::idle);
  // The new files are in place by now, so this error means only that the program has to be started
  // by hand.
  if (relaunch && !relaunch(settings_.programPath))
    return std::unexpected(QStringLiteral("The updated program couldn’t be started."));
  return {};
}

void UpdateChecker::cancelCycle(int cycle) {
  if (cycle != cycle_) return;
  const Stage stage = stage_;
  // From preparing onwards a cancel does nothing; the worker may already be replacing the staged
  // folder.
  if (stage != Stage::checking && stage != Stage::downloading) return;
  // Raised before the abort, so the finished handler sees an old cycle and doesn't report a second
  // error.
  ++cycle_;
  if (reply_) reply_->abort();
  if (stage == Stage::downloading) {
    delegate_.userDidCancelDownload();
    driver_.dismissUpdateInstallation();
  }
  const UpdaterError cancelled{UpdaterError::kCancelled, QStringLiteral("The update was cancelled.")};
  delegate_.didAbortWithError(cancelled);
  endCycle(cancelled);
}

// Reads the stage and userInitiated_ before endCycle() clears them, so the order of these calls
// matters.
void UpdateChecker::fail(UpdaterError error) {
  // A failing daily check is told only through the settings; one the user
  // started, or a download they chose, shows the error too.
  if (userInitiated_ || stage_ == Stage::downloading || stage_ == Stage::preparing)
    driver_.showUpdaterError(error, [] {});
  delegate_.didAbortWithError(error);
  endCycle(error);
}

// The delegate is told last, when the stage is already idle, so it may begin a new check from that
// call. An empty error means the cycle ended without a failure.
void UpdateChecker::endCycle(std::optional<UpdaterError> error) {
  userInitiated_ = false;
  reply_.clear();
  download_.reset();
  setStage(Stage::idle);
  delegate_.didFinishUpdateCycle(error);
}

// The version becomes part of a path; those from the feed have passed the pattern in
// readUpdateFeed(), which allows no slashes and no "..".
QString UpdateChecker::stagingFolder(const QString& version) const {
  return QDir(settings_.cacheFolder).filePath(QStringLiteral("staged/") + version);
}

} // namespace velmora
