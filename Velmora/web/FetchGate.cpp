/*
 * Fetches web addresses through one QNetworkAccessManager and follows redirects by hand, so each
 * hop meets the address rules again. fetch() makes a Fetch owned by the gate, starts it and
 * returns its future. From there ask() looks up the host, send() issues the request, and the
 * reply's signals bring the head, the body in pieces and the finish; a redirect leads back to
 * ask(). Outcomes are told in end(), where the first one wins and the timer, lookup and reply are
 * let go.
 */
#include "Velmora/web/FetchGate.h"

#include "Velmora/store/DelayedCalls.h"
#include "Velmora/web/FetchRules.h"

#include <QHostInfo>
#include <QLoggingCategory>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <memory>
#include <utility>

namespace velmora {

namespace {

// Refusals are logged as info, below the level set here, so they appear only when a logging rule
// asks for them.
Q_LOGGING_CATEGORY(fetchLog, "velmora.fetch", QtWarningMsg)

QNetworkRequest requestFor(const QUrl& url, const FetchLimits& limits) {
  QNetworkRequest request(url);
  // The gate follows redirects itself.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  // No cookies, remembered credentials or cached answers go into a request, and neither cookies
  // nor answers are kept from it.
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  // Limits the silence between bytes, not the whole fetch. Running out of it fails the reply with
  // an error that is no HTTP status, so the fetch ends as failed.
  if (limits.longestSilence) request.setTransferTimeout(int(limits.longestSilence->count()));
  return request;
}

// The errors the network layer makes of an HTTP status (404, 503…): the
// answer itself, which is the caller's to judge.
bool answeredByStatus(QNetworkReply::NetworkError error) {
  // Two ranges, because the protocol errors lie between them in the enum, and those count as
  // failures.
  return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
         (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

} // namespace

// One fetch, from the first lookup to its outcome. Lives until then, or
// until the gate goes.
class FetchGate::Fetch final : public QObject {
public:
  Fetch(FetchGate& gate, QUrl url, FetchLimits limits, FetchReceiver receiver)
      : QObject(&gate), gate_(gate), url_(std::move(url)), limits_(limits), receiver_(std::move(receiver)) {}

  ~Fetch() override {
    // When the gate goes first, end() has not run, and a lookup or reply may still be under way.
    if (lookup_) QHostInfo::abortHostLookup(*lookup_);
    dropReply();
  }

  Pending<FetchOutcome> future() { return promise_.pending(); }

  void start() {
    if (!fetchRules::isWebAddress(url_)) {
      qCInfo(fetchLog, "fetch refused: not a web address");
      return end(FetchEnd::refusedAddress);
    }
    redirectsLeft_ = limits_.mostRedirects;
    // Set once for the whole fetch: lookups, redirects and body share this one span of time.
    deadline_ = gate_.delays_.after(limits_.deadline, [this] { end(FetchEnd::deadline); });
    ask(url_);
  }

private:
  // Looks the host up and asks when every address it has may be reached.
  void ask(const QUrl& at) {
    // With any address allowed there is nothing to check, so the lookup is skipped.
    if (gate_.addresses_ == FetchAddresses::any) return send(at);
    lookup_ = QHostInfo::lookupHost(at.host(), this, [this, at](const QHostInfo& host) {
      // The lookup is over; forgetting its number keeps end() from aborting it.
      lookup_.reset();
      if (host.error() != QHostInfo::NoError || host.addresses().isEmpty()) return end(FetchEnd::failed);
      const QList<QHostAddress> thisMachine = QNetworkInterface::allAddresses();
      // One private address among several is enough to refuse the host.
      for (const QHostAddress& address : host.addresses())
        if (fetchRules::isPrivateAddress(address, thisMachine)) {
          qCInfo(fetchLog, "fetch refused: %s is this machine or a private network", qUtf8Printable(at.host()));
          return end(FetchEnd::refusedAddress);
        }
      send(at);
    });
  }

  void send(const QUrl& at) {
    current_ = at;
    reply_ = gate_.network_.get(requestFor(at, limits_));
    reply_->setParent(this);
    // One byte past the limit tells a body that is too long.
    reply_->setReadBufferSize(limits_.mostBytes + 1);
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] { headArrived(); });
    connect(reply_, &QNetworkReply::readyRead, this, [this] { take(); });
    connect(reply_, &QNetworkReply::finished, this, [this] { finished(); });
  }

  void headArrived() {
    // Comes first, so a redirect that is followed never becomes the answer and the receiver's head
    // is not called for it.
    if (redirected()) return;
    // The signal may come more than once; the receiver hears of the head only the first time.
    if (answer_) return;
    FetchAnswer answer{reply_->url(), reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                       reply_->header(QNetworkRequest::ContentTypeHeader).toByteArray(), std::nullopt};
    if (const QVariant declared = reply_->header(QNetworkRequest::ContentLengthHeader); declared.isValid())
      answer.declaredLength = declared.toLongLong();
    answer_ = std::move(answer);
    if (limits_.refuseDeclaredLonger && answer_->declaredLength && *answer_->declaredLength > limits_.mostBytes)
      return end(FetchEnd::tooLarge);
    if (receiver_.head && !receiver_.head(*answer_)) end(FetchEnd::stopped);
  }

  // When the answer is a redirect: dropped unread, and its target asked
  // for when the rules allow one more hop there. False for any other answer.
  bool redirected() {
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray location = reply_->rawHeader("Location");
    if (status < 300 || status > 399 || location.isEmpty()) return false;
    // A relative target is resolved against the address just asked, not the one the fetch began
    // with.
    const QUrl next = current_.resolved(QUrl::fromEncoded(location.trimmed()));
    dropReply();
    // With mostRedirects at 2, the counter passes at 2 and at 1 and refuses the third redirect at
    // 0.
    const bool allowed = redirectsLeft_-- > 0 && fetchRules::isWebAddress(next);
    // Out of this reply's signal first.
    QMetaObject::invokeMethod(
        this, [this, allowed, next] { allowed ? ask(next) : end(FetchEnd::refusedRedirect); }, Qt::QueuedConnection);
    return true;
  }

  void take() {
    // Bytes that come before the head is known stay in the reply until a later call.
    if (!reply_ || !answer_) return;
    const QByteArray piece = reply_->read(limits_.mostBytes + 1 - received_);
    received_ += piece.size();
    const bool over = received_ > limits_.mostBytes;
    // The receiver never gets more than the limit. With a limit of 10 and 6 bytes received, up to
    // 5 are read; if all 5 come, the total is 11, the last byte is cut and 4 are handed on before
    // the fetch ends as tooLarge.
    const QByteArrayView kept = over ? QByteArrayView(piece).chopped(received_ - limits_.mostBytes) : piece;
    if (!kept.isEmpty() && receiver_.body && !receiver_.body(kept)) return end(FetchEnd::stopped);
    if (over) end(FetchEnd::tooLarge);
  }

  void finished() {
    if (!reply_) return;
    // A 404 whose head has arrived goes on to complete, with the status in the answer. A
    // connection lost halfway ends as failed, even if the receiver already took pieces.
    if (reply_->error() != QNetworkReply::NoError && !(answer_ && answeredByStatus(reply_->error())))
      return end(FetchEnd::failed);
    if (!answer_) headArrived();
    if (ended_) return;
    // Collects what is still unread in the reply; this may yet end the fetch, so ended_ is asked
    // again.
    take();
    if (!ended_) end(FetchEnd::complete);
  }

  void dropReply() {
    if (!reply_) return;
    // Cleared and disconnected before abort(), which emits finished() and would otherwise come
    // back into this fetch. Deletion is deferred because this may run inside one of the reply's
    // own signals.
    QNetworkReply* reply = std::exchange(reply_, nullptr);
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
  }

  void end(FetchEnd how) {
    // Later endings, such as a deadline after a refusal, change nothing.
    if (ended_) return;
    ended_ = true;
    deadline_.reset();
    if (lookup_) QHostInfo::abortHostLookup(*std::exchange(lookup_, std::nullopt));
    dropReply();
    promise_.fulfil(FetchOutcome{how, answer_});
    // Deferred, since callers up the stack still use this object after end() returns.
    deleteLater();
  }

  FetchGate& gate_;
  QUrl url_;
  QUrl current_;
  FetchLimits limits_;
  FetchReceiver receiver_;
  Promise<FetchOutcome> promise_;
  // Null before the first request, between hops and after the end.
  QPointer<QNetworkReply> reply_;
  std::unique_ptr<DelayedCall> deadline_;
  std::optional<int> lookup_;
  int redirectsLeft_ = 0;
  qint64 received_ = 0;
  std::optional<FetchAnswer> answer_;
  bool ended_ = false;
};

FetchGate::FetchGate(DelayedCalls& delays, FetchAddresses addresses, QObject* parent)
    : QObject(parent), delays_(delays), addresses_(addresses) {
  network_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  network_.setCookieJar(nullptr);
  network_.setCache(nullptr);
}

FetchGate::~FetchGate() {
  // The fetches go before the network their replies belong to.
  qDeleteAll(children());
}

Pending<FetchOutcome> FetchGate::fetch(const QUrl& url, const FetchLimits& limits, FetchReceiver receiver) {
  auto* fetch = new Fetch(*this, url, limits, std::move(receiver));
  Pending<FetchOutcome> future = fetch->future();
  // May end the fetch before it returns, as for an address that is not a web address; the future
  // is then already fulfilled.
  fetch->start();
  return future;
}

} // namespace velmora
