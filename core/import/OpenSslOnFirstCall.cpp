// OpenSSL's digests and signatures, loaded at the first call: SHA-256 for
// imports and suggestions, Ed25519 for an update's archive (see
// LoadedOnFirstCall.h).
#include "core/foundation/LoadedOnFirstCall.h"

#include <openssl/evp.h>

namespace {

// The versioned name ties the lookup to the OpenSSL 3 library.
constexpr const char* kCryptoLibrary = "libcrypto.so.3";

} // namespace

// The static inside each wrapper makes the lookup happen once, on its first call, and C++ guards
// that initialisation between threads. #name turns the function's name into the symbol text to
// look up.
#define VELMORA_CRYPTO(name) static const auto real = velmora::loadedOnFirstCall<&name>(kCryptoLibrary, #name)

extern "C" {

// These definitions carry OpenSSL's own names and C linkage, so callers such as Sha256 use the
// ordinary header and reach the wrappers unchanged.
EVP_MD_CTX* EVP_MD_CTX_new(void) {
  VELMORA_CRYPTO(EVP_MD_CTX_new);
  return real();
}

void EVP_MD_CTX_free(EVP_MD_CTX* context) {
  VELMORA_CRYPTO(EVP_MD_CTX_free);
  real(context);
}

int EVP_DigestInit_ex(EVP_MD_CTX* context, const EVP_MD* type, ENGINE* engine) {
  VELMORA_CRYPTO(EVP_DigestInit_ex);
  return real(context, type, engine);
}

int EVP_DigestUpdate(EVP_MD_CTX* context, const void* data, size_t count) {
  VELMORA_CRYPTO(EVP_DigestUpdate);
  return real(context, data, count);
}

int EVP_DigestFinal_ex(EVP_MD_CTX* context, unsigned char* digest, unsigned int* length) {
  VELMORA_CRYPTO(EVP_DigestFinal_ex);
  return real(context, digest, length);
}

const EVP_MD* EVP_sha256(void) {
  VELMORA_CRYPTO(EVP_sha256);
  return real();
}

// The caller owns the returned key and releases it with EVP_PKEY_free().
EVP_PKEY* EVP_PKEY_new_raw_public_key(int type, ENGINE* engine, const unsigned char* key, size_t length) {
  VELMORA_CRYPTO(EVP_PKEY_new_raw_public_key);
  return real(type, engine, key, length);
}

void EVP_PKEY_free(EVP_PKEY* key) {
  VELMORA_CRYPTO(EVP_PKEY_free);
  real(key);
}

int EVP_DigestVerifyInit(EVP_MD_CTX* context, EVP_PKEY_CTX** keyContext, const EVP_MD* type, ENGINE* engine,
                         EVP_PKEY* key) {
  VELMORA_CRYPTO(EVP_DigestVerifyInit);
  return real(context, keyContext, type, engine, key);
}

// OpenSSL's result is passed on as it is: 1 means the signature matches, while 0 and negative
// values do not, so compare with 1.
int EVP_DigestVerify(EVP_MD_CTX* context, const unsigned char* signature, size_t signatureLength,
                     const unsigned char* message, size_t messageLength) {
  VELMORA_CRYPTO(EVP_DigestVerify);
  return real(context, signature, signatureLength, message, messageLength);
}

} // extern "C"

#undef VELMORA_CRYPTO
