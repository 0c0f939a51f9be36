// Workspace discovery on the generated library: the fingerprint of every
// thought's writing that decides whether the model is asked again (built on
// the worker before each evaluation), and the suggestion reconciliation the
// store runs after nearly every change, on a workspace of 500 cards of which
// half are suggestions (none dropped: the usual case).
#include "Velmora/canvas/CanvasSuggestionPolicy.h"
#include "Velmora/intelligence/WorkspaceDiscoveryInput.h"
#include "bench/support/BenchLibrary.h"
#include "bench/support/BenchMain.h"

#include "core/model/Availability.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace velmora;

namespace {

constexpr int kCards = 500;

// Kept thoughts, then suggestions: every other one a thought, the rest the
// first block of a thought that is not on the canvas.
Collection libraryWithBusyWorkspace() {
  Collection library = benchLibrary();
  Workspace workspace;
  workspace.id = QStringLiteral("bench-discovery");
  workspace.title = QStringLiteral("Moving house");
  workspace.manualTitle = true;
  int index = 0;
  for (const auto& [id, thought] : library.thoughts) {
    if (index == kCards) break;
    if (thought.trashed || thought.blocks.empty()) continue;
    Card card;
    card.kept = index < kCards / 2;
    card.suggested = !card.kept;
    card.ref = card.kept || index % 2 == 0 ? ContentRef::thought(id) : ContentRef::block(thought.blocks.front());
    if (!isAvailable(library, card.ref)) continue;
    workspace.cards.push_back(card);
    ++index;
  }
  library.workspaces.set(workspace.id, workspace);
  // As the store holds it: reconciled once when opened.
  CanvasSuggestionPolicy::reconcile(library);
  return library;
}

void BM_DiscoveryInputFingerprint(benchmark::State& state) {
  const Collection& library = benchLibrary();
  const QString context(64, QLatin1Char('0'));
  for (auto _ : state) benchmark::DoNotOptimize(WorkspaceDiscoveryDigest::fingerprint(context, library));
  state.counters["thoughts"] = double(library.thoughts.size());
}
BENCHMARK(BM_DiscoveryInputFingerprint)->Unit(benchmark::kMillisecond);

void BM_ReconcileWorkspaceOf500Cards(benchmark::State& state) {
  const Collection library = libraryWithBusyWorkspace();
  bool dropped = false;
  for (auto _ : state) {
    Collection copy = library;
    dropped = CanvasSuggestionPolicy::reconcile(copy);
    benchmark::DoNotOptimize(copy);
  }
  state.counters["dropped"] = dropped ? 1 : 0;
}
BENCHMARK(BM_ReconcileWorkspaceOf500Cards)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QCoreApplication>(argc, argv);
}
