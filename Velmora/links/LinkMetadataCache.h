#pragma once
// The link preview cache file "link-metadata.json": one JSON object whose
// members are address texts, each {"title": string, "icon": Base64 TIFF,
// "fetched": seconds since 2001-01-01 UTC}, "title" and "icon" left out when
// absent. Written compact, members in no particular order.
//
// Reading is all or nothing: a member without "fetched", or with a member of
// the wrong type or bad Base64, makes the whole file unreadable (the store
// then starts empty). Unknown members are ignored.

#include "Velmora/links/LinkMetadataEntry.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace velmora {

using LinkMetadataMap = QHash<QString, LinkMetadataEntry>;

namespace LinkMetadataCache {

std::optional<LinkMetadataMap> read(const QByteArray& bytes);
QByteArray write(const LinkMetadataMap& entries);

// The file's contents, or nothing when it is missing, unreadable or does not
// decode. Blocking: call it off the GUI thread.
std::optional<LinkMetadataMap> readFile(const QString& path);
// Replaces the file atomically, creating its folder; false on failure (the
// old file stays).
bool writeFile(const QString& path, const LinkMetadataMap& entries);

} // namespace LinkMetadataCache

} // namespace velmora
