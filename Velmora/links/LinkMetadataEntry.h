#pragma once
// What was fetched for one web address shown as a link chip: the page's
// title, the site icon (TIFF of 32 by 32, the cache's format) and when the
// fetch finished, found or not.

#include "core/foundation/Timestamp.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora {

struct LinkMetadataEntry {
  std::optional<QString> title; // normalised (LinkTitleText), never empty
  std::optional<QByteArray> icon;
  Timestamp fetched;

  friend bool operator==(const LinkMetadataEntry&, const LinkMetadataEntry&) = default;
};

} // namespace velmora
