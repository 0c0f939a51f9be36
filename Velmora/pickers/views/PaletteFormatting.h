#pragma once
// The palette's formatting commands on the editor's selection: the inline
// styles through the editor's own commands, and the writing colours (text
// colour or highlight, none removing it) as one undo step labelled "Text
// color" or "Highlight". Nothing happens in code, while the editor may not
// edit, or without a selection to colour. GUI thread only.

#include "Velmora/pickers/EditorCommandCatalog.h"

#include "core/model/WritingColor.h"

#include <optional>

namespace velmora {

class BlockTextView;

namespace PaletteFormatting {

void perform(BlockTextView& editor, EditorFormattingCommand command);
void setWritingColor(BlockTextView& editor, std::optional<WritingColor> color, bool highlight);

} // namespace PaletteFormatting

} // namespace velmora
