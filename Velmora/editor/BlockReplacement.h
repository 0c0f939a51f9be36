#pragma once
// Input over whole selected blocks: the blocks are first replaced by one
// empty paragraph (with the first selected block's id and indent), the caret
// goes into it, and only then does the input (the caller's body) apply
// there. The replacement and the input are one undo step with the caller's
// label, filed with the selection from before (the selected blocks) and the
// one the input leaves. When the caller requires input and the body added
// nothing, everything is taken back: the blocks return, selected as before,
// and nothing is recorded.
//
// Answers false (nothing done; the caller goes on with its ordinary input)
// when the view is not editable, no blocks are selected as blocks, or none
// of them is among the editor's blocks. An enclosing operation that already
// batches the editor's persisting keeps its batch and persists itself.
//
// The callers and their arguments: typed text "Replace blocks" (coalescing
// with the typing that follows), Return "Replace blocks", paste "Paste" and
// paste as plain text "Paste plain text" (both requiring input), pasted
// blocks and clipboard literals "Paste". GUI thread only.

#include <QString>

#include <functional>

namespace velmora {

class BlockEditorCoordinator;

inline const QString kReplaceBlocksLabel = QStringLiteral("Replace blocks");
inline const QString kPasteLabel = QStringLiteral("Paste");
inline const QString kPastePlainTextLabel = QStringLiteral("Paste plain text");

bool replacingWritingBlocks(BlockEditorCoordinator& editor, const QString& label, bool requiringInput,
                            bool coalescingTyping, const std::function<void()>& body);

} // namespace velmora
