// Start-up to a shown root view, for a new library and for the generated
// 10k-thought / 100k-block library, measured two ways:
// - the real program, from starting its process to its "root view painted"
//   log line, with its resident memory at that moment and 5 s later and
//   the time its quit then takes; a new library's start alternates with a
//   bare Qt window's start to its first paint (velmora_bare_window), and
//   their ratio is reported;
// - in process, from creating the shell to its `opened` signal (window
//   shown, library read off the GUI thread, store created, root view
//   hosted), without loading the program's shared libraries.
#include "Velmora/shell/ShellApplication.h"
#include "Velmora/store/DelayedCalls.h"
#include "bench/support/BenchLibrary.h"
#include "bench/support/ProcessMemory.h"
#include "core/storage/Archive.h"
#include "core/storage/LibraryDisk.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <tuple>
#include <utility>

using namespace velmora;

namespace {

// Opens the library in `folder` with a fresh shell and returns the time to
// the shown root view in milliseconds.
double openOnce(const QString& folder) {
  QElapsedTimer timer;
  timer.start();
  SystemClock clock;
  QtDelayedCalls delays;
  auto shell = std::make_unique<ShellApplication>(ShellEnvironment{clock, delays}, folder);
  QEventLoop loop;
  QObject::connect(shell.get(), &ShellApplication::opened, &loop, &QEventLoop::quit);
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  shell->start();
  loop.exec();
  const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  shell.reset();
  return ms;
}

// The program sits beside the benchmarks in the build tree; another build
// may be named by VELMORA_BENCH_PROGRAM (to measure two builds in turn).
QString programPath() {
  const QString other = qEnvironmentVariable("VELMORA_BENCH_PROGRAM");
  if (!other.isEmpty()) return other;
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../Velmora/velmora"));
}

QString bareWindowPath() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("support/velmora_bare_window"));
}

bool smokeRun() {
  return std::getenv("VELMORA_BENCH_SMOKE") != nullptr;
}

// How long after the root view the settled memory is read: 5 s, or
// VELMORA_BENCH_SETTLE_SECONDS (the search catalogue and other work made
// after the first paint may take longer at a million blocks).
std::chrono::seconds settleTime() {
  const char* seconds = std::getenv("VELMORA_BENCH_SETTLE_SECONDS");
  const int value = seconds ? std::atoi(seconds) : 0;
  return std::chrono::seconds(value > 0 ? value : 5);
}

// A process's CPU time and its wait for a CPU so far, in milliseconds,
// summed over its threads (from /proc's schedstat).
std::pair<double, double> scheduledMilliseconds(qint64 pid) {
  double run = 0, wait = 0;
  const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat(tasks.filePath(task + QStringLiteral("/schedstat")));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QList<QByteArray> fields = stat.readAll().trimmed().split(' ');
    if (fields.size() < 2) continue;
    run += fields[0].toDouble() / 1e6;
    wait += fields[1].toDouble() / 1e6;
  }
  return {run, wait};
}

// What one launch measured: milliseconds to `painted` (negative when it did
// not come), resident memory then and `settle` later.
struct Launch {
  double ms = -1;
  // CPU time of all its threads and time spent waiting for a CPU, to the
  // paint, in milliseconds (from the scheduler's own accounting).
  double cpuMs = 0;
  double waitMs = 0;
  double residentMB = 0;
  double settledMB = 0;
  // From asking it to quit (SIGTERM, as a session ending does) to its end.
  double quitMs = 0;
};

// Starts `path` with `home` as its home (the library in its data folder) and
// waits for its log line `painted`.
Launch launchOnce(const QString& path, const QString& home, const QByteArray& painted,
                  std::chrono::milliseconds settle = {}) {
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), home);
  environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
  environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("velmora.startup.info=true"));
  program.setProcessEnvironment(environment);
  // The log comes on standard error: waiting on standard output would see
  // the line only when each 50 ms wait ran out, rounding every start up to
  // a multiple of 50 ms.
  program.setReadChannel(QProcess::StandardError);
  QElapsedTimer timer;
  timer.start();
  program.start(path, {});
  QByteArray output;
  Launch launch;
  while (timer.elapsed() < 60000 && program.state() != QProcess::NotRunning) {
    program.waitForReadyRead(50);
    output += program.readAllStandardError();
    if (output.contains(painted)) {
      launch.ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
      break;
    }
  }
  if (launch.ms >= 0) {
    std::tie(launch.cpuMs, launch.waitMs) = scheduledMilliseconds(program.processId());
    launch.residentMB = residentMegabytes(program.processId());
    if (settle.count() > 0) {
      QElapsedTimer settling;
      settling.start();
      // Its log is read on, so the program never waits on a full pipe.
      while (settling.elapsed() < settle.count() && program.state() != QProcess::NotRunning) {
        program.waitForReadyRead(50);
        program.readAllStandardError();
      }
      launch.settledMB = residentMegabytes(program.processId());
    }
  }
  QElapsedTimer quitting;
  quitting.start();
  program.terminate();
  if (!program.waitForFinished(20000)) program.kill();
  launch.quitMs = static_cast<double>(quitting.nsecsElapsed()) / 1e6;
  return launch;
}

const QByteArray kRootViewPainted = "root view painted";

// The settled memory is read once, after the last launch (and not in a
// smoke run, where only the running counts), and that launch's quit timed.
// The other launches quit at their first paint, while the whole-library
// work that follows opening still runs: their mean is the early quit.
void runProgram(benchmark::State& state, const QString& home) {
  Launch last;
  double cpu = 0, earlyQuit = 0;
  int earlyQuits = 0;
  std::int64_t left = state.max_iterations;
  for (auto _ : state) {
    const bool settle = --left == 0 && !smokeRun();
    last = launchOnce(programPath(), home, kRootViewPainted, settle ? settleTime() : std::chrono::seconds(0));
    if (last.ms < 0) {
      state.SkipWithError("the program did not paint its root view");
      return;
    }
    state.SetIterationTime(last.ms / 1000.0);
    cpu += last.cpuMs;
    if (!settle) {
      earlyQuit += last.quitMs;
      ++earlyQuits;
    }
  }
  state.counters["cpu_ms"] = cpu / double(state.iterations());
  state.counters["resident_MB"] = last.residentMB;
  if (last.settledMB > 0) state.counters["resident_settled_MB"] = last.settledMB;
  state.counters["settle_s"] = static_cast<double>(settleTime().count());
  state.counters["quit_ms"] = last.quitMs;
  if (earlyQuits > 0) state.counters["quit_at_paint_ms"] = earlyQuit / earlyQuits;
}

// Each round starts the program on a new library and the bare window one
// after the other, so both meet the same load; the time is the program's.
void BM_ProgramStartupNewLibrary(benchmark::State& state) {
  if (!QFile::exists(programPath()) || !QFile::exists(bareWindowPath())) {
    state.SkipWithError("velmora or velmora_bare_window is not built");
    return;
  }
  double program = 0, bare = 0, programCpu = 0, bareCpu = 0, programWait = 0, bareWait = 0;
  for (auto _ : state) {
    QTemporaryDir home;
    const Launch launched = launchOnce(programPath(), home.path(), kRootViewPainted);
    const Launch window = launchOnce(bareWindowPath(), home.path(), "window painted");
    if (launched.ms < 0 || window.ms < 0) {
      state.SkipWithError("a program did not paint");
      return;
    }
    program += launched.ms;
    bare += window.ms;
    programCpu += launched.cpuMs;
    bareCpu += window.cpuMs;
    programWait += launched.waitMs;
    bareWait += window.waitMs;
    state.SetIterationTime(launched.ms / 1000.0);
  }
  const double rounds = double(state.iterations());
  state.counters["bare_window_ms"] = bare / rounds;
  state.counters["ratio"] = program / bare;
  state.counters["cpu_ms"] = programCpu / rounds;
  state.counters["bare_cpu_ms"] = bareCpu / rounds;
  state.counters["cpu_ratio"] = programCpu / bareCpu;
  state.counters["wait_ms"] = programWait / rounds;
  state.counters["bare_wait_ms"] = bareWait / rounds;
}
BENCHMARK(BM_ProgramStartupNewLibrary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ProgramStartupGeneratedLibrary(benchmark::State& state) {
  if (!QFile::exists(programPath())) {
    state.SkipWithError("velmora is not built");
    return;
  }
  QTemporaryDir home;
  const QString folder = home.path() + QStringLiteral("/data/Orvane");
  QDir().mkpath(folder);
  {
    Archive archive;
    archive.collection = generateLibrary(benchLibraryShape());
    LibraryDisk disk;
    if (!disk.write(archive, QDir(folder).filePath(QStringLiteral("collection.sqlite")))) {
      state.SkipWithError("could not write the library");
      return;
    }
  }
  runProgram(state, home.path());
}
BENCHMARK(BM_ProgramStartupGeneratedLibrary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StartupNewLibrary(benchmark::State& state) {
  for (auto _ : state) {
    QTemporaryDir folder;
    state.SetIterationTime(openOnce(folder.path()) / 1000.0);
  }
}
BENCHMARK(BM_StartupNewLibrary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StartupGeneratedLibrary(benchmark::State& state) {
  QTemporaryDir folder;
  {
    Archive archive;
    archive.collection = generateLibrary(benchLibraryShape());
    LibraryDisk disk;
    if (!disk.write(archive, QDir(folder.path()).filePath(QStringLiteral("collection.sqlite")))) {
      state.SkipWithError("could not write the library");
      return;
    }
  }
  for (auto _ : state) state.SetIterationTime(openOnce(folder.path()) / 1000.0);
}
BENCHMARK(BM_StartupGeneratedLibrary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
  // Keep the user's settings and data out of it.
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
