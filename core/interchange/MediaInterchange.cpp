/*
 * Turns an address from clipboard HTML or Markdown back into a media record, either an attachment
 * or a remote one, and returns it only if the record passes its own validity check.
 */
#include "core/interchange/MediaInterchange.h"

#include "core/interchange/LinkURL.h"

#include <QStringList>

#include <algorithm>

namespace velmora {

namespace {

const QString kAttachments = QStringLiteral("attachments");

} // namespace

std::optional<WritingMedia> mediaFromInterchange(QStringView address, const QString& mimeType) {
  const QList<QStringView> parts = address.split(u'/');
  WritingMedia media;
  media.mimeType = mimeType;
  // An attachment address with a bad id or an extra slash is not refused here but tried as a URL.
  if (parts.size() == 3 && parts[0] == kAttachments && WritingMedia::validAssetID(parts[1])) {
    media.assetID = parts[1].toString();
    media.name = removingPercentEncoding(parts[2]).value_or(parts[2].toString());
  } else {
    const std::optional<LinkURL> url = LinkURL::parse(address);
    if (!url) return std::nullopt;
    media.remoteURL = address.toString();
    media.name = url->lastPathComponent();
    if (media.name.isEmpty()) media.name = QStringLiteral("Media");
  }
  if (!media.isValid()) return std::nullopt;
  return media;
}

} // namespace velmora
