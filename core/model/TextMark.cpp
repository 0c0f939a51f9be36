#include "core/model/TextMark.h"

#include "core/foundation/JsonRecord.h"

namespace velmora {

TextMark JsonCoding<TextMark>::read(const JsonValue& v) {
  const JsonRecord r(v);
  // Read in the record's own order, so the first missing field is the one
  // an error names; laid out as the mark holds them.
  const std::int64_t start = r.required<std::int64_t>("start");
  const std::int64_t length = r.required<std::int64_t>("length");
  const bool bold = r.required<bool>("bold");
  const bool italic = r.required<bool>("italic");
  const bool code = r.required<bool>("code");
  auto link = r.optional<QString>("link");
  auto dateMention = r.optional<DateMention>("dateMention");
  auto linkMention = r.optional<LinkMention>("linkMention");
  return {start,
          length,
          bold,
          italic,
          code,
          r.optional<bool>("linkDisabled"),
          r.optional<bool>("underline"),
          r.optional<bool>("strikethrough"),
          r.optional<WritingColor>("color"),
          r.optional<WritingColor>("highlight"),
          std::move(link),
          std::move(dateMention),
          std::move(linkMention)};
}

void JsonCoding<TextMark>::write(JsonWriter& w, const TextMark& m) {
  w.beginObject();
  // In key order, so the writer has nothing to reorder.
  w.field("bold", m.bold);
  w.field("code", m.code);
  w.optionalField("color", m.color);
  w.optionalField("dateMention", m.dateMention);
  w.optionalField("highlight", m.highlight);
  w.field("italic", m.italic);
  w.field("length", m.length);
  w.optionalField("link", m.link);
  w.optionalField("linkDisabled", m.linkDisabled);
  w.optionalField("linkMention", m.linkMention);
  w.field("start", m.start);
  w.optionalField("strikethrough", m.strikethrough);
  w.optionalField("underline", m.underline);
  w.endObject();
}

} // namespace velmora
