/*
 * Shows ticked or unticked to-dos in an editor's text by changing attributes alone, never
 * characters. changedIndices() tells whether two versions of the blocks differ in nothing but
 * completion, blockRanges() finds where each block stands, and apply() renders the named blocks
 * and copies their completion attributes where they differ. A nullopt or false answer means the
 * change cannot be made this way, and the text is then untouched.
 */
#include "Velmora/editor/EditorCompletionUpdate.h"

#include "Velmora/editor/document/EditorValueReading.h"

#include <array>

namespace velmora {

namespace {

// The attributes a tick changes, in the order they are copied; the chips'
// objects follow, drawn as completed or not.
constexpr std::array<EditorKey, 5> kCompletionKeys = {EditorKey::blockChecked, EditorKey::taskPlanning,
                                                      EditorKey::foregroundColor, EditorKey::strikethroughStyle,
                                                      EditorKey::attachment};

// Makes `key` over `range` of `text` what it is in `rendered` (whose offset 0
// is range.location), touching only the stretches that differ.
void copyAttribute(EditorText& text, TextRange range, const AttributedText& rendered, EditorKey key) {
  struct Difference {
    TextRange range;
    QVariant value; // invalid: remove
  };
  // Differences are gathered first and written afterwards, so the runs do not change while they
  // are being walked.
  std::vector<Difference> differences;
  rendered.forEachRun({0, rendered.length()}, [&](const EditorAttributes& attributes, TextRange run) {
    const QVariant* wanted = attributes.find(key);
    // The rendering starts at 0, so with the block at 40 a run at 3 of length 5 is the text's
    // stretch at 43.
    const TextRange target{range.location + run.location, run.length};
    text.forEachRun(key, target, [&](const QVariant& present, TextRange stretch) {
      const bool same = wanted ? present.isValid() && present == *wanted : !present.isValid();
      if (!same) differences.push_back({stretch, wanted ? *wanted : QVariant()});
      return true;
    });
    return true;
  });
  for (const Difference& difference : differences) {
    if (difference.value.isValid()) {
      text.addAttributes(difference.range, {{key, difference.value}});
    } else {
      text.removeAttribute(difference.range, key);
    }
  }
}

} // namespace

// An empty vector means nothing changed, while nullopt means something other than completion did,
// or that the lists are empty or of different lengths.
std::optional<std::vector<qsizetype>> EditorCompletionUpdate::changedIndices(std::span<const Block> from,
                                                                             std::span<const Block> to) {
  if (from.empty() || from.size() != to.size()) return std::nullopt;
  std::vector<qsizetype> changed;
  for (std::size_t i = 0; i < from.size(); ++i) {
    const Block& before = from[i];
    const Block& after = to[i];
    if (before == after) continue;
    if (before.kind != BlockKind::todo || after.kind != BlockKind::todo) return std::nullopt;
    TaskPlanning oldPlanning = before.task.value_or(TaskPlanning{});
    const TaskPlanning newPlanning = after.task.value_or(TaskPlanning{});
    // Completion is made equal on both sides, so any other difference in planning refuses the
    // update. Missing planning counts as the default one.
    oldPlanning.completed = newPlanning.completed;
    if (!(oldPlanning == newPlanning)) return std::nullopt;
    // The old block with the new tick and planning must equal the new block; a change in any other
    // compared field shows up here.
    Block ticked = before;
    ticked.checked = after.checked;
    ticked.task = after.task;
    if (!(ticked == after)) return std::nullopt;
    changed.push_back(static_cast<qsizetype>(i));
  }
  return changed;
}

// When a block's ID appears in several separate runs, the first one met gives its range.
QHash<QString, TextRange> EditorCompletionUpdate::blockRanges(const EditorText& text) {
  QHash<QString, TextRange> ranges;
  text.forEachRun(EditorKey::blockID, {0, text.length()}, [&](const QVariant& value, TextRange range) {
    if (const auto id = EditorValueReading::string(&value); id && !ranges.contains(*id)) ranges.insert(*id, range);
    return true;
  });
  const qsizetype length = text.length();
  // An empty last paragraph has no character to carry its ID, so the ID is read from the trailing
  // attributes: for "a\n" that block gets location 2 and length 0.
  if (length == 0 || text.text({length - 1, 1}) == u"\n") {
    if (const auto id = EditorValueReading::string(text.trailingAttributes(), EditorKey::blockID);
        id && !ranges.contains(*id))
      ranges.insert(*id, {length, 0});
  }
  return ranges;
}

// Each index must be valid in `blocks`. All blocks are looked up, rendered and checked before the
// first is written, so a failure at the last one leaves no earlier one half updated.
bool EditorCompletionUpdate::apply(std::span<const Block> blocks, std::span<const qsizetype> indices, EditorText& text,
                                   const BlockRangeLookup& rangeOf, const TypographyContext& context) {
  struct Prepared {
    TextRange range;
    AttributedText rendered;
  };
  std::vector<Prepared> prepared;
  prepared.reserve(indices.size());
  for (const qsizetype index : indices) {
    const Block& block = blocks[static_cast<std::size_t>(index)];
    const std::optional<TextRange> range = rangeOf(block.id);
    if (!range || range->location < 0 || range->end() > text.length()) return false;
    AttributedText rendered = BlockTypography::render(blocks, context, BlockRange{index, index + 1});
    // Exactly the same units: equal-looking texts of other lengths would put
    // attributes past the paragraph.
    if (text.text(*range) != rendered.string()) return false;
    prepared.push_back({*range, std::move(rendered)});
  }
  for (const Prepared& entry : prepared) {
    // The group lasts to the end of the iteration, so it takes in the trailing attributes as well.
    EditingGroup group(text);
    for (const EditorKey key : kCompletionKeys) copyAttribute(text, entry.range, entry.rendered, key);
    if (entry.range.isEmpty() && entry.range.location == text.length()) {
      // An empty last to-do is its line's own attributes.
      EditorAttributes trailing = text.trailingAttributes();
      // Starting from the present attributes keeps the other keys, such as the block's ID; a key
      // the rendering lacks is removed.
      for (const EditorKey key : kCompletionKeys) {
        if (const QVariant* value = entry.rendered.trailing().find(key)) {
          trailing.set(key, *value);
        } else {
          trailing.remove(key);
        }
      }
      if (!(trailing == text.trailingAttributes())) text.setTrailingAttributes(trailing);
    }
  }
  return true;
}

} // namespace velmora
