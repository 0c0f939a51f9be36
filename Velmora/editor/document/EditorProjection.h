#pragma once
// Patching the editor text from the block list it shows to a new one,
// rewriting only the paragraphs of inserted, removed, changed or refreshed
// blocks. Blocks are matched by id; each patch replaces the smallest middle
// of its paragraphs' text (whole characters, never half a cluster) and then
// sets every attribute run of the fresh rendering over them. An
// attribute-only change (a tick, a colour) replaces no characters at all.
// Everything else in the text, attachments and layout included, stays.
//
// The update declines, changing nothing, when the old list is empty, either
// list repeats an id, the text's block-id runs do not line up with the old
// list, or the caller's check refuses; the caller then renders in full.

#include "Velmora/editor/document/BlockTypography.h"
#include "Velmora/editor/document/EditorText.h"
#include "core/model/Block.h"
#include "core/model/WritingStructure.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace velmora::EditorProjection {

// One planned rewrite: the old text's `range` gives way to the rendering of
// the new list's `blocks`.
struct PlannedPatch {
  TextRange range;
  BlockRange blocks;
  bool removesCode = false;   // a code block goes: its temporary colours must go first
  bool rebuildsMedia = false; // an embedded block is written: its views need rebuilding
  // A table whose column count changed is written whole: its cells all move.
  bool regrids = false;

  friend bool operator==(const PlannedPatch&, const PlannedPatch&) = default;
};

// The paragraph range of each block, in order, read from the runs of the
// block id: absent when a run has no block, a block has no run (only an
// empty last text block may, standing at the end), or the order differs.
std::optional<std::vector<TextRange>> ranges(const EditorText& text, std::span<const Block> blocks);

// The patches, in text order and not overlapping, that make a text showing
// `from` at `ranges` (of total length `length`) show `to`. Ids must be
// distinct in each list. `showsPlaceholder(i)` tells whether old block i's
// paragraph starts with an empty code block's placeholder.
std::vector<PlannedPatch> plan(std::span<const Block> from, std::span<const Block> to,
                               std::span<const TextRange> ranges, qsizetype length, const QSet<QString>& refreshing,
                               const std::function<bool(qsizetype)>& showsPlaceholder);

// Told before the first change: the patch ranges, their new texts (none when
// only attributes change) and whether media views must be rebuilt; false
// stops the update with nothing changed.
using BeforeEditing = std::function<bool(const std::vector<TextRange>& ranges,
                                         const std::optional<std::vector<QString>>& replacements, bool rebuildsMedia)>;

// True when `text` now shows `to`; false when nothing was changed.
bool update(EditorText& text, std::span<const Block> from, std::span<const Block> to, const TypographyContext& context,
            const QSet<QString>& refreshing = {}, const BeforeEditing& beforeEditing = {});

} // namespace velmora::EditorProjection
