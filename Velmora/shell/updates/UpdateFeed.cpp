/*
 * Turns two untrusted inputs, the program's information map and the feed's JSON body, into checked
 * values, and orders version texts. Both paths share the strict base64 decoder, which refuses
 * malformed text instead of skipping over it. A bad information entry gives an empty optional, or
 * an empty text for the installed version, while a bad feed gives an error with a message. The
 * functions keep no state between calls, so their order doesn't matter.
 */
#include "Velmora/shell/updates/UpdateFeed.h"

#include "core/foundation/JsonCoding.h"
#include "core/foundation/JsonReader.h"

#include <QRegularExpression>
#include <QStringList>

namespace velmora {

namespace {

// Only a real text entry counts. QVariant would turn a number into text without complaint, so the
// type is tested first.
std::optional<QString> textEntry(const QVariantMap& info, const char* key) {
  const auto found = info.find(QString::fromLatin1(key));
  if (found == info.end() || found->typeId() != QMetaType::QString) return std::nullopt;
  return found->toString();
}

// An IPv6 host is accepted with or without its brackets.
bool loopbackHost(const QString& host) {
  return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
         host == QLatin1String("[::1]");
}

std::optional<QByteArray> strictBase64(const QString& text) {
  const QByteArray::FromBase64Result decoded =
      QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  // Latin-1 conversion turns other characters into '?', which decoding refuses.
  if (!decoded) return std::nullopt;
  return decoded.decoded;
}

UpdateFeedError invalid(QString message) {
  return UpdateFeedError{UpdateFeedProblem::invalid, std::move(message)};
}

} // namespace

std::optional<QByteArray> updatePublicKey(const QVariantMap& info) {
  const std::optional<QString> text = textEntry(info, kPublicKeyKey);
  if (!text) return std::nullopt;
  std::optional<QByteArray> key = strictBase64(*text);
  // An Ed25519 public key is 32 bytes, which is 44 characters of padded base64.
  if (!key || key->size() != 32) return std::nullopt;
  return key;
}

QString installedVersion(const QVariantMap& info) {
  return textEntry(info, kVersionKey).value_or(QString());
}

std::optional<UpdateFeedConfiguration> UpdateFeedConfiguration::make(const QVariantMap& info, bool allowsLocalFeed) {
  const std::optional<QString> address = textEntry(info, kFeedKey);
  if (!address) return std::nullopt;
  const QUrl url(*address, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  const QString host = url.host(QUrl::FullyEncoded);
  if (host.isEmpty()) return std::nullopt;
  if (!url.userName().isEmpty() || !url.password().isEmpty()) return std::nullopt;
  // A feed without a usable key is refused here, before anything is fetched, since no archive from
  // it could be verified.
  if (!updatePublicKey(info)) return std::nullopt;
  const QString scheme = url.scheme();
  // Plain http needs both the caller's permission and a loopback host; https passes with any host.
  const bool local = allowsLocalFeed && scheme == QLatin1String("http") && loopbackHost(host);
  if (scheme != QLatin1String("https") && !local) return std::nullopt;
  return UpdateFeedConfiguration{url};
}

std::expected<UpdateRelease, UpdateFeedError> readUpdateFeed(QByteArrayView body) {
  // Checked before parsing, so the parser never sees an oversized body.
  if (body.size() > kMaximumFeedBytes)
    return std::unexpected(
        UpdateFeedError{UpdateFeedProblem::tooLarge, QStringLiteral("The update feed is too large.")});
  std::expected<JsonDocument, JsonError> document = JsonDocument::parse(body);
  if (!document) return std::unexpected(UpdateFeedError{UpdateFeedProblem::unreadable, document.error().description()});
  UpdateRelease release;
  QString archive;
  QString signature;
  // A missing or mistyped key leaves this block as a JsonDecodeFailure and comes back as an
  // ordinary error, so callers need no handler.
  try {
    const JsonValue root = document->root();
    if (!root.isObject()) root.failType("an object");
    release.version = root.required<QString>("version").trimmed();
    release.notes = root.optional<QString>("notes").value_or(QString());
    archive = root.required<QString>("archive");
    release.length = root.required<std::int64_t>("length");
    signature = root.required<QString>("signature");
  } catch (JsonDecodeFailure& failure) {
    return std::unexpected(invalid(failure.error.description()));
  }
  // The version names a folder of the cache: letters, digits, dots,
  // hyphens and underscores only.
  static const QRegularExpression versionPattern(QStringLiteral("^[0-9A-Za-z][0-9A-Za-z._-]{0,63}$"));
  // The first character must be a letter or digit, so "." and ".hidden" fail. The pattern alone
  // would let "1..2" through, hence the separate test.
  if (!versionPattern.match(release.version).hasMatch() || release.version.contains(QLatin1String("..")))
    return std::unexpected(invalid(QStringLiteral("version: not a version")));
  release.archive = QUrl(archive, QUrl::StrictMode);
  const QString scheme = release.archive.scheme();
  // Unlike the feed's own address, the archive's may be plain http on any host; UpdateChecker
  // verifies the signature before unpacking.
  if (!release.archive.isValid() || release.archive.host().isEmpty() ||
      (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
    return std::unexpected(invalid(QStringLiteral("archive: not an http(s) address")));
  // The length later serves as the download limit and is cast to unsigned, so zero and negative
  // values must stop here.
  if (release.length <= 0 || release.length > kMaximumArchiveBytes)
    return std::unexpected(invalid(QStringLiteral("length: out of range")));
  std::optional<QByteArray> decoded = strictBase64(signature);
  if (!decoded || decoded->size() != 64) return std::unexpected(invalid(QStringLiteral("signature: not 64 bytes")));
  release.signature = std::move(*decoded);
  return release;
}

// The first differing part decides. "1.2" equals "1.2.0" because the missing part and "0" both
// give the number 0 with no text left over.
int compareVersions(const QString& a, const QString& b) {
  const QStringList left = a.split(QLatin1Char('.'));
  const QStringList right = b.split(QLatin1Char('.'));
  const qsizetype parts = std::max(left.size(), right.size());
  for (qsizetype i = 0; i < parts; ++i) {
    const QString x = i < left.size() ? left[i] : QString();
    const QString y = i < right.size() ? right[i] : QString();
    auto split = [](const QString& part) {
      // Splits "10b" into 10 and "b"; a part without leading digits gives 0 and its whole text.
      // Stopping at nine digits keeps the number well inside 64 bits, and only ASCII digits count.
      qsizetype digits = 0;
      while (digits < part.size() && digits < 9 && part[digits].isDigit() && part[digits].unicode() < 128) ++digits;
      return std::pair{digits ? part.left(digits).toLongLong() : 0LL, part.mid(digits)};
    };
    const auto [xn, xs] = split(x);
    const auto [yn, ys] = split(y);
    if (xn != yn) return xn < yn ? -1 : 1;
    // Text is compared only when the numbers are equal, so "1.3" beats "1.2b", and "1.2b" beats
    // "1.2" because empty text sorts first.
    if (const int text = QString::compare(xs, ys); text != 0) return text < 0 ? -1 : 1;
  }
  return 0;
}

} // namespace velmora
