#include "core/model/Block.h"

#include "core/foundation/JsonRecord.h"

namespace velmora {

void useLineFeedsInCode(Block& block) {
  if (block.kind == BlockKind::code && block.text.contains(kLineSeparator)) block.text.replace(kLineSeparator, u'\n');
}

Block JsonCoding<Block>::read(const JsonValue& v) {
  const JsonRecord r(v);
  // Read in the record's own order, so the first missing field is the one
  // an error names; laid out as the block holds them.
  QString id = r.required<QString>("id");
  const BlockKind kind = r.required<BlockKind>("kind");
  QString text = r.required<QString>("text");
  std::vector<TextMark> marks = r.required<std::vector<TextMark>>("marks");
  const bool checked = r.required<bool>("checked");
  auto task = r.optional<TaskPlanning>("task");
  // Refused beyond a 32-bit integer's range, as the block holds it.
  const std::int32_t indent = r.required<int>("indent");
  Block block{std::move(id),
              kind,
              checked,
              indent,
              std::move(text),
              std::move(marks),
              std::move(task),
              r.required<std::vector<std::vector<QString>>>("cells"),
              r.optional<std::vector<std::vector<std::vector<TextMark>>>>("cellMarks"),
              r.optional<SimpleTableStyle>("tablePresentation"),
              r.optional<WritingMedia>("media")};
  block.setCodeLanguage(r.optional<QString>("codeLanguage"));
  block.setCalloutIcon(r.optional<QString>("calloutIcon"));
  // Files, sync records and pasted blocks written before code kept line
  // feeds may still hold line separators.
  useLineFeedsInCode(block);
  return block;
}

void JsonCoding<Block>::write(JsonWriter& w, const Block& b) {
  w.beginObject();
  // In key order, so the writer has nothing to reorder.
  w.optionalField("calloutIcon", b.calloutIcon());
  w.optionalField("cellMarks", b.cellMarks);
  w.field("cells", b.cells.vector());
  w.field("checked", b.checked);
  w.optionalField("codeLanguage", b.codeLanguage());
  w.field("id", b.id);
  w.field("indent", b.indent);
  w.field("kind", b.kind);
  w.field("marks", b.marks);
  w.optionalField("media", b.media);
  w.optionalField("tablePresentation", b.tablePresentation);
  w.optionalField("task", b.task);
  w.field("text", b.text);
  w.endObject();
}

} // namespace velmora
