/*
 * Reads text into a LinkURL in two stages. split() only cuts the text at its delimiters and stores
 * the parts; parse() then tests each part against the characters its place allows. If all pass,
 * the parts go back untouched; otherwise the text is written out again with the failing parts
 * encoded and split a second time, so the parts and the whole text of the result agree. Stored
 * parts stay encoded, and the accessors decode copies on request.
 */
#include "core/interchange/LinkURL.h"

#include <QByteArray>
#include <QStringDecoder>

#include <unicode/idna.h>
#include <unicode/unistr.h>

#include <memory>

namespace velmora {

namespace {

// The characters RFC 3986 allows in each component, as bits ("%" is handled
// apart: it must start a two-digit escape).
enum : unsigned {
  kScheme = 1u << 0,
  kUserInfo = 1u << 1, // user, password and the address of an IP literal
  kHost = 1u << 2,     // reg-name
  kZoneID = 1u << 3,
  kPath = 1u << 4,
  kPathFirstSegment = 1u << 5, // of a path that does not start with "/": no ":"
  kQuery = 1u << 6,            // query and fragment
};

// Leaves out kScheme because "_" and "~" are unreserved yet not allowed in a scheme; allowedIn()
// adds that bit for letters, digits, "-" and ".".
constexpr unsigned kUnreserved = kUserInfo | kHost | kZoneID | kPath | kPathFirstSegment | kQuery;
constexpr unsigned kSubDelimiter = kUserInfo | kHost | kPath | kPathFirstSegment | kQuery;

// Gives 0 for "%", white space, brackets and non-ASCII text, which makes isValid() refuse them and
// percentEncoded() escape them. isValid() must therefore look for "%" before it calls this.
unsigned allowedIn(char16_t c) {
  if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return kUnreserved | kScheme;
  switch (c) {
  case u'-':
  case u'.': return kUnreserved | kScheme;
  case u'_':
  case u'~': return kUnreserved;
  case u'+': return kSubDelimiter | kScheme;
  case u'!':
  case u'$':
  case u'&':
  case u'\'':
  case u'(':
  case u')':
  case u'*':
  case u',':
  case u';':
  case u'=': return kSubDelimiter;
  // Not in kPathFirstSegment or kHost: ahead of the first "/" it could be read as the end of a
  // scheme, and in a host as the start of a port.
  case u':': return kUserInfo | kPath | kQuery;
  case u'@':
  case u'/': return kPath | kPathFirstSegment | kQuery;
  case u'?': return kQuery;
  default: return 0;
  }
}

bool isHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// ASCII only, every character allowed in `set`, every "%" followed by two hex
// digits (when escapes are allowed at all).
bool isValid(QStringView text, unsigned set, bool escapesAllowed = true) {
  // Counts the digits still owed to the last "%". The "G" of "%4G" is in a path's set but fails
  // here as no hex digit, "%%41" fails at the second "%", and "a%4" still owes one at the end.
  int hexDigitsNeeded = 0;
  for (QChar unit : text) {
    const char16_t c = unit.unicode();
    if (c == u'%' && escapesAllowed) {
      if (hexDigitsNeeded > 0) return false;
      hexDigitsNeeded = 2;
    } else if (!(allowedIn(c) & set)) {
      return false;
    } else if (hexDigitsNeeded > 0) {
      if (!isHexDigit(c)) return false;
      --hexDigitsNeeded;
    }
  }
  return hexDigitsNeeded == 0;
}

bool isValidScheme(QStringView scheme) {
  if (scheme.isEmpty()) return false;
  const char16_t first = scheme.front().unicode();
  const bool startsWithLetter = (first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z');
  return startsWithLetter && isValid(scheme, kScheme, false);
}

bool looksLikeIPLiteral(QStringView host) {
  return host.size() >= 2 && host.front() == u'[' && host.back() == u']';
}

// "[address]" or "[address%25zone]": the zone delimiter must itself be escaped.
bool isValidIPLiteral(QStringView host) {
  const QStringView inner = host.sliced(1, host.size() - 2);
  const qsizetype percent = inner.indexOf(u'%');
  if (percent < 0) return isValid(inner, kUserInfo, false);
  if (!inner.sliced(percent).startsWith(u"%25")) return false;
  // In "[fe80::1%25en0]" the "%" is at 7 of the inner text, so "fe80::1" is tested as the address
  // and, three characters on, "en0" as the zone.
  return isValid(inner.first(percent), kUserInfo, false) && isValid(inner.sliced(percent + 3), kZoneID);
}

bool isValidHost(QStringView host, bool ipLiteral) {
  if (ipLiteral || looksLikeIPLiteral(host)) return isValidIPLiteral(host);
  return isValid(host, kHost);
}

// True for empty text, which lets through the empty port that "[::1]:" records.
bool allDigits(QStringView text) {
  for (QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// Every UTF-8 byte not allowed in `set` becomes "%XX", a bare "%" included.
QString percentEncoded(QStringView text, unsigned set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const QByteArray utf8 = text.toUtf8();
  QString result;
  result.reserve(utf8.size());
  // Works on bytes, so "é" becomes "%C3%A9". Escapes already in the text are not recognised:
  // "a%20b c" gives "a%2520b%20c".
  for (const char byte : utf8) {
    const auto b = static_cast<unsigned char>(byte);
    if (b < 128 && (allowedIn(b) & set)) {
      result.append(QChar(b));
    } else {
      result.append(u'%');
      result.append(QChar(kHex[b >> 4]));
      result.append(QChar(kHex[b & 0xF]));
    }
  }
  return result;
}

// A path without a leading "/" must not show a ":" in its first segment once it is rebuilt, so
// that one is escaped too: "a:b c" gives "a%3Ab%20c", while "/a:b c" keeps its ":".
QString percentEncodedPath(QStringView path) {
  const qsizetype slash = path.indexOf(u'/');
  if (slash < 0) return percentEncoded(path, kPathFirstSegment);
  return percentEncoded(path.first(slash), kPathFirstSegment) + percentEncoded(path.sliced(slash), kPath);
}

std::optional<QString> percentEncodedIPLiteral(QStringView host) {
  const qsizetype percent = host.indexOf(u'%');
  if (percent < 0) {
    if (!isValidIPLiteral(host)) return std::nullopt;
    return host.toString();
  }
  // chopped(1) takes off the "]" so that it is not escaped, and it is put back at the end:
  // "[fe80::1%en0]" gives "[fe80::1%25en0]".
  return host.first(percent).toString() + percentEncoded(host.sliced(percent).chopped(1), kZoneID) + u']';
}

// UTS #46 non-transitional ToASCII with the Bidi and ContextJ checks; any
// reported error refuses the host.
std::optional<QString> idnaEncoded(QStringView host) {
  constexpr qsizetype kLongestHost = 2048;
  if (host.isEmpty() || host.size() > kLongestHost) return std::nullopt;
  // Created once and never changed; ICU's IDNA object is safe to share.
  static const std::unique_ptr<const icu::IDNA> idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<const icu::IDNA> instance(icu::IDNA::createUTS46Instance(
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
        status));
    // A failed creation leaves a null that lasts for the life of the process, so each later host
    // that needs encoding is refused.
    return U_SUCCESS(status) ? std::move(instance) : nullptr;
  }();
  if (!idna) return std::nullopt;

  // Aliases the caller's characters without copying them, so `host` must stay alive until
  // nameToASCII() returns.
  const icu::UnicodeString source(false, host.utf16(), static_cast<int32_t>(host.size()));
  icu::UnicodeString ascii;
  icu::IDNAInfo info;
  UErrorCode status = U_ZERO_ERROR;
  idna->nameToASCII(source, ascii, info, status);
  if (U_FAILURE(status) || info.hasErrors() || ascii.isEmpty()) return std::nullopt;
  QString result(reinterpret_cast<const QChar*>(ascii.getBuffer()), ascii.length());

  // A host that only changed by lower-casing keeps the letters as written.
  if (result.size() == host.size()) {
    bool sameIgnoringCase = true;
    for (qsizetype i = 0; i < host.size() && sameIgnoringCase; ++i) {
      const char16_t in = host[i].unicode();
      const char16_t out = result[i].unicode();
      const char16_t lowered = (in >= u'A' && in <= u'Z') ? char16_t(in + 32) : in;
      // Only ASCII letters may differ in case: a full-width "Ａ" that ICU maps to "a" has the same
      // length but does not match here, so the mapped result is kept.
      sameIgnoringCase = in == out || (in < 128 && lowered == out);
    }
    if (sameIgnoringCase) return host.toString();
  }
  return result;
}

std::optional<std::int64_t> portNumber(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return std::nullopt;
  bool ok = false;
  const qlonglong value = text->toLongLong(&ok);
  if (!ok) return std::nullopt;
  return value;
}

} // namespace

// Splits and encodes; a friend of LinkURL so it can fill the parts in.
struct LinkURLParser {
  // Delimiters only, nothing encoded or checked beyond what makes the split
  // impossible (scheme, port, junk after an IP literal).
  static std::optional<LinkURL> split(QStringView s) {
    LinkURL url;
    url.absolute_ = s.toString();
    const qsizetype n = s.size();
    if (n == 0) return url;

    // A scheme ends at the first ":" unless a delimiter comes first, which
    // makes the text a relative reference.
    qsizetype pos = n;
    for (qsizetype i = 0; i < n; ++i) {
      const char16_t c = s[i].unicode();
      if (c == u':') {
        if (i == 0) {
          pos = 0;
          break;
        }
        url.scheme_ = s.first(i).toString();
        if (!isValidScheme(*url.scheme_)) return std::nullopt;
        pos = i + 1;
        // Must return here: `pos` equal to `n` also means "no delimiter found" below, which would
        // read "mailto:" once more from its start as a path.
        if (pos == n) return url;
        break;
      }
      if (c == u'/' || c == u'?' || c == u'#' || c == u'[' || c == u']' || c == u'@') {
        pos = 0;
        break;
      }
    }
    if (pos == n) pos = 0;

    if (pos + 1 < n && s[pos] == u'/' && s[pos + 1] == u'/') {
      pos += 2;
      const qsizetype start = pos;
      while (pos < n && s[pos] != u'/' && s[pos] != u'?' && s[pos] != u'#') ++pos;
      const QStringView authority = s.sliced(start, pos - start);
      if (authority.isEmpty()) {
        url.host_ = QString();
      } else {
        if (!splitAuthority(authority, url)) return std::nullopt;
        if (url.portText_ && !allDigits(*url.portText_)) return std::nullopt;
      }
    }

    const qsizetype pathStart = pos;
    while (pos < n && s[pos] != u'?' && s[pos] != u'#') ++pos;
    url.path_ = s.sliced(pathStart, pos - pathStart).toString();
    if (pos == n) return url;

    if (s[pos] == u'?') {
      const qsizetype queryStart = pos + 1;
      // The first "#" ends the query, and later ones stay in the fragment: "?b?c#d#e" gives "b?c"
      // and "d#e", whose "#" parse() then escapes.
      const qsizetype hash = s.indexOf(u'#', queryStart);
      if (hash >= 0) {
        url.query_ = s.sliced(queryStart, hash - queryStart).toString();
        url.fragment_ = s.sliced(hash + 1).toString();
      } else {
        url.query_ = s.sliced(queryStart).toString();
      }
    } else {
      url.fragment_ = s.sliced(pos + 1).toString();
    }
    return url;
  }

  // user[:password]@host[:port]; the last "@" ends the user part, as in
  // browsers. A port is recorded only when something follows its ":", except
  // after an IP literal, where ":" alone records an empty port.
  static bool splitAuthority(QStringView authority, LinkURL& url) {
    qsizetype hostStart = 0;
    qsizetype hostEnd = authority.size();
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0) {
      const QStringView userInfo = authority.first(at);
      const qsizetype colon = userInfo.indexOf(u':');
      if (colon >= 0) {
        url.user_ = userInfo.first(colon).toString();
        url.password_ = userInfo.sliced(colon + 1).toString();
      } else {
        url.user_ = userInfo.toString();
      }
      hostStart = at + 1;
    }

    // Looks for the closing bracket first because the ":" inside "[::1]:8080" would otherwise be
    // taken for the port's. Here `closing` is 4, `hostEnd` is 5 and the port text starts at 6.
    const qsizetype closing =
        hostStart < authority.size() && authority[hostStart] == u'[' ? authority.indexOf(u']', hostStart) : -1;
    if (closing >= 0) {
      url.ipLiteral_ = true;
      hostEnd = closing + 1;
      if (hostEnd != authority.size()) {
        if (authority[hostEnd] != u':') return false;
        url.portText_ = authority.sliced(hostEnd + 1).toString();
      }
    } else if (const qsizetype colon = authority.indexOf(u':', hostStart); colon >= 0) {
      hostEnd = colon;
      if (colon + 1 != authority.size()) url.portText_ = authority.sliced(colon + 1).toString();
    }
    url.host_ = authority.sliced(hostStart, hostEnd - hostStart).toString();
    return true;
  }

  static std::optional<LinkURL> parse(QStringView text) {
    std::optional<LinkURL> parts = split(text);
    if (!parts) return std::nullopt;
    const LinkURL& p = *parts;

    const bool badUser = p.user_ && !isValid(*p.user_, kUserInfo);
    const bool badPassword = p.password_ && !isValid(*p.password_, kUserInfo);
    const bool badHost = p.host_ && !isValidHost(*p.host_, p.ipLiteral_);
    // Tested with kPath, so a ":" in the first segment does not by itself call for encoding;
    // percentEncodedPath() escapes it only when something else in the path is invalid.
    const bool badPath = !isValid(p.path_, kPath);
    const bool badQuery = p.query_ && !isValid(*p.query_, kQuery);
    const bool badFragment = p.fragment_ && !isValid(*p.fragment_, kQuery);
    if (!(badUser || badPassword || badHost || badPath || badQuery || badFragment)) return parts;

    // Rebuild the text with the invalid components encoded, then split again.
    QString out;
    if (p.scheme_) out += *p.scheme_ + u':';
    if (p.user_ || p.password_ || p.host_ || p.portText_) out += u"//";
    if (p.user_) {
      out += badUser ? percentEncoded(*p.user_, kUserInfo) : *p.user_;
      if (p.password_) out += u':' + (badPassword ? percentEncoded(*p.password_, kUserInfo) : *p.password_);
      out += u'@';
    }
    if (p.host_) {
      if (!badHost) {
        out += *p.host_;
      } else if (p.ipLiteral_) {
        const std::optional<QString> encoded = percentEncodedIPLiteral(*p.host_);
        if (!encoded) return std::nullopt;
        out += *encoded;
      } else {
        const std::optional<QString> encoded = idnaEncoded(*p.host_);
        // ToASCII runs without the STD3 rules, so a character such as a space can pass through it;
        // this second test refuses such a host.
        if (!encoded || !isValidHost(*encoded, false)) return std::nullopt;
        out += *encoded;
      }
    }
    // Written back as a number, so a rebuild turns "0080" into "80" and drops an empty port; a
    // text that needed no encoding keeps both as written.
    if (const std::optional<std::int64_t> port = portNumber(p.portText_)) out += u':' + QString::number(*port);
    out += badPath ? percentEncodedPath(p.path_) : p.path_;
    if (p.query_) out += u'?' + (badQuery ? percentEncoded(*p.query_, kQuery) : *p.query_);
    if (p.fragment_) out += u'#' + (badFragment ? percentEncoded(*p.fragment_, kQuery) : *p.fragment_);
    return split(out);
  }
};

std::optional<LinkURL> LinkURL::parse(QStringView text) {
  return LinkURLParser::parse(text);
}

std::optional<QString> LinkURL::host() const {
  if (!host_) return std::nullopt;
  // An authority with nothing in it ("https:///x") reads as no host at all.
  if (host_->isEmpty() && !user_ && !password_ && !portText_) return std::nullopt;
  // The result may hold characters that are delimiters in a URL ("a%2Fb" gives "a/b");
  // encodedHost() is the form that can go back into an address.
  std::optional<QString> decoded = removingPercentEncoding(*host_);
  if (!decoded) return std::nullopt;
  // Runs after decoding and still finds the outer brackets, since split() stored them unescaped:
  // "[fe80::1%25en0]" gives "fe80::1%en0".
  if (ipLiteral_) return decoded->sliced(1, decoded->size() - 2);
  return decoded;
}

std::optional<std::int64_t> LinkURL::port() const {
  return portNumber(portText_);
}

QStringList LinkURL::pathComponents() const {
  QStringList components;
  if (path_.startsWith(u'/')) components.append(QStringLiteral("/"));
  // Split before decoding, so an escaped slash stays inside its segment: "/a%2Fb//c/" gives "/",
  // "a/b" and "c".
  for (QStringView segment : QStringView(path_).split(u'/', Qt::SkipEmptyParts))
    components.append(removingPercentEncoding(segment).value_or(QString()));
  return components;
}

QString LinkURL::lastPathComponent() const {
  QStringView path = path_;
  if (path.isEmpty()) return QString();
  while (path.endsWith(u'/')) path.chop(1);
  if (path.isEmpty()) return QStringLiteral("/");
  const QStringView last = path.sliced(path.lastIndexOf(u'/') + 1);
  return removingPercentEncoding(last).value_or(QString());
}

std::optional<QString> removingPercentEncoding(QStringView text) {
  // Decodes to bytes first and to text at the end, because one character may span several escapes:
  // "%C3%A9" is the two bytes of "é".
  const QByteArray utf8 = text.toUtf8();
  QByteArray bytes;
  bytes.reserve(utf8.size());
  for (qsizetype i = 0; i < utf8.size(); ++i) {
    if (utf8[i] != '%') {
      bytes.append(utf8[i]);
      continue;
    }
    // Both digits must exist: "%4" has size 2, so index 2 is out of range and the text is refused.
    if (i + 2 >= utf8.size()) return std::nullopt;
    const int high = hexValue(utf8[i + 1]);
    const int low = hexValue(utf8[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.append(static_cast<char>(high * 16 + low));
    i += 2;
  }
  // Strict: invalid UTF-8 refuses, and a leading BOM is kept as a character.
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString decoded = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return decoded;
}

} // namespace velmora
