#pragma once
// The child's side of the tasks program tests: the program run in this
// process with every screen the shell mounts, saying the lines `describe` gives,
// looked at every `period` ms once the program opened, whenever they
// changed. The process then ends with the program's exit code.

#include "tests/Velmora/shell/ProgramChild.h"

#include "Velmora/shell/ProgramEntry.h"
#include "Velmora/shell/ShellApplication.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace velmora::testing {

[[noreturn]] inline void runReportingChild(const std::function<QStringList(ShellApplication&)>& describe, int period) {
  static int argc = 1;
  static char name[] = "velmora";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QTimer watch;
  QString lastSaid;
  const int code = runProgram([&](ShellApplication& shell) {
    QObject::connect(&shell, &ShellApplication::opened, &shell, [&] {
      QObject::connect(&watch, &QTimer::timeout, &shell, [&] {
        const QStringList lines = describe(shell);
        const QString said = lines.join(QLatin1Char('\n'));
        if (said == lastSaid) return;
        lastSaid = said;
        for (const QString& line : lines) childSay(line);
      });
      watch.start(period);
    });
  });
  std::fflush(stdout);
  std::_Exit(code);
}

} // namespace velmora::testing
