#include "Velmora/sync/transport/SyncService.h"

#include "Velmora/sync/transport/SyncHttp.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>

#include <memory>

namespace velmora {

std::expected<QUrl, SyncServiceError> SyncService::validatedServer(const QString& server) {
  const QUrl url(server.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") || url.host().isEmpty() ||
      !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
    return std::unexpected(SyncServiceError::invalidResponse());
  return url;
}

QFuture<std::expected<QByteArray, SyncServiceError>> SyncService::request(const QString& path, const QByteArray& method,
                                                                          const std::optional<QByteArray>& body) {
  auto promise = std::make_shared<QPromise<std::expected<QByteArray, SyncServiceError>>>();
  promise->start();
  QFuture<std::expected<QByteArray, SyncServiceError>> future = promise->future();
  QNetworkReply* reply =
      network_.sendCustomRequest(SyncHttp::request(server_, path, token_), method, body.value_or(QByteArray()));
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, promise] {
    promise->addResult(SyncHttp::read(*reply));
    promise->finish();
    reply->deleteLater();
  });
  return future;
}

} // namespace velmora
