#pragma once
// The main of a benchmark program: the registered benchmarks run inside an
// application of type `App` (QCoreApplication, or QApplication drawing
// offscreen unless a platform is named), and `release` frees the shared
// fixtures that hold Qt objects before the application goes.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <functional>
#include <type_traits>

namespace velmora {

template <class App>
int runBenchmarksIn(int argc, char** argv, const std::function<void()>& release = {}) {
  if constexpr (!std::is_same_v<App, QCoreApplication>) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  App application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  if (release) release();
  benchmark::Shutdown();
  return 0;
}

} // namespace velmora
