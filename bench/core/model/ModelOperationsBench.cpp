// The model operations the editor and every screen run on the generated
// 10k-thought / 100k-block library: a typed character through the quick path,
// Return through a content replacement, availability of every block and the
// name of every thought.
#include "bench/support/BenchLibrary.h"
#include "core/foundation/JsonCoding.h"
#include "core/history/EntryComputation.h"
#include "core/history/WritingEdit.h"
#include "core/model/Availability.h"
#include "core/model/ContentReplacement.h"
#include "core/model/ReadableText.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>

using namespace velmora;

namespace {

constexpr Timestamp kNow{700000000.0};

const Collection& library() {
  return benchLibrary();
}

const Thought& longThought() {
  return benchLongThought();
}

// What the editor hands back for the long thought: its blocks in order.
std::vector<Block> editorBlocks() {
  return content(library(), ContentRef::thought(longThought().id));
}

// The middle block of the long thought that holds some text to split.
std::size_t middleTextBlock(const std::vector<Block>& blocks) {
  for (std::size_t i = blocks.size() / 2; i < blocks.size(); ++i)
    if (blocks[i].kind == BlockKind::paragraph && blocks[i].text.size() > 8) return i;
  return blocks.size() / 2;
}

// Return in the middle of a block's text: the block keeps the first half, a
// new paragraph takes the rest; marks go with their half (one across the split
// is cut in two).
std::vector<Block> pressReturn(std::vector<Block> blocks, std::size_t at) {
  Block& first = blocks[at];
  const std::int64_t split = first.text.size() / 2;
  Block second = newEmptyParagraph();
  second.text = first.text.mid(split);
  first.text.truncate(split);
  std::vector<TextMark> kept;
  for (const TextMark& mark : first.marks) {
    const std::int64_t end = mark.start + mark.length;
    if (mark.start < split) {
      TextMark head = mark;
      head.length = std::min(end, split) - mark.start;
      kept.push_back(head);
    }
    if (end > split) {
      TextMark tail = mark;
      tail.start = std::max<std::int64_t>(mark.start - split, 0);
      tail.length = end - split - tail.start;
      second.marks.push_back(tail);
    }
  }
  first.marks = std::move(kept);
  blocks.insert(blocks.begin() + std::ptrdiff_t(at) + 1, std::move(second));
  return blocks;
}

void BM_TypeCharacterQuickPath(benchmark::State& state) {
  const Collection& base = library();
  const ContentRef ref = ContentRef::thought(longThought().id);
  const std::vector<Block> original = editorBlocks();
  const std::size_t at = middleTextBlock(original);
  std::int64_t changed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Collection edited = base;
    std::vector<Block> blocks = original;
    blocks[at].text.append(u'x');
    state.ResumeTiming();

    std::optional<HistoryEntry> entry =
        updateExistingWriting(edited, ref, std::move(blocks), QStringLiteral("Typing"), QStringLiteral("typing"), kNow);
    if (!entry) {
      state.SkipWithError("the quick path refused a typed character");
      break;
    }
    changed += std::int64_t(entry->blocks.size());
    benchmark::DoNotOptimize(entry);

    state.PauseTiming();
    entry.reset();
    edited = Collection();
    blocks = std::vector<Block>(); // the editor's list, kept by the editor
    state.ResumeTiming();
  }
  state.counters["changedBlocks"] = benchmark::Counter(double(changed), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TypeCharacterQuickPath)->Unit(benchmark::kMicrosecond);

// A library of the benchmark's size whose first thought holds `blocks`
// blocks (one per size, made once).
const Collection& libraryWithLongThought(int blocks) {
  static std::map<int, Collection> made;
  auto found = made.find(blocks);
  if (found == made.end()) {
    LibraryShape shape = benchLibraryShape();
    shape.firstThoughtBlocks = std::min(blocks, shape.blocks / 2);
    found = made.emplace(blocks, generateLibrary(shape)).first;
  }
  return found->second;
}

// A typed character in a thought of state.range(0) blocks, with the editor's
// word on which block it touched (state.range(1) 1) or without (0), or told
// and reading the editor's own list, copying only the touched block (2), as
// the editor calls it.
// The keystroke before it left the quick path's check in the library, as
// in the editor, where keystrokes follow one another.
void BM_TypeCharacterByThoughtLength(benchmark::State& state) {
  Collection base = libraryWithLongThought(int(state.range(0)));
  const ContentRef ref = ContentRef::thought(generatedThoughtID(0));
  const std::vector<Block> original = content(base, ref);
  if (!updateExistingWriting(base, ref, original, QStringLiteral("Typing"), std::nullopt, kNow)) {
    state.SkipWithError("the quick path refused the thought");
    return;
  }
  const std::size_t at = middleTextBlock(original);
  const bool told = state.range(1) != 0;
  const bool kept = state.range(1) == 2;
  const std::optional<std::vector<std::size_t>> touched =
      told ? std::optional(std::vector<std::size_t>{at}) : std::nullopt;
  for (auto _ : state) {
    state.PauseTiming();
    Collection edited = base;
    std::vector<Block> blocks = original;
    blocks[at].text.append(u'x');
    state.ResumeTiming();

    std::optional<HistoryEntry> entry =
        kept ? updateExistingWriting(edited, ref, std::span<const Block>(blocks), *touched, QStringLiteral("Typing"),
                                     QStringLiteral("typing"), kNow)
             : updateExistingWriting(edited, ref, std::move(blocks), QStringLiteral("Typing"), QStringLiteral("typing"),
                                     kNow, touched);
    if (!entry || entry->blocks.size() != 1) {
      state.SkipWithError("the quick path refused a typed character");
      break;
    }
    benchmark::DoNotOptimize(entry);

    state.PauseTiming();
    entry.reset();
    edited = Collection();
    blocks = std::vector<Block>(); // the editor's list, kept by the editor
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TypeCharacterByThoughtLength)
    ->ArgsProduct({{200, 1000, 2000, 5000}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

void BM_ReturnThroughReplaceContent(benchmark::State& state) {
  const Collection& base = library();
  const ContentRef ref = ContentRef::thought(longThought().id);
  const std::vector<Block> original = editorBlocks();
  const std::size_t at = middleTextBlock(original);
  std::int64_t changes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Collection edited = base;
    std::vector<Block> blocks = pressReturn(original, at);
    state.ResumeTiming();

    if (!replaceContent(edited, ref, std::move(blocks), kNow)) {
      state.SkipWithError("replaceContent refused the split");
      break;
    }
    HistoryEntry entry = historyEntryBetween(base, edited, QStringLiteral("Typing"), std::nullopt, kNow);
    changes += std::int64_t(entry.blocks.size() + entry.thoughts.size() + entry.blockLocations->size());
    benchmark::DoNotOptimize(entry);

    state.PauseTiming();
    entry = HistoryEntry();
    edited = Collection();
    state.ResumeTiming();
  }
  state.counters["changes"] = benchmark::Counter(double(changes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReturnThroughReplaceContent)->Unit(benchmark::kMicrosecond);

// Every block the thoughts list, in thought order: what a screen full of block
// cards, or a pass over search results, asks about.
std::vector<ContentRef> listedBlockRefs() {
  const Collection& base = library();
  std::vector<ContentRef> refs;
  refs.reserve(std::size_t(base.blocks.size()));
  for (int i = 0; i < int(base.thoughts.size()); ++i)
    if (const Thought* thought = base.thoughts.find(generatedThoughtID(i)))
      for (const QString& id : thought->blocks) refs.push_back(ContentRef::block(id));
  return refs;
}

void BM_IsAvailableAllBlocks(benchmark::State& state) {
  const Collection& base = library();
  const std::vector<ContentRef> refs = listedBlockRefs();
  std::int64_t available = 0;
  for (auto _ : state) {
    available = 0;
    for (const ContentRef& ref : refs) available += isAvailable(base, ref) ? 1 : 0;
    benchmark::DoNotOptimize(available);
  }
  state.counters["refs"] = double(refs.size());
  state.counters["available"] = double(available);
}
BENCHMARK(BM_IsAvailableAllBlocks)->Unit(benchmark::kMillisecond);

void BM_DisplayNameAllThoughts(benchmark::State& state) {
  const Collection& base = library();
  std::vector<ContentRef> refs;
  for (int i = 0; i < int(base.thoughts.size()); ++i) refs.push_back(ContentRef::thought(generatedThoughtID(i)));
  std::int64_t characters = 0;
  for (auto _ : state) {
    characters = 0;
    for (const ContentRef& ref : refs) characters += displayName(base, ref).size();
    benchmark::DoNotOptimize(characters);
  }
  state.counters["thoughts"] = double(refs.size());
  state.counters["characters"] = double(characters);
}
BENCHMARK(BM_DisplayNameAllThoughts)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
