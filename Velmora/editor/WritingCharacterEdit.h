#pragma once
// One character edit of the editor text, as the text reports it: the edited
// range in the new text and the change in length. An editor keeps at most two
// between two processed changes; exactly one makes the one-paragraph fast
// path possible.
//
// applying() is that fast path: when the edit stayed inside one paragraph of
// a text block (or one cell of a table), it decodes only that paragraph (or
// that cell) and answers the block's position in `blocks` and its new
// value. A cell is read alone while the rest of its table is in the shape
// decoding gives (rectangular, cell marks as decoding reads them); otherwise
// the whole table is decoded. It answers nothing whenever the edit is anything else (lengths that
// do not add up, a paragraph break typed or removed, an embedded block, a
// divider, a decode that does not give exactly that block back); the caller
// then decodes the whole text.

#include "Velmora/editor/document/EditorAttributes.h"
#include "Velmora/editor/document/EditorText.h"
#include "core/model/Block.h"
#include "core/model/TableCells.h"

#include <optional>
#include <span>

namespace velmora {

struct WritingCharacterEdit {
  TextRange range;
  qsizetype delta = 0;

  struct Applied {
    qsizetype index = 0;
    Block block;
    // Table cells read from the text: 1 for a cell read alone.
    qsizetype decodedCells = 0;
    // The cell read alone, where the rest of the table was kept.
    std::optional<CellAddress> cell;
  };

  // `previousLength` is the text's length before the edit; `typing` the
  // attributes an empty paragraph at the very end decodes with; `hint` the
  // position where the block is looked for first (typing goes on in one
  // block).
  std::optional<Applied> applying(std::span<const Block> blocks, const EditorText& text, qsizetype previousLength,
                                  const EditorAttributes& typing, qsizetype hint = 0) const;

  friend bool operator==(const WritingCharacterEdit&, const WritingCharacterEdit&) = default;

private:
  // The table with the edited cell read from `paragraph` (its text, without
  // the paragraph's end); nothing when the cell can't be read alone.
  std::optional<Applied> retypedCell(const Block& old, const EditorText& text, TextRange paragraph) const;
};

} // namespace velmora
