#include "core/foundation/Identifiers.h"

#include <QRandomGenerator>

#include <random>

namespace velmora {

QString newIdentifier() {
  // A version 4 UUID. Identifiers need uniqueness, not secrecy, so each thread
  // draws from its own generator seeded once from the system source instead
  // of asking the kernel for every id (imports create tens of thousands).
  thread_local std::mt19937_64 generator = [] {
    std::seed_seq seed{QRandomGenerator::system()->generate(), QRandomGenerator::system()->generate(),
                       QRandomGenerator::system()->generate(), QRandomGenerator::system()->generate()};
    return std::mt19937_64(seed);
  }();
  std::uint64_t high = generator();
  std::uint64_t low = generator();
  high = (high & ~0xF000ULL) | 0x4000ULL;           // version 4
  low = (low & ~(0xC0ULL << 56)) | (0x80ULL << 56); // RFC 4122 variant
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  QString text(36, Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  int at = 0;
  auto put = [&](std::uint64_t bits, int digits) {
    for (int i = digits - 1; i >= 0; --i) out[at++] = kHex[(bits >> (4 * i)) & 0xF];
  };
  put(high >> 32, 8);
  out[at++] = u'-';
  put(high >> 16, 4);
  out[at++] = u'-';
  put(high, 4);
  out[at++] = u'-';
  put(low >> 48, 4);
  out[at++] = u'-';
  put(low, 12);
  return text;
}

bool readsAsUuid(QStringView text) {
  if (text.size() != 36) return false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != u'-') return false;
    } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
      return false;
    }
  }
  return true;
}

} // namespace velmora
