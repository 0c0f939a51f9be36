#pragma once
// A program a test runs and watches from outside the process: the real
// program, or the test's own executable running a child test.
//
// Contract:
// - launch() runs `file` with the environment given (see homeEnvironment())
//   and returns once it started (false when it could not).
// - One channel holds the lines a test waits on (the program's log on its
//   error channel, or a child's lines on its output); everything said there
//   since the start is said(). The other channel is kept for reports.
// - waitForLine() waits for a whole line after the mark that matches a
//   pattern, then moves the mark past it; listenFromNow() moves the mark to
//   the end of what was said. Every wait serves the test's own events
//   meanwhile (its servers live in its process) and gives up early once the
//   program ended.
// - waitForEnd()/terminateAndWait() wait for the exit; endedCleanly() says
//   whether it was status 0 without a crash.
// - report() tells how it runs or ended and the tail of what it said, for a
//   failure message.
// - A program still running when this is destroyed is killed and reaped.
//
// Patience: the times given are what an ordinary build needs on a busy
// machine; slowed() stretches them for a program slowed by a sanitizer or
// valgrind (VELMORA_JOURNEY_SLOWDOWN).
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpressionMatch>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>

namespace velmora::testing {

// `ms` times VELMORA_JOURNEY_SLOWDOWN (when above 1).
int slowed(int ms);

// The program, beside the tests in the build tree.
QString programPath();

// The system's environment with the home, data, configuration and runtime
// folders inside `home` (data in `data` when given), and no session bus, so
// no keyring and no desktop services.
QProcessEnvironment homeEnvironment(const QString& home, const QString& data = {});

class ProgramUnderTest : public QProcess {
public:
  enum class Lines { output, errors };

  explicit ProgramUnderTest(Lines lines);
  ~ProgramUnderTest() override;

  bool launch(const QString& file, const QStringList& arguments, const QProcessEnvironment& environment);

  bool running() const { return state() == QProcess::Running; }

  // Everything said on the watched channel so far.
  const QString& said();
  // Everything said on the other channel so far.
  const QString& otherChannel();

  // Forgets what was said: the next wait and said() see only what follows.
  void forgetSaid();
  // Moves the mark to the end of what was said, or to `at` (a mark() taken
  // earlier, or 0 to look at every line again).
  void listenFromNow();
  void listenFrom(qsizetype at) { mark_ = at; }
  qsizetype mark() const { return mark_; }

  // The first whole line after the mark matching `pattern` whole, once
  // said within `ms`; the mark then follows that line.
  std::optional<QRegularExpressionMatch> waitForLine(const QString& pattern, int ms);

  // The latest whole line said so far that matches `pattern` whole.
  std::optional<QRegularExpressionMatch> lastLine(const QString& pattern);

  // Waits until `holds` answers true, hearing the program meanwhile; false
  // once `ms` passed or the program ended.
  bool waitUntil(const std::function<bool()>& holds, int ms);

  // Waits for the exit (true once ended), reading the rest of what it said.
  bool waitForEnd(int ms);
  // SIGTERM, then waitForEnd().
  bool terminateAndWait(int ms);
  bool endedCleanly() const;

  // "running" or how it ended, and the last `tail` characters of each channel.
  std::string report(qsizetype tail = 20000);

private:
  void hear();

  Lines lines_;
  QString said_;
  QString other_;
  qsizetype mark_ = 0;
};

} // namespace velmora::testing
