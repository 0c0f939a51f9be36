#pragma once
// How requests to the sync service are made: the path joined to the
// service address, the token as "Authorization: Bearer", redirects never
// followed (a token must not travel to another address), a transfer
// timeout; and how a reply becomes bytes or a SyncServiceError.

#include "Velmora/sync/transport/SyncServiceError.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <expected>
#include <optional>

class QNetworkReply;
class QNetworkRequest;

namespace velmora::SyncHttp {

inline constexpr int kTimeoutMs = 30'000;

// The service address with `path` ("v1/account") after its own path; `path`
// must already be percent-encoded.
QUrl address(const QUrl& server, const QString& path);
QNetworkRequest request(const QUrl& server, const QString& path, const std::optional<QString>& token,
                        int timeoutMs = kTimeoutMs);

// "v1/devices/" and the id percent-encoded as one path segment, so an id
// holding "/", "?" or "#" names that device and nothing else. None for an
// empty id, "." or "..": those would be path steps, whatever their escaping
// (URLs decode an escaped "."), and name no device.
std::optional<QString> devicePath(const QString& deviceID);

// The reply's body, or what failed: no reply (network), a failing or
// redirecting status (http), or an empty reply where JSON was due.
std::expected<QByteArray, SyncServiceError> read(QNetworkReply& reply);

} // namespace velmora::SyncHttp
