#pragma once
// Authenticated JSON requests to the sync service, on the calling thread's
// event loop (the network access manager given lives there). Each request
// resolves once with the reply's body or its SyncServiceError; callers
// decode the body as the record they expect (a reply that does not decode
// counts as invalidResponse).

#include "Velmora/sync/transport/SyncServiceError.h"

#include "core/foundation/JsonReader.h"
#include "core/foundation/Pending.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <expected>
#include <optional>

class QNetworkAccessManager;

namespace velmora {

class SyncService {
public:
  SyncService(QNetworkAccessManager& network, QUrl server, std::optional<QString> token)
      : network_(network), server_(std::move(server)), token_(std::move(token)) {}

  // A stored server text as a service address: http or https with a host.
  static std::expected<QUrl, SyncServiceError> validatedServer(const QString& server);

  // `path` relative to the service ("v1/account"), already percent-encoded;
  // `method` "GET", "POST" or "DELETE".
  Pending<std::expected<QByteArray, SyncServiceError>> request(const QString& path, const QByteArray& method,
                                                               const std::optional<QByteArray>& body = std::nullopt);

  // The same, the reply decoded as T (JsonCoding<T>); a reply that does not
  // decode is invalidResponse.
  template <class T>
  Pending<std::expected<T, SyncServiceError>> requestAs(const QString& path, const QByteArray& method,
                                                        const std::optional<QByteArray>& body = std::nullopt) {
    return request(path, method, body)
        .map([](std::expected<QByteArray, SyncServiceError> reply) -> std::expected<T, SyncServiceError> {
          if (!reply) return std::unexpected(reply.error());
          auto decoded = decodeJson<T>(*reply);
          if (!decoded) return std::unexpected(SyncServiceError::invalidResponse());
          return std::move(*decoded);
        });
  }

private:
  QNetworkAccessManager& network_;
  QUrl server_;
  std::optional<QString> token_;
};

} // namespace velmora
