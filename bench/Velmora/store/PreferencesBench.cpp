// How long one change to the preferences holds the GUI thread, from the call
// through the event-loop turn that writes it: the sidebar's remembered order
// (a few hundred bytes of JSON, as the first Return after opening stores it)
// set in a file of the usual dozen keys.
//
// - BM_PreferenceChangeThroughQSettings: a QSettings object on the calling
//   thread, as the program had it; its sync at the next turn writes the file
//   there (lock file, temporary file, fdatasync).
// - BM_PreferenceChangeThroughPreferences: the change in memory and the write
//   handed to the worker on the next turn; the worker's write is waited for
//   outside the timed part, so writes never pile up.
// - BM_PreferenceWriteOnTheWorker: that write itself, the changed key merged
//   over the file as it is on disk (under its lock, temporary file,
//   fdatasync).
#include "Velmora/store/Preferences.h"
#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

namespace {

using namespace velmora;

QByteArray sidebarOrder(int round) {
  QByteArray json = R"({"collapsed":[],"thoughts":[)";
  for (int i = 0; i < 8; ++i) json += QStringLiteral("\"%1-0000-4000-8000-00000000000%2\",").arg(round).arg(i).toUtf8();
  json.chop(1);
  return json + R"(],"workspaces":[]})";
}

// A folder on the disk the build is on, not a memory file system.
QTemporaryDir benchFolder() {
  return QTemporaryDir(QCoreApplication::applicationDirPath() + QStringLiteral("/preferences-XXXXXX"));
}

// A file of the usual dozen keys in `folder`.
QString usualFile(const QTemporaryDir& folder) {
  const QString path = folder.filePath(QStringLiteral("Velmora.conf"));
  QSettings file(path, QSettings::NativeFormat);
  for (int i = 0; i < 12; ++i) file.setValue(QStringLiteral("key%1").arg(i), QStringLiteral("value %1").arg(i));
  return path;
}

void BM_PreferenceChangeThroughQSettings(benchmark::State& state) {
  const QTemporaryDir folder = benchFolder();
  QSettings file(usualFile(folder), QSettings::NativeFormat);
  int round = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    file.setValue(QStringLiteral("sidebarHistory"), sidebarOrder(++round));
    QCoreApplication::processEvents(); // its automatic sync
    file.sync();
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
  }
}
BENCHMARK(BM_PreferenceChangeThroughQSettings)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_PreferenceChangeThroughPreferences(benchmark::State& state) {
  const QTemporaryDir folder = benchFolder();
  Preferences preferences(usualFile(folder));
  int round = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    preferences.setValue(QStringLiteral("sidebarHistory"), sidebarOrder(++round));
    QCoreApplication::processEvents(); // hands the write to the worker
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    preferences.flushAndWait();
  }
  if (preferences.lastWriteError()) state.SkipWithError("the preferences were not written");
}
BENCHMARK(BM_PreferenceChangeThroughPreferences)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// The write itself, on the worker: what a change costs the disk, and how long
// a quit waits for the last one.
void BM_PreferenceWriteOnTheWorker(benchmark::State& state) {
  const QTemporaryDir folder = benchFolder();
  Preferences preferences(usualFile(folder));
  int round = 0;
  for (auto _ : state) {
    preferences.setValue(QStringLiteral("sidebarHistory"), sidebarOrder(++round));
    QElapsedTimer timer;
    timer.start();
    preferences.flushAndWait();
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
  }
  if (preferences.lastWriteError()) state.SkipWithError("the preferences were not written");
}
BENCHMARK(BM_PreferenceWriteOnTheWorker)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QCoreApplication>(argc, argv);
}
