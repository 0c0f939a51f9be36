#include "core/model/TextMark.h"

#include "core/foundation/JsonRecord.h"

namespace velmora {

TextMark JsonCoding<TextMark>::read(const JsonValue& v) {
  const JsonRecord r(v);
  return {r.required<std::int64_t>("start"),
          r.required<std::int64_t>("length"),
          r.required<bool>("bold"),
          r.required<bool>("italic"),
          r.required<bool>("code"),
          r.optional<QString>("link"),
          r.optional<DateMention>("dateMention"),
          r.optional<LinkMention>("linkMention"),
          r.optional<bool>("linkDisabled"),
          r.optional<bool>("underline"),
          r.optional<bool>("strikethrough"),
          r.optional<WritingColor>("color"),
          r.optional<WritingColor>("highlight")};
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
