// Search by meaning on the generated library's corpus with a random index:
// every passage gets a random unit vector, one in 500 of them leaning toward
// the query by its own amount, so the matches spread over the scores. Timed: scoring and ranking with the quantised
// copy, the query embedding excluded, rescoring reading exact vectors from memory. Before timing, the result is checked
// against the double scan of every vector. Also: loading the quantised copy from the index file.

#include "Velmora/intelligence/EmbeddingDatabase.h"
#include "Velmora/intelligence/IndexCorpus.h"
#include "Velmora/intelligence/MeaningRanking.h"
#include "Velmora/intelligence/SearchCopy.h"
#include "bench/support/BenchLibrary.h"
#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHash>
#include <QTemporaryDir>

#include <cmath>
#include <random>

using namespace velmora;

namespace {

const QString benchModel = QStringLiteral("text-embedding-3-large");

// The same vector for the same seed, unit length: random, leaning `toward`
// (in units of the noise's length) to one shared direction.
std::vector<double> randomVector(std::uint64_t seed, std::size_t dimension, double toward) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<double> vector(dimension);
  double norm = 0;
  for (std::size_t i = 0; i < dimension; ++i) {
    vector[i] = noise(random) + (i == 0 ? toward * std::sqrt(double(dimension)) : 0.0);
    norm += vector[i] * vector[i];
  }
  for (double& value : vector) value /= std::sqrt(norm);
  return vector;
}

// Most passages are unrelated to the query; one in 500 leans toward it by a
// different amount, so matches spread over the whole range of scores.
double leaningOf(std::uint64_t seed) {
  return seed % 500 == 0 ? double(seed % 7919) / 7919.0 * 1.5 : 0.0;
}

struct RandomIndex {
  IndexCorpus corpus;
  meaning::CorpusLayout layout;
  SearchCopy copy;
  std::vector<std::int32_t> slots;
  std::vector<double> query;
  QHash<QString, std::uint64_t> seedOf;
  std::size_t dimension = 0;
  // Exact vectors already read, as the index file would give them.
  mutable QHash<QString, std::vector<double>> rows;
  mutable std::size_t reads = 0;

  explicit RandomIndex(std::size_t values) : dimension(values) {
    corpus.prepare(benchLibrary(), 1, benchModel, {});
    layout = meaning::layoutOf(corpus);
    std::uint64_t seed = 1;
    for (const IndexPassage* passage : layout.passages) {
      seedOf.insert(passage->id, ++seed);
      copy.put(passage->id, passage->fingerprint, randomVector(seed, dimension, leaningOf(seed)));
    }
    slots = meaning::slotsOf(layout, copy);
    query = randomVector(0, dimension, 2.0);
  }

  meaning::ExactScore exact() const {
    return [this](const IndexPassage& passage) -> std::optional<double> {
      ++reads;
      auto row = rows.find(passage.id);
      if (row == rows.end())
        row = rows.insert(passage.id,
                          randomVector(seedOf.value(passage.id), dimension, leaningOf(seedOf.value(passage.id))));
      return meaning::exactDot(row->data(), query);
    };
  }
};

void BM_SearchScoring(benchmark::State& state) {
  RandomIndex index(std::size_t(state.range(0)));
  const meaning::ExactScore exact = index.exact();
  const meaning::PassageEstimates reference = meaning::exactScan(index.layout, exact);
  const std::vector<SearchMatch> expected =
      meaning::rankSearch(index.layout, reference, exact, benchLibrary(), QStringLiteral("notes"));
  std::size_t matches = 0;
  index.reads = 0;
  for (auto _ : state) {
    const meaning::PassageEstimates estimates = meaning::estimate(index.layout, index.slots, index.copy, index.query);
    const std::vector<SearchMatch> found =
        meaning::rankSearch(index.layout, estimates, exact, benchLibrary(), QStringLiteral("notes"));
    matches = found.size();
    if (found != expected) state.SkipWithError("the quantised search differs from the double scan");
  }
  state.counters["passages"] = double(index.layout.passages.size());
  state.counters["matches"] = double(matches);
  state.counters["rescoredPerSearch"] = double(index.reads) / double(state.iterations());
  state.counters["copyMB"] = double(index.copy.memoryBytes()) / 1e6;
}
BENCHMARK(BM_SearchScoring)->Arg(256)->Arg(3072)->Unit(benchmark::kMillisecond);

void BM_MentionScoring(benchmark::State& state) {
  RandomIndex index(std::size_t(state.range(0)));
  const meaning::ExactScore exact = index.exact();
  const meaning::PassageEstimates reference = meaning::exactScan(index.layout, exact);
  const std::vector<SearchMatch> expected =
      meaning::rankMentions(index.layout, reference, exact, benchLibrary(), QStringLiteral("notes"), std::nullopt);
  for (auto _ : state) {
    const meaning::PassageEstimates estimates = meaning::estimate(index.layout, index.slots, index.copy, index.query);
    const std::vector<SearchMatch> found =
        meaning::rankMentions(index.layout, estimates, exact, benchLibrary(), QStringLiteral("notes"), std::nullopt);
    if (found != expected) state.SkipWithError("the quantised mention search differs from the double scan");
  }
  state.counters["passages"] = double(index.layout.passages.size());
}
BENCHMARK(BM_MentionScoring)->Arg(256)->Unit(benchmark::kMillisecond);

// One sequential read of every row into the quantised copy, as the index
// thread does before its first search.
void BM_LoadSearchCopy256(benchmark::State& state) {
  QTemporaryDir folder;
  EmbeddingDatabase database(folder.filePath(QStringLiteral("semantic-index.sqlite")),
                             folder.filePath(QStringLiteral("semantic-index.json")));
  IndexCorpus corpus;
  corpus.prepare(benchLibrary(), 1, benchModel, {});
  const std::vector<IndexPassage> passages = corpus.wantedPassages();
  for (std::size_t from = 0; from < passages.size(); from += 4096) {
    const std::size_t to = std::min(passages.size(), from + 4096);
    std::vector<IndexPassage> batch(passages.begin() + std::ptrdiff_t(from), passages.begin() + std::ptrdiff_t(to));
    std::vector<EmbeddingVector> vectors;
    for (std::size_t i = from; i < to; ++i) vectors.push_back(randomVector(i, 256, leaningOf(i)));
    if (!database.save(batch, vectors)) state.SkipWithError("the index file could not be filled");
  }
  std::size_t rows = 0;
  for (auto _ : state) {
    SearchCopy copy;
    const qsizetype count = database.rowCount();
    copy.reserve(std::size_t(count), std::size_t(count) * 256);
    database.forEachRow([&](const QString& id, const QString& fingerprint, std::span<const double> vector) {
      copy.put(id, fingerprint, vector);
    });
    rows = copy.rowCount();
  }
  state.counters["rows"] = double(rows);
}
BENCHMARK(BM_LoadSearchCopy256)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QCoreApplication>(argc, argv);
}
