#pragma once
// One paragraph-level element of a thought. The record enforces no relation
// between kind and the other fields (a paragraph may carry cells); the
// operations that make and change blocks keep them consistent.
//
// JSON: keys are the field names; "id", "kind", "text", "marks", "checked",
// "indent" and "cells" are always written (empty, false and zero included) and
// required; the optional fields are written only when present.

#include "core/foundation/JsonCodingFwd.h"
#include "core/foundation/SharedOptional.h"
#include "core/foundation/SharedVector.h"
#include "core/model/BlockKind.h"
#include "core/model/SimpleTableStyle.h"
#include "core/model/TextMark.h"
#include "core/storage/WritingMedia.h"
#include "core/tasks/TaskPlanning.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora {

// A line break inside one block's text (U+2028); a new paragraph is a new block.
// A code block is the exception: its lines are kept apart by line feeds.
inline constexpr QChar kLineSeparator{0x2028};

// A code block's language and a callout's icon: rare, so both share one node
// held out of line. A block with neither holds no node.
struct BlockAsideTexts {
  std::optional<QString> codeLanguage;
  std::optional<QString> calloutIcon;

  friend bool operator==(const BlockAsideTexts&, const BlockAsideTexts&) = default;
};

struct Block {
  QString id;
  BlockKind kind = BlockKind::paragraph;
  // Beside the kind, in the bytes its alignment leaves free.
  bool checked = false;
  // Outline depth, 0 at the top level; nesting comes from this alone.
  std::int32_t indent = 0;
  // Each inline chip is one U+FFFC covered by a one-character mark.
  QString text;
  std::vector<TextMark> marks;
  // The rarely present fields are held out of line (see SharedOptional and
  // SharedVector), so the plain paragraph, the most common block by far,
  // stays small.
  SharedOptional<TaskPlanning> task;
  // Table rows, each a list of cell texts.
  SharedVector<std::vector<QString>> cells;
  // Marks of each cell text, parallel to cells.
  SharedOptional<std::vector<std::vector<std::vector<TextMark>>>> cellMarks;
  SharedOptional<SimpleTableStyle> tablePresentation;
  SharedOptional<WritingMedia> media;
  // Read and written through codeLanguage() and calloutIcon(), which keep a
  // block with neither free of a node (so equality holds).
  SharedOptional<BlockAsideTexts> asideTexts;

  const std::optional<QString>& codeLanguage() const { return asideTexts ? asideTexts->codeLanguage : noAsideText(); }
  const std::optional<QString>& calloutIcon() const { return asideTexts ? asideTexts->calloutIcon : noAsideText(); }
  void setCodeLanguage(std::optional<QString> language) { setAsideTexts({std::move(language), calloutIcon()}); }
  void setCalloutIcon(std::optional<QString> icon) { setAsideTexts({codeLanguage(), std::move(icon)}); }

  // A block from its eight basic values; task, presentation, media, code
  // language and callout icon absent.
  static Block make(QString id, BlockKind kind, QString text, std::vector<TextMark> marks = {}, bool checked = false,
                    std::int32_t indent = 0, std::vector<std::vector<QString>> cells = {},
                    std::optional<std::vector<std::vector<std::vector<TextMark>>>> cellMarks = std::nullopt) {
    Block block;
    block.id = std::move(id);
    block.kind = kind;
    block.text = std::move(text);
    block.marks = std::move(marks);
    block.checked = checked;
    block.indent = indent;
    block.cells = std::move(cells);
    block.cellMarks = std::move(cellMarks);
    return block;
  }

  friend bool operator==(const Block&, const Block&) = default;

private:
  static const std::optional<QString>& noAsideText() {
    static const std::optional<QString> none;
    return none;
  }
  void setAsideTexts(BlockAsideTexts texts) {
    if (texts.codeLanguage || texts.calloutIcon)
      asideTexts = std::move(texts);
    else
      asideTexts.reset();
  }
};

// A code block's line separators become line feeds, one for one (marks stay
// where they are); other kinds are left alone. Blocks that arrive from
// elsewhere (a reader, an older file, another device) pass through it.
void useLineFeedsInCode(Block& block);

// A library holds one per block, in a map leaf of 40 bytes more; at 128 the
// leaf takes a 176-byte allocation instead of 208.
static_assert(sizeof(Block) <= 128, "a library holds one per block: keep it small");

template <>
struct JsonCoding<Block> {
  static Block read(const JsonValue& v);
  static void write(JsonWriter& w, const Block& block);
};

} // namespace velmora
