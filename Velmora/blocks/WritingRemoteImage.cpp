#include "Velmora/blocks/WritingRemoteImage.h"

#include "core/foundation/Pending.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QTimer>

#include <memory>

namespace velmora {

namespace {

// One download in progress: its file and its promise, settled once.
struct RemoteDownload {
  Promise<std::optional<QString>> promise;
  std::unique_ptr<QTemporaryFile> file;
  qint64 written = 0;
  bool refused = false;
  bool settled = false;

  void settle(std::optional<QString> path) {
    if (settled) return;
    settled = true;
    if (!path && file) file->remove();
    promise.fulfil(std::move(path));
  }
};

} // namespace

WritingRemoteImage::WritingRemoteImage(QObject* parent) : QObject(parent), network_(new QNetworkAccessManager(this)) {
  network_->setCookieJar(nullptr);
  network_->setCache(nullptr);
  network_->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

WritingRemoteImage::~WritingRemoteImage() = default;

bool WritingRemoteImage::followsRedirect(const QUrl& target) {
  if (!target.isValid()) return false;
  const QString scheme = target.scheme().toLower();
  return (scheme == u"http" || scheme == u"https") && target.userName().isEmpty() && target.password().isEmpty();
}

Pending<std::optional<QString>> WritingRemoteImage::download(const QUrl& url) {
  auto state = std::make_shared<RemoteDownload>();
  Pending<std::optional<QString>> future = state->promise.pending();
  state->file = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(u"velmora-image-XXXXXX"_qs));
  state->file->setAutoRemove(false);
  if (!state->file->open()) {
    state->file.reset();
    state->settle(std::nullopt);
    return future;
  }

  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setTransferTimeout(kIdleTimeoutMs);
  QNetworkReply* reply = network_->get(request);

  auto* total = new QTimer(reply);
  total->setSingleShot(true);
  connect(total, &QTimer::timeout, reply, &QNetworkReply::abort);
  total->start(kTotalTimeoutMs);

  connect(reply, &QNetworkReply::redirected, reply, [reply, state](const QUrl& target) {
    if (followsRedirect(target)) {
      Q_EMIT reply->redirectAllowed();
      return;
    }
    state->refused = true;
    reply->abort();
  });
  connect(reply, &QNetworkReply::readyRead, reply, [reply, state] {
    const QByteArray bytes = reply->readAll();
    state->written += bytes.size();
    if (state->written > kMaximumBytes || state->file->write(bytes) != bytes.size()) {
      state->refused = true;
      reply->abort();
    }
  });
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply, state](qint64 received, qint64 expected) {
    if (std::max(received, expected) > kMaximumBytes) {
      state->refused = true;
      reply->abort();
    }
  });
  connect(reply, &QNetworkReply::finished, reply, [reply, state] {
    reply->deleteLater();
    if (!state->refused && reply->error() == QNetworkReply::NoError) {
      const QByteArray rest = reply->readAll();
      state->written += rest.size();
      if (state->written > kMaximumBytes || state->file->write(rest) != rest.size()) state->refused = true;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString().trimmed().toLower();
    const bool accepted = !state->refused && reply->error() == QNetworkReply::NoError && status == 200 &&
                          type.startsWith(u"image/") && state->written <= kMaximumBytes && state->file->flush();
    const QString path = state->file->fileName();
    state->file->close();
    state->settle(accepted ? std::optional<QString>(path) : std::nullopt);
  });
  return future;
}

} // namespace velmora
