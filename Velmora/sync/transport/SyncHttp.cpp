/*
 * Builds requests to the sync service and sorts its replies into bytes or errors. request() gets
 * its URL from address(), and read() is meant for a finished reply, as it takes whatever body is
 * there without waiting.
 */
#include "Velmora/sync/transport/SyncHttp.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace velmora::SyncHttp {

// A server path of "/sync" with "v1/account" gives "/sync/v1/account", with or without a trailing
// slash on the server; its query and fragment are dropped.
QUrl address(const QUrl& server, const QString& path) {
  QByteArray base = server.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment);
  if (!base.endsWith('/')) base.append('/');
  // Strict mode keeps every escape exactly as written.
  return QUrl::fromEncoded(base + path.toUtf8(), QUrl::StrictMode);
}

QNetworkRequest request(const QUrl& server, const QString& path, const std::optional<QString>& token, int timeoutMs) {
  QNetworkRequest req(address(server, path));
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  req.setTransferTimeout(timeoutMs);
  req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  req.setRawHeader("Accept", "application/json");
  if (token) req.setRawHeader("Authorization", "Bearer " + token->toUtf8());
  return req;
}

std::optional<QString> devicePath(const QString& deviceID) {
  // An id of "a/b" becomes "a%2Fb" and stays one segment.
  if (deviceID.isEmpty() || deviceID == u"." || deviceID == u"..") return std::nullopt;
  // Only unreserved characters stay as they are.
  return QStringLiteral("v1/devices/") + QString::fromLatin1(deviceID.toUtf8().toPercentEncoding());
}

std::expected<QByteArray, SyncServiceError> read(QNetworkReply& reply) {
  const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) return std::unexpected(SyncServiceError::network(reply.errorString()));
  const int code = status.toInt();
  if (code < 200 || code >= 300) {
    // Retry-After as seconds (the service never sends a date).
    const int wait = code == 429 ? reply.rawHeader("Retry-After").trimmed().toInt() : 0;
    // An unreadable or negative Retry-After becomes 0.
    return std::unexpected(SyncServiceError::http(code, std::max(wait, 0)));
  }
  // A 2xx status can still come with a body that was cut off.
  if (reply.error() != QNetworkReply::NoError) return std::unexpected(SyncServiceError::network(reply.errorString()));
  return reply.readAll();
}

} // namespace velmora::SyncHttp
