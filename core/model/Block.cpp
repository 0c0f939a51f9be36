#include "core/model/Block.h"

namespace velmora {

Block JsonCoding<Block>::read(const JsonValue& v) {
  return {v.required<QString>("id"),
          v.required<BlockKind>("kind"),
          v.required<QString>("text"),
          v.required<std::vector<TextMark>>("marks"),
          v.required<bool>("checked"),
          v.optional<TaskPlanning>("task"),
          v.required<std::int64_t>("indent"),
          v.required<std::vector<std::vector<QString>>>("cells"),
          v.optional<std::vector<std::vector<std::vector<TextMark>>>>("cellMarks"),
          v.optional<SimpleTableStyle>("tablePresentation"),
          v.optional<WritingMedia>("media"),
          v.optional<QString>("codeLanguage"),
          v.optional<QString>("calloutIcon")};
}

void JsonCoding<Block>::write(JsonWriter& w, const Block& b) {
  w.beginObject();
  w.field("id", b.id);
  w.field("kind", b.kind);
  w.field("text", b.text);
  w.field("marks", b.marks);
  w.field("checked", b.checked);
  w.optionalField("task", b.task);
  w.field("indent", b.indent);
  w.field("cells", b.cells);
  w.optionalField("cellMarks", b.cellMarks);
  w.optionalField("tablePresentation", b.tablePresentation);
  w.optionalField("media", b.media);
  w.optionalField("codeLanguage", b.codeLanguage);
  w.optionalField("calloutIcon", b.calloutIcon);
  w.endObject();
}

} // namespace velmora
