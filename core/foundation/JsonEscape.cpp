/*
 * Escapes text for the inside of a JSON string in one forward pass, writing through a bare pointer
 * that is not checked against the room behind it. Where SSE2 is there, a block loop moves
 * stretches that need no escape and hands other characters to the scalar writers; the scalar loop
 * after it takes the tail, or the whole text without SSE2. Both ways must agree on which
 * characters are escaped.
 */
#include "core/foundation/JsonEscape.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmora {

namespace {

constexpr char kHex[] = "0123456789abcdef";

inline bool needsEscape(char32_t c) {
  return c < 0x20 || c == '"' || c == '\\';
}

inline char* writeEscape(unsigned char c, char* o) {
  *o++ = '\\';
  switch (c) {
  case '"': *o++ = '"'; break;
  case '\\': *o++ = '\\'; break;
  case '\n': *o++ = 'n'; break;
  case '\r': *o++ = 'r'; break;
  case '\t': *o++ = 't'; break;
  case '\b': *o++ = 'b'; break;
  case '\f': *o++ = 'f'; break;
  default:
    *o++ = 'u';
    *o++ = '0';
    *o++ = '0';
    *o++ = kHex[c >> 4];
    *o++ = kHex[c & 0xF];
  }
  return o;
}

inline char* writeByte(unsigned char c, char* o) {
  if (needsEscape(c)) return writeEscape(c, o);
  *o++ = static_cast<char>(c);
  return o;
}

// One UTF-16 unit, or a surrogate pair, as UTF-8; advances p.
inline char* writeUnit(const char16_t*& p, const char16_t* end, char* o) {
  char32_t c = *p++;
  if (c < 0x80) return writeByte(static_cast<unsigned char>(c), o);
  // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. A high surrogate without its low
  // half uses up only itself, so the unit after it is still written.
  if (c >= 0xD800 && c < 0xDC00 && p < end && *p >= 0xDC00 && *p < 0xE000) {
    c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
  } else if (c >= 0xD800 && c < 0xE000) {
    c = 0xFFFD;
  }
  if (c < 0x800) {
    *o++ = static_cast<char>(0xC0 | (c >> 6));
  } else if (c < 0x10000) {
    *o++ = static_cast<char>(0xE0 | (c >> 12));
    *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  } else {
    *o++ = static_cast<char>(0xF0 | (c >> 18));
    *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  *o++ = static_cast<char>(0x80 | (c & 0x3F));
  return o;
}

inline bool isPlainAscii(char16_t c) {
  return c < 0x80 && !needsEscape(c);
}

} // namespace

char* escapeJsonText(std::string_view utf8, char* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* const end = p + utf8.size();
#if defined(__SSE2__)
  // Sixteen bytes at a time: copy them, then keep those before the first
  // byte that needs an escape.
  const __m128i lastControl = _mm_set1_epi8(0x1F);
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // SSE2 has no unsigned byte compare; a byte equals its minimum with 0x1F just when it is at
    // most 0x1F. A signed compare would take UTF-8 bytes from 0x80 up for control characters.
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, lastControl), bytes);
    const __m128i special =
        _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)));
    // Stores all 16 before knowing how many stay; later output overwrites the rest. It fits, as 16
    // input bytes still have 96 bytes of room.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
    const int mask = _mm_movemask_epi8(special);
    if (mask == 0) {
      p += 16;
      out += 16;
      continue;
    }
    // With mask 0b1000 three bytes stay, the fourth is escaped, and the next block starts at the
    // fifth.
    const int plain = __builtin_ctz(static_cast<unsigned>(mask));
    p += plain;
    out = writeEscape(*p++, out + plain);
  }
#endif
  while (p < end) out = writeByte(*p++, out);
  return out;
}

char* escapeJsonText(QStringView text, char* out) {
  const char16_t* p = text.utf16();
  const char16_t* const end = p + text.size();
#if defined(__SSE2__)
  // Eight units at a time while they are ASCII that needs no escape: narrow
  // and copy them, keeping those before the first other unit.
  const __m128i zero = _mm_setzero_si128();
  const __m128i highBits = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i firstPrintable = _mm_set1_epi16(0x20);
  const __m128i quote = _mm_set1_epi16('"');
  const __m128i backslash = _mm_set1_epi16('\\');
  while (end - p >= 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(units, highBits), zero);
    // Signed compare: right for ASCII, and other units are ruled out above.
    const __m128i special =
        _mm_or_si128(_mm_cmplt_epi16(units, firstPrintable),
                     _mm_or_si128(_mm_cmpeq_epi16(units, quote), _mm_cmpeq_epi16(units, backslash)));
    const __m128i plain = _mm_andnot_si128(special, ascii);
    // Units outside ASCII come out wrong here, but they lie past the kept ones and are
    // overwritten.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
    const int mask = _mm_movemask_epi8(plain);
    if (mask == 0xFFFF) {
      p += 8;
      out += 8;
      continue;
    }
    // The mask has two bits per unit: 0x003F inverted has six trailing zeros, so three units stay.
    const int plainUnits = __builtin_ctz(~static_cast<unsigned>(mask)) / 2;
    p += plainUnits;
    out += plainUnits;
    // Text outside ASCII tends to come in runs: stay here for the run.
    do {
      out = writeUnit(p, end, out);
    } while (p < end && !isPlainAscii(*p));
  }
#endif
  while (p < end) out = writeUnit(p, end, out);
  return out;
}

} // namespace velmora
