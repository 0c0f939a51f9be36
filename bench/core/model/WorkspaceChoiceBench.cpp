// The two workspace questions exploring and saving ask of the library, on
// the generated 10k-thought / 100k-block library: which workspace to reuse
// for a piece of writing (budget 1 ms) and a free title among 1,000
// workspaces (budget 1 ms).
#include "bench/support/BenchLibrary.h"
#include "core/model/Explorations.h"
#include "core/model/WorkspaceTitles.h"

#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

// A kept card of a generated workspace: the writing exploring reuses it for.
ContentRef exploredWriting(const Collection& library) {
  for (const auto& [id, workspace] : library.workspaces)
    for (const Card& card : workspace.cards)
      if (card.kept) return card.ref;
  return library.workspaces.begin()->second.cards.front().ref;
}

void BM_WorkspaceForExploring(benchmark::State& state) {
  const Collection& library = benchLibrary();
  const ContentRef ref = exploredWriting(library);
  for (auto _ : state) benchmark::DoNotOptimize(workspaceForExploring(library, ref, std::nullopt));
  state.counters["workspaces"] = double(library.workspaces.size());
}
BENCHMARK(BM_WorkspaceForExploring)->Unit(benchmark::kMicrosecond);

// 1,000 workspaces outside the Trash, ten of them already numbered after the
// wanted title, a fifth of the titles accented (the slow path of the key).
Collection withThousandWorkspaces() {
  Collection library = benchLibrary();
  for (int i = 0; i < 1000; ++i) {
    Workspace workspace;
    workspace.id = QStringLiteral("BENCH-%1").arg(i);
    if (i < 10)
      workspace.title = i == 0 ? QStringLiteral("Trip plans") : QStringLiteral("Trip plans (%1)").arg(i + 1);
    else if (i % 5 == 0)
      workspace.title = QStringLiteral("Été  n°%1").arg(i);
    else
      workspace.title = QStringLiteral("Workspace %1").arg(i);
    library.workspaces.set(workspace.id, workspace);
  }
  return library;
}

void BM_AvailableWorkspaceTitle(benchmark::State& state) {
  const Collection library = withThousandWorkspaces();
  for (auto _ : state) benchmark::DoNotOptimize(availableWorkspaceTitle(library, QStringLiteral("  trip PLANS ")));
  state.counters["workspaces"] = double(library.workspaces.size());
}
BENCHMARK(BM_AvailableWorkspaceTitle)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
