/*
 * Decides whether an attachment's description is acceptable, builds the address it has in
 * interchange files, and converts it to and from JSON. A valid description points to exactly one
 * place: a stored file by its asset id, or a web address. Reading JSON does not apply these rules,
 * so a caller must ask isValid() before relying on the result, as WritingAssetStore::path() does.
 */
#include "core/storage/WritingMedia.h"

#include "core/foundation/JsonRecord.h"
#include "core/interchange/LinkURL.h"

namespace velmora {

namespace {

// The three limits are in UTF-8 bytes, not QString's UTF-16 units.
constexpr qsizetype kNameLimit = 1024;
constexpr qsizetype kMimeTypeLimit = 150;
constexpr qsizetype kRemoteURLLimit = 8192;

// Counted without encoding: the checks run for every attachment whenever
// sync walks the library. A lone surrogate counts as the replacement
// character the encoder writes for it.
qsizetype utf8Length(const QString& text) {
  qsizetype bytes = 0;
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t u = text.at(i).unicode();
    // An ASCII letter counts 1, "é" 2, "€" 3 and an emoji outside the basic plane 4, so a text of
    // one of each is 10 bytes in 5 UTF-16 units.
    if (u < 0x80) {
      bytes += 1;
    } else if (u < 0x800) {
      bytes += 2;
    } else if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
      bytes += 4;
      // Steps over the low half of the pair, which would otherwise be counted again as 3 bytes.
      ++i;
    } else {
      bytes += 3;
    }
  }
  return bytes;
}

bool validRemoteURL(const QString& text) {
  if (utf8Length(text) > kRemoteURLLimit) return false;
  const std::optional<LinkURL> url = LinkURL::parse(text);
  if (!url || !url->scheme()) return false;
  const QString scheme = url->scheme()->toLower();
  if (scheme != u"http" && scheme != u"https") return false;
  const std::optional<QString> host = url->host();
  // A user name or password in the address makes it invalid, as does a missing or empty host.
  return host && !host->isEmpty() && !url->user() && !url->password();
}

bool isAlphanumeric(char32_t scalar) {
  switch (QChar::category(scalar)) {
  case QChar::Letter_Uppercase:
  case QChar::Letter_Lowercase:
  case QChar::Letter_Titlecase:
  case QChar::Letter_Modifier:
  case QChar::Letter_Other:
  case QChar::Mark_NonSpacing:
  case QChar::Mark_SpacingCombining:
  case QChar::Mark_Enclosing:
  case QChar::Number_DecimalDigit:
  case QChar::Number_Letter:
  case QChar::Number_Other: return true;
  default: return false;
  }
}

// Percent-encodes every scalar that is not a letter, mark or digit; nothing
// when the text holds a lone surrogate (it has no UTF-8 form).
std::optional<QString> percentEncodedName(const QString& name) {
  QString encoded;
  encoded.reserve(name.size());
  for (qsizetype i = 0; i < name.size();) {
    char32_t scalar = name[i].unicode();
    qsizetype length = 1;
    if (QChar::isHighSurrogate(scalar) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
      scalar = QChar::surrogateToUcs4(name[i], name[i + 1]);
      length = 2;
    } else if (QChar::isSurrogate(scalar)) {
      return std::nullopt;
    }
    // Letters and digits of every script stay as they are, while ASCII punctuation is encoded: "my
    // file.pdf" becomes "my%20file%2Epdf".
    if (isAlphanumeric(scalar)) {
      encoded.append(name.mid(i, length));
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      for (const char byte : name.mid(i, length).toUtf8()) {
        // char may be signed, and a byte such as 0xE2 would then give a negative index into kHex.
        // "€" is E2 82 AC in UTF-8 and comes out as "%E2%82%AC".
        const auto b = static_cast<unsigned char>(byte);
        encoded.append(QLatin1Char('%'));
        encoded.append(QLatin1Char(kHex[b >> 4]));
        encoded.append(QLatin1Char(kHex[b & 0xF]));
      }
    }
    i += length;
  }
  return encoded;
}

} // namespace

bool WritingMedia::validAssetID(QStringView text) {
  // 64 digits are the 32 bytes of a SHA-256. Capitals are refused, so one content has one id and
  // one folder.
  if (text.size() != 64) return false;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f'))) return false;
  }
  return true;
}

bool WritingMedia::isValid() const {
  if (name.isEmpty() || utf8Length(name) > kNameLimit) return false;
  if (utf8Length(mimeType) > kMimeTypeLimit) return false;
  // WritingAssetStore casts the count to an unsigned type to compare sizes, where a negative one
  // would turn into a huge number.
  if (byteCount && *byteCount < 0) return false;
  // An asset id together with a web address is invalid; with neither, the next line returns false.
  if (assetID) return validAssetID(*assetID) && !remoteURL;
  return remoteURL && validRemoteURL(*remoteURL);
}

QString WritingMedia::interchangeURL() const {
  if (remoteURL) return *remoteURL;
  if (!assetID) return {};
  const std::optional<QString> encoded = percentEncodedName(name);
  // Encodes the display name itself, not the name on disk: "a/b" appears here as "a%2Fb" but is
  // stored as "a_b".
  return QStringLiteral("attachments/") + *assetID + QLatin1Char('/') + encoded.value_or(QStringLiteral("file"));
}

WritingMedia JsonCoding<WritingMedia>::read(const JsonValue& v) {
  const JsonRecord r(v);
  // Values go in by position, so they must follow the field order of WritingMedia; swapping two of
  // the same type, such as width and height, would still compile.
  return {r.optional<QString>("assetID"),  r.optional<QString>("remoteURL"),      r.required<QString>("name"),
          r.required<QString>("mimeType"), r.optional<std::int64_t>("byteCount"), r.optional<int>("width"),
          r.optional<int>("height")};
}

void JsonCoding<WritingMedia>::write(JsonWriter& w, const WritingMedia& m) {
  w.beginObject();
  // In key order, so the writer has nothing to reorder.
  w.optionalField("assetID", m.assetID);
  w.optionalField("byteCount", m.byteCount);
  w.optionalField("height", m.height);
  w.field("mimeType", m.mimeType);
  w.field("name", m.name);
  w.optionalField("remoteURL", m.remoteURL);
  w.optionalField("width", m.width);
  w.endObject();
}

} // namespace velmora
