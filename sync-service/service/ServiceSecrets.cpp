/*
 * Hashes, compares and generates the short secrets of a sign-in. Text is hashed as its UTF-8
 * bytes, and digests come back as raw bytes, not hexadecimal.
 */
#include "sync-service/service/ServiceSecrets.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace velmora::service {

QByteArray secretDigest(QStringView secret) {
  return QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256);
}

QByteArray keyedDigest(const QByteArray& key, QStringView secret) {
  return QMessageAuthenticationCode::hash(secret.toUtf8(), key, QCryptographicHash::Sha256);
}

bool sameDigest(QByteArrayView a, QByteArrayView b) {
  if (a.size() != b.size()) return false;
  // Differences gather over every byte, so the time taken doesn't tell how many leading bytes
  // matched.
  unsigned char difference = 0;
  for (qsizetype i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

QString sixDigitCode() {
  // The bound is exclusive: values run from 0 to 999999, and padding turns 42 into "000042".
  return QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1'000'000), 6, 10, QLatin1Char('0'));
}

bool isUrlSafeText(QStringView text, qsizetype minimum, qsizetype maximum) {
  if (text.size() < minimum || text.size() > maximum) return false;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    const bool safe =
        (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
    if (!safe) return false;
  }
  return true;
}

} // namespace velmora::service
