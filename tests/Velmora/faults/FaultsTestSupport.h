#pragma once
// Shared by the fault-injection tests of the real program: a home folder of
// the test's own for each run, the program (or this test binary running the
// program's entry as a child) started in it and watched
// (tests/support/ProgramUnderTest.h), SQLite's integrity verdict, and a
// small disk.
//
// The small disk is a size-limited tmpfs (see SmallDisk below).

#include "tests/Velmora/shell/ShellTestSupport.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/TmpfsDisk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <optional>

namespace velmora::testing {

// SQLite's verdict on a database file ("ok" when sound).
inline QString integrity(const QString& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  QString verdict = QStringLiteral("no answer");
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
    verdict = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  sqlite3_finalize(s);
  sqlite3_close(db);
  return verdict;
}

inline QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A started program (tests/support/ProgramUnderTest.h) and what it has
// said so far: a child's lines on its output, the program's log on its
// error channel.
class Run {
public:
  explicit Run(std::unique_ptr<ProgramUnderTest> process) : process_(std::move(process)) {}

  ProgramUnderTest& process() { return *process_; }

  // Waits until the child printed a line starting with `start` (at any time
  // since it started); returns it.
  std::optional<QString> waitForLine(const QString& start, int ms = 20000) {
    process_->listenFrom(0);
    const auto line = process_->waitForLine(QRegularExpression::escape(start) + QStringLiteral(".*"), slowed(ms));
    return line ? std::optional<QString>(line->captured(0)) : std::nullopt;
  }
  // Everything the child wrote to its error channel so far.
  QString errors() { return process_->otherChannel(); }
  QString output() { return process_->said(); }
  void say(const QByteArray& line) {
    process_->write(line + '\n');
    process_->waitForBytesWritten(5000);
  }

  // SIGTERM, then a wait that fails only when the process never ends (no
  // test compares the time taken with a number; it is printed for the log).
  bool terminateAndWait() {
    QElapsedTimer timer;
    timer.start();
    const bool ended = process_->terminateAndWait(slowed(20000));
    if (ended) std::printf("ended %lld ms after SIGTERM\n", static_cast<long long>(timer.elapsed()));
    return ended;
  }

private:
  std::unique_ptr<ProgramUnderTest> process_;
};

// A home of the test's own: data, configuration, cache, runtime and
// temporary folders all inside it. `data` may be elsewhere (a small disk).
class ProgramHome {
public:
  explicit ProgramHome(std::optional<QString> data = std::nullopt) {
    widgetApplication();
    data_ = data.value_or(home_.filePath(QStringLiteral("data")));
    for (const char* sub : {"config", "cache", "runtime", "tmp"}) QDir(home_.path()).mkpath(QString::fromLatin1(sub));
    QDir().mkpath(data_);
    QFile::setPermissions(home_.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  QString path() const { return home_.path(); }
  QString libraryFolder() const { return data_ + QStringLiteral("/Orvane"); }
  QString database() const { return libraryFolder() + QStringLiteral("/collection.sqlite"); }
  QString cacheFolder() const { return home_.filePath(QStringLiteral("cache")); }
  // Where recovery copies go when the library's folder takes none.
  QString recoveryFolder() const { return data_ + QStringLiteral("/Velmora/Velmora/Recovery copies"); }

  // The program, or this binary as a child running `childTest` in `mode`.
  std::unique_ptr<Run> launch(const QString& program = programPath(), const QStringList& arguments = {},
                              const QProcessEnvironment& extra = {}) const {
    auto process = std::make_unique<ProgramUnderTest>(ProgramUnderTest::Lines::output);
    QProcessEnvironment environment = homeEnvironment(home_.path(), data_);
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cacheFolder());
    environment.insert(QStringLiteral("TMPDIR"), home_.filePath(QStringLiteral("tmp")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString& key : extra.keys()) environment.insert(key, extra.value(key));
    EXPECT_TRUE(process->launch(program, arguments, environment));
    return std::make_unique<Run>(std::move(process));
  }

  std::unique_ptr<Run> launchChild(const char* mode) const {
    QProcessEnvironment child;
    child.insert(QStringLiteral("VELMORA_FAULT_CHILD"), QString::fromLatin1(mode));
    return launch(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FaultChild.Runs")}, child);
  }

private:
  QTemporaryDir home_;
  QString data_;
};

// The small disk (tests/support/TmpfsDisk.h), started from the widgets'
// application these tests run in.
class SmallDisk : public TmpfsDisk {
public:
  using TmpfsDisk::TmpfsDisk;
  static void runInside() {
    widgetApplication();
    TmpfsDisk::runInside();
  }
};

} // namespace velmora::testing
