#pragma once
// The media of a block: a stored attachment named by its asset id (64
// lower-case hexadecimal digits of the SHA-256 of its bytes) or a web address,
// with the file's display name, media type, size and dimensions. Decoding does
// not check validity; consumers such as the attachment store test isValid().
//
// Valid, tested in this order: a name of 1 to 1024 UTF-8 bytes; a media type
// of at most 150 UTF-8 bytes (empty passes); no negative byte count; then
// either an asset id that passes validAssetID() and no web address, or no
// asset id and a web address of at most 8192 UTF-8 bytes that parses as an
// http or https URL (scheme in any case) with a host and no user name or
// password. Width and height are not tested.
//
// interchangeURL() is the address written into copied Markdown or HTML: the
// web address unchanged; else "attachments/" + asset id + "/" + the name with
// every character but Unicode letters, marks and digits percent-encoded (each
// UTF-8 byte as %XX, upper case; "file" when the name is not valid UTF-16);
// else empty.
//
// JSON: keys are the field names; "name" and "mimeType" always written and
// required, the others written only when present.

#include "core/foundation/JsonCodingFwd.h"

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

  bool isValid() const;
  // Exactly 64 characters, each 0-9 or a-f (upper case is refused).
  static bool validAssetID(QStringView text);
  QString interchangeURL() const;

  friend bool operator==(const WritingMedia&, const WritingMedia&) = default;
};

template <>
struct JsonCoding<WritingMedia> {
  static WritingMedia read(const JsonValue& v);
  static void write(JsonWriter& w, const WritingMedia& media);
};

} // namespace velmora
