#pragma once
// The fast path for ticking or reopening tasks: when two block lists differ
// only in the checked flag and completion date of to-do blocks, the editor
// restyles those paragraphs in place instead of rendering them again.

#include "Velmora/editor/document/BlockTypography.h"
#include "Velmora/editor/document/EditorText.h"
#include "core/model/Block.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace velmora::EditorCompletionUpdate {

// The positions (ascending) of the pairs that differ, when every differing
// pair is two to-dos differing only in `checked` and the completion date of
// their task (a missing task counting as an empty one); empty for equal
// lists; absent when the old list is empty, the lengths differ or anything
// else differs.
std::optional<std::vector<qsizetype>> changedIndices(std::span<const Block> from, std::span<const Block> to);

// Where a block's paragraph stands in the text, by block id.
using BlockRangeLookup = std::function<std::optional<TextRange>(const QString& id)>;

// The paragraph range of every block id (the first paragraph that carries
// it); an empty last line with an id of its own stands at the end.
QHash<QString, TextRange> blockRanges(const EditorText& text);

// Copies the checked flag, task planning, ink and strike-through of the
// fresh rendering of `blocks[indices]` onto their paragraphs, only where they
// differ, and redraws their chips as completed or not. An empty last to-do
// has only its line's own attributes, which are updated the same way. False,
// with nothing changed, when a block has no paragraph, its range lies outside
// the text, or the text in it differs from its rendering (UTF-16 unit by
// unit): the change is then more than a tick.
bool apply(std::span<const Block> blocks, std::span<const qsizetype> indices, EditorText& text,
           const BlockRangeLookup& rangeOf, const TypographyContext& context);

} // namespace velmora::EditorCompletionUpdate
