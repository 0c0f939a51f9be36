/*
 * Runs attachment transfers as jobs on one worker thread. transfer() posts a OneTransfer to that
 * thread and returns a Pending at once. start() checks the inputs, then goes to confirm(), which
 * may lead on to upload(), or to download(), depending on whether the store already holds the
 * file. The paths end in answer(), which settles the shared promise once and schedules the job's
 * deletion. The stop flag is shared with the caller and is read in the network callbacks, so
 * stopping takes effect when one of them next runs.
 */
#include "Velmora/sync/WritingAssetTransfer.h"

#include "Velmora/sync/transport/SyncHttp.h"
#include "core/foundation/Pending.h"

#include "core/foundation/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTemporaryFile>
#include <QThread>

#include <cerrno>
#include <filesystem>

namespace velmora {

// Statuses without a case, such as 500 or the 0 used for no HTTP reply, get the general retry
// sentence.
QString writingTransferDescription(int status) {
  switch (status) {
  case 404:
    return QStringLiteral("A file is waiting for its other computer to finish uploading. Writing is already saved.");
  case 429: return QStringLiteral("Files are queued. Sync will try again shortly.");
  case 507: return QStringLiteral("The sync server needs more storage for your files.");
  default: return QStringLiteral("A file couldn't sync yet. Velmora will try again automatically.");
  }
}

namespace {

// 401 and 403 carry only the service error. Another status carries a sentence as well: 507 gives
// the storage sentence plus http(507), while 0 gives the general sentence and leaves service
// unset.
SyncFailure statusFailure(int status) {
  if (status == 401 || status == 403) return SyncFailure::of(SyncServiceError::http(status));
  SyncFailure failure = SyncFailure::saying(writingTransferDescription(status));
  // Kept, so the status can be told apart (a full service needs the person).
  if (status != 0) failure.service = SyncServiceError::http(status);
  return failure;
}

// The attribute is invalid when no HTTP response arrived, for example after a refused connection,
// so none means the network failed rather than the service.
std::optional<int> httpStatus(QNetworkReply& reply) {
  const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
  return status.isValid() ? std::optional(status.toInt()) : std::nullopt;
}

// One transfer, living on the transfers' thread from start() until it
// answered.
class OneTransfer final : public QObject {
public:
  // Everything is taken by value or shared pointer, because the job runs after transfer() has
  // returned and can't lean on the caller's objects.
  OneTransfer(WritingMedia media, WritingAssetStore assets, SyncCredential credential,
              std::shared_ptr<std::atomic<bool>> stopped, std::shared_ptr<Promise<WritingAssetTransferResult>> promise)
      : media_(std::move(media)),
        assets_(std::move(assets)),
        credential_(std::move(credential)),
        stopped_(std::move(stopped)),
        promise_(std::move(promise)) {}
  // Gone without an answer (the thread ended first): dropping the promise
  // cancels the transfer's Pending.

  void start() {
    const std::optional<QString> path = assets_.path(media_);
    const QUrl server(credential_.server, QUrl::StrictMode);
    // Scheme and host are checked apart from isValid(), since a bare "example" parses as a valid
    // relative URL that has neither.
    if (!media_.assetID || !path || !server.isValid() || server.scheme().isEmpty() || server.host().isEmpty())
      return answer(std::unexpected(SyncFailure::saying(failureMessage(WritingAssetFailure::invalidFile))));
    // The path, endpoint and network manager are set only once the checks have passed; confirm(),
    // upload() and download() rely on all three.
    path_ = *path;
    endpoint_ = SyncHttp::address(server, QStringLiteral("v1/assets/") + *media_.assetID);
    network_ = new QNetworkAccessManager(this);
    network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    if (assets_.contains(media_))
      confirm();
    else
      download();
  }

private:
  QNetworkRequest request() const {
    QNetworkRequest request(endpoint_);
    // With redirects left manual, a 3xx reaches the finished handlers as an ordinary status and is
    // reported as a failure; the token is not sent on to the new address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    // The timeout counts time without any bytes moving, so a large file that keeps progressing may
    // take longer in total.
    request.setTransferTimeout(WritingAssetTransfers::kTimeoutMs);
    request.setRawHeader("Authorization", "Bearer " + credential_.token.toUtf8());
    return request;
  }

  // The local file's size, or what reading it failed with.
  std::expected<qint64, SyncFailure> localSize() const {
    std::error_code error;
    // The error_code overload doesn't throw. On failure the returned size is meaningless, so the
    // error has to be looked at first.
    const auto size = std::filesystem::file_size(path_.toStdString(), error);
    if (error) return std::unexpected(SyncFailure::saying(WritingAssetError::system(error, path_).description()));
    return static_cast<qint64>(size);
  }

  bool stopped() const { return stopped_->load(); }

  // Asks whether the service already has this file. A 404, a missing length or a different length
  // leads to upload(): with 5000 bytes here and 4096 there, the file is sent again.
  void confirm() {
    QNetworkReply* reply = network_->head(request());
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
      reply->deleteLater();
      // Checked before the status, so a stopped transfer ends here and doesn't go on to start an
      // upload.
      if (stopped()) return answer(std::unexpected(SyncFailure::saying(QString())));
      const std::optional<int> status = httpStatus(*reply);
      if (!status) return answer(std::unexpected(statusFailure(0)));
      if (*status != 200 && *status != 404) return answer(std::unexpected(statusFailure(*status)));
      const std::expected<qint64, SyncFailure> size = localSize();
      if (!size) return answer(std::unexpected(size.error()));
      const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
      if (*status == 200 && length.isValid() && length.toLongLong() == *size) return answer(false);
      upload();
    });
  }

  void upload() {
    // put() reads the file while the event loop runs, so the file must live on the heap and stay
    // open after this method returns.
    auto* file = new QFile(path_, this);
    if (!file->open(QIODevice::ReadOnly)) {
      const std::error_code error(errno ? errno : EIO, std::generic_category());
      return answer(std::unexpected(SyncFailure::saying(WritingAssetError::system(error, path_).description())));
    }
    QNetworkRequest put = request();
    put.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    put.setHeader(QNetworkRequest::ContentLengthHeader, file->size());
    QNetworkReply* reply = network_->put(put, file);
    // From here the file goes with the reply, which reads from it until it has finished.
    file->setParent(reply);
    connect(reply, &QNetworkReply::uploadProgress, this, [this, reply] {
      // Aborting makes the reply emit finished, and that handler gives the answer.
      if (stopped()) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
      reply->deleteLater();
      if (stopped()) return answer(std::unexpected(SyncFailure::saying(QString())));
      const std::optional<int> status = httpStatus(*reply);
      // An empty optional equals neither number, so a missing reply falls through to
      // statusFailure(0).
      if (status == 200 || status == 201) return answer(false);
      answer(std::unexpected(statusFailure(status.value_or(0))));
    });
  }

  void download() {
    // Beside the attachment folder: the same file system as its destination.
    const QString folder = QFileInfo(QDir::cleanPath(assets_.directory())).absolutePath();
    // The result isn't used: if the folder is missing, opening the temporary file below fails and
    // that is answered.
    [[maybe_unused]] const auto made = PrivateFiles::makeFolders(folder);
    auto* temporary = new QTemporaryFile(QDir(folder).filePath(QStringLiteral(".attachment-download-XXXXXX")), this);
    temporary_ = temporary;
    if (!temporary->open())
      return answer(std::unexpected(SyncFailure::saying(
          WritingAssetError::system(std::error_code(EIO, std::generic_category()), folder).description())));
    QNetworkReply* reply = network_->get(request());
    // Exactly maximumBytes is still allowed. An unknown total is reported as -1 and passes, which
    // leaves the limit to the count of received bytes.
    auto tooLarge = [](qint64 bytes) { return bytes > WritingAssetStore::maximumBytes; };
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, temporary, tooLarge] {
      if (stopped()) return reply->abort();
      const QByteArray chunk = reply->readAll();
      // The size is tested before writing, so the file never grows past the limit. A short write,
      // as on a full disk, aborts as well.
      if (tooLarge(temporary->size() + chunk.size()) || temporary->write(chunk) != chunk.size()) reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [reply, tooLarge](qint64 received, qint64 total) {
      if (tooLarge(received) || tooLarge(total)) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, temporary] {
      reply->deleteLater();
      if (stopped()) return answer(std::unexpected(SyncFailure::saying(QString())));
      const std::optional<int> status = httpStatus(*reply);
      // The status comes before the reply's error, because Qt also reports a 404 as an error and
      // its own sentence would be lost.
      if (status != 200) return answer(std::unexpected(statusFailure(status.value_or(0))));
      // A reply can have status 200 and still be incomplete, after one of the aborts above, a
      // timeout or a dropped connection.
      if (reply->error() != QNetworkReply::NoError)
        return answer(std::unexpected(SyncFailure::saying(reply->errorString())));
      temporary->write(reply->readAll());
      // Buffered bytes must reach the file before the store opens it by name.
      if (!temporary->flush()) return answer(std::unexpected(SyncFailure::saying(temporary->errorString())));
      temporary->close();
      // Verified (size, then digest) and copied into place here, off the
      // GUI thread; the temporary file goes with this object.
      auto installed = assets_.installDownloadedFile(temporary->fileName(), media_);
      if (!installed) return answer(std::unexpected(SyncFailure::saying(installed.error().description())));
      answer(true);
    });
  }

  // Only the first call counts. Deletion is deferred, since this runs inside callbacks that still
  // use the job.
  void answer(WritingAssetTransferResult result) {
    if (answered_) return;
    answered_ = true;
    // The download's temporary file goes before the answer does.
    if (temporary_) temporary_->remove();
    promise_->fulfil(std::move(result));
    deleteLater();
  }

  WritingMedia media_;
  WritingAssetStore assets_;
  SyncCredential credential_;
  std::shared_ptr<std::atomic<bool>> stopped_;
  std::shared_ptr<Promise<WritingAssetTransferResult>> promise_;
  QString path_;
  QUrl endpoint_;
  QNetworkAccessManager* network_ = nullptr;
  QTemporaryFile* temporary_ = nullptr;
  bool answered_ = false;
};

} // namespace

WritingAssetTransfers::WritingAssetTransfers() : thread_(std::make_unique<QThread>()) {
  thread_->setObjectName(QStringLiteral("AttachmentTransfer"));
  context_ = new QObject;
  context_->moveToThread(thread_.get());
  // Deferred deletions still run after the thread's event loop has ended, so the context and the
  // jobs parented to it are destroyed there.
  QObject::connect(thread_.get(), &QThread::finished, context_, &QObject::deleteLater);
  thread_->start();
}

WritingAssetTransfers::~WritingAssetTransfers() {
  thread_->quit();
  // A QThread must not be destroyed while running, so this blocks until the loop has ended.
  thread_->wait();
}

Pending<WritingAssetTransferResult> WritingAssetTransfers::transfer(const WritingMedia& media,
                                                                    const WritingAssetStore& assets,
                                                                    const SyncCredential& credential,
                                                                    std::shared_ptr<std::atomic<bool>> stopped) {
  auto promise = std::make_shared<Promise<WritingAssetTransferResult>>();
  Pending<WritingAssetTransferResult> future = promise->pending();
  // Called from another thread, this queues the lambda on the worker, so the job and its network
  // objects are created on the thread that uses them.
  QMetaObject::invokeMethod(context_, [context = context_, media, assets, credential, stopped, promise] {
    auto* job = new OneTransfer(media, assets, credential, stopped, promise);
    // Parenting ties an unfinished job to the context, so it is deleted when the thread ends.
    job->setParent(context);
    job->start();
  });
  return future;
}

} // namespace velmora
