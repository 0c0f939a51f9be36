#pragma once
// The headings a table of contents lists, and keeping the contents cells of
// an editor's text current while headings are typed, retitled or removed in
// other paragraphs: only a contents cell whose list changed is rewritten, as
// its one character, so typing elsewhere re-lays out nothing else.

#include "Velmora/editor/document/EditorText.h"
#include "core/model/Block.h"

#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace velmora::ContentsOutlines {

// The heading blocks with text, in order: what a contents block lists.
std::vector<Block> headings(std::span<const Block> blocks);

// Whether putting `after` in place of `before` (one stretch of a list whose
// other blocks stay) changes the listed headings. Nothing is copied when
// neither side holds a heading.
bool changed(std::span<const Block> before, std::span<const Block> after);

// Gives every contents cell of `text` that shows a block of `shown` the
// headings of `all` (the whole list, folded blocks included); `range` finds a
// block's characters. Answers how many cells were rewritten.
int refresh(EditorText& text, std::span<const Block> shown, std::span<const Block> all,
            const std::function<std::optional<TextRange>(const QString&)>& range);

} // namespace velmora::ContentsOutlines
