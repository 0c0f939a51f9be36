// The library database on the generated 10k-thought / 100k-block library
// (with a 60-step undo scope): opening it cold (read, decode, assemble)
// against a bare SELECT of the same rows, with warm heaps and each in a new
// process, the save after a one-block edit,
// the save after a Return once a long thought's scope is full, and a full
// rewrite with its read-back verification.
#include "bench/support/BenchLibrary.h"
#include "core/foundation/JsonCoding.h"
#include "core/storage/FreeHeap.h"
#include "core/storage/LibraryDatabase.h"
#include "core/storage/LibraryMigration.h"
#include "core/storage/TaskQueue.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace velmora;

namespace {

using Clock = std::chrono::steady_clock;

const QString kScope = QStringLiteral("t:bench");

// One typing step on a block, as the undo history records it.
HistoryEntry typingStep(const Block& before, const Block& after, double time) {
  HistoryEntry entry;
  entry.label = QStringLiteral("Edit text");
  entry.time = Timestamp{time};
  entry.blocks.push_back({after.id, before, after});
  return entry;
}

struct Fixture {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("collection.sqlite"));
  TaskQueue decoders{readWorkerCount()};
  Archive archive;
  QString editedBlock;

  Fixture() {
    archive.collection = generateLibrary(benchLibraryShape());
    const Thought& first = *archive.collection.thoughts.find(generatedThoughtID(0));
    archive.session.focused = ContentRef::thought(first.id);
    editedBlock = first.blocks[first.blocks.size() / 2];
    // A full undo scope: 60 steps over the blocks of the long thought.
    History history;
    for (std::size_t i = 0; i < History::kUndoCapacity; ++i) {
      const Block& block = *archive.collection.blocks.find(first.blocks[i % first.blocks.size()]);
      Block typed = block;
      typed.text.append(u'x');
      history.undo.push_back(typingStep(block, typed, 700000000.0 + double(i)));
    }
    archive.history.set(kScope, history);
    auto db = LibraryDatabase::open(path, true);
    if (!db || !(*db)->write(archive)) std::abort();
  }

  // The archive after typing `c` into the edited block: one block changed and
  // the scope's newest step replaced (the scope stays at 60 steps).
  Archive typed(QChar c) const {
    Archive edited = archive;
    const Block& before = *archive.collection.blocks.find(editedBlock);
    Block after = before;
    after.text.append(c);
    edited.collection.blocks.set(editedBlock, after);
    History history = *archive.history.find(kScope);
    history.undo.erase(history.undo.begin());
    history.undo.push_back(typingStep(before, after, 700001000.0));
    edited.history.set(kScope, history);
    return edited;
  }
};

Fixture& fixture() {
  static Fixture value;
  return value;
}

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Every row stepped and its value touched, nothing decoded: the floor of a read.
double bareSelectMilliseconds(const QString& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  const auto start = Clock::now();
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "SELECT section,id,value FROM archive_records ORDER BY section,id", -1, &statement, nullptr);
  std::int64_t bytes = 0;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    sqlite3_column_blob(statement, 2);
    bytes += sqlite3_column_bytes(statement, 2);
  }
  sqlite3_finalize(statement);
  const double elapsed = millisecondsSince(start);
  sqlite3_close(db);
  benchmark::DoNotOptimize(bytes);
  return elapsed;
}

// One one-row transaction with the library's settings (full sync, rollback
// journal): what the disk alone charges for every save.
double bareCommitMilliseconds(const QString& folder) {
  const QString path = folder + QStringLiteral("/bare.sqlite");
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS t (k TEXT PRIMARY KEY, v BLOB) WITHOUT ROWID", nullptr, nullptr,
               nullptr);
  constexpr int kRuns = 20;
  const auto start = Clock::now();
  for (int i = 0; i < kRuns; ++i)
    sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT OR REPLACE INTO t VALUES ('k', randomblob(500)); COMMIT", nullptr,
                 nullptr, nullptr);
  const double elapsed = millisecondsSince(start) / kRuns;
  sqlite3_close(db);
  return elapsed;
}

void BM_ColdOpen(benchmark::State& state) {
  Fixture& f = fixture();
  double openMs = 0, selectMs = 0;
  std::int64_t runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    selectMs += bareSelectMilliseconds(f.path);
    state.ResumeTiming();
    const auto start = Clock::now();
    auto db = LibraryDatabase::open(f.path, false);
    auto archive = db ? (*db)->read(f.decoders) : std::unexpected(db.error());
    openMs += millisecondsSince(start);
    if (!archive) {
      state.SkipWithError(archive.error().message.toStdString().c_str());
      break;
    }
    ++runs;
    // Dropping the archive is not part of opening it.
    state.PauseTiming();
    db->reset();
    archive = Archive();
    state.ResumeTiming();
  }
  if (runs == 0) return;
  state.counters["openMs"] = openMs / double(runs);
  state.counters["selectMs"] = selectMs / double(runs);
  state.counters["ratio"] = openMs / selectMs;
  state.counters["rows"] = double(f.archive.collection.blocks.size() + f.archive.collection.thoughts.size());
}
BENCHMARK(BM_ColdOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- process-cold: each measurement in a fresh process ----

// Set in a child of BM_ColdOpenProcessCold: "open:<file>" or "select:<file>".
constexpr const char* kColdOpenVariable = "VELMORA_COLD_OPEN";

// Bytes the allocator has handed out and not taken back, over all arenas.
double heapBytesInUse() {
  const struct mallinfo2 info = ::mallinfo2();
  return double(info.uordblks + info.hblkhd);
}

// This process's resident memory in bytes.
double residentBytes() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  double kilobytes = 0;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmRSS: %lf", &kilobytes) == 1) break;
  std::fclose(status);
  return kilobytes * 1024.0;
}

// The child's one measurement, printed in milliseconds: its heap is new, so
// every page the open touches is faulted in, as at the program's start. An
// open also prints what the opened library holds: heap bytes in use and
// resident bytes gained.
int measureColdOpenInThisProcess(const std::string& request) {
  const std::size_t colon = request.find(':');
  if (colon == std::string::npos) return 2;
  const QString path = QString::fromStdString(request.substr(colon + 1));
  if (request.compare(0, colon, "select") == 0) {
    std::printf("%.3f\n", bareSelectMilliseconds(path));
    return 0;
  }
  TaskQueue decoders{readWorkerCount()};
  const double heapBefore = heapBytesInUse(), residentBefore = residentBytes();
  const auto start = Clock::now();
  auto db = LibraryDatabase::open(path, false);
  // As the program's opening read: what the read left free is handed back
  // at its end.
  auto archive = db ? (*db)->read(decoders) : std::unexpected(db.error());
  returnFreeHeap();
  const double ms = millisecondsSince(start);
  if (!archive) return 1;
  db->reset(); // the database's own pages are not the library's
  std::printf("%.3f %.0f %.0f\n", ms, heapBytesInUse() - heapBefore, residentBytes() - residentBefore);
  benchmark::DoNotOptimize(archive);
  // The measurement is made: leave without freeing the library record by
  // record, which only adds to the run (and to a profile of the open).
  std::fflush(stdout);
  std::_Exit(0);
}

// Runs this program again to measure `mode` once; a negative number when the
// child failed. `heap` and `resident` receive an open's further figures.
double coldOpenInNewProcess(const char* mode, const QString& path, double* heap = nullptr, double* resident = nullptr) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  ::setenv(kColdOpenVariable, (std::string(mode) + ':' + path.toStdString()).c_str(), 1);
  FILE* child = ::popen(("'" + self + "'").c_str(), "r");
  ::unsetenv(kColdOpenVariable);
  if (!child) return -1;
  double ms = -1, heapBytes = 0, residentGain = 0;
  if (std::fscanf(child, "%lf", &ms) != 1) ms = -1;
  if (heap && resident && std::fscanf(child, "%lf %lf", &heapBytes, &residentGain) == 2) {
    *heap = heapBytes;
    *resident = residentGain;
  }
  return ::pclose(child) == 0 ? ms : -1;
}

// Opening the library and a bare SELECT of its rows, each in a new process
// (the file itself stays in the page cache): the start-up condition.
// Budget: openMs ≤ 4 × selectMs. heapBytesPerBlock is what the opened library
// holds on the heap per block of the library (its thoughts, locations and
// the rest counted in), residentBytesPerBlock the resident memory it added.
void BM_ColdOpenProcessCold(benchmark::State& state) {
  Fixture& f = fixture();
  double openMs = 0, selectMs = 0, heap = 0, resident = 0;
  std::int64_t runs = 0;
  for (auto _ : state) {
    const double select = coldOpenInNewProcess("select", f.path);
    const double open = coldOpenInNewProcess("open", f.path, &heap, &resident);
    if (select < 0 || open < 0) {
      state.SkipWithError("a measuring process failed");
      return;
    }
    selectMs += select;
    openMs += open;
    ++runs;
  }
  state.counters["openMs"] = openMs / double(runs);
  state.counters["selectMs"] = selectMs / double(runs);
  state.counters["ratio"] = openMs / selectMs;
  const double blocks = double(f.archive.collection.blocks.size());
  state.counters["heapBytesPerBlock"] = heap / blocks;
  state.counters["residentBytesPerBlock"] = resident / blocks;
}
BENCHMARK(BM_ColdOpenProcessCold)->Unit(benchmark::kMillisecond)->Iterations(5);

// The save after one keystroke: the block's row and the 60-step scope's row,
// committed with a full sync. bareCommitMs is a one-row commit with the same
// settings, the part of each save that only the disk decides.
void BM_SaveOneBlockEdit(benchmark::State& state) {
  Fixture& f = fixture();
  auto db = LibraryDatabase::open(f.path, false);
  if (!db || !(*db)->read(f.decoders)) {
    state.SkipWithError("the library could not be read");
    return;
  }
  const Archive edits[2] = {f.typed(u'a'), f.typed(u'b')};
  const std::int64_t before = (*db)->rowsChanged();
  std::int64_t n = 0;
  for (auto _ : state) {
    if (!(*db)->write(edits[n++ & 1])) {
      state.SkipWithError("the save failed");
      break;
    }
  }
  state.counters["rowsPerSave"] = double((*db)->rowsChanged() - before) / double(std::max<std::int64_t>(n, 1));
  state.counters["bareCommitMs"] = bareCommitMilliseconds(f.dir.path());
}
BENCHMARK(BM_SaveOneBlockEdit)->Unit(benchmark::kMillisecond);

// A Return's step in a thought as the history records it: the thought's
// list before and after, the new block, and the location of every block
// after the split.
HistoryEntry returnStep(const std::vector<QString>& before, const std::vector<QString>& after, const QString& thoughtID,
                        std::size_t at, const QString& newID, double time) {
  HistoryEntry entry;
  entry.activityOperationID = QStringLiteral("OP-%1").arg(time, 0, 'f', 0);
  entry.label = QStringLiteral("Typing");
  entry.time = Timestamp{time};
  Thought was;
  was.id = thoughtID;
  was.blocks = before;
  Thought now = was;
  now.blocks = after;
  entry.thoughts.push_back({thoughtID, was, now});
  entry.blocks.push_back({newID, std::nullopt, Block::make(newID, BlockKind::paragraph, QStringLiteral("tail"))});
  entry.blockLocations.emplace();
  entry.blockLocations->push_back({newID, std::nullopt, BlockLocation{thoughtID, std::int64_t(at)}});
  for (std::size_t i = at + 1; i < after.size(); ++i)
    entry.blockLocations->push_back(
        {after[i], BlockLocation{thoughtID, std::int64_t(i - 1)}, BlockLocation{thoughtID, std::int64_t(i)}});
  return entry;
}

// The save after a Return once the scope of a 2,000-block thought (1,000 in a
// smoke run) holds 60 Return steps: the scope's row is rewritten each save
// (the stored form keeps each scope in one row), joined from cached entry
// encodings, so only the newest entry is encoded. bytesPerSave is the JSON
// written per save, encodedEntries the entries encoded afresh per save.
void BM_SaveAfterReturnsInALongThought(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("collection.sqlite"));
  Archive base;
  base.collection = benchEditorLibrary();
  const Thought& longThought = *base.collection.thoughts.find(generatedThoughtID(0));
  std::vector<QString> list = longThought.blocks;
  History history;
  for (std::size_t k = 0; k < History::kUndoCapacity; ++k) {
    std::vector<QString> next = list;
    const std::size_t at = next.size() / 2;
    const QString id = QStringLiteral("RETURN-%1-0000-4000-8000-000000000000").arg(k, 4, 10, QChar('0'));
    next.insert(next.begin() + std::ptrdiff_t(at), id);
    history.undo.push_back(returnStep(list, next, longThought.id, at, id, 700000000.0 + double(k)));
    list = std::move(next);
  }
  base.history.set(kScope, history);
  auto db = LibraryDatabase::open(path, true);
  if (!db || !(*db)->write(base)) {
    state.SkipWithError("the library could not be written");
    return;
  }
  // Two saves to alternate: the newest step merged with one more keystroke.
  Archive saves[2] = {base, base};
  for (int i = 0; i < 2; ++i) {
    History changed = history;
    changed.undo.back().time = Timestamp{700001000.0 + i};
    saves[i].history.set(kScope, changed);
  }
  std::int64_t n = 0, bytes = 0;
  std::size_t encoded = 0;
  for (auto _ : state) {
    if (!(*db)->write(saves[n++ & 1])) {
      state.SkipWithError("the save failed");
      break;
    }
    bytes += (*db)->lastWriteBytes();
    encoded += (*db)->lastWriteEncodedEntries();
  }
  const double count = double(std::max<std::int64_t>(n, 1));
  state.counters["bytesPerSave"] = double(bytes) / count;
  state.counters["encodedEntries"] = double(encoded) / count;
  // For comparison: encoding the whole row afresh, as every save did before.
  const auto start = Clock::now();
  benchmark::DoNotOptimize(encodeJson(*saves[0].history.find(kScope)));
  state.counters["freshRowEncodeMs"] = millisecondsSince(start);
}
BENCHMARK(BM_SaveAfterReturnsInALongThought)->Unit(benchmark::kMillisecond);

// Every row written into a new file, read back and compared: what a
// migration or a damaged-file replacement costs.
void BM_FullRewriteAndVerify(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    const QString temporary = temporaryDatabasePath(f.path, u".library-restore-");
    auto built = buildVerifiedDatabase(f.archive, temporary, f.decoders);
    state.PauseTiming();
    removeTemporaryDatabase(temporary);
    state.ResumeTiming();
    if (!built) {
      state.SkipWithError(built.error().message.toStdString().c_str());
      break;
    }
  }
}
BENCHMARK(BM_FullRewriteAndVerify)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
  if (const char* request = std::getenv(kColdOpenVariable)) return measureColdOpenInThisProcess(request);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
