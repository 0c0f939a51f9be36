// "Why suggested" on the generated library: checking the stored explanation
// of one suggested card against the library (what the popover does each
// time it is drawn again), and the same with the explanation input's
// fingerprint it follows. The workspace is the generated one with the most
// kept cards, with one of the library's long thoughts suggested on it and
// explained, so every test of the check runs.
#include "Velmora/intelligence/SuggestionEvidencePolicy.h"
#include "Velmora/intelligence/SuggestionExplanation.h"
#include "bench/support/BenchLibrary.h"

#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

int keptCards(const Workspace& workspace) {
  int kept = 0;
  for (const Card& card : workspace.cards) kept += card.kept ? 1 : 0;
  return kept;
}

struct ExplainedCard {
  Workspace workspace;
  std::size_t index = 0;
};

ExplainedCard explainedCard(const Collection& library) {
  ExplainedCard explained;
  for (const auto& [id, workspace] : library.workspaces)
    if (!workspace.trashed && keptCards(workspace) > keptCards(explained.workspace)) explained.workspace = workspace;
  const ContentRef suggested = ContentRef::thought(benchLongThought().id);
  std::erase_if(explained.workspace.cards, [&](const Card& card) { return card.ref == suggested; });
  const SuggestionExplanationInput input(suggested, explained.workspace, library);
  const SuggestionExplanationPassage& quoted = input.passages.back();
  Card card{suggested, 0, -400, false, true, QStringLiteral("Worth a look beside the kept cards."), {}, {}};
  card.evidence =
      SuggestionEvidence{quoted.id, quoted.text.left(40), input.sourceFingerprint, input.contextFingerprint};
  explained.workspace.cards.push_back(card);
  explained.index = explained.workspace.cards.size() - 1;
  return explained;
}

void BM_EvidenceCheckOfOneCard(benchmark::State& state) {
  const Collection& library = benchLibrary();
  const ExplainedCard explained = explainedCard(library);
  const Card& card = explained.workspace.cards[explained.index];
  if (!SuggestionEvidencePolicy::current(card, explained.workspace, library)) {
    state.SkipWithError("the evidence should hold");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(SuggestionEvidencePolicy::current(card, explained.workspace, library));
  state.counters["keptCards"] = keptCards(explained.workspace);
  state.counters["suggestedBlocks"] = double(benchLongThought().blocks.size());
}
BENCHMARK(BM_EvidenceCheckOfOneCard)->Unit(benchmark::kMicrosecond);

// The popover's whole derivation: the check plus the input fingerprint.
void BM_PopoverDerivationOfOneCard(benchmark::State& state) {
  const Collection& library = benchLibrary();
  const ExplainedCard explained = explainedCard(library);
  const Card& card = explained.workspace.cards[explained.index];
  for (auto _ : state) {
    benchmark::DoNotOptimize(SuggestionEvidencePolicy::current(card, explained.workspace, library));
    benchmark::DoNotOptimize(SuggestionExplanationInput(card.ref, explained.workspace, library).fingerprint());
  }
}
BENCHMARK(BM_PopoverDerivationOfOneCard)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
