/*
 * Turns a text that shows one block list into one that shows another by editing only the stretches
 * that differ. The update first reads each old block's range from the block-id runs in the text,
 * then plans patches by comparing the two lists by id, joins touching patches, and renders every
 * replacement before a single character changes. Only after the caller's check has agreed are the
 * patches applied, last to first, each as a minimal character replacement followed by attribute
 * settings where the text still differs. Everything that can decline comes before the first edit,
 * so a false result leaves the text as it was.
 */
#include "Velmora/editor/document/EditorProjection.h"

#include "Velmora/editor/IdentifierSet.h"
#include "Velmora/editor/OrderedDifference.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/find/ContentsOutlines.h"
#include "core/foundation/Graphemes.h"
#include "core/model/SimpleTables.h"

#include <algorithm>

namespace velmora {

namespace {

// Matching by id needs each id to name one block. Two neighbours sharing an id would also read as
// one run in the text, and their ranges could not be told apart.
bool distinctIDs(std::span<const Block> blocks) {
  IdentifierSet seen(blocks.size());
  for (const Block& block : blocks)
    if (!seen.insert(block.id)) return false;
  return true;
}

// The UTF-16 lengths of the common beginning and end of two texts, counted
// in whole grapheme clusters; they never overlap.
std::pair<qsizetype, qsizetype> commonEnds(QStringView before, QStringView after) {
  const auto a = graphemeRanges(before);
  const auto b = graphemeRanges(after);
  // Each pair is a cluster's start and length. Lengths are compared first, then the characters, so
  // clusters match at different offsets, as the suffix search needs.
  auto same = [&](const std::pair<qsizetype, qsizetype>& x, const std::pair<qsizetype, qsizetype>& y) {
    return x.second == y.second && before.sliced(x.first, x.second) == after.sliced(y.first, y.second);
  };
  const std::size_t shorter = std::min(a.size(), b.size());
  std::size_t prefix = 0;
  while (prefix < shorter && same(a[prefix], b[prefix])) ++prefix;
  // The suffix may use only clusters the prefix left over in the shorter text. From "aa" to "aaa"
  // the prefix takes 2, the suffix gets 0, and one "a" is inserted at the end rather than the same
  // characters being counted twice.
  std::size_t suffix = 0;
  while (suffix < shorter - prefix && same(a[a.size() - 1 - suffix], b[b.size() - 1 - suffix])) ++suffix;
  // Cluster counts become UTF-16 lengths through the starts in the old text. From "cat" to "cart"
  // the prefix is 2 clusters and the suffix 1, giving lengths 2 and 3 - 2 = 1, so only "r" is
  // inserted between them.
  const qsizetype prefixLength = prefix < a.size() ? a[prefix].first : before.size();
  const qsizetype suffixLength = suffix == 0 ? 0 : before.size() - a[a.size() - suffix].first;
  return {prefixLength, suffixLength};
}

// Patches that touch (one ends where the next begins) become one. Each patch
// then covers whole paragraphs that no other patch touches, so setting its
// runs gives every paragraph its keys even where a text keeps paragraph keys
// per paragraph rather than per character.
std::vector<EditorProjection::PlannedPatch> joinedWhereAdjacent(std::vector<EditorProjection::PlannedPatch> patches) {
  std::vector<EditorProjection::PlannedPatch> joined;
  for (EditorProjection::PlannedPatch& patch : patches) {
    // The patches must come in text order, since each is compared only with the last one joined.
    // Both the text ranges and the block ranges have to meet, because the joined patch renders one
    // unbroken stretch of new blocks.
    if (!joined.empty() && joined.back().range.end() == patch.range.location &&
        joined.back().blocks.end == patch.blocks.begin) {
      EditorProjection::PlannedPatch& previous = joined.back();
      previous.range.length += patch.range.length;
      previous.blocks.end = patch.blocks.end;
      previous.removesCode = previous.removesCode || patch.removesCode;
      previous.rebuildsMedia = previous.rebuildsMedia || patch.rebuildsMedia;
      continue;
    }
    joined.push_back(std::move(patch));
  }
  return joined;
}

// Gives the text at `at` the attributes of `rendering`, setting only the
// stretches whose attributes differ: the characters just replaced already
// carry theirs. Setting every run again walks a paragraph's pieces once per
// run, which for a pasted paragraph of thousands of formatted runs took
// seconds.
void setDifferingRuns(EditorText& text, qsizetype at, const AttributedText& rendering) {
  struct Shown {
    TextRange range;
    EditorAttributes attributes;
  };
  // The runs are collected before anything is set, with locations made relative to `at` so that
  // they compare directly with the rendering's own offsets.
  std::vector<Shown> shown;
  text.forEachRun({at, rendering.length()}, [&](const EditorAttributes& attributes, TextRange run) {
    shown.push_back({{run.location - at, run.length}, attributes});
    return true;
  });
  struct Differing {
    TextRange range;
    const EditorAttributes* attributes;
  };
  std::vector<Differing> differing;
  // Walks both run lists together; `next` only moves forward, so the cost grows with the number of
  // runs in the two lists and not with their product. Each step handles the piece up to the nearer
  // boundary: a rendered run 0 to 10 over shown runs 0 to 4 and 4 to 10 is compared in two pieces,
  // and only the piece that differs is recorded.
  std::size_t next = 0;
  for (const AttributedText::Run& run : rendering.runs()) {
    const EditorAttributes& attributes = run.attributes;
    const qsizetype end = run.start + run.length;
    for (qsizetype from = run.start; from < end;) {
      while (next < shown.size() && shown[next].range.end() <= from) ++next;
      // Where the text tells nothing (never, as it was just patched): set.
      const bool known = next < shown.size() && shown[next].range.location <= from;
      const qsizetype to = known                 ? std::min(end, shown[next].range.end())
                           : next < shown.size() ? std::min(end, shown[next].range.location)
                                                 : end;
      if (!known || !(shown[next].attributes == attributes)) {
        // Neighbouring pieces of one rendered run grow into a single setting. The test is on the
        // address of the attributes, so pieces from two different runs stay apart even if their
        // attributes are equal.
        if (!differing.empty() && differing.back().range.end() == from && differing.back().attributes == &attributes)
          differing.back().range.length += to - from;
        else
          differing.push_back({{from, to - from}, &attributes});
      }
      from = to;
    }
  }
  // All settings go over in one call, which lets a text apply them together. They hold pointers to
  // attributes, not copies, so the pointed-to attributes must outlive the call.
  std::vector<EditorText::AttributeSetting> settings;
  settings.reserve(differing.size());
  for (const Differing& change : differing)
    settings.push_back({{at + change.range.location, change.range.length}, change.attributes});
  text.setAttributesOfEach(settings);
}

} // namespace

std::optional<std::vector<TextRange>> EditorProjection::ranges(const EditorText& text, std::span<const Block> blocks) {
  // A run without a readable id is kept under an empty string instead of being skipped, so it
  // still takes its place in the sequence that is checked against the blocks.
  std::vector<std::pair<QString, TextRange>> runs;
  text.forEachRun(EditorKey::blockID, {0, text.length()}, [&](const QVariant& value, TextRange range) {
    runs.emplace_back(EditorValueReading::string(&value).value_or(QString()), range);
    return true;
  });
  std::vector<TextRange> result;
  result.reserve(blocks.size());
  std::size_t cursor = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const Block& block = blocks[i];
    // Runs and blocks advance in step, so a missing, extra or reordered run shows up as a mismatch
    // here or as a leftover run after the loop.
    if (cursor < runs.size() && runs[cursor].first == block.id) {
      result.push_back(runs[cursor++].second);
      continue;
    }
    // Only an empty last text block may have no characters: it is the text's
    // last line.
    const bool emptyLast =
        i + 1 == blocks.size() && block.text.isEmpty() && block.kind != BlockKind::table && !isEmbedded(block.kind);
    if (!emptyLast) return std::nullopt;
    result.push_back({text.length(), 0});
  }
  // Runs left over belong to no block in the list, so the ranges found cannot be relied on for
  // patching.
  if (cursor != runs.size()) return std::nullopt;
  return result;
}

std::vector<EditorProjection::PlannedPatch>
EditorProjection::plan(std::span<const Block> from, std::span<const Block> to, std::span<const TextRange> ranges,
                       qsizetype length, const QSet<QString>& refreshing,
                       const std::function<bool(qsizetype)>& showsPlaceholder) {
  std::vector<QString> fromIDs, toIDs;
  fromIDs.reserve(from.size());
  toIDs.reserve(to.size());
  for (const Block& block : from) fromIDs.push_back(block.id);
  for (const Block& block : to) toIDs.push_back(block.id);
  // The difference gives removals as indices into the old list and insertions as indices into the
  // new one. A block that moved is removed in one place and inserted in another, so its text is
  // rendered again there.
  const OrderedDifference difference = OrderedDifference::between(fromIDs, toIDs);

  // The blocks that stay are the ones in neither list of changes, and the k-th kept old block has
  // the same id as the k-th kept new one. For A B C becoming A X C, removal 1 and insertion 1
  // leave 0 and 2 on both sides. The walk relies on both change lists being in ascending order.
  std::vector<qsizetype> keptOld, keptNew;
  for (qsizetype i = 0, r = 0; i < static_cast<qsizetype>(from.size()); ++i) {
    if (r < static_cast<qsizetype>(difference.removals.size()) &&
        difference.removals[static_cast<std::size_t>(r)] == i) {
      ++r;
      continue;
    }
    keptOld.push_back(i);
  }
  for (qsizetype j = 0, k = 0; j < static_cast<qsizetype>(to.size()); ++j) {
    if (k < static_cast<qsizetype>(difference.insertions.size()) &&
        difference.insertions[static_cast<std::size_t>(k)] == j) {
      ++k;
      continue;
    }
    keptNew.push_back(j);
  }
  bool headingsChecked = false;
  bool headingsUnchanged = true;
  // Comparing the headings takes both whole lists, so it is done at most once per plan, and only
  // when a contents block has no other reason to be rewritten.
  auto headingsSame = [&] {
    if (!headingsChecked) {
      headingsUnchanged = !ContentsOutlines::changed(from, to);
      headingsChecked = true;
    }
    return headingsUnchanged;
  };
  // An index one past the last old block stands for the end of the text, so a gap's range can be
  // taken as the distance between two locations.
  auto locationOf = [&](qsizetype oldIndex) {
    return oldIndex < static_cast<qsizetype>(ranges.size()) ? ranges[static_cast<std::size_t>(oldIndex)].location
                                                            : length;
  };
  auto anyCode = [&](qsizetype begin, qsizetype end) {
    for (qsizetype i = begin; i < end; ++i)
      if (from[static_cast<std::size_t>(i)].kind == BlockKind::code) return true;
    return false;
  };
  auto anyEmbedded = [&](qsizetype begin, qsizetype end) {
    for (qsizetype j = begin; j < end; ++j)
      if (isEmbedded(to[static_cast<std::size_t>(j)].kind)) return true;
    return false;
  };
  auto tableBefore = [](std::span<const Block> blocks, qsizetype index) {
    return index > 0 && blocks[static_cast<std::size_t>(index - 1)].kind == BlockKind::table;
  };

  std::vector<PlannedPatch> patches;
  qsizetype oldCursor = 0, newCursor = 0;
  for (std::size_t k = 0; k < keptOld.size(); ++k) {
    const qsizetype o = keptOld[k], n = keptNew[k];
    // A gap before a kept block holds removed blocks, inserted ones or both, and becomes one
    // patch. In A B C becoming A X C, the patch at C covers B's characters and new block 1. A pure
    // insertion has a range of length 0, a pure removal an empty block range.
    if (oldCursor != o || newCursor != n) {
      const qsizetype start = locationOf(oldCursor);
      patches.push_back(
          {{start, locationOf(o) - start}, {newCursor, n}, anyCode(oldCursor, o), anyEmbedded(newCursor, n)});
    }
    const Block& before = from[static_cast<std::size_t>(o)];
    const Block& after = to[static_cast<std::size_t>(n)];
    // An unchanged block is still written again when it starts or stops following a table, or
    // starts or stops being last. Appending C to A B patches B too, since B is no longer last;
    // that patch touches the one for C and the two are joined.
    const bool neighbourhoodChanged =
        after.kind != BlockKind::table &&
        (tableBefore(from, o) != tableBefore(to, n) ||
         (o + 1 == static_cast<qsizetype>(from.size())) != (n + 1 == static_cast<qsizetype>(to.size())));
    const TextRange oldRange = ranges[static_cast<std::size_t>(o)];
    // An empty code block is rewritten unless its paragraph already shows the placeholder. The
    // length is tested first because a block without characters has no attributes to look at.
    const bool placeholderNeeded =
        after.kind == BlockKind::code && after.text.isEmpty() && (oldRange.length == 0 || !showsPlaceholder(o));
    // The order matters for cost: the heading comparison stands last, so it runs only for contents
    // blocks that pass all the other tests.
    const bool leftAlone = !refreshing.contains(after.id) && before == after && !neighbourhoodChanged &&
                           !placeholderNeeded && (after.kind != BlockKind::contents || headingsSame());
    if (!leftAlone)
      patches.push_back({oldRange,
                         {n, n + 1},
                         before.kind == BlockKind::code && after.kind != BlockKind::code,
                         isEmbedded(after.kind),
                         before.kind == BlockKind::table && after.kind == BlockKind::table &&
                             tableColumnCount(before) != tableColumnCount(after)});
    oldCursor = o + 1;
    newCursor = n + 1;
  }
  const auto fromSize = static_cast<qsizetype>(from.size());
  const auto toSize = static_cast<qsizetype>(to.size());
  // What follows the last kept block, on either side, runs to the end of the text. When nothing
  // was kept, this one patch replaces the whole text.
  if (oldCursor < fromSize || newCursor < toSize) {
    const qsizetype start = locationOf(oldCursor);
    patches.push_back(
        {{start, length - start}, {newCursor, toSize}, anyCode(oldCursor, fromSize), anyEmbedded(newCursor, toSize)});
  }
  return patches;
}

bool EditorProjection::update(EditorText& text, std::span<const Block> from, std::span<const Block> to,
                              const TypographyContext& context, const QSet<QString>& refreshing,
                              const BeforeEditing& beforeEditing) {
  if (from.empty() || !distinctIDs(from) || !distinctIDs(to)) return false;
  const auto oldRanges = ranges(text, from);
  if (!oldRanges) return false;
  const std::vector<PlannedPatch> patches =
      joinedWhereAdjacent(plan(from, to, *oldRanges, text.length(), refreshing, [&](qsizetype index) {
        const TextRange range = (*oldRanges)[static_cast<std::size_t>(index)];
        return range.length > 0 &&
               EditorValueReading::isTrue(text.attributes(range.location), EditorKey::codePlaceholder);
      }));

  // Every replacement is rendered, and every old text read, while the ranges still describe the
  // unedited text. The whole new list goes to the renderer along with the blocks to write.
  std::vector<AttributedText> replacements;
  std::vector<QString> currents;
  replacements.reserve(patches.size());
  currents.reserve(patches.size());
  // Stays true when no patch changes a character, also when there are no patches at all. The
  // caller then gets no texts, and can tell that lengths and paragraphs stay the same.
  bool attributeOnly = true;
  bool rebuildsMedia = false;
  for (const PlannedPatch& patch : patches) {
    replacements.push_back(BlockTypography::render(to, context, patch.blocks));
    currents.push_back(text.text(patch.range));
    if (currents.back() != replacements.back().string()) attributeOnly = false;
    rebuildsMedia = rebuildsMedia || patch.rebuildsMedia;
  }
  if (beforeEditing) {
    std::vector<TextRange> patchRanges;
    for (const PlannedPatch& patch : patches) patchRanges.push_back(patch.range);
    std::optional<std::vector<QString>> texts;
    if (!attributeOnly) {
      texts.emplace();
      for (const AttributedText& replacement : replacements) texts->push_back(replacement.string());
    }
    if (!beforeEditing(patchRanges, texts, rebuildsMedia)) return false;
  }

  // From the last patch back, so the earlier ranges stay valid; one group
  // around them all lets a document lay itself out once.
  EditingGroup all(text);
  const EditorAttributes trailing = BlockTypography::trailingAttributes(to);
  for (std::size_t i = patches.size(); i-- > 0;) {
    const PlannedPatch& patch = patches[i];
    const AttributedText& replacement = replacements[i];
    const QString& current = currents[i];
    // Done before the replacement, while the patch's range still covers the old code's characters.
    if (patch.removesCode) text.removeTemporaryColors(patch.range);
    EditingGroup group(text);
    if (current != replacement.string()) {
      // Every cell of a table whose columns changed takes a new place; the
      // text the two share at their ends would keep cells in the old grid.
      const auto [prefix, suffix] =
          patch.regrids ? std::pair<qsizetype, qsizetype>{0, 0} : commonEnds(current, replacement.string());
      // Only the middle between the common ends is exchanged. Prefix and suffix are lengths that
      // hold in both texts, so the same two numbers cut the old range and the new rendering.
      const TextRange replaced{patch.range.location + prefix, current.size() - prefix - suffix};
      const AttributedText part = replacement.mid({prefix, replacement.length() - prefix - suffix});
      // The last patch writes the last line's attributes with its text.
      if (i + 1 == patches.size())
        text.replaceEndingWith(replaced, part, trailing);
      else
        text.replace(replaced, part);
    }
    // Covers the whole patch and not just the replaced middle, since the characters kept at its
    // ends may still carry old attributes.
    setDifferingRuns(text, patch.range.location, replacement);
  }
  // An empty last line has only these.
  if (!patches.empty()) {
    // Catches the case where the last patch replaced no characters and so never wrote the trailing
    // attributes. The comparison avoids an edit that would change nothing.
    if (!(text.trailingAttributes() == trailing)) text.setTrailingAttributes(trailing);
  }
  return true;
}

} // namespace velmora
