/*
 * Turns the names, paths and links of an export into ids, addresses and titles by matching text
 * and hashing, with no state beyond patterns compiled once. Page ids are found in one place,
 * pageID(QStringView); the URL form first filters scheme, credentials and host, then hands it a
 * query value or the last path component. stableID and hash both rest on Sha256, but stableID
 * keeps half the digest and shapes it as a UUID. isPage judges by the extension alone and opens
 * nothing.
 */
#include "core/import/NotionIdentity.h"

#include "core/foundation/TextTrim.h"
#include "core/import/Sha256.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace velmora::NotionIdentity {

namespace {

QString normalised(QStringView id) {
  return id.toString().remove(QLatin1Char('-')).toLower();
}

bool isNotionHost(QString host) {
  host = host.toLower();
  // Outer dots are cut off first, so a fully qualified "notion.so." still equals its table entry.
  qsizetype begin = 0;
  qsizetype end = host.size();
  while (begin < end && host[begin] == QLatin1Char('.')) ++begin;
  while (end > begin && host[end - 1] == QLatin1Char('.')) --end;
  const QStringView bare = QStringView(host).sliced(begin, end - begin);
  for (const char* domain : kWebDomains) {
    const QLatin1StringView name(domain);
    if (bare == name) return true;
    if (bare.size() > name.size() && bare.endsWith(name) && bare[bare.size() - name.size() - 1] == QLatin1Char('.'))
      return true;
  }
  return false;
}

// The last non-empty component of the decoded path; a trailing "/" adds none.
QString lastPathComponent(const QUrl& url) {
  const QString path = url.path(QUrl::FullyDecoded);
  const auto parts = QStringView(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  return parts.isEmpty() ? QString() : parts.last().toString();
}

} // namespace

std::optional<QString> pageID(QStringView text) {
  // The guards on both sides reject longer runs: in 33 digits, a match from the first digit fails
  // on what follows it, one from the second on what precedes it.
  static const QRegularExpression pattern(QStringLiteral(
      "(?i)(?<![0-9a-f])([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}|[0-9a-f]{32})(?![0-9a-f])"));
  std::optional<QString> last;
  auto matches = pattern.globalMatch(text);
  while (matches.hasNext()) last = normalised(matches.next().capturedView(1));
  return last;
}

std::optional<QString> pageID(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https")) return std::nullopt;
  if (!url.userName().isEmpty() || !url.password().isEmpty()) return std::nullopt;
  if (!isNotionHost(url.host())) return std::nullopt;

  if (url.hasQuery()) {
    const QUrlQuery query(url);
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) {
      if (name != QLatin1StringView("p")) continue;
      if (!value.isEmpty()) {
        const auto id = pageID(QStringView(value));
        // Comparing with the whole value refuses an id that is merely embedded in other text.
        if (id && *id == normalised(value)) return id;
      }
      // Only the first "p" item counts; when it is unfit, the path is still tried.
      break;
    }
  }
  return pageID(QStringView(lastPathComponent(url)));
}

QString stableID(QStringView key) {
  // Page conversion derives one per block: the system's SHA-256 and direct
  // formatting keep that cheap.
  QByteArray text = QByteArrayLiteral("velmora:notion:");
  text += key.toUtf8();
  unsigned char bytes[Sha256::kDigestBytes];
  Sha256::digest(text, bytes);
  // Version and variant bits replace digest bits: 0xAB in byte 6 becomes 0x5B, and 0xC7 in byte 8
  // becomes 0x87.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x50);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  QString id(36, Qt::Uninitialized);
  QChar* out = id.data();
  for (int i = 0; i < 16; ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits, which with 32 digits
    // fill exactly the 36 characters reserved.
    if (i == 4 || i == 6 || i == 8 || i == 10) *out++ = QLatin1Char('-');
    *out++ = QLatin1Char(kDigits[bytes[i] >> 4]);
    *out++ = QLatin1Char(kDigits[bytes[i] & 0x0F]);
  }
  return id;
}

QString pageAddress(QStringView pageID) {
  return QStringLiteral("https://") + QLatin1StringView(kMainHost) + QLatin1Char('/') + pageID.toString();
}

QString hash(QByteArrayView bytes) {
  return Sha256::hexOf(bytes);
}

QString title(QStringView path) {
  QStringView name = path;
  if (const qsizetype slash = name.lastIndexOf(QLatin1Char('/')); slash >= 0) name = name.sliced(slash + 1);
  if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot >= 0) name = name.first(dot);
  // At least one separator must precede the id, so a name made of nothing but an id keeps it as
  // its title.
  static const QRegularExpression trailingID(QStringLiteral("(?i)[ _-]+[0-9a-f]{32}(_all)?$"));
  QString text = name.toString();
  const QRegularExpressionMatch match = trailingID.match(text);
  if (match.hasMatch()) text.truncate(match.capturedStart());
  text = trimmedWhitespace(text);
  return text.isEmpty() ? QStringLiteral("Untitled page") : text;
}

} // namespace velmora::NotionIdentity

namespace velmora::NotionImporter {

bool isPage(QStringView path) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  // A dot inside a folder name, as in "v1.md/notes", is no extension.
  if (dot < 0 || dot < path.lastIndexOf(QLatin1Char('/'))) return false;
  const QStringView extension = path.sliced(dot + 1);
  for (const char* page : {"html", "htm", "md", "markdown", "csv"})
    if (extension.compare(QLatin1StringView(page), Qt::CaseInsensitive) == 0) return true;
  return false;
}

} // namespace velmora::NotionImporter
