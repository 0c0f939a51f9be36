#pragma once
// Identities of pages in a Notion export. A page id comes out in one normal
// form: 32 lower-case hexadecimal digits without hyphens, whether it was
// written as 32 digits or as a hyphenated UUID, in either case. A stable id is
// a UUID-shaped upper-case string derived by hashing a key, so the same export
// always yields the same thought, block and chip ids.

#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace velmora::NotionIdentity {

// The last page id in a file name or path; a run of hexadecimal digits longer
// than an id holds none.
std::optional<QString> pageID(QStringView text);
// (QString would otherwise convert to both QStringView and QUrl.)
inline std::optional<QString> pageID(const QString& text) { return pageID(QStringView(text)); }

// The page id of a link to a Notion web page (http or https, no user or
// password, a Notion host or one of its sub-domains): the query item "p" when
// it holds exactly an id, else the id in the last path component.
std::optional<QString> pageID(const QUrl& url);

// The web domains under which Notion publishes pages.
inline constexpr const char* kWebDomains[] = {"notion.so", "notion.site", "notion.com"};

// SHA-256 of "velmora:notion:" + key, shaped as a version-5 UUID in upper case.
QString stableID(QStringView key);

} // namespace velmora::NotionIdentity
