/*
 * Checks a stored server text before use as an address, and sends requests whose pending result is
 * returned at once and fulfilled later, when the network reply finishes.
 */
#include "Velmora/sync/transport/SyncService.h"

#include "Velmora/sync/transport/SyncHttp.h"
#include "core/foundation/Pending.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

namespace velmora {

std::expected<QUrl, SyncServiceError> SyncService::validatedServer(const QString& server) {
  const QUrl url(server.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") || url.host().isEmpty() ||
      !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
    return std::unexpected(SyncServiceError::invalidResponse());
  return url;
}

Pending<std::expected<QByteArray, SyncServiceError>> SyncService::request(const QString& path, const QByteArray& method,
                                                                          const std::optional<QByteArray>& body) {
  auto promise = std::make_shared<Promise<std::expected<QByteArray, SyncServiceError>>>();
  Pending<std::expected<QByteArray, SyncServiceError>> future = promise->pending();
  QNetworkReply* reply =
      network_.sendCustomRequest(SyncHttp::request(server_, path, token_), method, body.value_or(QByteArray()));
  // The handler's copy of the promise keeps it alive after request() returns.
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, promise] {
    promise->fulfil(SyncHttp::read(*reply));
    // The reply is still emitting its signal here, so it is deleted later from the event loop,
    // after the body has been read.
    reply->deleteLater();
  });
  return future;
}

} // namespace velmora
