#pragma once
// A test that runs the real program as a child process of its own test
// executable: the child's environment (the test's X display, its own home
// and data folders, no session bus, so no keyring) and what it says on its
// standard output, read line by line; and the parent's fixture: a display
// and a home of its own, the library written there, the child started
// (tests/support/ProgramUnderTest.h), driven with the X tools and quit.

#include "tests/Velmora/shell/ShellTestSupport.h"
#include "tests/Velmora/shell/XDisplay.h"
#include "tests/support/ProgramUnderTest.h"

#include "core/storage/LibraryDisk.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velmora::testing {

// The test's X display and a home of the test's own.
inline QProcessEnvironment programChildEnvironment(const QString& displayName, const QTemporaryDir& home) {
  QProcessEnvironment environment = homeEnvironment(home.path());
  environment.insert(QStringLiteral("DISPLAY"), displayName);
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  return environment;
}

// The program's data, config and runtime folders in a home of the test's,
// the runtime folder private as the desktop keeps it.
inline void makeProgramFolders(const QTemporaryDir& home) {
  for (const char* folder : {"data/Orvane", "config", "runtime"}) QDir(home.path()).mkpath(QString::fromLatin1(folder));
  QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// What the child says for the parent to read: one line, at once.
inline void childSay(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

// The parent's side. A test calls `prepareProgramHome()` first in its SetUp
// (which skips the test where Xvfb or the X tools are missing), writes the
// library, and `launchChild()`s this executable's child test.
class ProgramChildTest : public ::testing::Test {
protected:
  void prepareProgramHome() {
    widgetApplication();
    if (const std::optional<QString> missing = XDisplay::missingTool())
      GTEST_SKIP() << missing->toStdString() << " is not installed (scripts/setup.sh installs it)";
    ASSERT_TRUE(display.start()) << "Xvfb did not start";
    ASSERT_TRUE(home.isValid());
    makeProgramFolders(home);
  }

  // A program still running is killed.
  void TearDown() override { program.reset(); }

  QString libraryFile() const { return home.filePath(QStringLiteral("data/Orvane/collection.sqlite")); }

  void writeProgramLibrary(const Archive& archive) {
    LibraryDisk disk;
    auto written = disk.write(archive, libraryFile());
    ASSERT_TRUE(written.has_value()) << written.error().message.toStdString();
  }

  // Starts the child test `childTest` with `variable` set to `value`;
  // `adjust` may change the rest of its environment.
  void launchChild(const char* variable, const QString& value, const QString& childTest,
                   const std::function<void(QProcessEnvironment&)>& adjust = {}) {
    program = std::make_unique<ProgramUnderTest>(ProgramUnderTest::Lines::output);
    QProcessEnvironment environment = programChildEnvironment(display.name(), home);
    environment.insert(QString::fromLatin1(variable), value);
    if (adjust) adjust(environment);
    ASSERT_TRUE(program->launch(QCoreApplication::applicationFilePath(),
                                {QStringLiteral("--gtest_filter=") + childTest}, environment));
  }

  // Waits, serving the test's servers meanwhile, until the child said a
  // line matching `pattern` whole after the last line matched; returns its
  // match.
  std::optional<QRegularExpressionMatch> waitForLine(const QString& pattern, int ms = 30000) {
    return program->waitForLine(pattern, slowed(ms));
  }

  // Everything the program said on the channel its lines come on.
  const QString& said() { return program->said(); }

  // Ctrl+Q: the program ends, with status 0.
  void quit(int ms = 60000) {
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
    ASSERT_TRUE(program->waitForEnd(slowed(ms))) << "the program did not quit; " << describe();
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << describe();
    EXPECT_EQ(program->exitCode(), 0) << describe();
  }

  bool xdotool(const QStringList& arguments) { return display.run(QStringLiteral("xdotool"), arguments).has_value(); }

  bool focusProgramWindow() {
    return xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"), QStringLiteral("^Velmora$"), QStringLiteral("windowfocus"),
                    QStringLiteral("--sync")});
  }

  // The screen once it stopped changing (two pictures in a row alike; a
  // blinking caret may take a few more), or the last picture after `ms`.
  QImage stillScreen(int ms = 30000) {
    QImage last = display.screenshot();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      QImage next = display.screenshot();
      if (next == last) return next;
      last = std::move(next);
    }
    return last;
  }

  // Saved only when `variable` names a PNG file; `suffix` goes before its
  // extension. Taken once the screen stopped changing.
  void keepScreenshot(const char* variable, const QString& suffix = {}) {
    const QByteArray keep = qgetenv(variable);
    if (keep.isEmpty()) return;
    QString file = QString::fromLocal8Bit(keep);
    if (!suffix.isEmpty()) file.insert(file.lastIndexOf(QLatin1Char('.')), suffix);
    stillScreen().save(file);
  }

  // How the program runs or ended and the tail of what it said.
  std::string describe() { return program ? program->report() : std::string("not started"); }

  XDisplay display;
  QTemporaryDir home;
  std::unique_ptr<ProgramUnderTest> program;
};

} // namespace velmora::testing
