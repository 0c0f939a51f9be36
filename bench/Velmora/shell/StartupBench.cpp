// Start-up to a shown root view, in process: from creating the shell to its
// `opened` signal (window shown, library read off the GUI thread, store
// created, root view hosted), for a new library and for the generated
// 10k-thought / 100k-block library. Loading the program's shared libraries is
// not included. (Resident memory is measured on the real program, since this
// process also holds the generator's allocations.)
#include "Velmora/shell/ShellApplication.h"
#include "bench/support/BenchLibrary.h"
#include "core/storage/Archive.h"
#include "core/storage/LibraryDisk.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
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
  auto shell = std::make_unique<ShellApplication>(folder);
  QEventLoop loop;
  QObject::connect(shell.get(), &ShellApplication::opened, &loop, &QEventLoop::quit);
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  shell->start();
  loop.exec();
  const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  shell.reset();
  return ms;
}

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
