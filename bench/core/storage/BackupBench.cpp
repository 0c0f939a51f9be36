// The daily backup's JSON file of the generated library (with a full undo
// scope): written as it is encoded, against the whole document built in
// memory first, as it was. Reported: the peak resident memory above the
// library's own during the write (VmHWM after resetting it, less VmRSS
// before) and the file's size.
// Budget: peak < 100 MB above the library's own at 1M blocks (streamed).
#include "bench/support/BenchLibrary.h"
#include "core/foundation/JsonCoding.h"
#include "core/storage/LibraryDisk.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdlib>

using namespace velmora;

namespace {

const Archive& backupArchive() {
  static const Archive archive = [] {
    Archive made;
    made.collection = generateLibrary(benchLibraryShape());
    const Thought& first = *made.collection.thoughts.find(generatedThoughtID(0));
    History history;
    for (std::size_t i = 0; i < History::kUndoCapacity; ++i) {
      const Block& block = *made.collection.blocks.find(first.blocks[i % first.blocks.size()]);
      Block typed = block;
      typed.text.append(u'x');
      HistoryEntry entry;
      entry.label = QStringLiteral("Edit text");
      entry.time = Timestamp{700000000.0 + double(i)};
      entry.blocks.push_back({typed.id, block, typed});
      history.undo.push_back(std::move(entry));
    }
    made.history.set(QStringLiteral("t:") + first.id, history);
    return made;
  }();
  return archive;
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
double statusMB(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  const QByteArray prefix = QByteArray(field) + ':';
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').first().toDouble() / 1024.0;
  return 0;
}

// Starts the peak over from the current resident size; false where the
// kernel does not offer it.
bool resetPeak() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

template <class Write>
void measureBackup(benchmark::State& state, Write write) {
  const Archive& archive = backupArchive();
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("Velmora-2025-01-02.json"));
  double peakAbove = 0;
  for (auto _ : state) {
    state.PauseTiming();
    malloc_trim(0);
    const double before = statusMB("VmRSS");
    const bool reset = resetPeak();
    state.ResumeTiming();
    if (!write(archive, file)) {
      state.SkipWithError("the backup failed");
      return;
    }
    state.PauseTiming();
    if (reset) peakAbove = std::max(peakAbove, statusMB("VmHWM") - before);
    state.ResumeTiming();
  }
  state.counters["peak_above_MB"] = peakAbove;
  state.counters["file_MB"] = double(QFileInfo(file).size()) / (1024.0 * 1024.0);
  state.counters["library_rss_MB"] = statusMB("VmRSS");
}

void BM_BackupStreamed(benchmark::State& state) {
  measureBackup(state, [](const Archive& archive, const QString& file) {
    return LibraryDisk::writeJSON(archive, file).has_value();
  });
}
BENCHMARK(BM_BackupStreamed)->Unit(benchmark::kMillisecond)->Iterations(2);

// For comparison: the whole document encoded, then written.
void BM_BackupAsOneDocument(benchmark::State& state) {
  measureBackup(state, [](const Archive& archive, const QString& file) {
    const auto json = encodeJson(archive);
    if (!json) return false;
    QSaveFile output(file);
    return output.open(QIODevice::WriteOnly) && output.write(*json) == json->size() && output.commit();
  });
}
BENCHMARK(BM_BackupAsOneDocument)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
