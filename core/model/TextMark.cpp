#include "core/model/TextMark.h"

namespace velmora {

TextMark JsonCoding<TextMark>::read(const JsonValue& v) {
  return {v.required<std::int64_t>("start"),
          v.required<std::int64_t>("length"),
          v.required<bool>("bold"),
          v.required<bool>("italic"),
          v.required<bool>("code"),
          v.optional<QString>("link"),
          v.optional<DateMention>("dateMention"),
          v.optional<LinkMention>("linkMention"),
          v.optional<bool>("linkDisabled"),
          v.optional<bool>("underline"),
          v.optional<bool>("strikethrough"),
          v.optional<WritingColor>("color"),
          v.optional<WritingColor>("highlight")};
}

void JsonCoding<TextMark>::write(JsonWriter& w, const TextMark& m) {
  w.beginObject();
  w.field("start", m.start);
  w.field("length", m.length);
  w.field("bold", m.bold);
  w.field("italic", m.italic);
  w.field("code", m.code);
  w.optionalField("link", m.link);
  w.optionalField("dateMention", m.dateMention);
  w.optionalField("linkMention", m.linkMention);
  w.optionalField("linkDisabled", m.linkDisabled);
  w.optionalField("underline", m.underline);
  w.optionalField("strikethrough", m.strikethrough);
  w.optionalField("color", m.color);
  w.optionalField("highlight", m.highlight);
  w.endObject();
}

} // namespace velmora
