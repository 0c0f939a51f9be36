#pragma once
// One character edit of the editor text, as the text reports it: the edited
// range in the new text and the change in length. An editor keeps at most two
// between two processed changes; exactly one makes the one-paragraph fast
// path possible.
//
// applying() is that fast path: when the edit stayed inside one paragraph of
// a text block (or one cell of a table), it decodes only that paragraph (or
// that table) and answers the block's position in `blocks` and its new
// value. It answers nothing whenever the edit is anything else (lengths that
// do not add up, a paragraph break typed or removed, an embedded block, a
// divider, a decode that does not give exactly that block back); the caller
// then decodes the whole text.

#include "Velmora/editor/document/EditorAttributes.h"
#include "Velmora/editor/document/EditorText.h"
#include "core/model/Block.h"

#include <optional>
#include <span>

namespace velmora {

struct WritingCharacterEdit {
  TextRange range;
  qsizetype delta = 0;

  struct Applied {
    qsizetype index = 0;
    Block block;
  };

  // `previousLength` is the text's length before the edit; `typing` the
  // attributes an empty paragraph at the very end decodes with; `hint` the
  // position where the block is looked for first (typing goes on in one
  // block).
  std::optional<Applied> applying(std::span<const Block> blocks, const EditorText& text, qsizetype previousLength,
                                  const EditorAttributes& typing, qsizetype hint = 0) const;

  friend bool operator==(const WritingCharacterEdit&, const WritingCharacterEdit&) = default;
};

} // namespace velmora
