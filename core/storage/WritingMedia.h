#pragma once
// The media of a block: a stored attachment named by its asset id (64
// lower-case hexadecimal digits of the SHA-256 of its bytes) or a web address,
// with the file's display name, media type, size and dimensions. Decoding does
// not check validity.
//
// JSON: keys are the field names; "name" and "mimeType" always written and
// required, the others written only when present.

#include "core/foundation/JsonCoding.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velmora {

struct WritingMedia {
  std::optional<QString> assetID;
  std::optional<QString> remoteURL;
  QString name;
  QString mimeType;
  std::optional<std::int64_t> byteCount;
  std::optional<int> width;
  std::optional<int> height;

  friend bool operator==(const WritingMedia&, const WritingMedia&) = default;
};

template <>
struct JsonCoding<WritingMedia> {
  static WritingMedia read(const JsonValue& v);
  static void write(JsonWriter& w, const WritingMedia& media);
};

} // namespace velmora
