// Start-up to a shown root view, for a new library and for the generated
// 10k-thought / 100k-block library, measured two ways:
// - the real program, from starting its process to its "root view shown"
//   log line, with its resident memory at that moment;
// - in process, from creating the shell to its `opened` signal (window
//   shown, library read off the GUI thread, store created, root view
//   hosted), without loading the program's shared libraries.
#include "Velmora/shell/ShellApplication.h"
#include "Velmora/store/DelayedCalls.h"
#include "bench/support/BenchLibrary.h"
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

#include <cstdlib>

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

// The program sits beside the benchmarks in the build tree.
QString programPath() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../Velmora/velmora"));
}

// Resident memory of a running process in MB, from /proc.
double residentMegabytes(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  return 0;
}

// Starts the program with `home` as its home (the library in its data
// folder) and returns the milliseconds until it showed the root view, or a
// negative number when it did not.
double launchOnce(const QString& home, double* residentMB) {
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), home);
  environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
  environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("velmora.startup.info=true"));
  program.setProcessEnvironment(environment);
  QElapsedTimer timer;
  timer.start();
  program.start(programPath(), {});
  QByteArray output;
  double ms = -1;
  while (timer.elapsed() < 60000 && program.state() != QProcess::NotRunning) {
    program.waitForReadyRead(50);
    output += program.readAllStandardError();
    if (output.contains("root view shown")) {
      ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
      break;
    }
  }
  if (residentMB) *residentMB = ms >= 0 ? residentMegabytes(program.processId()) : 0;
  program.terminate();
  if (!program.waitForFinished(20000)) program.kill();
  return ms;
}

void runProgram(benchmark::State& state, const QString& home) {
  double resident = 0;
  for (auto _ : state) {
    const double ms = launchOnce(home, &resident);
    if (ms < 0) {
      state.SkipWithError("the program did not show its root view");
      return;
    }
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["resident_MB"] = resident;
}

void BM_ProgramStartupNewLibrary(benchmark::State& state) {
  if (!QFile::exists(programPath())) {
    state.SkipWithError("velmora is not built");
    return;
  }
  QTemporaryDir home;
  runProgram(state, home.path());
}
BENCHMARK(BM_ProgramStartupNewLibrary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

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
