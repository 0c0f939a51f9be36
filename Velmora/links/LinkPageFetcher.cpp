#include "Velmora/links/LinkPageFetcher.h"

#include "Velmora/links/LinkMetadataEntry.h"
#include "Velmora/links/PageTitle.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/QueueFutures.h"
#include "core/interchange/LinkAddress.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QUrl>

#include <memory>

namespace velmora {

namespace page_fetch {

bool fetchable(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty() &&
         url.userInfo().isEmpty();
}

QNetworkRequest requestFor(const QUrl& url, int mostRedirects) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(mostRedirects);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  return request;
}

std::optional<QByteArray> charsetOf(const QByteArray& contentType) {
  const QByteArray lower = contentType.toLower();
  const qsizetype at = lower.indexOf("charset=");
  if (at < 0) return std::nullopt;
  QByteArray value = lower.mid(at + 8);
  const qsizetype end = value.indexOf(';');
  if (end >= 0) value.truncate(end);
  value = value.trimmed();
  if (value.startsWith('"') || value.startsWith('\'')) value = value.mid(1);
  if (value.endsWith('"') || value.endsWith('\'')) value.chop(1);
  return value.isEmpty() ? std::nullopt : std::optional(value);
}

bool isHtml(const QByteArray& contentType) {
  const QByteArray type = contentType.split(';').front().trimmed().toLower();
  return type == "text/html" || type == "application/xhtml+xml";
}

} // namespace page_fetch

// One fetch: the page, then the icon. Lives until it fulfils its promise.
class LinkPageFetcher::Fetch final : public QObject {
public:
  Fetch(LinkPageFetcher& owner, QUrl url) : QObject(&owner), owner_(owner), url_(std::move(url)) {
    promise_.start();
  }

  QFuture<LinkMetadataEntry> future() { return promise_.future(); }

  void start() {
    if (!page_fetch::fetchable(url_)) return finish();
    body_.clear();
    reply_ = send(url_);
    deadline_ = owner_.delays_.after(owner_.limits_.pageDeadline, [this] {
      pageFailed_ = true;
      abortReply();
    });
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
      if (redirecting()) return;
      const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      const QByteArray type = reply_->header(QNetworkRequest::ContentTypeHeader).toByteArray();
      if (status < 200 || status > 299 || !page_fetch::isHtml(type)) {
        // The network layer ends a failed status itself; what comes is not read.
        pageFailed_ = true;
        return;
      }
      charset_ = page_fetch::charsetOf(type);
    });
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
      if (pageFailed_) return discard();
      body_ += reply_->read(owner_.limits_.mostPageBytes - body_.size());
      const bool headDone = body_.contains("</head") || body_.contains("</HEAD") || body_.contains("</Head");
      if (headDone || body_.size() >= owner_.limits_.mostPageBytes) abortReply();
    });
    connect(reply_, &QNetworkReply::finished, this, [this] { pageFinished(); });
  }

private:
  QNetworkReply* send(const QUrl& url) {
    QNetworkReply* reply = owner_.network_.get(page_fetch::requestFor(url, owner_.limits_.mostRedirects));
    reply->setParent(this);
    connect(reply, &QNetworkReply::redirected, this, [reply](const QUrl& next) {
      if (page_fetch::fetchable(next)) Q_EMIT reply->redirectAllowed();
      else reply->abort();
    });
    return reply;
  }

  bool redirecting() const {
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 300 && status < 400 && reply_->hasRawHeader("Location");
  }

  // A response already refused is drained, not kept, and abandoned once it
  // runs past the page limit.
  void discard() {
    discarded_ += reply_->readAll().size();
    if (discarded_ > owner_.limits_.mostPageBytes) abortReply();
  }

  void abortReply() {
    if (reply_ && reply_->isRunning()) reply_->abort();
  }

  void pageFinished() {
    deadline_.reset();
    const bool failed = pageFailed_ || (reply_->error() != QNetworkReply::NoError &&
                                        reply_->error() != QNetworkReply::OperationCanceledError);
    reply_->deleteLater();
    reply_ = nullptr;
    if (failed || body_.isEmpty()) return startIcon();
    runOnQueue(owner_.parsing_, [head = body_, charset = charset_] { return pageTitle(head, charset); })
        .then(this, [this](std::optional<QString> title) {
          title_ = std::move(title);
          startIcon();
        });
  }

  void startIcon() {
    QUrl icon = url_;
    icon.setPath(QStringLiteral("/favicon.ico"));
    icon.setQuery(QString());
    icon.setFragment(QString());
    if (!page_fetch::fetchable(icon)) return finish();
    body_.clear();
    iconFailed_ = false;
    reply_ = send(icon);
    deadline_ = owner_.delays_.after(owner_.limits_.iconDeadline, [this] {
      iconFailed_ = true;
      abortReply();
    });
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
      if (redirecting()) return;
      const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      const QVariant declared = reply_->header(QNetworkRequest::ContentLengthHeader);
      if (declared.isValid() && declared.toLongLong() > owner_.limits_.mostIconBytes) {
        iconFailed_ = true;
        abortReply();
      } else if (status < 200 || status > 299) {
        iconFailed_ = true;
      }
    });
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
      if (iconFailed_) return discard();
      body_ += reply_->readAll();
      if (body_.size() > owner_.limits_.mostIconBytes) {
        iconFailed_ = true;
        abortReply();
      }
    });
    connect(reply_, &QNetworkReply::finished, this, [this] { iconFinished(); });
  }

  void iconFinished() {
    deadline_.reset();
    const bool failed = iconFailed_ || reply_->error() != QNetworkReply::NoError;
    reply_->deleteLater();
    reply_ = nullptr;
    if (failed || body_.isEmpty()) return finish();
    runOnQueue(owner_.parsing_, [bytes = body_, side = owner_.limits_.largestIconSide] {
      return LinkPageFetcher::cacheIcon(bytes, side);
    }).then(this, [this](std::optional<QByteArray> icon) {
      icon_ = std::move(icon);
      finish();
    });
  }

  void finish() {
    promise_.addResult(LinkMetadataEntry{title_, icon_, owner_.clock_.now()});
    promise_.finish();
    deleteLater();
  }

  LinkPageFetcher& owner_;
  QUrl url_;
  QPromise<LinkMetadataEntry> promise_;
  QPointer<QNetworkReply> reply_;
  std::unique_ptr<DelayedCall> deadline_;
  QByteArray body_;
  std::optional<QByteArray> charset_;
  qint64 discarded_ = 0;
  bool pageFailed_ = false;
  bool iconFailed_ = false;
  std::optional<QString> title_;
  std::optional<QByteArray> icon_;
};

LinkPageFetcher::LinkPageFetcher(DelayedCalls& delays, TaskQueue& parsing, const Clock& clock, LinkFetchLimits limits,
                                 QObject* parent)
    : QObject(parent), delays_(delays), parsing_(parsing), clock_(clock), limits_(limits) {
  network_.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

QFuture<LinkMetadataEntry> LinkPageFetcher::fetch(const QString& url) {
  const std::optional<LinkURL> address = LinkAddress::url(url);
  auto* fetch = new Fetch(*this, address ? QUrl(address->absoluteString()) : QUrl());
  QFuture<LinkMetadataEntry> future = fetch->future();
  fetch->start();
  return future;
}

std::optional<QByteArray> LinkPageFetcher::cacheIcon(const QByteArray& bytes, int largestSide) {
  QBuffer source;
  source.setData(bytes);
  source.open(QIODevice::ReadOnly);
  QImageReader reader(&source);
  const QSize declared = reader.size();
  if (declared.isValid() && (declared.width() > largestSide || declared.height() > largestSide)) return std::nullopt;
  const QImage image = reader.read();
  if (image.isNull() || image.width() <= 0 || image.width() > largestSide || image.height() > largestSide)
    return std::nullopt;
  const QImage square = image.convertToFormat(QImage::Format_ARGB32).scaled(32, 32, Qt::IgnoreAspectRatio,
                                                                            Qt::SmoothTransformation);
  QByteArray tiff;
  QBuffer out(&tiff);
  out.open(QIODevice::WriteOnly);
  if (!square.save(&out, "TIFF") || tiff.isEmpty()) return std::nullopt;
  return tiff;
}

} // namespace velmora
