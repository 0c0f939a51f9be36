#pragma once
// SHA-256 over a stream of chunks, by the system's crypto library (which uses
// the processor's SHA instructions where present: every extracted byte of an
// export passes through here, so speed matters).
//
//   Sha256 digest;
//   digest.add(chunk); ...
//   QString name = digest.hex(); // 64 lower-case hexadecimal digits
//
// hex() finishes the digest; add() after it is a caller's error.

#include <QByteArrayView>
#include <QString>

#include <memory>

namespace velmora {

class Sha256 {
public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void add(QByteArrayView bytes);
  QString hex();

  static constexpr int kDigestBytes = 32;

  static QString hexOf(QByteArrayView bytes);
  // The 32 bytes of the digest of a buffer, in one call.
  static void digest(QByteArrayView bytes, unsigned char (&out)[kDigestBytes]);

private:
  struct Context;
  std::unique_ptr<Context> context_;
};

} // namespace velmora
