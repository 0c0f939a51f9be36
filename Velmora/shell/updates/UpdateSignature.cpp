/*
 * Verifies Ed25519 signatures with OpenSSL. One function checks bytes already in memory; the other
 * maps a whole file, hands the mapping to the first and turns a false result into an error text.
 */
#include "Velmora/shell/updates/UpdateSignature.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace velmora {

bool verifyEd25519(QByteArrayView publicKey, QByteArrayView signature, QByteArrayView message) {
  // A key or signature of the wrong length gives the same false as a mismatch, before OpenSSL sees
  // either.
  if (publicKey.size() != 32 || signature.size() != 64) return false;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.data()),
                                  static_cast<size_t>(publicKey.size())),
      &EVP_PKEY_free);
  if (!key) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // The digest stays null because Ed25519 does its own hashing and OpenSSL takes no separate one
  // for it.
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  // Ed25519 signs the whole message in one pass.
  return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                          static_cast<size_t>(signature.size()), reinterpret_cast<const unsigned char*>(message.data()),
                          static_cast<size_t>(message.size())) == 1;
}

std::expected<void, QString> verifyArchiveSignature(const QString& file, const QByteArray& publicKey,
                                                    const QByteArray& signature) {
  QFile archive(file);
  if (!archive.open(QIODevice::ReadOnly)) return std::unexpected(archive.errorString());
  const qint64 size = archive.size();
  // An empty file has no bytes to map, so it gets its own message here.
  if (size <= 0) return std::unexpected(QStringLiteral("The update archive is empty."));
  const uchar* bytes = archive.map(0, size);
  if (!bytes) return std::unexpected(archive.errorString());
  const bool valid = verifyEd25519(publicKey, signature,
                                   QByteArrayView(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size)));
  // The view does not own the bytes, so the mapping has to last until the check has returned.
  archive.unmap(const_cast<uchar*>(bytes));
  if (!valid) return std::unexpected(QStringLiteral("The update archive’s signature is not valid."));
  return {};
}

} // namespace velmora
