#pragma once
// The block data a paragraph cannot show, carried through the editor text as
// JSON bytes: the text and marks of an embedded block (whose paragraph is a
// single U+FFFC), the media of media and bookmark blocks, a code block's
// language and a callout's icon. Made when a block is rendered, written back
// into the decoded block, never stored.
//
// JSON: "embeddedText", "embeddedMarks", "media", "language", "icon", each
// written only when present; reading is strict (a wrong type makes the
// record unreadable) and ignores other keys.

#include "core/foundation/JsonCoding.h"
#include "core/model/Block.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace velmora {

struct WritingBlockMetadata {
  std::optional<QString> embeddedText;
  std::optional<std::vector<TextMark>> embeddedMarks;
  std::optional<WritingMedia> media;
  std::optional<QString> language;
  std::optional<QString> icon;

  WritingBlockMetadata() = default;
  // Text and marks only for embedded kinds; media, language and icon from
  // every kind.
  explicit WritingBlockMetadata(const Block& block);

  // The JSON bytes; nothing when media, embedded text, language and icon are
  // all absent (marks alone carry nothing) or when encoding fails.
  std::optional<QByteArray> data() const;

  // Writes the carried values into `block` by its kind: embedded kinds take
  // text and marks (empty when absent), media kinds and bookmarks the media,
  // code the language, callouts the icon (absent values clear them). No data
  // or undecodable data leaves the block alone.
  static void restore(const std::optional<QByteArray>& data, Block& block);

  friend bool operator==(const WritingBlockMetadata&, const WritingBlockMetadata&) = default;
};

template <>
struct JsonCoding<WritingBlockMetadata> {
  static WritingBlockMetadata read(const JsonValue& v);
  static void write(JsonWriter& w, const WritingBlockMetadata& metadata);
};

} // namespace velmora
