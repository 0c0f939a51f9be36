#pragma once
// Identities of pages in a Notion export. A page id comes out in one normal
// form: 32 lower-case hexadecimal digits without hyphens, whether it was
// written as 32 digits or as a hyphenated UUID, in either case. A stable id is
// a UUID-shaped upper-case string derived by hashing a key, so the same export
// always yields the same thought, block and chip ids.
//
// Keys: "page:" + page id (a thought), "block:" + page id + ":" + position (a
// block), "date:" + page id + ":" + running number (a date chip). A page whose
// file name holds no id takes the 64-digit hash of its path as page id.

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace velmora::NotionIdentity {

// The last page id in a file name or path; a run of hexadecimal digits longer
// than an id holds none.
std::optional<QString> pageID(QStringView text);
// (QString would otherwise convert to both QStringView and QUrl.)
inline std::optional<QString> pageID(const QString& text) {
  return pageID(QStringView(text));
}

// The page id of a link to a Notion web page (http or https, no user or
// password, a Notion host or one of its sub-domains): the query item "p" when
// it holds exactly an id, else the id in the last path component.
std::optional<QString> pageID(const QUrl& url);

// The web domains under which Notion publishes pages.
inline constexpr const char* kWebDomains[] = {"notion.so", "notion.site", "notion.com"};

// The host of the page addresses the import writes; one of kWebDomains, so
// pageID(QUrl) reads every such address back.
inline constexpr const char* kMainHost = "www.notion.so";

// "https://" + kMainHost + "/" + page id: a page's address at the source.
QString pageAddress(QStringView pageID);

// SHA-256 of "velmora:notion:" + key, shaped as a version-5 UUID in upper case.
QString stableID(QStringView key);

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
QString hash(QByteArrayView bytes);

// The title a file name or path implies: the last component without its
// extension and without a trailing 32-digit id (with an optional "_all"),
// trimmed; "Untitled page" when nothing is left.
QString title(QStringView path);

} // namespace velmora::NotionIdentity

namespace velmora::NotionImporter {

// Whether the path's extension (any case) is html, htm, md, markdown or csv.
bool isPage(QStringView path);

} // namespace velmora::NotionImporter
