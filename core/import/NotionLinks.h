#pragma once
// Link addresses of exported pages rewritten so that they keep leading
// somewhere once the page lives in the library.
//
// NotionImporter::resolveLink(link, from, files, pages, batchID), first rule
// that answers:
// 1. A URL with a scheme: http, https and mailto give what LinkAddress::url
//    makes of the link (printed absolute), anything else nothing.
// 2. "#..." (a place in the same page): nothing.
// 3. Otherwise a path relative to the page at `from`: cut at "#",
//    percent-decoded (kept as written when that fails); "/..." or "\" give
//    nothing; "." and ".." resolved against from's folder (climbing above the
//    export's root gives nothing); then NFC.
// 4. A page of the export: its source address when its file name holds a
//    page id, else "velmora://thought/" + the stable id of "page:" + the hash
//    of the resolved path (the id page conversion gives such a page).
// 5. Another file of the export: "velmora://import/" + batchID + "/" + its
//    stored name.
// 6. Neither: the source address of a page id in the target's last component
//    (a page outside this export), else nothing.
//
// escape(): "&", then '"', "<", ">" written as entities; apostrophes stay.
// Pure.

#include "core/import/NotionPageContext.h"

#include <QString>

#include <optional>

namespace velmora::NotionImporter {

std::optional<QString> resolveLink(const QString& link, const QString& from, const NotionFileIndex& files,
                                   const NotionPagePaths& pages, const QString& batchID);

QString escape(QString text);

} // namespace velmora::NotionImporter
