// The open thought's structure on the generated 100k-block library (a small
// one in a smoke run), as the navigation controls and the outline ask for it
// on every store publication:
// - the references to the most referenced thought after a typed character
//   elsewhere (the cache's key changed, the connection index followed), a
//   new cache's first answer (the window's first show: the index starts from
//   the library's own), and the whole-library walk for reference;
// - the long thought's outline and the caret's heading after a typed
//   character in it.
#include "bench/support/BenchLibrary.h"
#include "bench/support/BenchMain.h"

#include "Velmora/library/ThoughtStructure.h"

#include "core/model/Availability.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHash>

using namespace velmora;

namespace {

// The thought most connections end at.
ContentRef mostReferenced(const Collection& library) {
  QHash<QString, int> counts;
  library.connections.forEach([&](const QString&, const Connection& connection) {
    for (const ContentRef& end : {connection.a, connection.b})
      if (end.isThought() && connection.referenceBlocks) ++counts[end.rawID];
  });
  QString best;
  int most = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > most || (it.value() == most && it.key() < best)) {
      best = it.key();
      most = it.value();
    }
  return ContentRef::thought(best);
}

// Two library values one typed character apart, alternated so each call
// sees a changed block map.
struct Typing {
  Collection before = benchLibrary();
  Collection after = benchLibraryAfterTyping();
};

void BM_ReferencesPerPublication(benchmark::State& state) {
  static const Typing typing;
  const ContentRef target = mostReferenced(typing.before);
  ThoughtStructureCache cache;
  cache.references(typing.before, target);
  std::size_t turn = 0;
  std::size_t found = 0;
  for (auto _ : state) {
    const Collection& library = (turn++ % 2) ? typing.before : typing.after;
    found = cache.references(library, target).size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["references"] = double(found);
}
BENCHMARK(BM_ReferencesPerPublication)->Unit(benchmark::kMicrosecond);

void BM_ReferencesFirstOfASession(benchmark::State& state) {
  const Collection& library = benchLibrary();
  const ContentRef target = mostReferenced(library);
  for (auto _ : state) {
    ThoughtStructureCache cache;
    benchmark::DoNotOptimize(cache.references(library, target).size());
  }
}
BENCHMARK(BM_ReferencesFirstOfASession)->Unit(benchmark::kMicrosecond);

void BM_ReferencesWholeLibraryWalk(benchmark::State& state) {
  const Collection& library = benchLibrary();
  const ContentRef target = mostReferenced(library);
  for (auto _ : state) benchmark::DoNotOptimize(thought_structure::references(library, target).size());
}
BENCHMARK(BM_ReferencesWholeLibraryWalk)->Unit(benchmark::kMicrosecond);

void BM_OutlineAndCurrentHeadingPerKeystroke(benchmark::State& state) {
  static const Typing typing;
  const ContentRef thought = ContentRef::thought(benchLongThought().id);
  const QString caret = benchLongThought().blocks[benchLongThought().blocks.size() / 2];
  ThoughtStructureCache cache;
  std::size_t turn = 0;
  for (auto _ : state) {
    const Collection& library = (turn++ % 2) ? typing.before : typing.after;
    benchmark::DoNotOptimize(cache.outline(library, thought).size());
    const std::vector<Block> blocks = content(library, thought);
    benchmark::DoNotOptimize(thought_structure::currentHeading(caret, blocks));
  }
  state.counters["headings"] = double(cache.outline(typing.before, thought).size());
}
BENCHMARK(BM_OutlineAndCurrentHeadingPerKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QCoreApplication>(argc, argv);
}
