/*
 * Decides whether a saved server address belongs to this service and moves old bindings to the
 * current address. Addresses are reduced by origin() to one normal form, both when the constructor
 * fills the accepted set and when recognizes() looks a server up, so different spellings of one
 * address match. migrate() relies on that lookup before it touches a replica.
 */
#include "core/sync/SyncServiceEndpoint.h"

// Placeholders that never resolve: ".invalid" is reserved for exactly that,
// and 192.0.2.0/24 is kept for documentation. A release build passes the
// real addresses.
#ifndef VELMORA_SYNC_SERVICE_URL
#define VELMORA_SYNC_SERVICE_URL "https://sync.velmora.invalid"
#endif
#ifndef VELMORA_SYNC_SERVICE_PREVIOUS_URL
#define VELMORA_SYNC_SERVICE_PREVIOUS_URL "https://192.0.2.1"
#endif

namespace velmora {

QString describe(SyncServiceEndpointError error) {
  switch (error) {
  case SyncServiceEndpointError::differentService:
    return QStringLiteral(
        "This saved connection belongs to a different sync service. Your writing remains on this computer.");
  }
  return {};
}

// An address without an origin adds nothing to the set, so it is not recognised later, even if it
// is the current one.
SyncServiceEndpoint::SyncServiceEndpoint(QUrl url, const std::vector<QUrl>& previous) : url_(std::move(url)) {
  if (auto own = origin(url_.toString())) acceptedOrigins_.insert(*own);
  for (const QUrl& address : previous)
    if (auto earlier = origin(address.toString())) acceptedOrigins_.insert(*earlier);
}

const SyncServiceEndpoint& SyncServiceEndpoint::velmora() {
  static const SyncServiceEndpoint endpoint(QUrl(QStringLiteral(VELMORA_SYNC_SERVICE_URL)),
                                            {QUrl(QStringLiteral(VELMORA_SYNC_SERVICE_PREVIOUS_URL))});
  return endpoint;
}

std::expected<SyncServiceEndpoint, QString> SyncServiceEndpoint::overriding(QStringView address) {
  const QString text = address.trimmed().toString();
  if (!origin(text))
    return std::unexpected(QStringLiteral("“%1” isn’t a sync service address: it needs http or https, a host, and "
                                          "no path, query or user.")
                               .arg(text));
  const QUrl url(text, QUrl::StrictMode);
  // The origin test above has left only http and https, so whatever is not https here is plain
  // http and must stay on this computer.
  if (url.scheme().compare(u"https", Qt::CaseInsensitive) != 0 && !isLoopbackHost(url.host().toLower()))
    return std::unexpected(
        QStringLiteral("“%1” would send this computer’s sync access unencrypted: use https, or http only on "
                       "this computer (localhost or 127.0.0.1).")
            .arg(text));
  return SyncServiceEndpoint(url, {});
}

// Requiring four numeric parts keeps out a host name that merely begins with 127. The comparison
// is case-sensitive, which is why overriding() lowers the host first.
bool SyncServiceEndpoint::isLoopbackHost(QStringView host) {
  if (host == u"localhost" || host == u"::1") return true;
  const QList<QStringView> parts = host.split(u'.');
  if (parts.size() != 4) return false;
  for (QStringView part : parts) {
    if (part.isEmpty() || part.size() > 3) return false;
    // Only ASCII digits pass, at most three of them, so toInt() below cannot fail or overflow.
    for (QChar c : part)
      if (c < u'0' || c > u'9') return false;
    if (part.toInt() > 255) return false;
  }
  return parts.front() == u"127";
}

std::optional<QString> SyncServiceEndpoint::origin(QStringView address) {
  const QUrl url(address.trimmed().toString(), QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  const bool secure = scheme == QLatin1StringView("https");
  if (!secure && scheme != QLatin1StringView("http")) return std::nullopt;
  // The encoded form is ASCII, so an international host name gives the same origin whether it was
  // written in Unicode or already encoded.
  QString host = url.host(QUrl::FullyEncoded).toLower();
  if (host.isEmpty()) return std::nullopt;
  if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()) return std::nullopt;
  const QString path = url.path(QUrl::FullyEncoded);
  if (!path.isEmpty() && path != QLatin1StringView("/")) return std::nullopt;
  // An IPv6 host keeps its brackets, so the port stays apart from it.
  if (host.contains(u':')) host = u'[' + host + u']';
  // Filling in the default port makes an https address without a port equal to the same one ending
  // in :443.
  const int port = url.port(secure ? 443 : 80);
  return scheme + QStringLiteral("://") + host + u':' + QString::number(port);
}

bool SyncServiceEndpoint::recognizes(QStringView server) const {
  const auto found = origin(server);
  return found && acceptedOrigins_.contains(*found);
}

// Recognition compares origins, but the second test compares exact text. A binding that differs
// from the current address only by an explicit default port is therefore rewritten and reported as
// true; a repeated call then returns false.
std::expected<bool, SyncServiceEndpointError> SyncServiceEndpoint::migrate(SyncReplica& replica) const {
  if (!recognizes(replica.binding.server)) return std::unexpected(SyncServiceEndpointError::differentService);
  const QString current = server();
  if (replica.binding.server == current) return false;
  replica.binding.server = current;
  return true;
}

} // namespace velmora
