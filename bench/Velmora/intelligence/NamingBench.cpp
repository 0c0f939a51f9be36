// A naming pass with nothing to send on the generated library: every thought
// and workspace already has a record of its writing as it is. Measured: the
// worker's search for the next candidate through the whole library (thought
// texts rendered), and a whole pass as the intelligence object runs it,
// start to end, worker included.

#include "Velmora/intelligence/Intelligence.h"
#include "Velmora/intelligence/NamingCandidates.h"
#include "Velmora/intelligence/NamingRecords.h"
#include "Velmora/intelligence/NamingRules.h"
#include "bench/support/BenchLibrary.h"
#include "bench/support/BenchMain.h"

#include "core/model/ReadableText.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

using namespace velmora;

namespace {

// Records of the whole library as it stands.
NamingRecords settledRecords(const Collection& library) {
  NamingRecords records;
  for (const auto& [id, thought] : library.thoughts)
    records.insert(QStringLiteral("t:") + id,
                   NamingRecord{text(library, ContentRef::thought(id)), thought.title, namingPolicyVersion});
  for (const auto& [id, workspace] : library.workspaces)
    records.insert(QStringLiteral("w:") + id,
                   NamingRecord{naming::workspaceNamingText(library, workspace), workspace.title, {}});
  return records;
}

void BM_NamingCandidatesNothingToSend(benchmark::State& state) {
  const Collection& library = benchLibrary();
  const NamingRecords records = settledRecords(library);
  for (auto _ : state) {
    const std::vector<QString> thoughts = naming::thoughtOrder(library);
    const std::vector<QString> workspaces = naming::workspaceOrder(library);
    if (naming::nextThought(library, thoughts, 0, records) || naming::nextWorkspace(library, workspaces, 0, records))
      state.SkipWithError("something was left to send");
  }
}
BENCHMARK(BM_NamingCandidatesNothingToSend)->Unit(benchmark::kMillisecond);

// The same search as a later pass runs it: the worker kept each thought's
// writing from the pass before, and one block was edited since.
void BM_NamingCandidatesNothingToSendAgain(benchmark::State& state) {
  Collection library = benchLibrary();
  NamingRecords records = settledRecords(library);
  naming::NamingTextCache texts;
  texts.update(library);
  naming::nextThought(library, naming::thoughtOrder(library), 0, records, &texts);
  // One block of the first thought edited, and its record brought level, so
  // nothing is left to send but that thought's writing must be read again.
  const Thought& first = *library.thoughts.find(naming::thoughtOrder(library).front());
  for (auto _ : state) {
    state.PauseTiming();
    Block block = *library.blocks.find(first.blocks.front());
    block.text += QLatin1Char('.');
    library.blocks.set(block.id, block);
    records.insert(QStringLiteral("t:") + first.id,
                   NamingRecord{text(library, ContentRef::thought(first.id)), first.title, namingPolicyVersion});
    state.ResumeTiming();
    texts.update(library);
    const std::vector<QString> thoughts = naming::thoughtOrder(library);
    const std::vector<QString> workspaces = naming::workspaceOrder(library);
    if (naming::nextThought(library, thoughts, 0, records, &texts) ||
        naming::nextWorkspace(library, workspaces, 0, records))
      state.SkipWithError("something was left to send");
  }
}
BENCHMARK(BM_NamingCandidatesNothingToSendAgain)->Unit(benchmark::kMillisecond);

class NoTransport final : public ModelTransport {
public:
  Pending<TransportResult> send(const ModelHttpRequest&, const CancelToken&) override { return {}; }
};

class NoCredentials final : public ModelCredentialStore {
public:
  Pending<CredentialLoad> load() override { return {}; }
  Pending<ModelResult<void>> save(const QString&) override { return {}; }
  Pending<ModelResult<void>> remove() override { return {}; }
};

class BenchNamingHost final : public IntelligenceHost {
public:
  explicit BenchNamingHost(QString folder) : folder_(std::move(folder)) {}
  Collection library() const override { return benchLibrary(); }
  int liveThoughtCount() const override { return 0; }
  QString libraryFolder() const override { return folder_; }

private:
  QString folder_;
};

void BM_NamingPassNothingToSend(benchmark::State& state) {
  QTemporaryDir folder;
  {
    QFile file(folder.filePath(QStringLiteral("naming-context.json")));
    if (!file.open(QIODevice::WriteOnly)) state.SkipWithError("no records file");
    file.write(namingContext::encode(settledRecords(benchLibrary())));
  }
  NoTransport transport;
  NoCredentials credentials;
  ManualDelayedCalls delays;
  Intelligence intelligence(IntelligenceEnvironment{std::make_unique<BenchNamingHost>(folder.path()), transport,
                                                    ModelEndpoint::openAI(), credentials, delays, IntelligenceTiming{}},
                            [] { return std::optional<QString>(QStringLiteral("sk-bench")); });
  while (!intelligence.configured()) QCoreApplication::processEvents();
  auto pass = [&] {
    const int before = intelligence.namingPasses();
    intelligence.scheduleNaming(std::chrono::nanoseconds(0));
    delays.advance(std::chrono::milliseconds(0));
    while (intelligence.namingPasses() == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  };
  pass(); // reads the records
  for (auto _ : state) pass();
}
BENCHMARK(BM_NamingPassNothingToSend)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QCoreApplication>(argc, argv);
}
