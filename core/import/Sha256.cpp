/*
 * Computes SHA-256 through OpenSSL's EVP calls, either over chunks with an object or over one
 * buffer with the static functions. An object is started in its constructor, fed by add() and
 * finished once by hex().
 */
#include "core/import/Sha256.h"

#include <openssl/evp.h>

namespace velmora {

// Owns the OpenSSL context and frees it with itself; copying one would free it twice.
struct Sha256::Context {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
  EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr);
}

Sha256::~Sha256() = default;

void Sha256::add(QByteArrayView bytes) {
  if (!bytes.isEmpty()) EVP_DigestUpdate(context_->md, bytes.data(), static_cast<std::size_t>(bytes.size()));
}

QString Sha256::hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context_->md, digest, &length);
  static constexpr char kDigits[] = "0123456789abcdef";
  QString text(static_cast<qsizetype>(length) * 2, Qt::Uninitialized);
  QChar* out = text.data();
  // Each byte gives two digits, high half first: 0xAF becomes "af".
  for (unsigned int i = 0; i < length; ++i) {
    *out++ = QLatin1Char(kDigits[digest[i] >> 4]);
    *out++ = QLatin1Char(kDigits[digest[i] & 0x0F]);
  }
  return text;
}

void Sha256::digest(QByteArrayView bytes, unsigned char (&out)[kDigestBytes]) {
  // One context per thread, reset for each digest: stable ids take many
  // short digests in a row.
  thread_local Context context;
  unsigned int length = 0;
  // Starting again discards the state the previous digest left in this thread's context.
  EVP_DigestInit_ex(context.md, EVP_sha256(), nullptr);
  EVP_DigestUpdate(context.md, bytes.data(), static_cast<std::size_t>(bytes.size()));
  EVP_DigestFinal_ex(context.md, out, &length);
}

QString Sha256::hexOf(QByteArrayView bytes) {
  Sha256 digest;
  digest.add(bytes);
  return digest.hex();
}

} // namespace velmora
