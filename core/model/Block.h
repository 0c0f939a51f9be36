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

struct Block {
  QString id;
  BlockKind kind = BlockKind::paragraph;
  // Beside the kind, in the bytes its alignment leaves free.
  bool checked = false;
  // Each inline chip is one U+FFFC covered by a one-character mark.
  QString text;
  std::vector<TextMark> marks;
  // The rarely present fields are held out of line (see SharedOptional), so
  // the plain paragraph, the most common block by far, stays small.
  SharedOptional<TaskPlanning> task;
  // Outline depth, 0 at the top level; nesting comes from this alone.
  std::int64_t indent = 0;
  // Table rows, each a list of cell texts.
  std::vector<std::vector<QString>> cells;
  // Marks of each cell text, parallel to cells.
  SharedOptional<std::vector<std::vector<std::vector<TextMark>>>> cellMarks;
  SharedOptional<SimpleTableStyle> tablePresentation;
  SharedOptional<WritingMedia> media;
  SharedOptional<QString> codeLanguage;
  SharedOptional<QString> calloutIcon;

  // A block from its eight basic values; task, presentation, media, code
  // language and callout icon absent.
  static Block make(QString id, BlockKind kind, QString text, std::vector<TextMark> marks = {}, bool checked = false,
                    std::int64_t indent = 0, std::vector<std::vector<QString>> cells = {},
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
};

// A code block's line separators become line feeds, one for one (marks stay
// where they are); other kinds are left alone. Blocks that arrive from
// elsewhere (a reader, an older file, another device) pass through it.
void useLineFeedsInCode(Block& block);

static_assert(sizeof(Block) <= 160, "a library holds one per block: keep it small");

template <>
struct JsonCoding<Block> {
  static Block read(const JsonValue& v);
  static void write(JsonWriter& w, const Block& block);
};

} // namespace velmora
