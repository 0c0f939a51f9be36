/*
 * Carries values from a block into a record, from there into JSON bytes, and back into a block.
 * The constructor copies them, data() encodes through write(), and restore() decodes through
 * read(). On the way back the kind of the receiving block alone decides which values are taken.
 */
#include "Velmora/editor/WritingBlockMetadata.h"

#include "core/foundation/JsonRecord.h"

namespace velmora {

WritingBlockMetadata::WritingBlockMetadata(const Block& block)
    : media(block.media), language(block.codeLanguage()), icon(block.calloutIcon()) {
  if (isEmbedded(block.kind)) {
    // Set even when the text is empty, so an embedded block is never taken for one with nothing to
    // carry.
    embeddedText = block.text;
    embeddedMarks = block.marks;
  }
}

std::optional<QByteArray> WritingBlockMetadata::data() const {
  if (!media && !language && !icon && !embeddedText) return std::nullopt;
  auto bytes = encodeJson(*this);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

// The kind of `block` must be set before the call.
void WritingBlockMetadata::restore(const std::optional<QByteArray>& data, Block& block) {
  if (!data) return;
  auto decoded = decodeJson<WritingBlockMetadata>(*data);
  // Decoding finishes before the first assignment, so unreadable bytes cannot leave the block half
  // restored.
  if (!decoded) return;
  const WritingBlockMetadata& metadata = *decoded;
  if (isEmbedded(block.kind)) {
    block.text = metadata.embeddedText.value_or(QString());
    block.marks = metadata.embeddedMarks.value_or(std::vector<TextMark>{});
  }
  if (isMedia(block.kind) || block.kind == BlockKind::bookmark) block.media = metadata.media;
  if (block.kind == BlockKind::code) block.setCodeLanguage(metadata.language);
  if (block.kind == BlockKind::callout) block.setCalloutIcon(metadata.icon);
}

WritingBlockMetadata JsonCoding<WritingBlockMetadata>::read(const JsonValue& v) {
  const JsonRecord r(v);
  WritingBlockMetadata metadata;
  // Keys must match those in write(): one renamed on one side only would read as absent.
  metadata.embeddedText = r.optional<QString>("embeddedText");
  metadata.embeddedMarks = r.optional<std::vector<TextMark>>("embeddedMarks");
  metadata.media = r.optional<WritingMedia>("media");
  metadata.language = r.optional<QString>("language");
  metadata.icon = r.optional<QString>("icon");
  return metadata;
}

void JsonCoding<WritingBlockMetadata>::write(JsonWriter& w, const WritingBlockMetadata& metadata) {
  w.beginObject();
  w.optionalField("embeddedMarks", metadata.embeddedMarks);
  w.optionalField("embeddedText", metadata.embeddedText);
  w.optionalField("icon", metadata.icon);
  w.optionalField("language", metadata.language);
  w.optionalField("media", metadata.media);
  w.endObject();
}

} // namespace velmora
