#pragma once
// The sync service this application talks to: its current address and the
// origins (scheme, host and port) of every address it has had, so that a
// saved connection can be recognised as this service's and a replica bound
// under an older address moved to the current one.
//
// An origin is "<scheme>://<host>:<port>" with scheme and host in lower
// case and the port in decimal (443 for https, 80 for http when the address
// names none). Only plain service addresses have one: http or https, a
// host, no user or password, no query or fragment, no path beyond "/".
// Surrounding white space is ignored.
//
// velmora() is the application's endpoint. Its addresses come from the
// build (VELMORA_SYNC_SERVICE_URL, VELMORA_SYNC_SERVICE_PREVIOUS_URL); the
// defaults never resolve (a reserved name and a documentation address), so
// no build reaches a real host by accident. A person running a service of
// their own names it at start instead (overriding(), with no earlier
// addresses); tests make endpoints of their own on loopback addresses.

#include "core/sync/SyncReplica.h"

#include <QString>
#include <QStringView>
#include <QUrl>

#include <expected>
#include <optional>
#include <set>
#include <vector>

namespace velmora {

enum class SyncServiceEndpointError { differentService };

QString describe(SyncServiceEndpointError error);

class SyncServiceEndpoint {
public:
  SyncServiceEndpoint(QUrl url, const std::vector<QUrl>& previous);

  static const SyncServiceEndpoint& velmora();
  // The endpoint at `address` alone, when it has an origin and is https or
  // http on this computer's loopback (a token never crosses a network in
  // the clear); otherwise the sentence saying why it was refused.
  static std::expected<SyncServiceEndpoint, QString> overriding(QStringView address);

  const QUrl& url() const { return url_; }
  // The exact text a current binding holds.
  QString server() const { return url_.toString(); }
  const std::set<QString>& acceptedOrigins() const { return acceptedOrigins_; }

  bool recognizes(QStringView server) const;
  // Rewrites the replica's server to the current address: true when it did,
  // false when it already was; differentService (the replica untouched) when
  // the server is not this service's.
  std::expected<bool, SyncServiceEndpointError> migrate(SyncReplica& replica) const;

  static std::optional<QString> origin(QStringView address);
  // "localhost", 127.0.0.0/8 or ::1 (the host as a URL gives it, lower case).
  static bool isLoopbackHost(QStringView host);

private:
  QUrl url_;
  std::set<QString> acceptedOrigins_;
};

} // namespace velmora
