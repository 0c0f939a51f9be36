#pragma once
// A media record as one address in clipboard HTML and Markdown, and back.
//
// API:
//   QString interchangeURL(const WritingMedia& media);
//   std::optional<WritingMedia> mediaFromInterchange(QStringView address, const QString& mimeType);
//   bool isValidMedia(const WritingMedia& media);
//
// interchangeURL: the remote address as stored when there is one; else, with
// an asset id, "attachments/<asset id>/<file name>" with every character of
// the name that is not a letter, mark or digit written as %XX per UTF-8 byte
// (upper-case hex; "file" stands in for a name that is not valid UTF-16);
// else "". Size and dimensions are not carried.
//
// mediaFromInterchange: "attachments/<64 lower-case hex>/<name>" (exactly
// three "/"-separated parts) gives an attachment record with the decoded name
// (the raw name when it does not decode); any other address parses as a URL
// and gives a remote record named after its last path component ("Media" when
// there is none). Either record has the given media type and no size or
// dimensions, and is returned only when isValidMedia accepts it — which, for
// remote records, admits only http(s) addresses with a host.
//
// isValidMedia: a non-empty name of at most 1024 UTF-8 bytes, a media type
// under 151 UTF-8 bytes, no negative byte count, and either an asset id of 64
// lower-case hex digits without a remote address, or no asset id and a remote
// address of at most 8192 UTF-8 bytes that parses with scheme http or https
// (any case), a non-empty host and no user or password.

#include "core/storage/WritingMedia.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace velmora {

// The record's own rules (WritingMedia::interchangeURL, WritingMedia::isValid),
// under the names the readers and writers use.
inline QString interchangeURL(const WritingMedia& media) {
  return media.interchangeURL();
}

std::optional<WritingMedia> mediaFromInterchange(QStringView address, const QString& mimeType);

inline bool isValidMedia(const WritingMedia& media) {
  return media.isValid();
}

} // namespace velmora
