#include "Velmora/links/LinkPageFetcher.h"

#include "Velmora/links/LinkFetchRules.h"
#include "Velmora/links/LinkMetadataEntry.h"
#include "Velmora/links/PageTitle.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/QueueFutures.h"
#include "core/foundation/Pending.h"
#include "core/interchange/LinkAddress.h"

#include <QBuffer>
#include <QHostInfo>
#include <QImage>
#include <QImageReader>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <memory>

namespace velmora {

namespace page_fetch {

bool fetchable(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty() &&
         url.userInfo().isEmpty();
}

QNetworkRequest requestFor(const QUrl& url) {
  QNetworkRequest request(url);
  // The fetch follows redirects itself.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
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
// Redirects are followed here, one request at a time, so a redirect's own
// body is never read and each hop is checked before it is asked for.
class LinkPageFetcher::Fetch final : public QObject {
public:
  Fetch(LinkPageFetcher& owner, QUrl url) : QObject(&owner), owner_(owner), url_(std::move(url)) {}

  Pending<LinkMetadataEntry> future() { return promise_.pending(); }

  void start() {
    if (!page_fetch::fetchable(url_)) return finish();
    redirectsLeft_ = owner_.limits_.mostRedirects;
    deadline_ = owner_.delays_.after(owner_.limits_.pageDeadline, [this] {
      pageFailed_ = true;
      if (lookup_) {
        QHostInfo::abortHostLookup(*lookup_);
        lookup_.reset();
        return finish();
      }
      abortReply();
    });
    if (owner_.limits_.privateAddresses) return startPage(url_);
    lookup_ = QHostInfo::lookupHost(url_.host(), this, [this](const QHostInfo& host) {
      lookup_.reset();
      if (host.error() != QHostInfo::NoError || host.addresses().isEmpty()) return finish();
      const QList<QHostAddress> thisMachine = QNetworkInterface::allAddresses();
      for (const QHostAddress& address : host.addresses())
        if (linkFetchRules::isPrivateAddress(address, thisMachine)) return finish();
      startPage(url_);
    });
  }

private:
  void startPage(const QUrl& at) {
    body_.clear();
    reply_ = send(at, owner_.limits_.mostPageBytes);
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
      if (redirected([this](const QUrl& next) { startPage(next); },
                     [this] {
                       pageFailed_ = true;
                       pageFinished();
                     }))
        return;
      const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      const QByteArray type = reply_->header(QNetworkRequest::ContentTypeHeader).toByteArray();
      if (status < 200 || status > 299 || !page_fetch::isHtml(type)) {
        // Nothing of it is wanted.
        pageFailed_ = true;
        abortReply();
        return;
      }
      charset_ = page_fetch::charsetOf(type);
    });
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
      if (pageFailed_) return abortReply();
      body_ += reply_->read(owner_.limits_.mostPageBytes - body_.size());
      const bool headDone = body_.contains("</head") || body_.contains("</HEAD") || body_.contains("</Head");
      if (headDone || body_.size() >= owner_.limits_.mostPageBytes) abortReply();
    });
    connect(reply_, &QNetworkReply::finished, this, [this] { pageFinished(); });
  }

  // `limit`: the most the network layer buffers before it is read.
  QNetworkReply* send(const QUrl& url, qint64 limit) {
    QNetworkReply* reply = owner_.network_.get(page_fetch::requestFor(url));
    reply->setParent(this);
    reply->setReadBufferSize(limit);
    return reply;
  }

  // When the answer is a redirect: it is dropped unread, and `follow` asks
  // for its target when the rules allow one more hop there, else `refuse`
  // ends the step. False for any other answer.
  bool redirected(const std::function<void(const QUrl&)>& follow, const std::function<void()>& refuse) {
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray location = reply_->rawHeader("Location");
    if (status < 300 || status > 399 || location.isEmpty()) return false;
    const QUrl next = reply_->url().resolved(QUrl::fromEncoded(location.trimmed()));
    QNetworkReply* answered = std::exchange(reply_, nullptr);
    answered->disconnect(this);
    answered->abort();
    answered->deleteLater();
    const bool allowed =
        redirectsLeft_-- > 0 && page_fetch::fetchable(next) && linkFetchRules::followsRedirect(url_, next);
    // Out of this reply's signal first.
    QMetaObject::invokeMethod(
        this, [allowed, follow, refuse, next] { allowed ? follow(next) : refuse(); }, Qt::QueuedConnection);
    return true;
  }

  void abortReply() {
    if (reply_ && reply_->isRunning()) reply_->abort();
  }

  void pageFinished() {
    deadline_.reset();
    const bool failed =
        pageFailed_ || !reply_ ||
        (reply_->error() != QNetworkReply::NoError && reply_->error() != QNetworkReply::OperationCanceledError);
    if (reply_) reply_->deleteLater();
    reply_ = nullptr;
    if (failed || body_.isEmpty()) return startIcon();
    runOnQueue(owner_.parsing_, [head = body_, charset = charset_] {
      return pageTitle(head, charset);
    }).then(this, [this](std::optional<QString> title) {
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
    redirectsLeft_ = owner_.limits_.mostRedirects;
    iconFailed_ = false;
    deadline_ = owner_.delays_.after(owner_.limits_.iconDeadline, [this] {
      iconFailed_ = true;
      abortReply();
    });
    askForIcon(icon);
  }

  void askForIcon(const QUrl& at) {
    body_.clear();
    reply_ = send(at, owner_.limits_.mostIconBytes + 1);
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
      if (redirected([this](const QUrl& next) { askForIcon(next); },
                     [this] {
                       iconFailed_ = true;
                       iconFinished();
                     }))
        return;
      const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      const QVariant declared = reply_->header(QNetworkRequest::ContentLengthHeader);
      if (status < 200 || status > 299 ||
          (declared.isValid() && declared.toLongLong() > owner_.limits_.mostIconBytes)) {
        iconFailed_ = true;
        abortReply();
      }
    });
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
      if (iconFailed_) return abortReply();
      body_ += reply_->read(owner_.limits_.mostIconBytes + 1 - body_.size());
      if (body_.size() > owner_.limits_.mostIconBytes) {
        iconFailed_ = true;
        abortReply();
      }
    });
    connect(reply_, &QNetworkReply::finished, this, [this] { iconFinished(); });
  }

  void iconFinished() {
    deadline_.reset();
    const bool failed = iconFailed_ || !reply_ || reply_->error() != QNetworkReply::NoError;
    if (reply_) reply_->deleteLater();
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
    deadline_.reset();
    promise_.fulfil(LinkMetadataEntry{title_, icon_, owner_.clock_.now()});
    deleteLater();
  }

  LinkPageFetcher& owner_;
  QUrl url_;
  Promise<LinkMetadataEntry> promise_;
  QPointer<QNetworkReply> reply_;
  std::unique_ptr<DelayedCall> deadline_;
  std::optional<int> lookup_;
  int redirectsLeft_ = 0;
  QByteArray body_;
  std::optional<QByteArray> charset_;
  bool pageFailed_ = false;
  bool iconFailed_ = false;
  std::optional<QString> title_;
  std::optional<QByteArray> icon_;
};

LinkPageFetcher::LinkPageFetcher(DelayedCalls& delays, TaskQueue& parsing, const Clock& clock, LinkFetchLimits limits,
                                 QObject* parent)
    : QObject(parent), delays_(delays), parsing_(parsing), clock_(clock), limits_(limits) {
  network_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

Pending<LinkMetadataEntry> LinkPageFetcher::fetch(const QString& url) {
  const std::optional<LinkURL> address = LinkAddress::url(url);
  auto* fetch = new Fetch(*this, address ? QUrl(address->absoluteString()) : QUrl());
  Pending<LinkMetadataEntry> future = fetch->future();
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
  const QImage square =
      image.convertToFormat(QImage::Format_ARGB32).scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QByteArray tiff;
  QBuffer out(&tiff);
  out.open(QIODevice::WriteOnly);
  if (!square.save(&out, "TIFF") || tiff.isEmpty()) return std::nullopt;
  return tiff;
}

} // namespace velmora
