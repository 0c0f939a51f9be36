#pragma once
// The service's handling of secrets: what it stores of one (its SHA-256
// digest; for a secret too small to withstand trying every value, a sign-in
// code, its HMAC-SHA-256 under the service's key), comparing digests
// without an early exit, six-digit codes from the system's secure
// generator, and the shape of a client's random values (URL-safe Base64
// text).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace velmora::service {

QByteArray secretDigest(QStringView secret);
QByteArray keyedDigest(const QByteArray& key, QStringView secret);
bool sameDigest(QByteArrayView a, QByteArrayView b);
QString sixDigitCode();
// `minimum` to `maximum` characters of A–Z, a–z, 0–9, "-" and "_".
bool isUrlSafeText(QStringView text, qsizetype minimum, qsizetype maximum);

} // namespace velmora::service
