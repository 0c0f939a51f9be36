/*
 * Brings the spellings of one address to a single form with plain(), which sourceOf() turns into
 * the text that limits count by and sameHost() compares. forwardedClient() picks an address out of
 * a header field and returns it unfolded.
 */
#include "sync-service/service/RequestSource.h"

namespace velmora::service {

namespace {

QHostAddress plain(const QHostAddress& address) {
  bool mapped = false;
  const quint32 ipv4 = address.toIPv4Address(&mapped);
  if (mapped) return QHostAddress(ipv4);
  QHostAddress bare = address;
  // A scope names an interface of this machine, so fe80::1%eth0 and fe80::1 must compare equal.
  bare.setScopeId({});
  return bare;
}

} // namespace

QString sourceOf(const QHostAddress& address) {
  const QHostAddress host = plain(address);
  if (host.protocol() != QAbstractSocket::IPv6Protocol) return host.toString();
  Q_IPV6ADDR bytes = host.toIPv6Address();
  // Clears the lower 64 bits: 2001:db8:1:2::5 becomes “2001:db8:1:2::/64”.
  for (int i = 8; i < 16; ++i) bytes[i] = 0;
  return QHostAddress(bytes).toString() + QStringLiteral("/64");
}

std::optional<QHostAddress> forwardedClient(const HttpRequestHead& head, QByteArrayView name) {
  std::optional<QByteArray> last;
  for (const HttpField& field : head.fields)
    if (field.name == name) last = field.value;
  if (!last) return std::nullopt;
  const qsizetype comma = last->lastIndexOf(',');
  // Without a comma the index is -1, and mid(0) takes the whole value.
  QByteArray text = last->mid(comma + 1).trimmed();
  if (text.startsWith('[') && text.contains(']')) text = text.mid(1, text.indexOf(']') - 1);
  QHostAddress address;
  if (!address.setAddress(QString::fromLatin1(text))) return std::nullopt;
  return address;
}

bool sameHost(const QHostAddress& a, const QHostAddress& b) {
  return plain(a) == plain(b);
}

} // namespace velmora::service
