/*
 * Maps a link in an exported page to an address that works in the library, or to nothing. Links
 * with a scheme are settled first; the rest are resolved as paths and looked up among the pages,
 * then among the other files. The order matters, because a path found in both is treated as a
 * page. Nothing is changed but local copies.
 */
#include "core/import/NotionLinks.h"

#include "core/import/NotionIdentity.h"
#include "core/interchange/LinkAddress.h"
#include "core/interchange/LinkURL.h"

#include <QStringList>

namespace velmora::NotionImporter {

namespace {

std::optional<QString> pageAddressIn(QStringView component) {
  if (const auto id = NotionIdentity::pageID(component)) return NotionIdentity::pageAddress(*id);
  return std::nullopt;
}

// Empty pieces are skipped, so "a/b/" gives "b". The view points into the characters of path and
// must not outlive them.
QStringView linkLastComponent(QStringView path) {
  const auto pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  return pieces.isEmpty() ? QStringView() : pieces.last();
}

} // namespace

std::optional<QString> resolveLink(const QString& link, const QString& from, const NotionFileIndex& files,
                                   const NotionPagePaths& pages, const QString& batchID) {
  if (const auto url = LinkURL::parse(link); url && url->scheme()) {
    const QString scheme = url->scheme()->toLower();
    if (scheme != u"https" && scheme != u"http" && scheme != u"mailto") return std::nullopt;
    if (const auto accepted = LinkAddress::url(link)) return accepted->absoluteString();
    return std::nullopt;
  }
  if (link.startsWith(QLatin1Char('#'))) return std::nullopt;

  QString target = link;
  // The fragment is cut before decoding, so an encoded hash in a file name survives:
  // "A%23b.md#top" becomes "A#b.md".
  if (const qsizetype hash = target.indexOf(QLatin1Char('#')); hash >= 0) target.truncate(hash);
  if (const auto decoded = removingPercentEncoding(target)) target = *decoded;
  // Tested after decoding, so "%2F" at the start and "%5C" anywhere are refused as well.
  if (target.startsWith(QLatin1Char('/')) || target.contains(QLatin1Char('\\'))) return std::nullopt;

  // From "Export/Sub/Home.md", the link "../Other/Page.md" starts with Export and Sub, drops Sub
  // and ends as "Export/Other/Page.md".
  QStringList folders = from.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (!folders.isEmpty()) folders.removeLast();
  for (const QStringView piece : QStringView(target).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (piece == u"..") {
      if (folders.isEmpty()) return std::nullopt;
      folders.removeLast();
    } else if (piece != u".") {
      folders.append(piece.toString());
    }
  }
  const QString resolved = folders.join(QLatin1Char('/')).normalized(QString::NormalizationForm_C);

  if (pages.contains(resolved)) {
    if (auto address = pageAddressIn(linkLastComponent(resolved))) return address;
    // Matches NotionImportPage::thoughtID only when the page's id is the hash of this same
    // normalised path.
    return QStringLiteral("velmora://thought/") +
           NotionIdentity::stableID(QStringLiteral("page:") + NotionIdentity::hash(resolved.toUtf8()));
  }
  if (const auto file = files.constFind(resolved); file != files.cend())
    return QStringLiteral("velmora://import/") + batchID + QLatin1Char('/') + file->storedName;
  return pageAddressIn(linkLastComponent(target));
}

QString escape(QString text) {
  // The ampersand goes first; otherwise "<" would become "&lt;" and then "&amp;lt;".
  text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
  text.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
  text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
  text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
  return text;
}

} // namespace velmora::NotionImporter
