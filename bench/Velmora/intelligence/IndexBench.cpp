// The embedding index on the generated library: the corpus rebuilt after a
// one-character edit (as the index thread does it), `pending` over a store
// holding a row for every passage, scheduling preparation on the GUI thread,
// and saving one batch of twelve 3072-value vectors.
#include "Velmora/intelligence/EmbeddingDatabase.h"
#include "Velmora/intelligence/IndexCorpus.h"
#include "Velmora/intelligence/Intelligence.h"
#include "Velmora/intelligence/SemanticIndex.h"
#include "bench/support/BenchLibrary.h"
#include "bench/support/BenchMain.h"
#include "core/foundation/Pending.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace velmora;

namespace {

const QString benchModel = QStringLiteral("text-embedding-3-large");

// Alternates between the library and the library after one typed
// character: every rebuild follows a one-character edit.
void BM_CorpusRebuildAfterOneCharacter(benchmark::State& state) {
  IndexCorpus corpus;
  std::int64_t revision = 0;
  corpus.prepare(benchLibrary(), ++revision, benchModel, {});
  const Collection* libraries[] = {&benchLibraryAfterTyping(), &benchLibrary()};
  int rebuilt = 0;
  for (auto _ : state) {
    const Collection& library = *libraries[revision % 2 == 1 ? 0 : 1];
    corpus.prepare(library, ++revision, benchModel, {});
    rebuilt = corpus.rebuiltThoughts();
  }
  state.counters["thoughtsRebuilt"] = rebuilt;
  state.counters["passages"] = double(corpus.wantedPassages().size());
}
BENCHMARK(BM_CorpusRebuildAfterOneCharacter)->Unit(benchmark::kMillisecond);

// A store holding a row for every passage of the library, so `pending`
// reads them all, finds nothing to delete and nothing missing.
void BM_PendingOverEveryRow(benchmark::State& state) {
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("semantic-index.sqlite"));
  const QString legacy = folder.filePath(QStringLiteral("semantic-index.json"));
  {
    IndexCorpus corpus;
    corpus.prepare(benchLibrary(), 1, benchModel, {});
    const std::vector<IndexPassage> passages = corpus.wantedPassages();
    EmbeddingDatabase database(file, legacy);
    // One value per vector keeps the file small; pending reads no vectors.
    const std::vector<EmbeddingVector> vectors(passages.size(), EmbeddingVector{1.0});
    if (!database.save(passages, vectors)) state.SkipWithError("the store could not be filled");
    state.counters["rows"] = double(passages.size());
  }
  SemanticIndex index(file, legacy);
  // The first call builds the corpus; the timed ones reuse it.
  index.pending(benchLibrary(), 1, benchModel).waitForFinished();
  for (auto _ : state) {
    auto pending = index.pending(benchLibrary(), 1, benchModel);
    pending.waitForFinished();
    if (!pending.result() || !pending.result()->empty()) state.SkipWithError("passages were missing");
  }
}
BENCHMARK(BM_PendingOverEveryRow)->Unit(benchmark::kMillisecond);

class NoTransport final : public ModelTransport {
public:
  Pending<TransportResult> send(const ModelHttpRequest&, const CancelToken&) override {
    return Pending<TransportResult>();
  }
};

class NoCredentials final : public ModelCredentialStore {
public:
  Pending<CredentialLoad> load() override { return Pending<CredentialLoad>(); }
  Pending<ModelResult<void>> save(const QString&) override { return Pending<ModelResult<void>>(); }
  Pending<ModelResult<void>> remove() override { return Pending<ModelResult<void>>(); }
};

class BenchHost final : public IntelligenceHost {
public:
  explicit BenchHost(QString folder) : folder_(std::move(folder)) {}
  Collection library() const override { return benchLibrary(); }
  int liveThoughtCount() const override { return 0; }
  QString libraryFolder() const override { return folder_; }

private:
  QString folder_;
};

// What the store pays after every change: a revision, and the waiting
// preparation replaced by a new one.
void BM_SchedulePreparation(benchmark::State& state) {
  QTemporaryDir folder;
  NoTransport transport;
  NoCredentials credentials;
  ManualDelayedCalls delays;
  Intelligence intelligence(IntelligenceEnvironment{std::make_unique<BenchHost>(folder.path()), transport,
                                                    ModelEndpoint::openAI(), credentials, delays, IntelligenceTiming{}},
                            [] { return std::optional<QString>(QStringLiteral("sk-bench")); });
  while (!intelligence.configured()) QCoreApplication::processEvents();
  for (auto _ : state) intelligence.schedulePreparation(true);
  if (delays.pending() != 1) state.SkipWithError("more than one preparation waits");
}
BENCHMARK(BM_SchedulePreparation)->Unit(benchmark::kMicrosecond);

void BM_SaveTwelveVectorsOf3072(benchmark::State& state) {
  QTemporaryDir folder;
  EmbeddingDatabase database(folder.filePath(QStringLiteral("semantic-index.sqlite")),
                             folder.filePath(QStringLiteral("semantic-index.json")));
  std::vector<IndexPassage> passages;
  for (int i = 0; i < Intelligence::batchSize; ++i)
    passages.push_back({QStringLiteral("t:%1:0").arg(i), QStringLiteral("text"), QString(64, QLatin1Char('a')), {}});
  std::vector<EmbeddingVector> vectors(passages.size(), EmbeddingVector(3072, 0.125));
  for (auto _ : state)
    if (!database.save(passages, vectors)) state.SkipWithError("the batch was not saved");
}
BENCHMARK(BM_SaveTwelveVectorsOf3072)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QCoreApplication>(argc, argv);
}
