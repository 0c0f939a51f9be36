#pragma once
// The child's side of a program test in this folder: the program's own
// entry in a fresh application object, `watch` run every 50 ms once the
// library is open, and a line said only when what it reports changed. The
// process ends with the program's exit code. Previews, when fetched, come
// from the pages the test serves on this machine.
#include "tests/Velmora/shell/ProgramChild.h"

#include "Velmora/shell/ProgramEntry.h"
#include "Velmora/shell/ShellApplication.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace velmora::testing {

// Says `now` when it differs from `last`, which then holds it.
inline void sayChanged(QString& last, const QString& now) {
  if (now == last) return;
  last = now;
  childSay(now);
}

[[noreturn]] inline void runWatchedProgram(const std::function<void(ShellApplication&)>& watch,
                                           bool fetchLinkPreviews) {
  static int argc = 1;
  static char name[] = "velmora";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QTimer ticks;
  const int code = runProgram(
      [&](ShellApplication& shell) {
        QObject::connect(&shell, &ShellApplication::opened, &shell, [&] {
          QObject::connect(&ticks, &QTimer::timeout, &shell, [&] { watch(shell); });
          ticks.start(50);
        });
      },
      {}, {}, fetchLinkPreviews, fetchLinkPreviews);
  std::fflush(stdout);
  std::_Exit(code);
}

} // namespace velmora::testing
