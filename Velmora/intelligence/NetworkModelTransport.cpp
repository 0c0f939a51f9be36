/*
 * Posts one request and settles its promise when the reply finishes, with a response or a reason
 * for failure. The timer and the cancel callback do not settle it themselves: each records its
 * reason in a shared ReplyEnd and aborts, and the finished handler reads that reason. A started
 * request is therefore fulfilled in one place, and the first recorded reason stands.
 */
#include "Velmora/intelligence/NetworkModelTransport.h"

#include "core/foundation/Pending.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace velmora {

NetworkModelTransport::NetworkModelTransport(QObject* parent)
    : QObject(parent), manager_(new QNetworkAccessManager(this)) {}

NetworkModelTransport::~NetworkModelTransport() = default;

namespace {

enum class ReplyEnd { none, timedOut, cancelled };

} // namespace

Pending<TransportResult> NetworkModelTransport::send(const ModelHttpRequest& request, const CancelToken& token) {
  auto promise = std::make_shared<Promise<TransportResult>>();
  Pending<TransportResult> future = promise->pending();
  if (token.isCancelled()) {
    promise->fulfil(std::unexpected(TransportFailure::cancelled));
    return future;
  }

  QNetworkRequest networkRequest(request.url);
  networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  networkRequest.setRawHeader("Authorization", request.authorization);
  networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  QNetworkReply* reply = manager_->post(networkRequest, request.body);

  auto end = std::make_shared<ReplyEnd>(ReplyEnd::none);
  auto* idle = new QTimer(reply);
  idle->setSingleShot(true);
  idle->setInterval(request.timeout);
  QObject::connect(idle, &QTimer::timeout, reply, [reply, end] {
    // The reason is set before abort(), which itself makes the reply emit finished; set
    // afterwards, the handler would see none.
    if (*end == ReplyEnd::none) *end = ReplyEnd::timedOut;
    reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::uploadProgress, idle, [idle] { idle->start(); });
  QObject::connect(reply, &QNetworkReply::downloadProgress, idle, [idle] { idle->start(); });
  QObject::connect(reply, &QNetworkReply::metaDataChanged, idle, [idle] { idle->start(); });
  idle->start();

  // The token can outlive the reply, which is deleted after finishing, so the callback holds a
  // guarded pointer.
  QPointer<QNetworkReply> guarded(reply);
  token.onCancel([guarded, end] {
    if (!guarded || *end != ReplyEnd::none) return;
    *end = ReplyEnd::cancelled;
    guarded->abort();
  });

  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, end, promise, idle] {
    idle->stop();
    // A status decides, whatever error() says: a 401 also reports an error.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Our own reasons come before the status: a reply aborted after its headers may already hold a
    // 200 with only part of its body.
    if (*end == ReplyEnd::cancelled)
      promise->fulfil(std::unexpected(TransportFailure::cancelled));
    else if (*end == ReplyEnd::timedOut)
      promise->fulfil(std::unexpected(TransportFailure::unreachable));
    else if (status.isValid())
      promise->fulfil(ModelHttpResponse{status.toInt(), reply->readAll()});
    else if (reply->error() != QNetworkReply::NoError)
      promise->fulfil(std::unexpected(TransportFailure::unreachable));
    else
      promise->fulfil(ModelHttpResponse{std::nullopt, reply->readAll()});
    // Deletion waits for the event loop because this runs inside the reply's own signal; the idle
    // timer is its child and goes with it.
    reply->deleteLater();
  });
  return future;
}

} // namespace velmora
